/*
 * Builds nested binary chunks in one growing byte vector. Each value goes in low byte first, and
 * most methods return the writer so that calls can be chained. A chunk of unknown size gets a
 * header with length 0, its body is appended, and the length is patched in afterwards. Chunks
 * opened inside another must be closed before it, so that the outer length covers them whole.
 * Nothing reaches the disk until the buffer is written out.
 */
#include "tools/chunkwriter/chunkwriter.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace chunkwriter {

// For version 0x33002 and build 0xFFFF: 0x3002 & 0x3FF00 = 0x3000, shifted by 14 gives 0x0C000000;
// the low bits 2 shifted by 16 give 0x20000; together 0x0C02FFFF.
std::uint32_t PackVersionStamp(std::uint32_t version, std::uint32_t build) {
  return (((version - 0x30000u) & 0x3FF00u) << 14) | ((version & 0x3Fu) << 16) | (build & 0xFFFFu);
}

ChunkWriter& ChunkWriter::u8(std::uint8_t v) {
  data_.push_back(v);
  return *this;
}

ChunkWriter& ChunkWriter::u16(std::uint16_t v) {
  data_.push_back(static_cast<std::uint8_t>(v));
  data_.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}

ChunkWriter& ChunkWriter::u32(std::uint32_t v) {
  // Shifting instead of copying memory keeps the byte order the same on any host.
  for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<std::uint8_t>(v >> shift));
  return *this;
}

ChunkWriter& ChunkWriter::i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }

ChunkWriter& ChunkWriter::f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }

ChunkWriter& ChunkWriter::bytes(std::span<const std::uint8_t> data) {
  data_.insert(data_.end(), data.begin(), data.end());
  return *this;
}

ChunkWriter& ChunkWriter::bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  data_.insert(data_.end(), p, p + size);
  return *this;
}

ChunkWriter& ChunkWriter::zeros(std::size_t count) {
  data_.insert(data_.end(), count, 0);
  return *this;
}

ChunkWriter& ChunkWriter::fixedString(std::string_view text, std::size_t size) {
  // Never more than size, so the subtraction for the padding cannot wrap.
  const std::size_t n = text.size() < size ? text.size() : size;
  bytes(text.data(), n);
  return zeros(size - n);
}

ChunkWriter& ChunkWriter::header(std::uint32_t type, std::uint32_t length, std::uint32_t stamp) {
  return u32(type).u32(length).u32(stamp);
}

ChunkWriter::Mark ChunkWriter::beginChunk(std::uint32_t type, std::uint32_t stamp) {
  // An offset and not a pointer, because the vector may move its bytes as it grows.
  const Mark mark{data_.size()};
  header(type, 0, stamp);
  return mark;
}

ChunkWriter& ChunkWriter::endChunk(Mark mark) {
  // The 12 bytes are the header's three words, which the length does not count.
  const std::size_t bodyStart = mark.headerOffset + 12;
  if (bodyStart > data_.size()) throw std::logic_error("chunkwriter: endChunk without its beginChunk");
  const std::size_t length = data_.size() - bodyStart;
  // The header has only 32 bits for the length, so a larger body would be cut off silently by the
  // cast.
  if (length > 0xFFFFFFFFu) throw std::length_error("chunkwriter: chunk body over 4 GB");
  return patchU32(lengthOffset(mark), static_cast<std::uint32_t>(length));
}

ChunkWriter& ChunkWriter::chunk(std::uint32_t type, const std::function<void(ChunkWriter&)>& body,
                                std::uint32_t stamp) {
  const Mark mark = beginChunk(type, stamp);
  if (body) body(*this);
  return endChunk(mark);
}

ChunkWriter& ChunkWriter::structChunk(const std::function<void(ChunkWriter&)>& body, std::uint32_t stamp) {
  return chunk(kChunkStruct, body, stamp);
}

ChunkWriter& ChunkWriter::stringChunk(std::string_view text, std::uint32_t stamp) {
  // There is always at least one zero: 5 characters give 8 bytes with 3 zeros, 4 give 8 with 4,
  // and an empty text gives 4.
  const std::size_t length = (text.size() + 4) & ~std::size_t{3};
  header(kChunkString, static_cast<std::uint32_t>(length), stamp);
  bytes(text.data(), text.size());
  return zeros(length - text.size());
}

ChunkWriter& ChunkWriter::wideStringChunk(std::u16string_view text, std::uint32_t stamp) {
  header(kChunkWideString, static_cast<std::uint32_t>(text.size() * 2), stamp);
  for (char16_t c : text) u16(static_cast<std::uint16_t>(c));
  return *this;
}

ChunkWriter& ChunkWriter::extensionChunk(const std::function<void(ChunkWriter&)>& body, std::uint32_t stamp) {
  return chunk(kChunkExtension, body, stamp);
}

ChunkWriter& ChunkWriter::subChunk(std::uint32_t pluginId, std::span<const std::uint8_t> data, std::uint32_t stamp) {
  header(pluginId, static_cast<std::uint32_t>(data.size()), stamp);
  return bytes(data);
}

ChunkWriter& ChunkWriter::patchU32(std::size_t offset, std::uint32_t v) {
  // Patching only overwrites; it never makes the buffer longer.
  if (offset + 4 > data_.size()) throw std::out_of_range("chunkwriter: patch beyond the data");
  for (int i = 0; i < 4; ++i) data_[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return *this;
}

bool ChunkWriter::writeFile(const std::string& path, std::string* errorText) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (errorText) *errorText = path + ": " + std::strerror(errno);
    return false;
  }
  const bool wrote = data_.empty() || std::fwrite(data_.data(), 1, data_.size(), f) == data_.size();
  // Closed even after a failed write, and checked, because buffered bytes may only reach the file
  // here.
  const bool closed = std::fclose(f) == 0;
  if (!(wrote && closed)) {
    if (errorText) *errorText = path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace chunkwriter
