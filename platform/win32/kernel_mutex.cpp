// Named mutexes across processes: the name is an flock on a lock file, held
// for as long as the handle stays open.
#include "platform/win32/internal/kernel_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    bool safe =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    out += safe ? c : '_';
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out + ".lock";
}

// A runtime folder that does not exist (yet) is made, with its parents, as a
// session would make it. False with errno set when that fails.
bool makeFolders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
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
  const std::string folder = lockFolder();
  if (!makeFolders(folder)) {
    platform::kernel::SetLastErrorFromErrno(folder.c_str());
    return nullptr;
  }
  std::string path = folder + "/" + lockFileName(name);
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
