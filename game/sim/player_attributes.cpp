/*
 * Builds the predefined player rows from constant tables and provides the operations on a row:
 * skill changes, validation, serialization and model lookup. The predefined rows are filled once
 * at static initialization, so initializers in other source files cannot count on them. Lookups by
 * character clamp the index instead of failing, while isValid() reports an out-of-range one.
 * Career changes go through skillAt(), which addresses skills by their byte position in the stored
 * row.
 */
#include "game/sim/player_attributes.h"

#include <algorithm>
#include <cmath>

#include "engine/plugins/random.h"
#include "le_bytes.h"

namespace {

using Skills = std::array<float, kSkillCount>;

// Skill rows shared by two predefined players each.
constexpr Skills kSkillRows[10] = {
    {100, 80, 70, 90, 85, 78, 80, 95, 90, 86, 82, 95, 78}, {100, 90, 90, 87, 80, 95, 90, 70, 69, 83, 81, 86, 72},
    {100, 77, 73, 95, 71, 84, 79, 86, 83, 92, 91, 91, 90}, {100, 76, 77, 85, 93, 93, 93, 87, 88, 83, 83, 83, 83},
    {100, 84, 83, 83, 83, 83, 83, 83, 83, 84, 83, 83, 83}, {100, 76, 71, 87, 76, 78, 74, 95, 95, 81, 77, 86, 75},
    {100, 65, 65, 81, 95, 95, 95, 85, 85, 83, 83, 83, 83}, {100, 98, 98, 83, 65, 74, 85, 84, 84, 81, 81, 81, 81},
    {100, 72, 71, 88, 66, 68, 87, 77, 84, 95, 95, 95, 95}, {100, 83, 86, 82, 82, 88, 84, 84, 82, 87, 81, 80, 84},
};

// Which skill row each predefined player uses.
constexpr int kSkillRowOf[kCharacterCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 8, 5, 1, 3, 7, 6, 2, 0, 9};

struct CharacterModels {
  const char* bodyHigh;
  const char* bodyLow;
  const char* ponytail;
  int preset;
};

// Indexed by character, in step with kSkillRowOf and the predefined rows. Some characters share
// models: entry 8 repeats entry 4 and entry 18 repeats entry 15.
constexpr CharacterModels kCharacters[kCharacterCount] = {
    {"maleh01", "malel01", nullptr, -1}, {"maleh02", "malel02", nullptr, -1}, {"maleh03", "malel03", nullptr, -1},
    {"maleh04", "malel04", "pony04", 2}, {"maleh05", "malel05", nullptr, -1}, {"maleh06", "malel06", nullptr, -1},
    {"maleh07", "malel07", nullptr, -1}, {"maleh08", "malel08", nullptr, -1}, {"maleh05", "malel05", nullptr, -1},
    {"maleh01", "malel01", nullptr, -1}, {"femh01", "feml01", "pony03", 1},   {"femh02", "feml02", nullptr, -1},
    {"femh03", "feml03", nullptr, -1},   {"femh04", "feml04", nullptr, -1},   {"femh05", "feml05", nullptr, -1},
    {"femh06", "feml06", "pony02", 0},   {"femh07", "feml07", nullptr, -1},   {"femh08", "feml08", nullptr, -1},
    {"femh06", "feml06", "pony02", 0},   {"femh02", "feml02", nullptr, -1},
};

int clampCharacter(int c) { return std::clamp(c, 0, kCharacterCount - 1); }

// Row 13, for example, gets sex 0, character 13, outfit 3 and skill row 1.
std::array<PlayerAttributes, kCharacterCount> makePredefined() {
  std::array<PlayerAttributes, kCharacterCount> rows{};
  for (int i = 0; i < kCharacterCount; ++i) {
    rows[i].sex = i < 10 ? 1 : 0;
    rows[i].character = i;
    rows[i].outfit = i % 10;
    rows[i].skills = kSkillRows[kSkillRowOf[i]];
  }
  return rows;
}

const std::array<PlayerAttributes, kCharacterCount> kPredefined = makePredefined();

}  // namespace

void PlayerAttributes::reset() { *this = PlayerAttributes{1, 0, 0, {}}; }

