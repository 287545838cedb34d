/*
 * Holds the short summary of a career, sets its fields one by one, and converts it to and from a
 * fixed block of bytes. The setters store what they are given without checking it and return 0;
 * the ranges are tested in decode. encode and decode must keep the same field order.
 */
#include "career/character_record.h"

#include "le_bytes.h"

int CharacterRecord::reset() {
  name = WideName{};
  attributes.reset();
  appearance.clear();
  // One call supplies both dates, so a new record starts on the same day it has reached, in step
  // with the zero day count.
  startDate = currentDate = CalendarDate::today();
  daysPlayed = 0;
  rank = 99;
  money = 0;
  endState = 0;
  return 0;
}

// A null pointer clears the name instead of keeping the old one.
int CharacterRecord::setName(const WideName* value) {
  if (value) {
    name = *value;
  } else {
    name = WideName{};
  }
  return 0;
}

int CharacterRecord::setAttributes(const PlayerAttributes& value) {
  attributes = value;
  return 0;
}

int CharacterRecord::setAppearance(const PlayerAppearance& value) {
  appearance = value;
  return 0;
}

int CharacterRecord::setStartDate(const CalendarDate& value) {
  startDate = value;
  return 0;
}

// Takes the date and the day count together so that the two cannot drift apart between calls.
int CharacterRecord::setCurrentDate(const CalendarDate& value, int days) {
  currentDate = value;
  daysPlayed = days;
  return 0;
}

int CharacterRecord::setRank(int value) {
  rank = value;
  return 0;
}

int CharacterRecord::setMoney(int value) {
  money = value;
  return 0;
}

int CharacterRecord::setEndState(int value) {
  endState = value;
  return 0;
}

std::array<std::uint8_t, CharacterRecord::kFileBytes> CharacterRecord::encode() const {
  std::array<std::uint8_t, kFileBytes> bytes{};
  ByteWriter out(bytes);
  name.writeTo(out);
  attributes.writeTo(out);
  appearance.writeTo(out);
  startDate.writeTo(out);
  currentDate.writeTo(out);
  out.i32(daysPlayed);
  out.i32(rank);
  out.i32(money);
  out.i32(endState);
  return bytes;
}

bool CharacterRecord::decode(std::span<const std::uint8_t, kFileBytes> bytes) {
  ByteReader in(bytes);
  // Read into a separate record and copied over only after the checks, so a bad block changes
  // nothing here.
  CharacterRecord r;
  r.name.readFrom(in);
  r.attributes.readFrom(in);
  r.appearance.readFrom(in);
  r.startDate.readFrom(in);
  r.currentDate.readFrom(in);
  r.daysPlayed = in.i32();
  r.rank = in.i32();
  r.money = in.i32();
  r.endState = in.i32();
  // Every index the screens and the career take from the file is checked.
  if (!in.ok() || !r.name.isValid() || !r.attributes.isValid() || !r.appearance.isValid() || !r.startDate.isValid() ||
      !r.currentDate.isValid() || r.daysPlayed < 0 || r.rank < 0 || r.rank > 99 || r.endState < 0 || r.endState > 2)
    return false;
  *this = r;
  return true;
}
