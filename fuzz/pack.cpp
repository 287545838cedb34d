// Random pack files mounted and read: every entry the directory names is
// opened through the engine's file table and read with reads, line reads and
// seeks; what comes back must be the entry's own bytes, and unmounting must
// give back the file table exactly as it was. The entries are then written
// into a new pack by the pack writer, which must serve the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/strfuncs.h"
#include "fuzz/support/rng.h"
#include "tools/packwriter/packwriter.h"

namespace {

const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;
void* (*g_diskOpen)(const char*, const char*) = nullptr;

// The pack path opens the fuzz input from memory; everything else as usual.
void* memoryOpen(const char* name, const char* mode) {
  if (std::strcmp(name, "fuzz.pak") == 0) {
    if (g_size == 0) return nullptr;
    return fmemopen(const_cast<std::uint8_t*>(g_data), g_size, "rb");
  }
  return g_diskOpen(name, mode);
}

std::uint32_t u32(std::size_t at) {
  if (at + 4 > g_size) return 0;
  return g_data[at] | g_data[at + 1] << 8 | g_data[at + 2] << 16 | static_cast<std::uint32_t>(g_data[at + 3]) << 24;
}

using fuzz::Rng;

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lookupKey(const char* stored) {
  std::string k(stored);
  for (char& c : k) c = c == '/' ? '\\' : fold(c);
  if (!k.empty() && k[0] == '\\') k.erase(0, 1);
  return k;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "pack fuzz: %s\n", what);
    std::abort();
  }
}

