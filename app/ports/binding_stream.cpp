/*
 * Turns binding records into fixed-size byte images and back, so that they can be kept in a
 * stream. One ordered list of field pointers per record type serves both reading and writing,
 * which keeps the two directions in step. The two tables at the end pair the read and write
 * functions, and ControllerPorts puts them in its records.
 */
#include "app/ports/binding_stream.h"

#include <array>
#include <cstring>

#include "engine/core/kernel/stream.h"

namespace {

// The data fields of a joystick record, in stream order.
std::array<int32_t*, kJoystickBindingWords> joystickWords(JoystickBinding& b) {
  // The place in this list is the place in the stream: flags fills bytes 4 to 7, special bytes 60
  // to 63. Moving an entry changes the format of records already written.
  return {&b.flags, &b.buttonCount, &b.povCount,   &b.axisCount, &b.pov,      &b.axisX, &b.axisY,  &b.normal,
          &b.lob,   &b.curveLeft,   &b.curveRight, &b.topSpin,   &b.backSpin, &b.extra, &b.special};
}

std::array<uint8_t*, kKeyboardBindingKeys> keyboardKeys(KeyboardBinding& b) {
  return {&b.left,      &b.right,      &b.up,      &b.down,     &b.normal, &b.lob,
          &b.curveLeft, &b.curveRight, &b.topSpin, &b.backSpin, &b.back,   &b.special};
}

void put32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

// Lowest byte first on any host, the reverse of put32. Widening before the shift keeps the top
// byte out of the sign bit of an int.
int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

}  // namespace

int ReadRecord16(void* record, BinaryStream* stream) {
  if (!record || !stream) return -1;
  std::array<uint8_t, kKeyboardBindingBytes> bytes{};
  // The record is touched after a full read, so a short stream leaves it as it was.
  if (ReadStream(stream, bytes.data(), bytes.size()) != bytes.size()) return -1;
  auto keys = keyboardKeys(*static_cast<KeyboardBinding*>(record));
  for (int i = 0; i < kKeyboardBindingKeys; ++i) *keys[i] = bytes[4 + i];
  return 0;
}

int WriteRecord16(const void* record, BinaryStream* stream) {
  if (!record || !stream) return -1;
  // The pointer list needs a record it may write to, hence a copy of the const one.
  KeyboardBinding copy = *static_cast<const KeyboardBinding*>(record);
  std::array<uint8_t, kKeyboardBindingBytes> bytes{};
  auto keys = keyboardKeys(copy);
  for (int i = 0; i < kKeyboardBindingKeys; ++i) bytes[4 + i] = *keys[i];
  return WriteStream(stream, bytes.data(), bytes.size()) ? 0 : -1;
}

int ReadRecord64(void* record, BinaryStream* stream) {
  if (!record || !stream) return -1;
  std::array<uint8_t, kJoystickBindingBytes> bytes{};
  if (ReadStream(stream, bytes.data(), bytes.size()) != bytes.size()) return -1;
  auto words = joystickWords(*static_cast<JoystickBinding*>(record));
  for (int i = 0; i < kJoystickBindingWords; ++i) *words[i] = get32(&bytes[4 + 4 * i]);
  return 0;
}

int WriteRecord64(const void* record, BinaryStream* stream) {
  if (!record || !stream) return -1;
  JoystickBinding copy = *static_cast<const JoystickBinding*>(record);
  std::array<uint8_t, kJoystickBindingBytes> bytes{};
  auto words = joystickWords(copy);
  for (int i = 0; i < kJoystickBindingWords; ++i) put32(&bytes[4 + 4 * i], *words[i]);
  return WriteStream(stream, bytes.data(), bytes.size()) ? 0 : -1;
}

const BindingStreamOps kKeyboardBindingOps = {ReadRecord16, WriteRecord16};
const BindingStreamOps kJoystickBindingOps = {ReadRecord64, WriteRecord64};
