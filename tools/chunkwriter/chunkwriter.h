// Writes the engine's chunked binary layout byte for byte: chunk headers with
// back-patched lengths, struct, string and extension chunks, into memory and
// from there into files. It knows nothing of the engine, so fixtures made with
// it test the engine's readers against bytes they did not write themselves.
//
// Writers of particular chunk kinds live beside this file as free functions
// over a ChunkWriter (one file per kind).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chunkwriter {

inline constexpr std::uint32_t kLibraryVersion = 0x33002;
inline constexpr std::uint32_t kLibraryBuild = 0xFFFF;

// Chunk types the engine's core knows.
inline constexpr std::uint32_t kChunkStruct = 1;
inline constexpr std::uint32_t kChunkString = 2;
inline constexpr std::uint32_t kChunkExtension = 3;
inline constexpr std::uint32_t kChunkWideString = 19;

// The header's third word for a library version and build.
std::uint32_t PackVersionStamp(std::uint32_t version, std::uint32_t build);
// The stamp the engine writes: 0x0C02FFFF.
inline constexpr std::uint32_t kDefaultStamp = 0x0C02FFFF;

class ChunkWriter {
 public:
  // Where an open chunk's header sits; handed back to endChunk.
  struct Mark {
    std::size_t headerOffset;
  };

  // Raw little-endian values.
  ChunkWriter& u8(std::uint8_t v);
  ChunkWriter& u16(std::uint16_t v);
  ChunkWriter& u32(std::uint32_t v);
  ChunkWriter& i32(std::int32_t v);
  ChunkWriter& f32(float v);
  ChunkWriter& bytes(std::span<const std::uint8_t> data);
  ChunkWriter& bytes(const void* data, std::size_t size);
  ChunkWriter& zeros(std::size_t count);
  // The text's bytes, then zeros up to size (truncated to size, unterminated, when longer).
  ChunkWriter& fixedString(std::string_view text, std::size_t size);

  // A header with an explicit length and stamp: for broken fixtures too.
  ChunkWriter& header(std::uint32_t type, std::uint32_t length, std::uint32_t stamp = kDefaultStamp);

  // A header whose length endChunk fills in with the bytes written after it.
  Mark beginChunk(std::uint32_t type, std::uint32_t stamp = kDefaultStamp);
  ChunkWriter& endChunk(Mark mark);
  // beginChunk, body(), endChunk.
  ChunkWriter& chunk(std::uint32_t type, const std::function<void(ChunkWriter&)>& body,
                     std::uint32_t stamp = kDefaultStamp);

  // A struct chunk (type 1) around body().
  ChunkWriter& structChunk(const std::function<void(ChunkWriter&)>& body, std::uint32_t stamp = kDefaultStamp);
  // A string chunk as the engine writes it: bytes, terminator, zeros up to
  // (length + 4) rounded down to a multiple of 4.
  ChunkWriter& stringChunk(std::string_view text, std::uint32_t stamp = kDefaultStamp);
  // A wide string chunk: one 16-bit unit per byte of text, no terminator added.
  ChunkWriter& wideStringChunk(std::u16string_view text, std::uint32_t stamp = kDefaultStamp);

  // An extension chunk (type 3) whose body is written by body(); use
  // subChunk inside it for each plug-in's data.
  ChunkWriter& extensionChunk(const std::function<void(ChunkWriter&)>& body, std::uint32_t stamp = kDefaultStamp);
  // One plug-in sub-chunk: header (type = plug-in id, length = data size) and the data.
  ChunkWriter& subChunk(std::uint32_t pluginId, std::span<const std::uint8_t> data,
                        std::uint32_t stamp = kDefaultStamp);
  // An extension chunk with nothing in it (length 0).
  ChunkWriter& emptyExtension(std::uint32_t stamp = kDefaultStamp) { return header(kChunkExtension, 0, stamp); }

  // Overwrite a 32-bit word already written (a length, a count) to break a fixture.
  ChunkWriter& patchU32(std::size_t offset, std::uint32_t v);
  // Offset of a mark's length word, for patchU32.
  static std::size_t lengthOffset(Mark mark) { return mark.headerOffset + 4; }

  std::size_t size() const { return data_.size(); }
  const std::vector<std::uint8_t>& data() const { return data_; }
  std::vector<std::uint8_t> take() { return std::move(data_); }
  void clear() { data_.clear(); }

  // Writes everything to path; false (and errorText set) on failure.
  bool writeFile(const std::string& path, std::string* errorText = nullptr) const;

 private:
  std::vector<std::uint8_t> data_;
};

}  // namespace chunkwriter
