#include "platform/win32/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

ProgramFolders& Folders() {
  static auto* folders = new ProgramFolders();
  return *folders;
}

bool isFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path an installed program means by a path it built: under its own
// folder, or relative, "Data..." goes to the data folder and the rest under
// its own folder to the user's. Everything else is left as given.
std::string placeInstalled(std::string_view windowsPath) {
  const ProgramFolders& f = Folders();
  std::string path(windowsPath);
  if (!f.installed()) return path;
  for (char& c : path)
    if (c == '\\') c = '/';
  std::string rest;
  const bool absolute = !path.empty() && path[0] == '/';
  if (absolute) {
    const std::string own = f.program.substr(0, f.program.size() - 1);
    if (path != own && path.compare(0, f.program.size(), f.program) != 0) return path;
    rest = path.size() > own.size() ? path.substr(own.size() + 1) : std::string();
  } else {
    rest = path;
  }
  while (rest.compare(0, 2, "./") == 0 || rest.compare(0, 1, "/") == 0) rest.erase(0, rest[0] == '/' ? 1 : 2);
  const std::size_t cut = rest.find('/');
  const std::string first = rest.substr(0, cut);
  if (::strcasecmp(first.c_str(), "data") == 0) return f.data + (cut == std::string::npos ? "" : rest.substr(cut + 1));
  return absolute ? f.user + rest : path;
}

}  // namespace

ProgramFolders FindProgramFolders(const std::string& executable) {
  ProgramFolders f;
  const std::size_t slash = executable.find_last_of('/');
  if (slash == std::string::npos) return f;
  f.program = executable.substr(0, slash + 1);
  // A build's folder: the data beside the program, which keeps everything there.
  const std::string own = f.program.substr(0, slash);
  const std::size_t up = own.find_last_of('/');
  if (up == std::string::npos || own.substr(up + 1) != "bin" || findNoCase(own, "Data")) return f;
  const std::string share = own.substr(0, up + 1) + "share/courtmarch/";
  if (!isFolder(share)) return f;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return f;
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  f.data = share;
  f.user = base + "/courtmarch/";
  return f;
}

const ProgramFolders& CurrentProgramFolders() { return Folders(); }

void SetProgramFolders(ProgramFolders folders) { Folders() = std::move(folders); }

std::optional<std::string> ResolvePath(std::string_view givenPath) {
  if (HasDriveLetter(givenPath)) return std::nullopt;
  const std::string placed = placeInstalled(givenPath);
  const std::string_view windowsPath = placed;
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
