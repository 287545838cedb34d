// Kernel file and folder functions on POSIX descriptors, through the
// Windows-shaped path rules of path.h.
#include "platform/win32/internal/kernel_object.h"
#include "platform/win32/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

using platform::kernel::KernelObject;
using platform::kernel::ObjectKind;

namespace {

// An open file behind a handle. It owns the descriptor, and the destructor that closes it runs
// when Destroy takes the handle out of the table.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, std::string path, DWORD access, bool deleteOnClose)
      : KernelObject(ObjectKind::File), fd(fd), path(std::move(path)), access(access), deleteOnClose(deleteOnClose) {}
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
    // The name goes after the descriptor is closed, and unlink's result is ignored because a
    // destructor has nowhere to report it.
    if (deleteOnClose) ::unlink(path.c_str());
  }
  int fd;
  std::string path;
  // The access the caller asked for, which ReadFile, WriteFile and SetEndOfFile check; the
  // descriptor itself may have been opened with more.
  DWORD access;
  bool deleteOnClose;
};

struct FoundEntry {
  std::string name;
  DWORD attributes;
  ULONGLONG size;
  FILETIME written;
};

// A folder search as a snapshot: FindFirstFileA collects and sorts the matches once, and
// FindNextFileA steps through them, so later changes in the folder do not show.
class FindObject : public KernelObject {
 public:
  FindObject() : KernelObject(ObjectKind::Find) {}
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// The host path, or nullopt after setting the Windows error for a refused one.
std::optional<std::string> hostPath(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  auto host = platform::ResolvePath(name);
  if (!host) SetLastError(ERROR_ACCESS_DENIED);
  return host;
}

// One second is 10000000 ticks and 100 ns is one: a time of 1 s and 250 ns adds 10000002 ticks to
// the epoch offset. The low and high halves then go into the two DWORDs.
FILETIME fileTimeFrom(const timespec& ts) {
  // 100 ns ticks since 1601-01-01
  const ULONGLONG kEpochDelta = 116444736000000000ull;
  ULONGLONG ticks =
      kEpochDelta + static_cast<ULONGLONG>(ts.tv_sec) * 10000000ull + static_cast<ULONGLONG>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

DWORD attributesOf(const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// The cast relies on FileObject being the class that registers under ObjectKind::File. For a
// handle that is not a live file the result is null with ERROR_INVALID_HANDLE already set, so
// callers just return.
FileObject* fileOf(HANDLE h) { return static_cast<FileObject*>(platform::kernel::Lookup(h, ObjectKind::File)); }

// Windows wildcard match without case: '*' any run, '?' one character.
// A pattern ending in ".*" also matches names without a dot, and "*.*" is "*".
bool wildcardMatch(const char* pat, const char* name) {
  // Where to resume after a mismatch: the pattern just past the last '*', and the name position
  // where that star's run currently ends. Earlier stars need no retry, so there is no recursion.
  const char* starPat = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pat == '*') {
      starPat = ++pat;
      starName = name;
    } else if (*pat == '?' || (*pat && std::tolower(static_cast<unsigned char>(*pat)) ==
                                           std::tolower(static_cast<unsigned char>(*name)))) {
      ++pat;
      ++name;
    } else if (starPat) {
      // The last star swallows one more character and matching restarts behind it. With *.sav and
      // a.b.sav the first dot matches, s fails against b, and the restarts go on until the second
      // dot, where .sav fits.
      pat = starPat;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  if (pat[0] == '.' && pat[1] == '*' && pat[2] == '\0') return true;  // "name.*" matches "name"
  if (pat[0] == '.' && pat[1] == '\0') return true;                   // trailing dot is ignored
  return *pat == '\0';
}

}  // namespace

namespace platform {
// Exposed for the tests of the wildcard rules.
bool WildcardMatch(const char* pattern, const char* name) { return wildcardMatch(pattern, name); }
}  // namespace platform

// Opens or creates a regular file and returns its handle, or INVALID_HANDLE_VALUE with the last
// error set. Share mode, security and template file are ignored, so one open does not lock out
// another.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                          DWORD disposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  auto host = hostPath(fileName);
  if (!host) return INVALID_HANDLE_VALUE;

  bool read = desiredAccess & (GENERIC_READ | GENERIC_ALL);
  bool write = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  int flags = O_CLOEXEC;
  flags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  struct stat st;
  // Noted before the open, since afterwards a file just created looks like one that was there; the
  // last error set on success depends on it.
  bool existed = ::stat(host->c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Emptying a file needs a writable descriptor, and CREATE_ALWAYS may come without write access.
  // The descriptor is then opened read-write, while the stored access still makes WriteFile
  // refuse.
  if ((flags & O_TRUNC) && !write) flags = (flags & ~(O_RDONLY | O_WRONLY | O_RDWR)) | O_RDWR;
  if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;

  // Not blocking while it opens: a named pipe put where a file is expected
  // would otherwise hold the caller until a writer comes, which never happens.
  int fd = ::open(host->c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) {
    // Kept aside because the error mapping may call stat and change errno.
    const int err = errno;
    platform::kernel::SetLastErrorFromErrno(host->c_str());
    if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    if (err == ENXIO) SetLastError(ERROR_ACCESS_DENIED);  // a pipe without a reader: no file either
    return INVALID_HANDLE_VALUE;
  }
  // Files only: pipes, devices and sockets are refused.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  HANDLE h = platform::kernel::Register(
      new FileObject(fd, *host, desiredAccess, (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0));
  // As on Windows, success that met an existing file says so.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return h;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED /*overlapped*/) {
  if (bytesRead) *bytesRead = 0;
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (!(f->access & (GENERIC_READ | GENERIC_ALL))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && bytesToRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  auto* out = static_cast<char*>(buffer);
  // Repeats short reads, so a count below bytesToRead on success means the end of the file was
  // reached. After an error the count still tells how many bytes arrived.
  while (done < bytesToRead) {
    ssize_t n = ::read(f->fd, out + done, bytesToRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      platform::kernel::SetLastErrorFromErrno();
      if (bytesRead) *bytesRead = done;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with a short count
    done += static_cast<DWORD>(n);
  }
  if (bytesRead) *bytesRead = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED /*overlapped*/) {
  if (bytesWritten) *bytesWritten = 0;
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (!(f->access & (GENERIC_WRITE | GENERIC_ALL))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && bytesToWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  auto* in = static_cast<const char*>(buffer);
  // write may take part of the data, so the rest is offered again; on failure bytesWritten holds
  // what had already gone out.
  while (done < bytesToWrite) {
    ssize_t n = ::write(f->fd, in + done, bytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      platform::kernel::SetLastErrorFromErrno();
      if (bytesWritten) *bytesWritten = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (bytesWritten) *bytesWritten = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Works out the absolute position itself and seeks once, so a refused move leaves the file
// position as it was.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  FileObject* f = fileOf(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part the two halves form one signed 64-bit number: high 1 and low 0 move
  // 4294967296 bytes, high -1 and low -10 move back 10. Without it the 32-bit distance keeps its
  // own sign.
  long long move = distanceHigh
                       ? static_cast<long long>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                static_cast<DWORD>(distance))
                       : static_cast<long long>(distance);
  long long base;
  switch (moveMethod) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = ::lseek(f->fd, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    platform::kernel::SetLastErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  // base is not negative here, so the first sum cannot overflow; the second test subtracts instead
  // of adding for the same reason. Base 100 with move -101 is refused, with -100 it lands on 0.
  if ((move < 0 && base + move < 0) || (move > 0 && base > LLONG_MAX - move)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  long long target = base + move;
  // Without a high part the position must fit the 32-bit answer.
  if (!distanceHigh && target > 0xFFFFFFFELL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(f->fd, target, SEEK_SET) < 0) {
    platform::kernel::SetLastErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(target) >> 32);
  SetLastError(ERROR_SUCCESS);  // lets callers tell 0xFFFFFFFF as a position from failure
  return static_cast<DWORD>(target);
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  FileObject* f = fileOf(file);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    platform::kernel::SetLastErrorFromErrno();
    return INVALID_FILE_SIZE;
  }
  // A size of 5368709120 gives a high part of 1 and returns 1073741824. A caller that passes no
  // fileSizeHigh gets the low 32 bits alone.
  auto size = static_cast<ULONGLONG>(st.st_size);
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so success clears the last error to tell
  // the two apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (!(f->access & (GENERIC_WRITE | GENERIC_ALL))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The file is cut, or extended with zero bytes, at the current position, so callers set that
  // first with SetFilePointer.
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
    platform::kernel::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (::fsync(f->fd) != 0) {
    platform::kernel::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) {
  ObjectKind kind;
  // KindOf sets no error of its own, so it is set here. Destroy then takes the lock again and
  // repeats the kind check.
  if (!platform::kernel::KindOf(object, &kind) || kind == ObjectKind::Find) {
    SetLastError(ERROR_INVALID_HANDLE);  // find handles close with FindClose only
    return FALSE;
  }
  return platform::kernel::Destroy(object, kind) ? TRUE : FALSE;
}

BOOL WINAPI DeleteFileA(LPCSTR fileName) {
  auto host = hostPath(fileName);
  if (!host) return FALSE;
  struct stat st;
  // lstat does not follow links, so a link to a folder counts as a link and is removed itself; the
  // folder stays.
  if (::lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(host->c_str()) != 0) {
    platform::kernel::SetLastErrorFromErrno(host->c_str());
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR fileName) {
  auto host = hostPath(fileName);
  if (!host) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) {
    platform::kernel::SetLastErrorFromErrno(host->c_str());
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributesOf(st);
}

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES /*security*/) {
  auto host = hostPath(pathName);
  if (!host) return FALSE;
  if (::mkdir(host->c_str(), 0777) != 0) {
    int err = errno;
    platform::kernel::SetLastErrorFromErrno(host->c_str());
    // Both codes differ from the general mapping: an existing name is ERROR_ALREADY_EXISTS here,
    // and ENOENT from mkdir means that the parent is missing.
    if (err == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
    if (err == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR pathName) {
  auto host = hostPath(pathName);
  if (!host) return FALSE;
  if (::rmdir(host->c_str()) != 0) {
    int err = errno;
    platform::kernel::SetLastErrorFromErrno(host->c_str());
    if (err == EEXIST) SetLastError(ERROR_DIR_NOT_EMPTY);
    if (err == ENOTDIR) SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  return TRUE;
}

namespace {
// Names must be shorter than MAX_PATH, which FindFirstFileA ensures, so that the copy with its
// terminator fits cFileName. The modification time serves for all three times.
void fillFindData(const FoundEntry& e, LPWIN32_FIND_DATAA data) {
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = e.attributes;
  data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = e.written;
  data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(e.size);
  std::memcpy(data->cFileName, e.name.c_str(), e.name.size() + 1);
}
}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  if (!fileName || !findData || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string given(fileName);
  auto sep = given.find_last_of("\\/");
  std::string folder = sep == std::string::npos ? "." : given.substr(0, sep + 1);
  std::string pattern = sep == std::string::npos ? given : given.substr(sep + 1);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto host = hostPath(folder.c_str());
  if (!host) return INVALID_HANDLE_VALUE;
  DIR* dir = ::opendir(host->c_str());
  if (!dir) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto* find = new FindObject();
  std::string base = *host;
  if (base.empty() || base.back() != '/') base += '/';
  while (dirent* e = ::readdir(dir)) {
    if (std::strlen(e->d_name) >= MAX_PATH) continue;  // cannot be reported in cFileName
    if (!wildcardMatch(pattern.c_str(), e->d_name)) continue;
    struct stat st;
    // Follows links, so an entry shows the attributes, size and time of what it points to.
    if (::stat((base + e->d_name).c_str(), &st) != 0) continue;  // dangling link
    find->entries.push_back({e->d_name, attributesOf(st), static_cast<ULONGLONG>(S_ISDIR(st.st_mode) ? 0 : st.st_size),
                             fileTimeFrom(st.st_mtim)});
  }
  ::closedir(dir);
  if (find->entries.empty()) {
    delete find;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // readdir gives no fixed order. Names compare without case first, and names equal that way, such
  // as A and a, by their bytes, so the order is the same each time.
  std::sort(find->entries.begin(), find->entries.end(), [](const FoundEntry& a, const FoundEntry& b) {
    int c = ::strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  fillFindData(find->entries[0], findData);
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return platform::kernel::Register(find);
}

BOOL WINAPI FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
  auto* find = static_cast<FindObject*>(platform::kernel::Lookup(findFile, ObjectKind::Find));
  if (!find) return FALSE;
  // Tested before next moves, so a call without a buffer does not skip an entry.
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  fillFindData(find->entries[find->next++], findData);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE findFile) { return platform::kernel::Destroy(findFile, ObjectKind::Find) ? TRUE : FALSE; }

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                                PULARGE_INTEGER totalFreeBytes) {
  std::string host = ".";
  if (directoryName && *directoryName) {
    auto resolved = hostPath(directoryName);
    if (!resolved) return FALSE;
    host = *resolved;
  }
  struct statvfs vfs;
  if (::statvfs(host.c_str(), &vfs) != 0) {
    platform::kernel::SetLastErrorFromErrno(host.c_str());
    // The name stands for a folder, so a missing one is a missing path in Windows terms.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // statvfs counts blocks in f_frsize units; f_bsize steps in when that field is 0.
  ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out blocks reserved for the superuser, which f_bfree below includes.
  if (freeBytesAvailable) freeBytesAvailable->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
  if (totalBytes) totalBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
  if (totalFreeBytes) totalFreeBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
  return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags) {
  if (!existing || !newName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (platform::HasDriveLetter(existing) || platform::HasDriveLetter(newName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto from = platform::ResolvePath(existing);
  auto to = platform::ResolvePath(newName);
  if (!from || !to) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st;
  if (::lstat(from->c_str(), &st) != 0) {
    platform::kernel::SetLastErrorFromErrno(from->c_str());
    return FALSE;
  }
  struct stat target;
  const bool targetExists = ::lstat(to->c_str(), &target) == 0;
  // A file moved onto an existing file passes with the flag and gets ERROR_ALREADY_EXISTS without
  // it. A folder on either side is refused with or without the flag, unless both names resolve to
  // the same path, where rename changes nothing.
  if (targetExists && (S_ISDIR(st.st_mode) || S_ISDIR(target.st_mode) || !(flags & MOVEFILE_REPLACE_EXISTING))) {
    // Windows never replaces a folder, nor anything without the flag.
    if (from->compare(*to) != 0) {
      SetLastError(S_ISDIR(target.st_mode) ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
      return FALSE;
    }
  }
  if (::rename(from->c_str(), to->c_str()) != 0) {
    platform::kernel::SetLastErrorFromErrno(to->c_str());
    return FALSE;
  }
  SetLastError(NO_ERROR);
  return TRUE;
}
