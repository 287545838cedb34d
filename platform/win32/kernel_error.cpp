/*
 * Keeps the table of live kernel objects and the last-error code, and turns errno values into
 * Windows codes. Register hands an object to the table, Lookup lends it out, and Destroy takes it
 * out and deletes it. One mutex guards the table, while the last error belongs to each thread by
 * itself. Callers that report a failed system call go through SetLastErrorFromErrno.
 */
#include "platform/win32/internal/kernel_object.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {
thread_local DWORD g_lastError = ERROR_SUCCESS;

std::mutex g_objectsMutex;
std::unordered_map<HANDLE, std::unique_ptr<platform::kernel::KernelObject>>& objects() {
  static auto* table = new std::unordered_map<HANDLE, std::unique_ptr<platform::kernel::KernelObject>>();
  return *table;  // never destroyed: handles may be closed from static destructors
}
}  // namespace

DWORD WINAPI GetLastError() { return g_lastError; }
void WINAPI SetLastError(DWORD code) { g_lastError = code; }

namespace platform::kernel {

// The handle is the object's address, so its value can come back for a new object once the old one
// is destroyed.
HANDLE Register(KernelObject* object) {
  std::lock_guard lock(g_objectsMutex);
  HANDLE h = object;
  objects()[h].reset(object);
  return h;
}

// The pointer is borrowed: the lock is released on return, so the handle must stay open for as
// long as the caller uses the object.
KernelObject* Lookup(HANDLE handle, ObjectKind kind) {
  std::lock_guard lock(g_objectsMutex);
  auto it = objects().find(handle);
  if (it == objects().end() || it->second->kind() != kind) {
    g_lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return it->second.get();
}

bool KindOf(HANDLE handle, ObjectKind* kind) {
  std::lock_guard lock(g_objectsMutex);
  auto it = objects().find(handle);
  if (it == objects().end()) return false;
  *kind = it->second->kind();
  return true;
}

bool Destroy(HANDLE handle, ObjectKind kind) {
  std::unique_ptr<KernelObject> doomed;
  {
    std::lock_guard lock(g_objectsMutex);
    auto it = objects().find(handle);
    if (it == objects().end() || it->second->kind() != kind) {
      g_lastError = ERROR_INVALID_HANDLE;
      return false;
    }
    doomed = std::move(it->second);
    objects().erase(it);
  }
  return true;  // the object's destructor runs outside the lock
}

DWORD ErrorFromErrno(int err, const char* hostPath) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: {
      // For /data/saves/a.sav the parent /data/saves is looked at: if it is no folder the answer
      // is 3, otherwise 2. A bare name or one directly under the root gives 2 unchecked.
      if (hostPath) {
        std::string parent(hostPath);
        auto slash = parent.find_last_of('/');
        if (slash != std::string::npos && slash > 0) {
          parent.resize(slash);
          struct stat st;
          if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
        }
      }
      return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_HANDLE_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EIO: return ERROR_IO_DEVICE;
    default: return ERROR_GEN_FAILURE;
  }
}

void SetLastErrorFromErrno(const char* hostPath) {
  // Copied first, because the stat inside ErrorFromErrno can overwrite errno.
  int err = errno;
  g_lastError = ErrorFromErrno(err, hostPath);
}

}  // namespace platform::kernel
