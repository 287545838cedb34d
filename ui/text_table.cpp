#include "ui/text_table.h"

#include <string>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"

namespace ui {

namespace {

bool ReadU16(BinaryStream* stream, std::uint16_t& value) {
  std::uint8_t b[2];
  if (ReadStream(stream, b, 2) != 2) return false;
  value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  return true;
}

}  // namespace

int TextTable::load(DataPath& dataPath, const char* name) {
  std::string path;
  if (dataPath.dataPath(path, std::string("menu\\") + name + ".ffn") != 0 || path.empty()) return -1;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path.c_str());
  if (stream == nullptr) return -1;
  const int result = loadFromStream(stream);
  CloseStream(stream, nullptr);
  return result;
}

int TextTable::loadFromStream(BinaryStream* stream) {
  release();
  std::uint16_t n = 0;
  if (!ReadU16(stream, n)) return -1;
  // Every record has its 6-byte header: a memory stream that cannot hold
  // them sizes no table from the count.
  if (MemoryStreamLacks(stream, 6u * n)) return -1;
  if (n != 0) {
    entries_ = static_cast<TextEntry*>(EngineMalloc(sizeof(TextEntry) * n));
    if (entries_ == nullptr) return -1;
  }
  // The count is only set once every record is in place: a table that
  // failed half-way is never used with fields the file did not fill.
  std::int32_t largest = 0;
  for (std::uint16_t i = 0; i < n; ++i) {
    std::uint16_t id = 0, font = 0, length = 0;
    if (!ReadU16(stream, id) || !ReadU16(stream, font) || !ReadU16(stream, length) || length > kTextMaxLength) {
      release();
      return -1;
    }
    TextEntry& e = entries_[i];
    e.id = id;
    e.font = font;
    e.length = length;
    for (std::uint16_t u = 0; u < length; ++u) {
      std::uint16_t unit = 0;
      if (!ReadU16(stream, unit)) {
        release();
        return -1;
      }
      e.text[u] = static_cast<char16_t>(unit);
    }
    if (font > largest) largest = font;
  }
  count_ = n;
  largestFont_ = largest;
  return 0;
}

const TextEntry* TextTable::find(std::int32_t id) const {
  for (std::int32_t i = 0; i < count_; ++i) {
    if (entries_[i].id == id) return &entries_[i];
  }
  return nullptr;
}

void TextTable::release() {
  if (entries_ != nullptr) EngineFree(entries_);
  entries_ = nullptr;
  count_ = 0;
  largestFont_ = 0;
}

}  // namespace ui
