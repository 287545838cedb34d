// Text tables and font files for the tests, made with the sample data's
// writers (broken ones by patching what they write), and a read of them
// through an engine memory stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/kernel/stream.h"
#include "tools/makedata/texts.h"

namespace uitest {

using Bytes = std::vector<std::uint8_t>;
using Record = makedata::TableRecord;
using Glyph = makedata::FontGlyph;

inline void U16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// count: the entry count to store in place of the records' own.
inline Bytes TableBytes(const std::vector<Record>& records, std::uint32_t count = 0xFFFFFFFF) {
  Bytes b = makedata::WriteTextTable(records);
  if (count != 0xFFFFFFFF) b[0] = static_cast<std::uint8_t>(count), b[1] = static_cast<std::uint8_t>(count >> 8);
  return b;
}

inline Bytes FontBytes(const std::vector<Glyph>& glyphs, const std::vector<std::uint16_t>& codes = {},
                       bool withCodes = false) {
  return makedata::WriteFontFile(glyphs, codes, withCodes);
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
