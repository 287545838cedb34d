// The table of every fixed text the menus and the heads-up display show:
// UTF-16 texts found by numeric id, each with the number of the font it is
// drawn with. Read once at boot from "menu\<name>.ffn".
#pragma once

#include <cstdint>

#include "ui/data_path.h"

struct BinaryStream;

namespace ui {

inline constexpr std::int32_t kTextMaxLength = 80;

struct TextEntry {
  std::int32_t id;
  std::int32_t font;
  std::int32_t length;            // code units of text, 0..80
  char16_t text[kTextMaxLength];  // counted, not terminated
};

class TextTable {
 public:
  TextTable() = default;
  ~TextTable() { release(); }
  TextTable(const TextTable&) = delete;
  TextTable& operator=(const TextTable&) = delete;

  // 0, or -1 with the table left empty (a file that cannot be opened leaves
  // it as it was).
  int load(DataPath& dataPath, const char* name);
  // The same over an open stream, which the caller closes.
  int loadFromStream(BinaryStream* stream);
  // The first entry in file order with this id, or null.
  const TextEntry* find(std::int32_t id) const;
  void release();

  std::int32_t count() const { return count_; }
  std::int32_t largestFont() const { return largestFont_; }
  const TextEntry* entries() const { return entries_; }

 private:
  TextEntry* entries_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t largestFont_ = 0;
};

}  // namespace ui
