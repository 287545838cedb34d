// The 64-byte player row (sex, character, outfit and 13 skills) and the
// 20 predefined players every character choice starts from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

inline constexpr int kCharacterCount = 20;
inline constexpr int kOutfitCount = 16;
inline constexpr int kSkillCount = 13;

struct PlayerAttributes {
  static constexpr std::size_t kFileBytes = 64;

  std::int32_t sex = 1;  // 1 male, 0 female
  std::int32_t character = 0;
  std::int32_t outfit = 0;
  std::array<float, kSkillCount> skills{};

  void reset();
  // Every skill := base + (next random number mod range); a range of 0 or
  // less gives every skill the base.
  void randomize(int base, int range);
  void scaleSkills(float factor);
  void clampSkills();
  void clampSkillsTo(float maximum);
  float getAverage() const;
  // Character tables; a character outside 0..19 is taken as the nearest one.
  const char* getBodyName(int which) const;
  const char* getHeadName() const;  // ponytail model or null
  int getHairPreset() const;        // ponytail preset or -1

  // Rows read from saves: sex 0 or 1, character 0..19, outfit
  // 0..15 and finite skills.
  bool isValid() const;

  void writeTo(ByteWriter& out) const;
  void readFrom(ByteReader& in);

  // The skill at a byte offset of the row (12, 16, .. 60); 0 for any other offset.
  float skillAt(int byteOffset) const;

  // The career's two changes of the first skill: up by count x (the skill at
  // byte 20 mapped from 5 to 25), down by count x (the skill at byte 16 mapped
  // from 5 to 0.5); both keep it within 0..100.
  static void gainFirstSkill(PlayerAttributes& attributes, float count);
  static void loseFirstSkill(PlayerAttributes& attributes, float count);

  bool operator==(const PlayerAttributes&) const = default;
};

// A skill (clamped to 0..100) mapped linearly from atZero at 0 to atHundred at 100.
float SkillValue(float skill, float atZero, float atHundred);

// Row i clamped to 0..19 (rows 0..9 men, 10..19 women).
const PlayerAttributes& GetPredefinedPlayer(int i);
int GetPredefinedSex(int i);
