/*
 * Mounts one pack file and puts hooks into the engine's file table, so that callers read packed
 * entries as if they were separate files. mount checks and sorts the directory before it installs
 * the hooks; open turns a path under the prefix into a PackFile, and the other hooks know such a
 * record by its tag and pass foreign handles to the saved functions. All records share one pack
 * handle, so a read first moves it to its own record's place, with packPosition saving needless
 * seeks. unmount restores the table once no record is open.
 */
#include "app/pack/pack_file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/strfuncs.h"

namespace {

// Used twice: as the first four bytes of a pack on disk and as the tag of an open record.
constexpr char kOpenTag[4] = {'P', 'A', 'C', 'K'};
// A closed record keeps this tag until it is handed out again, so that a
// second close (or any use after close) is recognised instead of reaching
// the library's functions with a handle that is not theirs.
constexpr char kClosedTag[4] = {'D', 'E', 'A', 'D'};
// The tag, the directory's offset and its size in bytes, four bytes each.
constexpr std::uint32_t kHeaderSize = 12;
constexpr std::uint32_t kFilesPerPage = 10;

PackState* g_state = nullptr;
FileFunctionTable* g_table = nullptr;  // the table the hooks went into
FileFunctionTable g_saved{};           // that table as it was before

enum class Handle { Foreign, Open, Closed };

// Looks at the first four bytes behind the handle, so a handle must point at that many readable
// bytes. Null counts as foreign, which leaves the answer to the saved function.
Handle kindOf(void* file) {
  if (!file) return Handle::Foreign;
  if (std::memcmp(file, kOpenTag, 4) == 0) return Handle::Open;
  if (std::memcmp(file, kClosedTag, 4) == 0) return Handle::Closed;
  return Handle::Foreign;
}

// Sorting and lookup must both take names through here, or the binary search would run on a
// different order.
const char* entryName(const PackEntry& e) { return e.name[0] == '\\' ? e.name + 1 : e.name; }

// Works byte by byte, so the host's byte order and alignment do not matter: 0C 01 00 00 gives 268.
std::uint32_t readU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Puts the pack file at `target` unless it stands there already.
bool positionPack(PackState* s, std::int64_t target) {
  // Reading one file in sequence ends here without a seek. An unknown position, -1, matches no
  // real target and so forces one.
  if (s->packPosition == target) return true;
  // seekPack limits the position yet still answers 1, so the place reached is compared too: in a
  // pack of 100 bytes, target 100 ends at 99 and gives false.
  return PackFileSystem::seekPack(s, target) == 1 && s->packPosition == target;
}

// Also takes a half-built state: mount zeroes it first, so parts a failed step never reached are
// null and skipped.
void release(PackState* s) {
  if (s->pack) g_saved.close(s->pack);
  if (s->directory) EngineFree(s->directory);
  if (s->files) DestroyFreeList(s->files);
  EngineFree(s);
}

// Reads the header and the directory; false for anything that is not a
// well-formed pack: every entry must be terminated and lie inside the file.
bool readDirectory(PackState* s) {
  if (g_saved.seek(s->pack, 0, SEEK_END) != 0) return false;
  long end = g_saved.tell(s->pack);
  if (end < static_cast<long>(kHeaderSize) || static_cast<unsigned long>(end) > 0xFFFFFFFFul) return false;
  s->packSize = static_cast<std::uint32_t>(end);
  // The seek to the end bypassed the tracking, so the position is unknown. packSize must be set by
  // now, as seekPack refuses a size of 0.
  s->packPosition = -1;
  if (PackFileSystem::seekPack(s, 0) != 1) return false;

  unsigned char header[kHeaderSize];
  if (g_saved.read(header, 1, kHeaderSize, s->pack) != kHeaderSize) return false;
  s->packPosition = kHeaderSize;
  if (std::memcmp(header, kOpenTag, 4) != 0) return false;
  const std::uint32_t dirOffset = readU32(header + 4);
  // The header gives bytes, not entries: 640 makes 10 entries, and so does 650, as the remainder
  // is dropped.
  const std::uint32_t count = readU32(header + 8) / sizeof(PackEntry);
  // The offset is tested first so that the subtraction cannot wrap. With a pack of 1000 bytes and
  // offset 900, one entry of 64 bytes fits in the last 100, two do not.
  if (dirOffset > s->packSize || static_cast<std::uint64_t>(count) * sizeof(PackEntry) > s->packSize - dirOffset)
    return false;
  s->count = static_cast<std::int32_t>(count);
  // An empty pack is accepted; its directory stays null and findEntry then answers -1.
  if (count == 0) return true;

  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(PackEntry);
  s->directory = static_cast<PackEntry*>(EngineMalloc(bytes));
  if (!s->directory) return false;
  if (!positionPack(s, dirOffset)) return false;
  std::size_t got = g_saved.read(s->directory, 1, bytes, s->pack);
  s->packPosition = -1;
  if (got != bytes) return false;

  for (std::uint32_t i = 0; i < count; ++i) {
    PackEntry& e = s->directory[i];
    unsigned char raw[8];
    std::memcpy(raw, &e.offset, 8);  // the stored fields are little-endian
    e.offset = readU32(raw);
    e.size = readU32(raw + 4);
    // Without a terminator, string functions would run on from the name into the offset and size.
    char* terminator = static_cast<char*>(std::memchr(e.name, 0, sizeof e.name));
    if (!terminator) return false;
    std::replace(e.name, terminator, '/', '\\');
    // Written without offset + size, which could overflow. read and gets rely on this bound when
    // they compute pack positions.
    if (e.offset > s->packSize || e.size > s->packSize - e.offset) return false;
  }
  return true;
}

}  // namespace

