/*
 * Backs the engine's file table with stdio streams and gives access to the current instance's copy
 * of it. InstallFileFunctions writes the whole table into g_engineInstance, so that pointer must
 * be set beforehand. FileExists goes through the open and close entries installed at the time, so
 * it follows a replaced table.
 */
#include "engine/core/kernel/filefuncs.h"

#include <cstdio>

#include "engine/core/kernel/engine.h"
#include "platform/win32/path.h"

namespace {
// The cast is unchecked: the Default functions may only be given handles that DefaultOpen
// returned.
std::FILE* File(void* handle) { return static_cast<std::FILE*>(handle); }

void* DefaultOpen(const char* name, const char* mode) { return PlatformFopen(name, mode); }
int DefaultClose(void* handle) { return std::fclose(File(handle)); }
std::size_t DefaultRead(void* buffer, std::size_t size, std::size_t count, void* handle) {
  return std::fread(buffer, size, count, File(handle));
}
std::size_t DefaultWrite(const void* buffer, std::size_t size, std::size_t count, void* handle) {
  return std::fwrite(buffer, size, count, File(handle));
}
char* DefaultGets(char* buffer, int maximum, void* handle) { return std::fgets(buffer, maximum, File(handle)); }
int DefaultPuts(const char* text, void* handle) { return std::fputs(text, File(handle)); }
int DefaultEof(void* handle) { return std::feof(File(handle)); }
int DefaultSeek(void* handle, long offset, int origin) { return std::fseek(File(handle), offset, origin); }
int DefaultFlush(void* handle) { return std::fflush(File(handle)); }
long DefaultTell(void* handle) { return std::ftell(File(handle)); }
}  // namespace

bool FileExists(const char* name) {
  FileFunctionTable* table = GetFileFunctions();
  void* handle = table->open(name, "rb");
  // A file that is present but cannot be opened for reading also counts as missing.
  if (handle == nullptr) return false;
  table->close(handle);
  return true;
}

FileFunctionTable* GetFileFunctions() { return &g_engineInstance->fileFunctions; }

bool InstallFileFunctions() {
  // Filled by position, so the order must match the fields of FileFunctionTable.
  g_engineInstance->fileFunctions = {FileExists,  DefaultOpen, DefaultClose, DefaultRead,  DefaultWrite, DefaultGets,
                                     DefaultPuts, DefaultEof,  DefaultSeek,  DefaultFlush, DefaultTell};
  return true;
}
