// Kernel handles: every HANDLE the kernel functions give out points at one of
// these, and only live ones are accepted back, so a stale or foreign handle
// fails with ERROR_INVALID_HANDLE instead of being followed.
#pragma once

#include "platform/win32/winbase.h"

#include <cerrno>

namespace platform::kernel {

enum class ObjectKind { File, Find, Mutex };

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  ObjectKind kind() const { return kind_; }

 private:
  ObjectKind kind_;
};

// Takes ownership and returns the handle.
HANDLE Register(KernelObject* object);
// The live object of that kind behind the handle, or null after setting
// ERROR_INVALID_HANDLE.
KernelObject* Lookup(HANDLE handle, ObjectKind kind);
// Unregisters and deletes; false (ERROR_INVALID_HANDLE) for an unknown handle
// or one of another kind.
bool Destroy(HANDLE handle, ObjectKind kind);
// The kind of a live handle; false when it is not one.
bool KindOf(HANDLE handle, ObjectKind* kind);

// The Windows code for an errno value; `path` (when given) lets ENOENT tell a
// missing file (2) from a missing folder (3).
DWORD ErrorFromErrno(int err, const char* hostPath = nullptr);
// SetLastError(ErrorFromErrno(errno, hostPath)).
void SetLastErrorFromErrno(const char* hostPath = nullptr);

}  // namespace platform::kernel
