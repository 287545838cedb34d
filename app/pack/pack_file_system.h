// Serves engine files under a prefix ("data\") from one data pack by taking
// over six entries of the engine's file table: open, close, read, gets, eof
// and seek. Paths the pack does not hold still go to the disk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernel/filefuncs.h"

struct FreeList;

// One directory entry as it is kept in memory: the stored 64 bytes.
struct PackEntry {
  char name[56];  // terminated; '\' separators after mount
  std::uint32_t offset;
  std::uint32_t size;
};
static_assert(sizeof(PackEntry) == 64);

struct PackState;

// The handle handed out instead of a stdio handle. The tag tells the hooks
// their own handles from the library's.
struct PackFile {
  char tag[4];  // "PACK" while open
  PackState* state;
  const PackEntry* entry;
  std::uint32_t position;  // within the entry, never past its size
  std::int32_t end;        // end flag
};

struct PackState {
  char prefix[260];
  void* pack;  // the pack file, opened through the table in place at mount
  std::uint32_t packSize;
  std::int64_t packPosition;  // where the pack file stands; -1 when unknown
  FreeList* files;            // PackFile records
  std::int32_t openCount;
  PackEntry* directory;
  std::int32_t count;
};

class PackFileSystem {
 public:
  // 1 when mounted, 0 otherwise (already mounted, no file table, no memory,
  // pack missing or not a well-formed pack). A null prefix is the pack path
  // up to its last "." followed by "\".
  static int mount(const char* packPath, const char* prefix);
  // 1 when unmounted; 0 when nothing is mounted or pack files are still open.
  static int unmount();

  static bool isMounted();
  // Number of entries of the mounted pack (0 when none).
  static std::int32_t entryCount();

  // The hooks, each with the signature of the table entry it replaces.
  static void* open(const char* path, const char* mode);
  static int close(void* file);
  static std::size_t read(void* buffer, std::size_t size, std::size_t count, void* file);
  static char* gets(char* buffer, int length, void* file);
  static int eof(void* file);
  static int seek(void* file, long offset, int origin);

  // Index of the entry named `name` (compared without case, a leading "\"
  // of an entry ignored), or -1.
  static std::int32_t findEntry(const PackState* state, const char* name);
  static void sortDirectory(PackState* state);
  // 1 when the pack file now stands at `position` (limited to its last byte).
  static int seekPack(PackState* state, std::int64_t position);
};
