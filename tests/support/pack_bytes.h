// The built data pack as bytes: one entry found by its name, read or
// overwritten in place, so a test can damage a copy of the real pack or take
// one file out of it.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

struct PackSpan {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The entry named `name` ("ingame\\pause.dff"; either separator, any case) of
// a pack's bytes; empty when the pack has no such entry or is not a pack.
inline std::optional<PackSpan> FindPackEntry(const std::string& pack, std::string_view name) {
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(pack[at + std::size_t(i)]);
    return v;
  };
  auto same = [](char a, char b) {
    if (a == '/') a = '\\';
    if (b == '/') b = '\\';
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  if (pack.size() < 12 || pack.compare(0, 4, "PACK") != 0) return std::nullopt;
  const std::uint64_t directory = u32(4), bytes = u32(8);
  if (directory + bytes > pack.size()) return std::nullopt;
  for (std::uint64_t at = directory; at + 64 <= directory + bytes; at += 64) {
    const char* stored = pack.data() + at;
    if (*stored == '\\' || *stored == '/') ++stored;
    const std::size_t length = strnlen(stored, 56 - std::size_t(stored - (pack.data() + at)));
    if (length != name.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < length && match; ++i) match = same(stored[i], name[i]);
    if (!match) continue;
    const PackSpan span{u32(std::size_t(at) + 56), u32(std::size_t(at) + 60)};
    if (std::uint64_t(span.offset) + span.size > pack.size()) return std::nullopt;
    return span;
  }
  return std::nullopt;
}

}  // namespace test_support
