// Writes data packs: the tag "PACK", the directory's offset and size, the
// files' data and a directory of 64-byte entries (56-byte name, offset, size).
// The sample data generator builds "drix.pak" with it; tests build fixtures
// with it, broken ones included, by patching the image it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace packwriter {

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kEntrySize = 64;
inline constexpr std::size_t kNameSize = 56;
inline constexpr std::size_t kEntryOffsetField = 56;
inline constexpr std::size_t kEntrySizeField = 60;

struct PackSource {
  std::string name;  // as stored: '\' or '/' separators, any case, at most 55 characters
  std::vector<std::uint8_t> data;
};

struct PackLayout {
  bool sortByName = false;      // directory in case-insensitive name order instead of the given order
  bool directoryFirst = false;  // directory right after the header instead of after the data
};

// Where each part of a built pack landed, for tests that patch it.
struct PackImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t directoryOffset = 0;
  std::uint32_t directorySize = 0;
  // Offset in `bytes` of directory entry i.
  std::size_t entryAt(std::size_t i) const { return directoryOffset + i * kEntrySize; }
};

// The pack image of `files`. Names longer than 55 characters are refused
// (returns false) so that every written name keeps its terminator.
bool BuildPack(std::span<const PackSource> files, const PackLayout& layout, PackImage& out);

// Builds and writes the pack to `path` (a host path); false on any failure.
bool WritePack(const std::string& path, std::span<const PackSource> files, const PackLayout& layout = {});

// Little-endian helpers for patching images.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);
std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t at);

std::vector<std::uint8_t> Bytes(std::string_view text);

}  // namespace packwriter
