// An in-memory save storage device: folders of files, one current folder,
// prefix and exact folder matching, a settable free space, and writes that
// can be made to fail from the n-th one on, or at the n-th alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "save_storage.h"

namespace test_support {

class MemoryStorage final : public StorageDevice {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Folder = std::map<std::string, Bytes>;

  std::map<std::string, Folder> folders;
  std::uint64_t freeBytes = 100ull << 20;
  bool spaceFails = false;
  bool mountFails = false;
  int writesBeforeFailure = -1;  // -1: writes never fail
  bool failsOnce = false;        // only the write after writesBeforeFailure fails
  int writes = 0;                // writes attempted so far
  int opens = 0;                 // folders opened or created

  std::string current() const { return hasFolder_ ? folder_ : std::string(); }

  int mount() override;
  bool isMounted() override { return mounted_; }
  int unmount() override;
  bool isDevice(int id) override { return id == 'M'; }
  const char* deviceName(int) override { return "Memory"; }
  int space(int id, std::uint64_t* total, std::uint64_t* used, std::uint64_t* free) override;
  int deviceRoot(int, char*) override { return 0; }
  std::uint32_t capacity(int) override { return 1048576; }
  bool fileExists(int, const char*) override { return false; }
  bool deleteFile(int, const char*) override { return false; }
  bool query10(int, int, int) override { return false; }
  int writeFile(int, const char*, const void*, std::uint32_t) override { return -1; }
  int readFile(int, const char*, void*, std::uint32_t) override { return -1; }
  bool folderExists(int id, const char* name, bool exact) override;
  bool deleteFolders(int id, const char* name, bool exact) override;
  bool query15(int, int, int, int) override { return false; }
  bool folderTitle(int, int, void*) override { return false; }
  int createFolder(int id, const char* name, int flag) override;
  int openFolder(int id, const char* name, bool exact) override;
  int closeFolder() override;
  bool hasFolder() override { return hasFolder_; }
  int writeFolderFile(const char* name, const void* buffer, std::uint32_t size) override;
  int readFolderFile(const char* name, void* buffer, std::uint32_t size) override;
  int renameFolderFile(const char* from, const char* to) override;
  int deleteFolderFile(const char* name) override;

 private:
  const std::string* match(const char* name, bool exact) const;
  bool writeAllowed();
  bool mounted_ = false;
  bool hasFolder_ = false;
  std::string folder_;
};

}  // namespace test_support
