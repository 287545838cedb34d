// A player's look by index into the wardrobe: body, head variant, nine
// textures, the women's top variant and a last value kept for the record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;
class PlayerModel;
struct TextureDictionary;

// The nine clothing textures of an appearance by model part (the order of
// PlayerModel::applyTexture), each a name or null.
struct OutfitTextureNames {
  enum Part { kFace, kSkin, kShoes, kSocks, kTop, kShorts, kWristband, kHeadgear, kRacket, kPartCount };
  std::array<const char*, kPartCount> names{};

  const char* operator[](int part) const { return part >= 0 && part < kPartCount ? names[std::size_t(part)] : nullptr; }
};

// Where a part's texture sits in the wardrobe; list -1 names nothing.
struct OutfitTextureEntry {
  int list = -1;
  int index = -1;
};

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
  std::int32_t last = -1;       // -1 or a top: the one a skirt or shorts put back

  void clear() { *this = PlayerAppearance{}; }
  // The look of predefined character 0..19 in outfit 0..15; -1 outside.
  int set(int character, int outfit);
  // Every index inside its list, as a record read from a save must be.
  bool isValid() const;

  // Records made in memory reach these as well as checked ones: an index
  // outside its list names nothing.
  OutfitTextureNames textureNames() const;
  std::array<OutfitTextureEntry, OutfitTextureNames::kPartCount> textureEntries() const;
  // Selects the head and puts each named texture found in the dictionary on
  // its part of the model; names not found are skipped. 0; -1 for a record
  // isValid refuses, a null dictionary or model.
  int applyTo(TextureDictionary* dictionary, PlayerModel* model) const;
  // One more or one less reference on each named texture found, so that the
  // textures outlive the loader that read them (a match start); -1 for a
  // null dictionary.
  int addRefTextures(TextureDictionary* dictionary) const;
  int releaseTextures(TextureDictionary* dictionary) const;
  // The body's model name, low detail or high; null outside 0..5.
  const char* bodyName(bool lowDetail) const;

  void writeTo(ByteWriter& out) const;
  void readFrom(ByteReader& in);

  bool operator==(const PlayerAppearance&) const = default;
};

// The women's top variant 0..3 (textures "a".."d") of predefined character
// 0..19 as its table row gives it; -1 outside.
int CharacterTopVariant(int character);
