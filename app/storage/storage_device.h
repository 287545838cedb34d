// The hard-disk save storage device.
#pragma once

#include <cstdint>
#include <string>

#include "save_storage.h"

// The one device: everything in the folder "SaveGame\" next to the program.
class HardDiskStorage final : public StorageDevice {
 public:
  static constexpr std::uint32_t kCapacity = 1048576;

  HardDiskStorage() = default;
  ~HardDiskStorage();
  HardDiskStorage(const HardDiskStorage&) = delete;
  HardDiskStorage& operator=(const HardDiskStorage&) = delete;

  // The root is the program's folder followed by "SaveGame\"; a non-null
  // `programFolder` (ending in a separator) stands in for the program's folder.
  int init(const char* programFolder = nullptr);
  bool isOpen() const { return open_; }
  void close();
  int deviceId() const;
  const std::string& root() const { return root_; }
  const std::string& currentFolder() const { return folder_; }

  int mount() override;
  bool isMounted() override { return mounted_; }
  int unmount() override;
  bool isDevice(int id) override;
  const char* deviceName(int id) override;
  int space(int id, std::uint64_t* total, std::uint64_t* used, std::uint64_t* free) override;
  int deviceRoot(int id, char* out) override;
  std::uint32_t capacity(int id) override;
  bool fileExists(int id, const char* name) override;
  bool deleteFile(int id, const char* name) override;
  bool query10(int, int, int) override { return false; }
  int writeFile(int id, const char* name, const void* buffer, std::uint32_t size) override;
  int readFile(int id, const char* name, void* buffer, std::uint32_t size) override;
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
  bool open_ = false;
  bool mounted_ = false;
  std::string root_;
  bool hasFolder_ = false;
  std::string folder_;
};

// The static device, opened on first use; never null once opened.
StorageDevice* GetStorageDevice();

// Deletes every file of `folder` (no trailing separator), then the folder:
// 0 when the folder is gone, -1 when it cannot be removed.
int DeleteFolderWithFiles(const std::string& folder);