int PackFileSystem::mount(const char* packPath, const char* prefix) {
  if (g_state || !packPath) return 0;
  FileFunctionTable* table = GetFileFunctions();
  if (!table || !table->open || !table->close || !table->read || !table->gets || !table->eof || !table->seek ||
      !table->tell)
    return 0;
  // Copied before the hooks go in; if it held them, they would call themselves.
  g_saved = *table;

  auto* s = static_cast<PackState*>(EngineMalloc(sizeof(PackState)));
  if (!s) return 0;
  std::memset(s, 0, sizeof *s);
  s->packPosition = -1;

  std::size_t len;
  if (prefix) {
    len = std::strlen(prefix);
    if (len >= sizeof s->prefix) return release(s), 0;
    std::memcpy(s->prefix, prefix, len + 1);
  } else {
    const char* dot = std::strrchr(packPath, '.');
    len = dot ? static_cast<std::size_t>(dot - packPath) : std::strlen(packPath);
    // Two more bytes are needed, for the backslash and the terminator. "data.pak" has its dot at 4
    // and gives the prefix "data\".
    if (len + 2 > sizeof s->prefix) return release(s), 0;
    std::memcpy(s->prefix, packPath, len);
    s->prefix[len] = '\\';
    s->prefix[len + 1] = 0;
  }

  s->files = CreateFreeList(sizeof(PackFile), kFilesPerPage, alignof(PackFile));
  if (!s->files) return release(s), 0;
  s->pack = g_saved.open(packPath, "rb");
  if (!s->pack || !readDirectory(s)) return release(s), 0;
  sortDirectory(s);

  // Nothing can fail from here on, and each earlier failure left the table untouched.
  g_state = s;
  g_table = table;
  table->open = &PackFileSystem::open;
  table->close = &PackFileSystem::close;
  table->read = &PackFileSystem::read;
  table->gets = &PackFileSystem::gets;
  table->eof = &PackFileSystem::eof;
  table->seek = &PackFileSystem::seek;
  return 1;
}

int PackFileSystem::unmount() {
  PackState* s = g_state;
  // Open records point into the state and its directory, so these must outlive them.
  if (!s || s->openCount > 0) return 0;
  *g_table = g_saved;
  g_state = nullptr;
  g_table = nullptr;
  release(s);
  return 1;
}

bool PackFileSystem::isMounted() { return g_state != nullptr; }

std::int32_t PackFileSystem::entryCount() { return g_state ? g_state->count : 0; }

