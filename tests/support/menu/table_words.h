// The words of a text of the loaded table: fonts 1..4 hold glyph indices
// (the digits first, then the rest of printable ASCII), turned back into
// the characters they draw.
#pragma once

#include <cstdint>
#include <string>

#include "ui/text_table.h"

namespace test_support {

inline std::string TableWords(const ui::TextTable& table, std::int32_t id) {
  const ui::TextEntry* e = table.find(id);
  if (e == nullptr) return "(no text " + std::to_string(id) + ")";
  std::string out;
  for (std::int32_t i = 0; i < e->length; ++i) {
    const int g = e->text[i];
    if (e->font == 50 || e->font > 4) {
      out += g < 128 ? char(g) : '?';
    } else if (g < 10) {
      out += char('0' + g);
    } else {
      const int c = g - 10 + 32;
      out += char(c >= '0' ? c + 10 : c);
    }
  }
  return out;
}

// The words of the table's text a label or caption points at.
inline std::string ShownWords(const ui::TextTable& table, const char16_t* shown) {
  for (std::int32_t id = 0; id < 1 << 16; ++id)
    if (const ui::TextEntry* e = table.find(id); e != nullptr && e->text == shown) return TableWords(table, id);
  return "(not a text of the table)";
}

}  // namespace test_support
