/*
 * Keeps a world of ranked men and women, plays their days forward by chance, and stores it all as
 * one file image. Records stay where they are; order_ lists record numbers by points, so sorting
 * moves only numbers and an id keeps its meaning. Functions taking a position go through order_,
 * those taking an index go straight to a record. setPlayer and addPointsAt change points without
 * sorting, so positions are out of date until sortAll runs. Names are not stored for computer
 * players but come from the attached generator, which must hold the codes of the same world.
 */
#include "career/ranking_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "career/name_generator.h"
#include "engine/plugins/random.h"
#include "game/sim/match_setup.h"
#include "le_bytes.h"

namespace {

// Men are group 0 and women group 1, the reverse of the sex value and of the name generator's code
// table.
int group(int sex) { return sex ? 0 : 1; }
int firstRecord(int sex) { return sex ? 0 : RankingList::kPerSex; }

constexpr std::size_t kRecordsOffset = 76;
constexpr std::size_t kOriginOffset = 25676;

}  // namespace

// Both ends can occur: a remainder of 65535 gives exactly 1.
float RandomUnit() { return static_cast<float>(NextRandom() % 65536) / 65535.0f; }

float AddRankingPoints(float points, float gain) {
  // The points before the gain decide the rate. 109990 plus 105 counts in full and gives 110095;
  // the next 105 adds only 21.
  const float added = points > 110000.0f ? points + gain * 0.2f : points + gain;
  return std::min(added, 130000.0f);
}

void TrainRankedPlayer(PlayerAttributes& attributes, float talent, float factor) {
  const float c = talent * 0.01f;
  const float g = c * factor;
  // Skill 0 is left out of training. With talent 50 and factor 0.2, each other skill gains up to
  // 0.1, and the cap below is 80.
  for (int i = 1; i < kSkillCount; ++i) attributes.skills[i] += g * RandomUnit();
  attributes.clampSkillsTo(60.0f + 40.0f * c);
}

void SimulatePlayerDays(RankedPlayer& record, int days, int position) {
  enum Choice { kTournament, kExhibition, kTraining, kRest };
  int remaining = days;
  // Each pass picks one activity and takes its length off. The last one may run past the end, and
  // the surplus is dropped.
  while (remaining > 0) {
    // choose the week
    struct Option {
      Choice choice;
      float weight;
    } options[4];
    int n = 0;
    // An activity is offered only when more days remain than its shortest length, so with three
    // days or fewer only rest is left.
    if (remaining > 15) options[n++] = {kTournament, 10};
    if (remaining > 7) options[n++] = {kExhibition, 30};
    if (remaining > 3) options[n++] = {kTraining, 20};
    options[n++] = {kRest, 50};
    float total = 0;
    for (int i = 0; i < n; ++i) total += options[i].weight;
    const float r = static_cast<float>(NextRandom() % 4096) / 4096.0f;
    float running = 0;
    int chosen = -1;
    for (int i = 0; i < n && chosen < 0; ++i) {
      // The weights are divided by the total of what is on offer: a tournament has 10 / 110 with
      // all four choices, and rest has 50 / 100 without the tournament.
      running += options[i].weight / total;
      if (running >= r) chosen = i;
    }
    // Should rounding leave the sum just below r, the choice is drawn again and no days are used.
    if (chosen < 0) continue;

    const float mean = record.attributes.getAverage();
    switch (options[chosen].choice) {
      case kTournament: {
        // The chance to enter is the mean skill less 20, in percent: a mean of 60 enters for the
        // draws 0..39.
        const bool entered = mean - 20.0f > static_cast<float>(NextRandom() % 100);
        const int rounds = 2 + static_cast<int>(NextRandom() % 3);
        for (int k = 0; entered && k < rounds; ++k) {
          // Each round won raises the next draw by 100 / 4096, about 2.4 points, so later rounds
          // are harder. The average is read afresh below because a win trains the player.
          const float t = static_cast<float>((NextRandom() % 4096) + 100 * k) * 100.0f / 4096.0f;
          if (t >= record.attributes.getAverage()) {
            record.points = AddRankingPoints(record.points, 5);
            break;
          }
          TrainRankedPlayer(record.attributes, record.talent, 0.2f);
          const int q = static_cast<int>(NextRandom() % 100);
          // A draw equal to the position would divide by zero.
          const int d = std::max(std::abs(q - position), 1);
          const float gain = q > position ? 100.0f * d + 5 : 100.0f / d + 5;
          record.points = AddRankingPoints(record.points, gain);
        }
        // The days pass whether or not the player entered: 15 to 22 for two rounds, 15 to 30 for
        // four.
        remaining -= 15 + static_cast<int>(NextRandom() % static_cast<std::uint32_t>(4 * rounds));
        break;
      }
      case kExhibition: remaining -= 7 + static_cast<int>(NextRandom() % 7); break;
      case kTraining:
        if (mean > static_cast<float>(NextRandom() % 100)) TrainRankedPlayer(record.attributes, record.talent, 0.6f);
        remaining -= 3 + static_cast<int>(NextRandom() % 7);
        break;
      // Rest may take 0 days, in which case the loop simply chooses again.
      case kRest: remaining -= static_cast<int>(NextRandom() % 10); break;
    }
  }
}

