// A player's look by index into the wardrobe: body, head variant, nine
// textures, the women's top variant and a last value kept for the record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

struct PlayerAppearance {
  static constexpr std::size_t kFileBytes = 52;

  std::int32_t body = 0;  // 0..5
  std::int32_t head = 0;  // 0..11
  std::int32_t face = 0;
  std::int32_t skin = 0;
  std::int32_t shoes = 0;
  std::int32_t socks = 0;
  std::int32_t top = 0;     // -1 none
  std::int32_t shorts = 0;  // -1 none, for a dress
  std::int32_t wristband = 0;
  std::int32_t headgear = 0;
  std::int32_t racket = 0;
  std::int32_t topVariant = 0;  // -1 men, 0..3 women
  std::int32_t last = -1;       // not read by the appearance operations

  void clear() { *this = PlayerAppearance{}; }
  // The look of predefined character 0..19 in outfit 0..15; -1 outside.
  int set(int character, int outfit);
  // Every index inside its list, as a record read from a save must be.
  bool isValid() const;

  void writeTo(ByteWriter& out) const;
  void readFrom(ByteReader& in);

  bool operator==(const PlayerAppearance&) const = default;
};

// The women's top variant 0..3 (textures "a".."d") of predefined character
// 0..19 as its table row gives it; -1 outside.
int CharacterTopVariant(int character);
