/*
 * Holds the player's settings, moves them to and from small files of fixed size, and answers
 * questions about stadiums. Each load reads into a local buffer and touches the record only once
 * the outcome is known, so a failed read ends in the defaults rather than in half a record.
 * Setters change only the record in memory: volumes reach the audio through apply, and a moved
 * screen offset just raises its dirty mark. The stadium queries look up the table row on every
 * call and keep no state.
 */
#include "career/option_records.h"

#include <algorithm>
#include <cmath>

#include "game/scene/stadium_table.h"
#include "le_bytes.h"
#include "save_storage.h"

namespace {

// The last stadium of each arcade difficulty's ladder starts locked.
constexpr int kLadderFinals[] = {20, 21, 22, 23};

}  // namespace

// A stadium outside 0..31 counts as open here, while unlock refuses it.
bool StadiumLocks::isLocked(int stadium) const { return stadium >= 0 && stadium < 32 && flags[stadium] != 0; }

int StadiumLocks::unlock(int stadium) {
  if (stadium < 0 || stadium >= 32) return -1;
  flags[stadium] = 0;
  return 0;
}

void StadiumLocks::reset() {
  flags.fill(0);
  for (int s : kLadderFinals) flags[s] = 1;
}

int StadiumLocks::load(StorageDevice& storage) {
  std::array<std::uint8_t, 32> read{};
  if (storage.readFolderFile(kFileName, read.data(), read.size()) != 0) {
    reset();
    return -1;
  }
  flags = read;
  return 0;
}

int StadiumLocks::save(StorageDevice& storage) const {
  return storage.writeFolderFile(kFileName, flags.data(), flags.size()) == 0 ? 0 : -1;
}

int ControlOptions::setAssignment(int port, int value) {
  if (port < 0 || port > 3 || value < 0 || value > 3) return -1;
  assignments[port] = value;
  return 0;
}

int ControlOptions::assignment(int port) const { return port >= 0 && port <= 3 ? assignments[port] : -1; }

int ControlOptions::load(StorageDevice& storage) {
  std::array<std::uint8_t, 16> bytes{};
  if (storage.readFolderFile(kFileName, bytes.data(), bytes.size()) != 0) {
    reset();
    return -1;
  }
  ByteReader in(bytes);
  // The four 32-bit values fill the 16 bytes in port order, the order encode writes them in.
  for (auto& a : assignments) a = in.i32();
  return 0;
}

std::array<std::uint8_t, 16> ControlOptions::encode() const {
  std::array<std::uint8_t, 16> bytes{};
  ByteWriter out(bytes);
  for (auto a : assignments) out.i32(a);
  return bytes;
}

int ControlOptions::save(StorageDevice& storage) const {
  const auto bytes = encode();
  return storage.writeFolderFile(kFileName, bytes.data(), bytes.size()) == 0 ? 0 : -1;
}

void SoundOptions::setMusicVolume(int v) { musicVolume = std::clamp(v, 0, 100); }
void SoundOptions::setEffectsVolume(int v) { effectsVolume = std::clamp(v, 0, 100); }

// Does nothing when flag is false or no audio is set. Percentages become fractions, so a volume of
// 75 is passed on as 0.75.
void SoundOptions::apply(bool flag) const {
  if (!flag || !audio) return;
  audio->setMusicVolume(PercentLerp(0, 1, static_cast<float>(musicVolume)));
  audio->setEffectsVolume(PercentLerp(0, 1, static_cast<float>(effectsVolume)));
}

int SoundOptions::load(StorageDevice& storage) {
  std::array<std::uint8_t, 8> bytes{};
  int result = 0;
  if (storage.readFolderFile(kFileName, bytes.data(), bytes.size()) != 0) {
    reset();
    result = -1;
  } else {
    ByteReader in(bytes);
    // Music comes first, then effects, as in encode; swapping the two reads would exchange the
    // volumes of existing files.
    setMusicVolume(in.i32());
    setEffectsVolume(in.i32());
  }
  // Runs after a failed read too, so that the audio follows the restored defaults.
  apply(true);
  return result;
}

std::array<std::uint8_t, 8> SoundOptions::encode() const {
  std::array<std::uint8_t, 8> bytes{};
  ByteWriter out(bytes);
  out.i32(musicVolume);
  out.i32(effectsVolume);
  return bytes;
}

int SoundOptions::save(StorageDevice& storage) const {
  const auto bytes = encode();
  return storage.writeFolderFile(kFileName, bytes.data(), bytes.size()) == 0 ? 0 : -1;
}

int ScreenOffset::setX(int v) {
  // Clamping comes before the comparison, so asking for 40 when x is already 16 changes nothing
  // and leaves dirty alone.
  v = std::clamp(v, -16, 16);
  if (v != x) {
    x = v;
    dirty = 1;
  }
  return 0;
}

int ScreenOffset::setY(int v) {
  v = std::clamp(v, -16, 16);
  if (v != y) {
    y = v;
    dirty = 1;
  }
  return 0;
}

float PercentLerp(float a, float b, float p) {
  // NaN is handled first because clamp compares with it in vain and would let it through.
  p = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 100.0f);
  if (b >= a) return a + (b - a) * p / 100.0f;
  // A falling range is measured from its lower end: from 10 to 2 at 25 percent gives 2 + 8 * 75 /
  // 100 = 8.
  return b + (a - b) * (100.0f - p) / 100.0f;
}

bool StadiumAllowsCourt(int stadium, int courtType) {
  const StadiumInfo* row = GetStadiumInfo(stadium);
  if (!row || courtType < 0 || courtType > 3) return false;
  // Only grass depends on the stadium; the other court types are accepted wherever there is a row.
  return !(courtType == kCourtGrass && row->noGrass);
}

bool StadiumIsIndoor(int stadium) {
  const StadiumInfo* row = GetStadiumInfo(stadium);
  // Indoor is read from the same flag that forbids grass, so changing it for one purpose changes
  // both answers.
  return row && row->noGrass;
}

int StadiumClass(int stadium) {
  const StadiumInfo* row = GetStadiumInfo(stadium);
  return row ? row->stadiumClass : -1;
}

void StadiumDisplayName(int stadium, WideName& out) {
  const StadiumInfo* row = GetStadiumInfo(stadium);
  if (!row) return;
  // Counts at most 32 units, so a name that fills the field needs no terminator. Without a row,
  // out keeps its old text.
  int n = 0;
  while (n < 32 && row->displayName[n]) ++n;
  out.set(row->displayName, n);
}