int RankingList::attach(NameGenerator* names, const ResultSimulation* simulation) {
  // Both pointers are borrowed: the objects must outlive the list or be dropped with clear.
  names_ = names;
  simulation_ = simulation;
  // The writer's "address of the first record": only differences between
  // entries and it carry meaning. A fixed one keeps the file of one world the
  // same from run to run, where an address would differ (and tell where the
  // heap lies).
  origin_ = kFileOrigin;
  return 0;
}

// Only the links are dropped; records, order and the player's name stay.
void RankingList::clear() {
  names_ = nullptr;
  simulation_ = nullptr;
  origin_ = 0;
}

// Building reseeds the shared random generator with 0, so draws made afterwards follow from that
// seed.
int RankingList::buildNames() { return names_ ? names_->build(0) : -1; }

int RankingList::generate(std::uint32_t seed) {
  if (names_) {
    // build seeds the generator and then draws the names from it, so the same seed gives different
    // players with and without a name generator.
    names_->build(seed);
  } else {
    SeedRandom(seed);
  }
  for (int i = 0; i < kRecords; ++i) {
    RankedPlayer& r = records_[i];
    r.identity = i;
    r.talent = static_cast<float>(NextRandom() % 100);
    r.points = static_cast<float>(NextRandom() % 50000 + 1000);
    RandomPlayerAttributes(r.attributes, i < kPerSex ? 1 : 0);
    r.appearance.set(r.attributes.character, r.attributes.outfit);
    // The entries are record numbers in the whole table, so the women's start at kPerSex and not
    // at 0.
    order_[i < kPerSex ? 0 : 1][i % kPerSex] = i;
  }
  sortAll();
  return 0;
}

void RankingList::setPlayer(const WideName& name, const PlayerAttributes& attributes,
                            const PlayerAppearance& appearance, float points) {
  playerName_ = name;
  // The player takes over the first record of their sex, replacing the computer player there.
  // Identity -1 makes nameAt use the stored name, and decode accepts it in this slot only.
  RankedPlayer& r = records_[firstRecord(GetPredefinedSex(attributes.character))];
  r.identity = -1;
  r.attributes = attributes;
  r.appearance = appearance;
  r.points = points;
  r.talent = -1.0f;
}

void RankingList::sortAll() {
  // Stable, so that equal points keep their order and a reloaded world ranks as the saved one did.
  for (auto& table : order_)
    std::stable_sort(table.begin(), table.end(),
                     [&](std::int32_t a, std::int32_t b) { return records_[a].points > records_[b].points; });
}

void RankingList::simulateDays(int days) {
  if (days > 0) simulateEveryone(days);
}

void RankingList::simulateEveryone(int days) {
  // Sorting waits until everyone has played, so that positions stay fixed during the pass and
  // nobody is simulated twice or skipped.
  for (int position = 0; position < kPerSex; ++position) {
    simulateOne(days, 1, position);
    simulateOne(days, 0, position);
  }
  sortAll();
}

void RankingList::simulateOne(int days, int sex, int position) {
  if (RankedPlayer* r = at(sex, position)) SimulatePlayerDays(*r, days, position);
}

void RankingList::addPointsAt(int sex, int position, float gain) {
  if (RankedPlayer* r = at(sex, position)) r->points = AddRankingPoints(r->points, gain);
}

RankedPlayer* RankingList::at(int sex, int position) {
  if (position < 0 || position >= kPerSex) return nullptr;
  return &records_[order_[group(sex)][position]];
}

const RankedPlayer* RankingList::recordAt(int sex, int position) const {
  // The cast is harmless because at changes nothing itself, and the result is const again.
  return const_cast<RankingList*>(this)->at(sex, position);
}

const RankedPlayer* RankingList::recordById(int sex, int index) const {
  if (index < 0 || index >= kPerSex) return nullptr;
  return &records_[firstRecord(sex) + index];
}

int RankingList::idAt(int sex, int position) const {
  if (position < 0 || position >= kPerSex) return -1;
  // Turns a record number into an id within the sex: record kPerSex + 7 is woman 7. positionOf
  // searches the other way.
  return order_[group(sex)][position] - firstRecord(sex);
}

int RankingList::positionOf(int sex, int index) const {
  if (index < 0 || index >= kPerSex) return -1;
  const auto& table = order_[group(sex)];
  for (int p = 0; p < kPerSex; ++p)
    if (table[p] == firstRecord(sex) + index) return p;
  return -1;
}

int RankingList::nameAt(int sex, int position, WideName* out) const {
  const RankedPlayer* r = recordAt(sex, position);
  if (!r || !out) return -1;
  if (r->identity < 0) {
    *out = playerName_;
    return 0;
  }
  if (!names_) return -1;
  // The remainder gives women the same 0-based name index as men, so identity kPerSex + 7 asks for
  // name 7.
  return RankedPlayerName(*names_, r->identity % kPerSex, r->attributes.character, out);
}

