// Named mutexes across processes: the name is an flock on a lock file, held
// for as long as the handle stays open.
#include "platform/win32/internal/kernel_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using platform::kernel::KernelObject;
using platform::kernel::ObjectKind;

namespace {

class MutexObject : public KernelObject {
 public:
  MutexObject(int fd, bool owned) : KernelObject(ObjectKind::Mutex), fd(fd), owned(owned) {}
  ~MutexObject() override {
    if (fd >= 0) ::close(fd);  // drops the flock with the last descriptor
  }
  int fd;  // -1 for an unnamed mutex
  bool owned;
};

// A file name made only of safe characters, so a name can never leave the folder.
std::string lockFileName(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                c == '-' || c == '_';
    out += safe ? c : '_';
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out + ".lock";
}

std::string lockFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return xdg;
  return "/tmp";
}

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES /*security*/, BOOL initialOwner, LPCSTR name) {
  if (!name || !*name) {
    HANDLE h = platform::kernel::Register(new MutexObject(-1, initialOwner != FALSE));
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  std::string path = lockFolder() + "/" + lockFileName(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    platform::kernel::SetLastErrorFromErrno(path.c_str());
    return nullptr;
  }
  bool first = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  HANDLE h = platform::kernel::Register(new MutexObject(first ? fd : -1, first && initialOwner));
  if (!first) ::close(fd);  // the name belongs to someone else; keep no descriptor
  SetLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
  auto* m = static_cast<MutexObject*>(platform::kernel::Lookup(mutex, ObjectKind::Mutex));
  if (!m) return FALSE;
  if (!m->owned) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  m->owned = false;
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD /*milliseconds*/) {
  auto* m = static_cast<MutexObject*>(platform::kernel::Lookup(handle, ObjectKind::Mutex));
  if (!m) return WAIT_FAILED;
  m->owned = true;
  return WAIT_OBJECT_0;
}
