/*
 * Converts the configuration between its struct and the fixed 540-byte file form, field by field
 * at explicit offsets, so that neither struct padding nor the host's byte order reaches the file.
 * The encoder and the decoder mirror each other and must change together. Decoding takes the
 * numbers as they stand and does not judge the tag; the range check is a separate pass, to be run
 * before the values serve as indexes.
 */
#include "app/config/config_image.h"

#include <cstring>

namespace {

void put32(uint8_t* p, int32_t v) {
  // Going through unsigned gives negative values a fixed form: -1 is stored as four bytes of 0xFF.
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

// The undefined value passes untouched, and count itself is already out of range: with 106 keys,
// 105 stays and 106 becomes -1.
void checkRange(int32_t& value, int32_t count) {
  if (value != kUnbound && (value < 0 || value >= count)) value = kUnbound;
}

}  // namespace

ConfigBytes encodeConfigImage(const ConfigImage& image) {
  ConfigBytes out{};
  uint8_t* p = out.data();
  std::memcpy(p, image.tag.data(), 4);
  uint8_t* d = p + kConfigDisplayOffset;
  put32(d + 0, image.display.version);
  put32(d + 4, image.display.adapter);
  put32(d + 8, image.display.mode);
  std::memcpy(d + 12, image.display.description.data(), 80);
  put32(d + 92, image.display.width);
  put32(d + 96, image.display.height);
  put32(d + 100, image.display.depth);
  put32(d + 104, image.display.flags);
  put32(p + kConfigEaxOffset, image.useEax);
  // Word w of slot s lies at 116 + s * 68 + w * 4, so word 5 of slot 2 is at 272. The six slots
  // take 408 bytes and end at 524, where the ports begin.
  for (int s = 0; s < kMappingSlots; ++s)
    for (int w = 0; w < kMappingWords; ++w)
      put32(p + kConfigSlotsOffset + s * kMappingBytes + w * 4, image.slots[s][w]);
  for (int i = 0; i < kPortCount; ++i) put32(p + kConfigPortsOffset + i * 4, image.ports[i]);
  return out;
}

ConfigImage decodeConfigImage(std::span<const uint8_t, kConfigFileBytes> bytes) {
  ConfigImage image;
  const uint8_t* p = bytes.data();
  std::memcpy(image.tag.data(), p, 4);
  const uint8_t* d = p + kConfigDisplayOffset;
  image.display.version = get32(d + 0);
  image.display.adapter = get32(d + 4);
  image.display.mode = get32(d + 8);
  std::memcpy(image.display.description.data(), d + 12, 80);
  // The description is shown as text: it must end inside its field.
  image.display.description.back() = '\0';
  image.display.width = get32(d + 92);
  image.display.height = get32(d + 96);
  image.display.depth = get32(d + 100);
  image.display.flags = get32(d + 104);
  image.useEax = get32(p + kConfigEaxOffset);
  for (int s = 0; s < kMappingSlots; ++s)
    for (int w = 0; w < kMappingWords; ++w)
      image.slots[s][w] = get32(p + kConfigSlotsOffset + s * kMappingBytes + w * 4);
  for (int i = 0; i < kPortCount; ++i) image.ports[i] = get32(p + kConfigPortsOffset + i * 4);
  return image;
}

void sanitizeConfigImage(ConfigImage& image) {
  for (int s = 0; s < kKeyboardSlots; ++s) {
    MappingWords& m = image.slots[s];
    for (int w : kActionWords) checkRange(m[w], kKeyIndexCount);
    for (int w : kDirectionWords) checkRange(m[w], kKeyIndexCount);
  }
  for (int s = kKeyboardSlots; s < kMappingSlots; ++s) {
    MappingWords& m = image.slots[s];
    // The same words that hold key indexes in a keyboard slot hold button numbers here, hence the
    // smaller limit.
    for (int w : kActionWords) checkRange(m[w], kJoystickButtonCount);
    checkRange(m[kWordAxisX], kJoystickAxisCount);
    checkRange(m[kWordAxisY], kJoystickAxisCount);
    checkRange(m[kWordPov], kJoystickPovCount);
    const int32_t kind = m[kWordMoveKind];
    if (kind != kMoveNone && kind != kMovePov && kind != kMoveAxes) m[kWordMoveKind] = kMoveNone;
  }
  for (int32_t& port : image.ports)
    if (port < kPortUnused || port > kPortValueMax) port = kPortUnused;
}