RankingList::Image RankingList::encode() const {
  Image bytes{};
  ByteWriter out(bytes);
  out.u32(0);
  out.u32(0);
  playerName_.writeTo(out);
  for (const RankedPlayer& r : records_) {
    out.i32(r.identity);
    out.f32(r.talent);
    r.attributes.writeTo(out);
    r.appearance.writeTo(out);
    out.f32(r.points);
  }
  // Order entries are written as this origin plus 128 per record, so record 3 becomes origin +
  // 384. decode subtracts the origin again, so its value does not matter there.
  out.u32(origin_);
  for (const auto& table : order_)
    for (std::int32_t index : table) out.u32(origin_ + 128u * static_cast<std::uint32_t>(index));
  return bytes;
}

// Everything is read into locals and checked first; a refused file leaves the present world as it
// was.
bool RankingList::decode(std::span<const std::uint8_t, kFileBytes> bytes) {
  ByteReader in(bytes);
  in.skip(8);
  WideName name;
  name.readFrom(in);
  std::array<RankedPlayer, kRecords> records;
  for (RankedPlayer& r : records) {
    r.identity = in.i32();
    r.talent = in.f32();
    r.attributes.readFrom(in);
    r.appearance.readFrom(in);
    r.points = in.f32();
  }
  const std::uint32_t stored = in.u32();
  std::array<std::array<std::int32_t, kPerSex>, 2> order;
  for (int g = 0; g < 2; ++g) {
    std::array<bool, kPerSex> seen{};
    for (std::int32_t& index : order[g]) {
      // each entry names a record of its own group, once
      const std::uint32_t offset = in.u32() - stored;
      // The subtraction is unsigned, so an entry below the origin wraps to a huge offset and fails
      // the range test.
      if (offset % 128 != 0 || offset / 128 >= static_cast<std::uint32_t>(kRecords)) return false;
      index = static_cast<std::int32_t>(offset / 128);
      const int within = index - g * kPerSex;
      // A record of the other sex falls outside the range, and a repeated one is already seen, so
      // each group ends as a full permutation.
      if (within < 0 || within >= kPerSex || seen[within]) return false;
      seen[within] = true;
    }
  }
  if (!in.ok() || in.offset() != kFileBytes || !name.isValid()) return false;
  for (int i = 0; i < kRecords; ++i) {
    const RankedPlayer& r = records[i];
    // A player's record is allowed only in the first slot of each sex; every other record must
    // carry its own number.
    const bool player = r.identity == -1 && i % kPerSex == 0;
    if (r.identity != i && !player) return false;
    // NaN would also break the sort, whose comparison needs points that can be ordered.
    if (!std::isfinite(r.talent) || !std::isfinite(r.points)) return false;
    if (player ? r.talent != -1.0f && (r.talent < 0 || r.talent > 99) : r.talent < 0 || r.talent > 99) return false;
    if (!r.attributes.isValid() || !r.appearance.isValid()) return false;
  }
  playerName_ = name;
  records_ = records;
  order_ = order;
  return true;
}

// Nothing has to be shifted after a load, because order_ holds record numbers rather than
// addresses.
int RankingList::rebase(NameGenerator* names, const ResultSimulation* simulation) { return attach(names, simulation); }

int SimulateComputerMatch(MatchSetup& setup) {
  const GameRules* rules = setup.rules;
  if (!rules) return -1;
  auto mean = [&](int slot) {
    const PlayerAttributes* a = setup.getAttributes(slot);
    return a ? a->getAverage() : 0.0f;
  };
  // Checked before any mean is taken, so a slot without attributes ends the call before a result
  // is written.
  for (int slot = 0; slot < setup.usedSlots(); ++slot)
    if (!setup.getAttributes(slot)) return -1;
  // Mode 0 sets slot 0 against slot 1; otherwise slots 0 and 1 play 2 and 3, each side with its
  // mean.
  const float a = setup.mode == 0 ? mean(0) : (mean(0) + mean(1)) / 2;
  const float b = setup.mode == 0 ? mean(1) : (mean(2) + mean(3)) / 2;
  // Two sides without skill stand even.
  const float share = a + b > 0 ? a / (a + b) : 0.5f;
  const int sets = std::clamp(rules->sets, 1, 5);
  // At least one game is needed, or the loop below would not run and the set would stay 0-0.
  const int games = std::max(rules->gamesPerSet, 1);
  for (int s = 0; s < sets; ++s) {
    // Games are drawn until one side reaches the target. The first side wins each with 0.2 + 0.6 *
    // share: means of 60 and 40 give 0.56, and even a hopeless side keeps about 0.2.
    int g[2] = {0, 0};
    while (g[0] < games && g[1] < games) ++g[RandomUnit() <= 0.2f + 0.6f * share ? 0 : 1];
    // "game.dat" keeps the flag as "no tie-break": 0 plays one.
    if (rules->tiebreak == 0) ++g[g[0] > g[1] ? 0 : 1];
    setup.result.setGames(0, s, g[0]);
    setup.result.setGames(1, s, g[1]);
  }
  return 0;
}
