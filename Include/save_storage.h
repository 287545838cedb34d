// Save storage: devices with an id, a name and a capacity, files at the
// device's root and folders of files, one of which at a time is current.
// The interface lives here so that the game modules that keep saved data
// need not reach up into the application shell that owns the device.
#pragma once

#include <cstdint>

class StorageDevice {
 public:
  virtual int mount() = 0;
  virtual bool isMounted() = 0;
  virtual int unmount() = 0;
  virtual bool isDevice(int id) = 0;
  virtual const char* deviceName(int id) = 0;
  virtual int space(int id, std::uint64_t* total, std::uint64_t* used, std::uint64_t* free) = 0;
  virtual int deviceRoot(int id, char* out) = 0;
  virtual std::uint32_t capacity(int id) = 0;
  virtual bool fileExists(int id, const char* name) = 0;
  virtual bool deleteFile(int id, const char* name) = 0;
  virtual bool query10(int a, int b, int c) = 0;  // memory-unit query
  virtual int writeFile(int id, const char* name, const void* buffer, std::uint32_t size) = 0;
  virtual int readFile(int id, const char* name, void* buffer, std::uint32_t size) = 0;
  virtual bool folderExists(int id, const char* name, bool exact) = 0;
  virtual bool deleteFolders(int id, const char* name, bool exact) = 0;
  virtual bool query15(int a, int b, int c, int d) = 0;        // memory-unit query
  virtual bool folderTitle(int id, int index, void* out) = 0;  // memory-unit folder title
  virtual int createFolder(int id, const char* name, int flag) = 0;
  virtual int openFolder(int id, const char* name, bool exact) = 0;
  virtual int closeFolder() = 0;
  virtual bool hasFolder() = 0;
  virtual int writeFolderFile(const char* name, const void* buffer, std::uint32_t size) = 0;
  virtual int readFolderFile(const char* name, void* buffer, std::uint32_t size) = 0;
  // Files of the current folder: a rename replaces an existing `to`; 0 or -1.
  virtual int renameFolderFile(const char* from, const char* to) = 0;
  virtual int deleteFolderFile(const char* name) = 0;

 protected:
  ~StorageDevice() = default;
};
