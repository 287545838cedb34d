/*
 * Sets, checks and serialises a fixed-size name; reading and writing move all 32 units, whatever
 * the length says.
 */
#include "game/sim/wide_name.h"

#include "le_bytes.h"

void WideName::clear() {
  length = 0;
  text[0] = 0;
}

int WideName::set(const char16_t* units, int count) {
  if (count < 0 || count > kMaxLength) return -1;
  if (!units) {
    text.fill(0);
    length = 0;
    return 0;
  }
  for (int i = 0; i < count; ++i) text[i] = units[i];
  text[count] = 0;
  length = count;
  return 0;
}

bool WideName::isValid() const { return length >= 0 && length <= kMaxLength && text[length] == 0; }

void WideName::writeTo(ByteWriter& out) const {
  out.i32(length);
  for (char16_t u : text) out.u16(u);
}

void WideName::readFrom(ByteReader& in) {
  // Stored unchecked, so isValid has to pass before length is used as an index.
  length = in.i32();
  for (char16_t& u : text) u = in.u16();
}
