/*
 * Packs a list of extension-tagged files into one byte stream and takes such a stream apart again.
 * Pack lays down tag, count and directory, then the file bytes in directory order; Unpack accepts
 * just that layout, each extension at most once and from the VenueExtensions list. It gathers
 * entries in a local vector and moves them to the caller after the last check, so a rejected
 * stream yields an empty list.
 */
#include "game/scene/stadium/packed_venue.h"

#include <algorithm>
#include <cstring>

#include "le_bytes.h"

namespace packed_venue {

const std::vector<std::string>& VenueExtensions() {
  static const std::vector<std::string> extensions = {".bsp", ".dff", ".sea", ".ct", ".col", ".spw", ".sct"};
  return extensions;
}

std::vector<std::uint8_t> Pack(const std::vector<Entry>& entries) {
  std::size_t total = kHeaderBytes + kEntryBytes * entries.size();
  for (const Entry& e : entries) total += e.bytes.size();
  std::vector<std::uint8_t> out(total);
  ByteWriter w(out);
  w.bytes(kTag, 4);
  w.u32(std::uint32_t(entries.size()));
  // Offsets count from the start of the stream, not from the data. With two entries the first file
  // starts at 8 + 16 * 2 = 40; if it holds 100 bytes, the second starts at 140.
  std::uint32_t offset = std::uint32_t(kHeaderBytes + kEntryBytes * entries.size());
  for (const Entry& e : entries) {
    char name[kExtensionBytes] = {};
    // At most seven characters are copied, so the zeroed array keeps its terminator, which Unpack
    // insists on.
    std::memcpy(name, e.extension.data(), std::min(e.extension.size(), kExtensionBytes - 1));
    w.bytes(name, kExtensionBytes);
    w.u32(offset);
    w.u32(std::uint32_t(e.bytes.size()));
    offset += std::uint32_t(e.bytes.size());
  }
  for (const Entry& e : entries) w.bytes(e.bytes.data(), e.bytes.size());
  return out;
}

bool Unpack(std::span<const std::uint8_t> stream, std::vector<Entry>& out) {
  out.clear();
  if (stream.size() < kHeaderBytes || std::memcmp(stream.data(), kTag, 4) != 0) return false;
  ByteReader header(stream.subspan(4, 4));
  const std::uint32_t count = header.u32();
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
    ByteReader place(stream.subspan(at + kExtensionBytes, 8));
    // Held in 64 bits so that the sum of two 32-bit fields cannot wrap round and pass the bounds
    // test.
    const std::uint64_t offset = place.u32(), size = place.u32();
    // The entries lie one after the other from the directory's end: no gap,
    // no overlap, nothing past the stream.
    if (offset != expected || offset + size > stream.size()) return false;
    expected = std::size_t(offset + size);
    entries.push_back({extension, std::vector<std::uint8_t>(stream.begin() + std::ptrdiff_t(offset),
                                                            stream.begin() + std::ptrdiff_t(offset + size))});
  }
  // Bytes left after the last entry also make the stream invalid.
  if (expected != stream.size()) return false;
  out = std::move(entries);
  return true;
}

}  // namespace packed_venue
