// The game's file class over a Win32 file handle. Every failure is thrown as
// one of the StdLib file exceptions; a contradictory mode throws InvalidArg.
#pragma once

#include <cstdint>

#include "app/file/invalid_arg.h"
#include "platform/win32/wintypes.h"

namespace StdLib {

struct FileException {};
struct File_NotFound : FileException {};
struct File_DiskFull : FileException {};
struct File_Exists : FileException {};
struct File_General : FileException {};
struct File_Invalid : FileException {};

class FileBase {
 public:
  virtual bool isOpen() const = 0;
  virtual int close() = 0;
  virtual std::uint32_t size() = 0;
  virtual std::uint32_t seek(std::int32_t offset, int origin) = 0;
  virtual std::uint32_t tell() = 0;
  virtual void truncate() = 0;
  virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;
  virtual std::uint32_t write(const void* buffer, std::uint32_t count) = 0;
  virtual ~FileBase() = default;
};

class File : public FileBase {
 public:
  // Mode flags of open.
  enum : int {
    kAccessMask = 0x3,   // 0/1 read, 2 write, 3 read and write
    kPatternMask = 0xC,  // 4 random access, 8 sequential scan
    kRandomAccess = 0x4,
    kSequentialScan = 0x8,
    kCreationMask = 0xF0,  // 0x00/0x80 open or create, 0x10 new, 0x20 create or replace, 0x40 existing
    kCreateNew = 0x10,
    kCreateAlways = 0x20,
    kOpenExisting = 0x40,
    kOpenAlways = 0x80,
    kAppend = 0x200,
    kTruncate = 0x400,
    kTemporary = 0x1000,
    kWriteThrough = 0x2000,
    kNoBuffering = 0x4000,
  };

  File() = default;
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // True when `flags` is a mode open accepts (open throws InvalidArg otherwise).
  static bool validFlags(int flags);

  void open(const char* path, int flags, int reserved = 0);
  bool isOpen() const override { return handle_ != nullptr; }
  int close() override;
  std::uint32_t size() override;
  std::uint32_t seek(std::int32_t offset, int origin) override;
  std::uint32_t tell() override;
  void truncate() override;
  std::uint32_t read(void* buffer, std::uint32_t count) override;
  std::uint32_t write(const void* buffer, std::uint32_t count) override;

  int flags() const { return flags_; }

 private:
  HANDLE handle_ = nullptr;
  int flags_ = 0;
};

}  // namespace StdLib
