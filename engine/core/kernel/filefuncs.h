// The replaceable file table through which every engine file operation goes.
// Handles are opaque: the defaults use stdio streams, the data pack its own.
#pragma once

#include <cstddef>

struct FileFunctionTable {
  bool (*exists)(const char* name);
  void* (*open)(const char* name, const char* mode);
  int (*close)(void* handle);
  std::size_t (*read)(void* buffer, std::size_t size, std::size_t count, void* handle);
  std::size_t (*write)(const void* buffer, std::size_t size, std::size_t count, void* handle);
  char* (*gets)(char* buffer, int maximum, void* handle);
  int (*puts)(const char* text, void* handle);
  int (*eof)(void* handle);
  int (*seek)(void* handle, long offset, int origin);
  int (*flush)(void* handle);
  long (*tell)(void* handle);
};

// The current instance's table; callers may replace entries.
FileFunctionTable* GetFileFunctions();
// Fills the defaults (open resolves Windows-shaped paths); true.
bool InstallFileFunctions();

// Opens the name "rb" through entry 1 and closes it through entry 2.
bool FileExists(const char* name);
