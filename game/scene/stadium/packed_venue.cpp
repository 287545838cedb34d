#include "game/scene/stadium/packed_venue.h"

#include <algorithm>
#include <cstring>

namespace packed_venue {

namespace {

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint32_t Word(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(in[at + std::size_t(i)]) << (8 * i);
  return v;
}

}  // namespace

const std::vector<std::string>& VenueExtensions() {
  static const std::vector<std::string> extensions = {".bsp", ".dff", ".sea", ".ct", ".col", ".spw", ".sct"};
  return extensions;
}

std::vector<std::uint8_t> Pack(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> out(kTag, kTag + 4);
  PutWord(out, std::uint32_t(entries.size()));
  std::uint32_t offset = std::uint32_t(kHeaderBytes + kEntryBytes * entries.size());
  for (const Entry& e : entries) {
    char name[kExtensionBytes] = {};
    std::memcpy(name, e.extension.data(), std::min(e.extension.size(), kExtensionBytes - 1));
    out.insert(out.end(), name, name + kExtensionBytes);
    PutWord(out, offset);
    PutWord(out, std::uint32_t(e.bytes.size()));
    offset += std::uint32_t(e.bytes.size());
  }
  for (const Entry& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

bool Unpack(std::span<const std::uint8_t> stream, std::vector<Entry>& out) {
  out.clear();
  if (stream.size() < kHeaderBytes || std::memcmp(stream.data(), kTag, 4) != 0) return false;
  const std::uint32_t count = Word(stream, 4);
  if (count == 0 || count > kMaxEntries) return false;
  const std::size_t dataStart = kHeaderBytes + kEntryBytes * count;
  if (stream.size() < dataStart) return false;
  std::vector<Entry> entries;
  std::size_t expected = dataStart;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderBytes + kEntryBytes * i;
    const char* name = reinterpret_cast<const char*>(stream.data() + at);
    const std::size_t length = ::strnlen(name, kExtensionBytes);
    if (length == kExtensionBytes) return false;
    const std::string extension(name, length);
    const auto& known = VenueExtensions();
    if (std::find(known.begin(), known.end(), extension) == known.end()) return false;
    for (const Entry& e : entries)
      if (e.extension == extension) return false;
    const std::uint64_t offset = Word(stream, at + kExtensionBytes), size = Word(stream, at + kExtensionBytes + 4);
    // The entries lie one after the other from the directory's end: no gap,
    // no overlap, nothing past the stream.
    if (offset != expected || offset + size > stream.size()) return false;
    expected = std::size_t(offset + size);
    entries.push_back({extension, std::vector<std::uint8_t>(stream.begin() + std::ptrdiff_t(offset),
                                                            stream.begin() + std::ptrdiff_t(offset + size))});
  }
  if (expected != stream.size()) return false;
  out = std::move(entries);
  return true;
}

}  // namespace packed_venue