// Builds the entries of the mounted input into a new pack and reads each
// name that was served before: the same bytes must come back.
void RoundTrip(const std::uint8_t* data, std::size_t size, const std::map<std::string, std::string>& served) {
  const std::uint32_t dirOffset = u32(4);
  const std::uint32_t count = u32(8) / 64;
  std::vector<packwriter::PackSource> sources;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + dirOffset + static_cast<std::size_t>(i) * 64;
    const std::uint32_t off = u32(dirOffset + i * 64 + 56), len = u32(dirOffset + i * 64 + 60);
    sources.push_back({std::string(reinterpret_cast<const char*>(entry)), {data + off, data + off + len}});
  }
  packwriter::PackImage image;
  check(packwriter::BuildPack(sources, {}, image), "the pack writer refused a mounted pack's entries");
  g_data = image.bytes.data();
  g_size = image.bytes.size();
  check(PackFileSystem::mount("fuzz.pak", "data\\") == 1, "a written pack does not mount");
  check(PackFileSystem::entryCount() == static_cast<std::int32_t>(count), "entry count of the written pack");
  FileFunctionTable* table = GetFileFunctions();
  for (const auto& [key, bytes] : served) {
    void* f = table->open(("data\\" + key).c_str(), "rb");
    check(f != nullptr && std::memcmp(f, "PACK", 4) == 0, "a name served before is not in the written pack");
    std::string whole(bytes.size() + 1, '\0');
    const std::size_t got = table->read(whole.data(), 1, whole.size(), f);
    whole.resize(got);
    check(whole == bytes, "the written pack serves other bytes");
    table->close(f);
  }
  check(PackFileSystem::unmount() == 1, "unmount of the written pack failed");
  (void)size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    InstallMemoryFunctions(nullptr);
    InstallStringFunctions();
    InstallFileFunctions();
    g_diskOpen = GetFileFunctions()->open;
    GetFileFunctions()->open = memoryOpen;
    return true;
  }();
  (void)ready;
  g_data = data;
  g_size = size;
  FileFunctionTable* table = GetFileFunctions();
  const FileFunctionTable before = *table;
  if (PackFileSystem::mount("fuzz.pak", "data\\") != 1) {
    check(std::memcmp(&before, table, sizeof before) == 0, "a refused mount changed the table");
    return 0;
  }

  // Mounted: the directory lies inside the input and every entry is terminated.
  const std::uint32_t dirOffset = u32(4);
  const std::uint32_t count = u32(8) / 64;
  check(count == static_cast<std::uint32_t>(PackFileSystem::entryCount()), "entry count");
  Rng rng{static_cast<std::uint32_t>(size) * 2654435761u + 1};
  const std::uint32_t tries = count < 32 ? count : 32;
  std::vector<void*> open;
  std::map<std::string, std::string> served;  // what each name gave when read from its start to its end
  for (std::uint32_t t = 0; t < tries; ++t) {
    const std::size_t at = dirOffset + static_cast<std::size_t>(rng.next() % count) * 64;
    char stored[56];
    std::memcpy(stored, data + at, 56);
    const std::string key = lookupKey(stored);
    std::string path = "data\\" + key;
    void* f = table->open(path.c_str(), "rb");
    if (!f) continue;  // a name the lookup cannot express (it fell through to the disk)
    check(std::memcmp(f, "PACK", 4) == 0, "a packed name did not give a pack handle");

    // Any entry of that name may be the one found; its bytes must match one of them.
    std::vector<std::string> candidates;
    for (std::uint32_t i = 0; i < count; ++i) {
      char other[56];
      std::memcpy(other, data + dirOffset + static_cast<std::size_t>(i) * 64, 56);
      if (lookupKey(other) == key) {
        const std::uint32_t off = u32(dirOffset + i * 64 + 56), len = u32(dirOffset + i * 64 + 60);
        check(off <= size && len <= size - off, "an accepted entry lies outside the pack");
        candidates.emplace_back(reinterpret_cast<const char*>(data) + off, len);
      }
    }
    std::string whole;
    char buf[97];
    while (true) {
      std::size_t item = 1 + rng.next() % 4, n = rng.next() % 24;
      std::size_t got = table->read(buf, item, n, f);
      check(got <= n, "read returned more items than asked");
      whole.append(buf, got * item);
      if (got < n || table->eof(f)) break;
    }
    bool matched = false;
    for (const std::string& c : candidates) matched = matched || c.compare(0, whole.size(), whole) == 0;
    check(matched, "read bytes that are not the entry's");
    check(table->eof(f) != 0, "no end flag after a short read");

    // Read again from the start in bytes: exactly one entry's whole contents.
    check(table->seek(f, 0, SEEK_SET) == 0, "seek to the start");
    std::size_t longest = 0;
    for (const std::string& c : candidates) longest = std::max(longest, c.size());
    std::string exact(longest + 1, '\0');
    exact.resize(table->read(exact.data(), 1, exact.size(), f));
    bool whole_entry = false;
    for (const std::string& c : candidates) whole_entry = whole_entry || c == exact;
    check(whole_entry, "a read from the start did not give a whole entry");
    served.emplace(key, exact);

    // Random seeks, reads and line reads stay inside the entry.
    for (int op = 0; op < 16; ++op) {
      switch (rng.next() % 3) {
        case 0: table->seek(f, static_cast<long>(rng.next() % 64) - 32, static_cast<int>(rng.next() % 4)); break;
        case 1: {
          std::size_t got = table->read(buf, 1, rng.next() % sizeof buf, f);
          check(got <= sizeof buf, "read past the buffer");
          break;
        }
        default: {
          const int length = static_cast<int>(rng.next() % sizeof buf) - 2;
          if (table->gets(buf, length, f)) check(std::strlen(buf) < static_cast<std::size_t>(length), "line too long");
          break;
        }
      }
    }
    if (rng.next() % 2)
      table->close(f);
    else
      open.push_back(f);
  }
  if (!open.empty()) check(PackFileSystem::unmount() == 0, "unmount with open files");
  for (void* f : open) table->close(f);
  check(PackFileSystem::unmount() == 1, "unmount failed");
  check(std::memcmp(&before, table, sizeof before) == 0, "the table was not restored");
  RoundTrip(data, size, served);
  return 0;
}
