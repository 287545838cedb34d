#include "platform/win32/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of folder `dir` whose name equals `name` ignoring case; the
// smallest such name when several differ only in case, so the choice is stable.
std::optional<std::string> findNoCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0 && (!best || *best > e->d_name)) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::optional<std::string> ResolvePath(std::string_view windowsPath) {
  if (HasDriveLetter(windowsPath)) return std::nullopt;
  std::vector<std::string> parts;
  std::string cur;
  bool absolute = !windowsPath.empty() && (windowsPath[0] == '/' || windowsPath[0] == '\\');
  for (char c : windowsPath) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  // A relative path starts in the working directory, the program's folder:
  // a ".." that would climb above it is refused, so no name from data can
  // reach files outside the program.
  if (!absolute) {
    int depth = 0;
    for (const std::string& part : parts) {
      if (part == "..") {
        if (--depth < 0) return std::nullopt;
      } else if (part != ".") {
        ++depth;
      }
    }
  }

  std::string out(absolute ? 1 : 0, '/');
  bool missing = false;  // once a component is absent, the rest cannot be scanned
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string candidate = out + part;
    if (!missing && part != "." && part != ".." && !exists(candidate)) {
      if (auto found = findNoCase(out.empty() ? "." : out, part)) {
        candidate = out + *found;
      } else {
        missing = true;
      }
    }
    out = candidate;
    if (i + 1 < parts.size()) out += '/';
  }
  if (out.empty()) out.assign(1, absolute ? '/' : '.');
  return out;
}

}  // namespace platform

std::FILE* PlatformFopen(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  auto host = platform::ResolvePath(path);
  if (!host) {
    errno = EACCES;
    return nullptr;
  }
  // Opened without blocking and kept only when it is a file: a named pipe in
  // place of the pack would otherwise hold the start until a writer comes.
  const bool plus = std::strchr(mode, '+') != nullptr;
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  if (std::strchr(mode, 'x')) flags |= O_EXCL;
  const int fd = ::open(host->c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ENXIO) errno = EACCES;  // a pipe without a reader: no file either
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}