void PlayerAttributes::randomize(int base, int range) {
  for (float& s : skills) {
    // The guard keeps the modulo below from dividing by zero and a negative range from turning
    // into a huge unsigned one. Base 60 with range 20 gives 60 to 79.
    if (range <= 0) {
      s = static_cast<float>(base);
    } else {
      s = static_cast<float>(base + static_cast<int>(NextRandom() % static_cast<std::uint32_t>(range)));
    }
  }
}

void PlayerAttributes::scaleSkills(float factor) {
  for (float& s : skills) s *= factor;
}

void PlayerAttributes::clampSkills() { clampSkillsTo(100.0f); }

void PlayerAttributes::clampSkillsTo(float maximum) {
  // std::clamp needs an upper bound no lower than the lower one, so a negative maximum is raised
  // to 0 and sets every skill to 0.
  for (float& s : skills) s = std::clamp(s, 0.0f, std::max(maximum, 0.0f));
}

float PlayerAttributes::getAverage() const {
  float sum = 0;
  for (float s : skills) sum += s;
  return sum * (1.0f / kSkillCount);
}

const char* PlayerAttributes::getBodyName(int which) const {
  const CharacterModels& c = kCharacters[clampCharacter(character)];
  return which == 0 ? c.bodyHigh : c.bodyLow;
}

const char* PlayerAttributes::getHeadName() const { return kCharacters[clampCharacter(character)].ponytail; }

int PlayerAttributes::getHairPreset() const { return kCharacters[clampCharacter(character)].preset; }

bool PlayerAttributes::isValid() const {
  if (sex != 0 && sex != 1) return false;
  if (character < 0 || character >= kCharacterCount) return false;
  if (outfit < 0 || outfit >= kOutfitCount) return false;
  // Only finiteness is checked, so a skill of 250 passes; clampSkills() is what limits the range.
  return std::all_of(skills.begin(), skills.end(), [](float s) { return std::isfinite(s); });
}

// Three integers and 13 floats of four bytes each make the 64 bytes of kFileBytes. The order must
// match readFrom() and the offsets skillAt() expects.
void PlayerAttributes::writeTo(ByteWriter& out) const {
  out.i32(sex);
  out.i32(character);
  out.i32(outfit);
  for (float s : skills) out.f32(s);
}

// Stores the values as read, without range checks; those are left to isValid().
void PlayerAttributes::readFrom(ByteReader& in) {
  sex = in.i32();
  character = in.i32();
  outfit = in.i32();
  for (float& s : skills) s = in.f32();
}

float PlayerAttributes::skillAt(int byteOffset) const {
  // The three integers take the first 12 bytes, so offset 12 is skill 0 and offset 60 is skill 12.
  // Offset 9 would also divide to 0, which is why the multiple-of-4 test is needed.
  const int i = (byteOffset - 12) / 4;
  if (byteOffset % 4 != 0 || i < 0 || i >= kSkillCount) return 0;
  return skills[static_cast<std::size_t>(i)];
}

void PlayerAttributes::gainFirstSkill(PlayerAttributes& a, float count) {
  // Byte 20 is skills[2]. At 50 it maps to 15, so a count of 2 adds 30, capped at 100.
  a.skills[0] = std::clamp(a.skills[0] + count * SkillValue(a.skillAt(20), 5, 25), 0.0f, 100.0f);
}

void PlayerAttributes::loseFirstSkill(PlayerAttributes& a, float count) {
  // Byte 16 is skills[1], and a higher value softens the loss: 5 per count at 0, 2.75 at 50 and
  // 0.5 at 100.
  a.skills[0] = std::clamp(a.skills[0] - count * SkillValue(a.skillAt(16), 5, 0.5f), 0.0f, 100.0f);
}

float SkillValue(float skill, float a, float b) {
  const float s = std::clamp(skill, 0.0f, 100.0f);
  // Rising ranges are measured up from skill 0, falling ones down from skill 100; both follow the
  // same straight line.
  if (b >= a) return a + s * (b - a) / 100;
  return b + (a - b) * (100 - s) / 100;
}

// The reference points into the constant table, so callers copy the row before changing it. Index
// -1 gives row 0 and 25 gives row 19.
const PlayerAttributes& GetPredefinedPlayer(int i) { return kPredefined[clampCharacter(i)]; }

int GetPredefinedSex(int i) { return GetPredefinedPlayer(i).sex; }