std::int32_t PackFileSystem::findEntry(const PackState* s, const char* name) {
  if (!s || !s->pack || !s->directory || s->count <= 0 || !name) return -1;
  // Needs the order made by sortDirectory. Among a, b, c, d, a search for d tries index 1, 2, then
  // 3. Of equal names, the one the halving meets first is returned.
  std::int32_t lo = 0, hi = s->count - 1;
  while (lo <= hi) {
    std::int32_t mid = lo + (hi - lo) / 2;
    int c = CompareStringsNoCase(name, entryName(s->directory[mid]));
    if (c == 0) return mid;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

void PackFileSystem::sortDirectory(PackState* s) {
  // Ordered by the same key the lookup compares: the name without its
  // leading "\". Stable, so entries of equal names keep their stored order.
  if (!s || !s->directory) return;
  std::stable_sort(s->directory, s->directory + s->count, [](const PackEntry& a, const PackEntry& b) {
    return CompareStringsNoCase(entryName(a), entryName(b)) < 0;
  });
}

int PackFileSystem::seekPack(PackState* s, std::int64_t position) {
  if (!s || !s->pack || s->packSize == 0) return 0;
  position = std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(s->packSize) - 1);
  if (g_saved.seek(s->pack, static_cast<long>(position), SEEK_SET) != 0) {
    // After a failed seek the pack may stand anywhere; -1 makes the next positionPack seek again.
    s->packPosition = -1;
    return 0;
  }
  s->packPosition = position;
  return 1;
}

void* PackFileSystem::open(const char* path, const char* mode) {
  PackState* s = g_state;
  if (!s || !path) return g_saved.open(path, mode);
  const std::size_t prefixLength = std::strlen(s->prefix);
  // The prefix must match exactly, case and separators included; only the rest of the path is
  // compared loosely.
  if (std::strncmp(path, s->prefix, prefixLength) != 0) return g_saved.open(path, mode);
  // The pack is read-only: a packed path opened to write goes to the disk.
  if (mode && std::strpbrk(mode, "wa+")) return g_saved.open(path, mode);

  const char* rest = path + prefixLength;
  char key[sizeof(PackEntry::name)];
  const std::size_t restLength = std::strlen(rest);
  // No entry name is longer than 55 characters plus its terminator, so a longer rest cannot be in
  // the pack.
  if (restLength >= sizeof key) return g_saved.open(path, mode);
  std::replace_copy(rest, rest + restLength + 1, key, '/', '\\');
  const std::int32_t index = findEntry(s, key);
  if (index < 0) return g_saved.open(path, mode);

  auto* f = static_cast<PackFile*>(AllocFreeListEntry(s->files));
  if (!f) return g_saved.open(path, mode);
  std::memcpy(f->tag, kOpenTag, 4);
  f->state = s;
  // This pointer stays good while the record is open, because unmount refuses until then.
  f->entry = &s->directory[index];
  f->position = 0;
  f->end = 0;
  ++s->openCount;
  return f;
}

int PackFileSystem::close(void* file) {
  switch (kindOf(file)) {
    case Handle::Foreign: return g_saved.close(file);
    case Handle::Closed: return EOF;
    case Handle::Open: break;
  }
  auto* f = static_cast<PackFile*>(file);
  std::memcpy(f->tag, kClosedTag, 4);
  --f->state->openCount;
  ReturnFreeListEntry(f->state->files, f);
  return 0;
}

std::size_t PackFileSystem::read(void* buffer, std::size_t size, std::size_t count, void* file) {
  switch (kindOf(file)) {
    case Handle::Foreign: return g_saved.read(buffer, size, count, file);
    case Handle::Closed: return 0;
    case Handle::Open: break;
  }
  auto* f = static_cast<PackFile*>(file);
  if (f->end || size == 0 || count == 0 || !buffer) return 0;
  PackState* s = f->state;
  const std::uint32_t left = f->entry->size - f->position;
  if (left == 0) {
    f->end = 1;
    return 0;
  }
  // Dividing avoids an overflow in size * count. With 100 bytes left and size 30, a count of 3
  // wants 90 bytes, and a count of 4 wants all 100.
  const std::size_t want = count > left / size ? left : size * count;
  const std::int64_t target = static_cast<std::int64_t>(f->entry->offset) + f->position;
  if (!positionPack(s, target)) {
    f->end = 1;
    return 0;
  }
  const std::size_t got = g_saved.read(buffer, 1, want, s->pack);
  f->position += static_cast<std::uint32_t>(got);
  if (got < want) {
    // The pack ended early or failed: stop this file, and seek afresh next time.
    f->end = 1;
    s->packPosition = -1;
  } else {
    s->packPosition = target + static_cast<std::int64_t>(got);
  }
  // The flag rises with the last byte itself, where stdio would wait for a read past the end.
  if (f->position >= f->entry->size) f->end = 1;
  // Only whole items are counted: 100 bytes of size 30 give 3, though the position moved by 100.
  return got / size;
}

char* PackFileSystem::gets(char* buffer, int length, void* file) {
  switch (kindOf(file)) {
    case Handle::Foreign: return g_saved.gets(buffer, length, file);
    case Handle::Closed: return nullptr;
    case Handle::Open: break;
  }
  auto* f = static_cast<PackFile*>(file);
  if (f->end || !buffer || length < 1) return nullptr;
  // Room for the terminator only: no character can be read, and answering
  // with an empty line would have a caller's read loop ask again for ever.
  if (length == 1) {
    buffer[0] = '\0';
    return nullptr;
  }
  PackState* s = f->state;
  const std::uint32_t left = f->entry->size - f->position;
  if (left == 0) {
    f->end = 1;
    return nullptr;
  }
  // The saved gets reads at most limit - 1 characters, so left + 1 keeps a line from running into
  // the next entry: 5 bytes left and length 80 give limit 6.
  const int limit = static_cast<std::uint32_t>(length) > left ? static_cast<int>(left) + 1 : length;
  const std::int64_t target = static_cast<std::int64_t>(f->entry->offset) + f->position;
  if (!positionPack(s, target)) {
    f->end = 1;
    return nullptr;
  }
  if (!g_saved.gets(buffer, limit, s->pack)) {
    f->end = 1;
    s->packPosition = -1;
    return nullptr;
  }
  // What the line took from the pack, before any conversion; the pack's own
  // position also counts bytes of a line that holds a NUL.
  std::int64_t consumed = static_cast<std::int64_t>(std::strlen(buffer));
  const long now = g_saved.tell(s->pack);
  // tell is used only when its answer is possible for this line; a failed tell gives -1 and the
  // string length stands.
  if (now >= target && now - target < limit) consumed = now - target;
  f->position += static_cast<std::uint32_t>(consumed);
  s->packPosition = target + consumed;
  if (f->position >= f->entry->size) f->end = 1;

  const std::size_t n = std::strlen(buffer);
  // The pack is opened in binary, so CR LF is shortened here, after the position has moved by the
  // stored length: "ab\r\n" advances 4 but returns 3 characters.
  if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
    buffer[n - 2] = '\n';
    buffer[n - 1] = 0;
  }
  return buffer;
}

