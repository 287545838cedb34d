// Little-endian bytes of text tables and font files made in the tests, and
// a read of them through an engine memory stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/stream.h"

namespace uitest {

using Bytes = std::vector<std::uint8_t>;

inline void U16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void I32(Bytes& b, std::int32_t v) {
  U16(b, static_cast<std::uint32_t>(v) & 0xFFFF);
  U16(b, static_cast<std::uint32_t>(v) >> 16);
}

struct Record {
  std::uint32_t id, font;
  std::u16string text;
  std::uint32_t length = 0xFFFFFFFF;  // the text's own length unless set
};

inline Bytes TableBytes(const std::vector<Record>& records, std::uint32_t count = 0xFFFFFFFF) {
  Bytes b;
  U16(b, count == 0xFFFFFFFF ? static_cast<std::uint32_t>(records.size()) : count);
  for (const Record& r : records) {
    U16(b, r.id);
    U16(b, r.font);
    U16(b, r.length == 0xFFFFFFFF ? static_cast<std::uint32_t>(r.text.size()) : r.length);
    for (char16_t c : r.text) U16(b, c);
  }
  return b;
}

struct Glyph {
  std::uint8_t page;
  std::int32_t x, y, w, h;
};

// codes empty and withCodes false: a regular font file.
inline Bytes FontBytes(const std::vector<Glyph>& glyphs, const std::vector<std::uint16_t>& codes = {},
                       bool withCodes = false) {
  Bytes b;
  if (withCodes) {
    U16(b, static_cast<std::uint32_t>(codes.size()));
    for (std::uint16_t c : codes) U16(b, c);
  }
  U16(b, static_cast<std::uint32_t>(glyphs.size()));
  for (const Glyph& g : glyphs) {
    b.push_back(g.page);
    I32(b, g.x);
    I32(b, g.y);
    I32(b, g.w);
    I32(b, g.h);
  }
  return b;
}

template <typename Loader>
int ReadFrom(const Bytes& bytes, Loader load) {
  StreamMemory memory{const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream stream;
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  const int result = load(&stream);
  CloseStream(&stream, nullptr);
  return result;
}

}  // namespace uitest
