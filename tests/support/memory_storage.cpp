/*
 * Keeps save folders in a map and acts as a storage device on top of it, with failures a test
 * switches on through public fields. Folder calls find names through one matcher. Calls on files
 * work in the current folder, so createFolder or openFolder has to succeed before them, and
 * closeFolder has to come before the next folder is taken.
 */
#include "tests/support/memory_storage.h"

#include <cstring>

namespace test_support {

int MemoryStorage::mount() {
  if (mountFails) return -1;
  mounted_ = true;
  return 0;
}

int MemoryStorage::unmount() {
  mounted_ = false;
  return 0;
}

int MemoryStorage::space(int, std::uint64_t* total, std::uint64_t* used, std::uint64_t* free) {
  if (spaceFails) return -1;
  if (total) *total = freeBytes * 2;
  if (used) *used = freeBytes;
  if (free) *free = freeBytes;
  return 0;
}

// The map is sorted, so a prefix that fits several folders gives the first in name order. The
// result points at the map's own key and ends with that entry.
const std::string* MemoryStorage::match(const char* name, bool exact) const {
  if (!name) return nullptr;
  for (const auto& [folder, files] : folders) {
    if (exact ? folder == name : folder.rfind(name, 0) == 0) return &folder;
  }
  return nullptr;
}

bool MemoryStorage::folderExists(int, const char* name, bool exact) { return match(name, exact) != nullptr; }

bool MemoryStorage::deleteFolders(int, const char* name, bool exact) {
  bool any = false;
  // Looked up afresh each round, because the erase ends the key f points to.
  while (const std::string* f = match(name, exact)) {
    folders.erase(*f);
    any = true;
  }
  return any;
}

int MemoryStorage::createFolder(int, const char* name, int) {
  if (hasFolder_ || !name) return -1;
  // Inserts an empty folder, or keeps the files of one that already exists.
  folders[name];
  folder_ = name;
  hasFolder_ = true;
  ++opens;
  return 0;
}

int MemoryStorage::openFolder(int, const char* name, bool exact) {
  if (hasFolder_) return -1;
  const std::string* f = match(name, exact);
  if (!f) return -1;
  folder_ = *f;
  hasFolder_ = true;
  ++opens;
  return 0;
}

int MemoryStorage::closeFolder() {
  hasFolder_ = false;
  folder_.clear();
  return 0;
}

// With writesBeforeFailure at 2, writes 1 and 2 pass and 3 fails; write 4 passes only with
// failsOnce. Renames count as well.
bool MemoryStorage::writeAllowed() {
  ++writes;
  if (writesBeforeFailure < 0 || writes <= writesBeforeFailure) return true;
  return failsOnce && writes > writesBeforeFailure + 1;
}

int MemoryStorage::writeFolderFile(const char* name, const void* buffer, std::uint32_t size) {
  if (!hasFolder_ || !name) return -1;
  // A failed write leaves the previous file, as the hard disk's does.
  if (!writeAllowed()) return -1;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  folders[folder_][name] = Bytes(p, p + size);
  return 0;
}

int MemoryStorage::readFolderFile(const char* name, void* buffer, std::uint32_t size) {
  if (!hasFolder_ || !name) return -1;
  const Folder& files = folders[folder_];
  auto it = files.find(name);
  if (it == files.end() || it->second.size() < size) return -1;
  if (size) std::memcpy(buffer, it->second.data(), size);
  return 0;
}

int MemoryStorage::renameFolderFile(const char* from, const char* to) {
  if (!hasFolder_ || !from || !to) return -1;
  if (!writeAllowed()) return -1;
  Folder& files = folders[folder_];
  auto it = files.find(from);
  if (it == files.end()) return -1;
  // Taken out before the insert, so renaming a file to its own name keeps its contents.
  Bytes moved = std::move(it->second);
  files.erase(it);
  files[to] = std::move(moved);
  return 0;
}

int MemoryStorage::deleteFolderFile(const char* name) {
  if (!hasFolder_ || !name) return -1;
  return folders[folder_].erase(name) ? 0 : -1;
}

}  // namespace test_support