int PackFileSystem::eof(void* file) {
  switch (kindOf(file)) {
    case Handle::Foreign: return g_saved.eof(file);
    case Handle::Closed: return -1;
    case Handle::Open: break;
  }
  // Reports the flag, not the position: after a seek to the end this is 0 until a read finds
  // nothing left.
  return static_cast<PackFile*>(file)->end ? -1 : 0;
}

int PackFileSystem::seek(void* file, long offset, int origin) {
  switch (kindOf(file)) {
    case Handle::Foreign: return g_saved.seek(file, offset, origin);
    case Handle::Closed: return -1;
    case Handle::Open: break;
  }
  auto* f = static_cast<PackFile*>(file);
  std::int64_t base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = f->position; break;
    case SEEK_END: base = f->entry->size; break;
    default: return 1;
  }
  // Signed, and kept inside the entry; the pack itself moves on the next read.
  const std::int64_t distance = std::clamp<std::int64_t>(offset, -0x100000000ll, 0x100000000ll);
  // A seek outside the entry stops at its edge and still succeeds: at 90 of 100, moving 20 forward
  // gives 100.
  const std::int64_t target = std::clamp<std::int64_t>(base + distance, 0, f->entry->size);
  f->position = static_cast<std::uint32_t>(target);
  f->end = 0;
  return 0;
}
