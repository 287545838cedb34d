#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "app/storage/storage_device.h"
#include "platform/win32/winbase.h"

namespace {

HardDiskStorage g_storage;

constexpr const char* kDeviceName = "Hard disk";
constexpr const char* kSaveFolder = "SaveGame\\";
// A write in progress lives under this prefix beside its file. No save name
// may start with it and no lookup reports it, so a leftover from a write
// that never finished is neither found nor taken for a save, and it is
// removed when its folder is next opened.
constexpr std::string_view kPartialPrefix = ".~partial-";

bool isPartial(std::string_view name) { return name.substr(0, kPartialPrefix.size()) == kPartialPrefix; }

// A name that stays inside its folder: no separator, no drive, no step to the
// parent, not a partial write. Lookups may give wildcards, and an empty name
// when a "*" follows it.
bool isSaveName(const char* name, bool emptyAllowed = false) {
  if (!name) return false;
  const std::string_view n(name);
  if (n.empty()) return emptyAllowed;
  return n.find_first_of("\\/:") == std::string_view::npos && n != "." && n != ".." && !isPartial(n);
}

struct FoundName {
  std::string name;
  bool folder;
};

// Every match of a wildcard pattern, without the "." and ".." that a "*"
// pattern also finds: handing those on would make the folder operations
// reach the save root's parent.
std::vector<FoundName> findAll(const std::string& pattern) {
  std::vector<FoundName> found;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
    if (isPartial(data.cFileName)) continue;
    found.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return found;
}

bool isFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes what writes that never finished left in `folder` (ending in a separator).
void removePartials(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((folder + std::string(kPartialPrefix) + "*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + data.cFileName).c_str());
  } while (FindNextFileA(h, &data));
  FindClose(h);
}

// Creates or replaces `folder` + `name` with exactly `size` bytes. The bytes
// go to a partial file beside it first and reach the disk before that file
// replaces the old one in one rename, so a write that fails part-way (or a
// crash) leaves the previous save intact.
int writeWhole(const std::string& folder, const char* name, const void* buffer, std::uint32_t size) {
  if (!buffer && size) return -1;
  const std::string path = folder + name;
  const std::string temp = folder + std::string(kPartialPrefix) + name;
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD written = 0;
  bool ok = WriteFile(h, buffer, size, &written, nullptr) && written == size;
  ok = ok && FlushFileBuffers(h);
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) {
    DeleteFileA(temp.c_str());
    return -1;
  }
  return 0;
}

// Reads exactly `size` bytes of an existing file (a longer file is accepted).
// The bytes land in the caller's buffer only when all of them arrived.
int readWhole(const std::string& path, void* buffer, std::uint32_t size) {
  if (!buffer && size) return -1;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  // A file shorter than asked fails before any buffer is made for it, so the
  // caller's size alone never decides an allocation.
  DWORD high = 0;
  const DWORD low = GetFileSize(h, &high);
  if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || (high == 0 && low < size)) {
    CloseHandle(h);
    return -1;
  }
  std::vector<unsigned char> scratch;
  try {
    scratch.resize(size);
  } catch (const std::bad_alloc&) {
    CloseHandle(h);
    return -1;
  }
  DWORD got = 0;
  bool ok = ReadFile(h, scratch.data(), size, &got, nullptr) && got == size;
  CloseHandle(h);
  if (!ok) return -1;
  if (size) std::memcpy(buffer, scratch.data(), size);
  return 0;
}

}  // namespace

StorageDevice* GetStorageDevice() {
  if (!g_storage.isOpen() && g_storage.init() != 0) return nullptr;
  return &g_storage;
}

int DeleteFolderWithFiles(const std::string& folder) {
  removePartials(folder + "\\");  // lookups skip them, but they would keep the folder
  for (const FoundName& f : findAll(folder + "\\*")) {
    if (!f.folder) DeleteFileA((folder + "\\" + f.name).c_str());
  }
  if (RemoveDirectoryA(folder.c_str())) return 0;
  return GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : -1;
}

HardDiskStorage::~HardDiskStorage() {
  if (open_) close();
}

int HardDiskStorage::init(const char* programFolder) {
  std::string folder;
  if (programFolder) {
    folder = programFolder;
  } else {
    char module[1024];
    DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
    if (n == 0 || n >= sizeof module) return -1;
    folder.assign(module, n);
    std::size_t cut = folder.find_last_of("\\/");
    folder.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  root_ = folder + kSaveFolder;
  open_ = true;
  mounted_ = false;
  hasFolder_ = false;
  folder_.clear();
  return 0;
}

void HardDiskStorage::close() { open_ = false; }

int HardDiskStorage::deviceId() const { return root_.empty() ? 0 : static_cast<unsigned char>(root_[0]); }

int HardDiskStorage::mount() {
  // The device is usable only when its root exists as a folder afterwards.
  if (root_.empty()) return -1;
  if (!CreateDirectoryA(root_.c_str(), nullptr) && !isFolder(root_)) return -1;
  removePartials(root_);
  mounted_ = true;
  return 0;
}

int HardDiskStorage::unmount() {
  mounted_ = false;
  return 0;
}

bool HardDiskStorage::isDevice(int id) { return !root_.empty() && (id & 0xFF) == deviceId(); }

const char* HardDiskStorage::deviceName(int id) { return isDevice(id) ? kDeviceName : nullptr; }

int HardDiskStorage::space(int id, std::uint64_t* total, std::uint64_t* used, std::uint64_t* free) {
  // Without drive letters the space that matters is that of the file system
  // holding the saves: the root, or the program's folder before the first mount.
  if (!isDevice(id)) return -1;
  std::string where = root_;
  if (!isFolder(where)) where = root_.substr(0, root_.size() - std::strlen(kSaveFolder));
  ULARGE_INTEGER toCaller{}, bytes{}, bytesFree{};
  if (!GetDiskFreeSpaceExA(where.c_str(), &toCaller, &bytes, &bytesFree)) return -1;
  if (total) *total = bytes.QuadPart;
  if (free) *free = toCaller.QuadPart;
  if (used) *used = bytes.QuadPart - toCaller.QuadPart;
  return 0;
}

int HardDiskStorage::deviceRoot(int id, char* out) {
  const char text[4] = {static_cast<char>(id & 0xFF), ':', '\\', 0};
  if (out) std::memcpy(out, text, sizeof text);
  int packed = 0;
  std::memcpy(&packed, text, sizeof packed);
  return packed;
}

std::uint32_t HardDiskStorage::capacity(int) { return kCapacity; }

bool HardDiskStorage::fileExists(int, const char* name) {
  if (!isSaveName(name)) return false;
  return !findAll(root_ + name).empty();
}

bool HardDiskStorage::deleteFile(int, const char* name) {
  if (!isSaveName(name)) return true;
  return !DeleteFileA((root_ + name).c_str());
}

int HardDiskStorage::writeFile(int, const char* name, const void* buffer, std::uint32_t size) {
  if (!isSaveName(name)) return -1;
  return writeWhole(root_, name, buffer, size);
}

int HardDiskStorage::readFile(int, const char* name, void* buffer, std::uint32_t size) {
  if (!isSaveName(name)) return -1;
  return readWhole(root_ + name, buffer, size);
}

bool HardDiskStorage::folderExists(int, const char* name, bool exact) {
  if (!isSaveName(name, !exact)) return false;
  for (const FoundName& f : findAll(root_ + name + (exact ? "" : "*")))
    if (f.folder) return true;
  return false;
}

bool HardDiskStorage::deleteFolders(int, const char* name, bool exact) {
  if (!isSaveName(name, !exact)) return false;
  bool any = false;
  for (const FoundName& f : findAll(root_ + name + (exact ? "" : "*"))) {
    if (!f.folder) continue;
    any = true;
    if (DeleteFolderWithFiles(root_ + f.name) != 0) return false;
  }
  return any;
}

int HardDiskStorage::createFolder(int, const char* name, int) {
  if (hasFolder_ || !isSaveName(name)) return -1;
  std::string path = root_ + name + "\\";
  if (!CreateDirectoryA(path.c_str(), nullptr) && !isFolder(path)) return -1;
  removePartials(path);
  folder_ = std::move(path);
  hasFolder_ = true;
  return 0;
}

int HardDiskStorage::openFolder(int, const char* name, bool exact) {
  if (hasFolder_ || !isSaveName(name, !exact)) return -1;
  for (const FoundName& f : findAll(root_ + name + (exact ? "" : "*"))) {
    if (!f.folder) continue;
    folder_ = root_ + f.name + "\\";
    removePartials(folder_);
    hasFolder_ = true;
    return 0;
  }
  return -1;
}

int HardDiskStorage::closeFolder() {
  hasFolder_ = false;
  folder_.clear();
  return 0;
}

int HardDiskStorage::writeFolderFile(const char* name, const void* buffer, std::uint32_t size) {
  if (!hasFolder_ || !isSaveName(name)) return -1;
  return writeWhole(folder_, name, buffer, size);
}

int HardDiskStorage::readFolderFile(const char* name, void* buffer, std::uint32_t size) {
  if (!hasFolder_ || !isSaveName(name)) return -1;
  return readWhole(folder_ + name, buffer, size);
}

int HardDiskStorage::renameFolderFile(const char* from, const char* to) {
  if (!hasFolder_ || !from || !to) return -1;
  return MoveFileExA((folder_ + from).c_str(), (folder_ + to).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

int HardDiskStorage::deleteFolderFile(const char* name) {
  if (!hasFolder_ || !name) return -1;
  return DeleteFileA((folder_ + name).c_str()) ? 0 : -1;
}
