// The career's world: 100 men and 100 women with skills, a look, a talent
// and ranking points, one ranking order per sex, simulated day by day, and
// written whole as "rankinglist.dat".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/scene/player_appearance.h"
#include "game/sim/player_attributes.h"
#include "game/sim/wide_name.h"

class NameGenerator;
struct MatchSetup;

struct RankedPlayer {
  static constexpr std::size_t kFileBytes = 128;
  std::int32_t identity = 0;  // record index 0..199, -1 for the career player
  float talent = 0;           // 0..99, -1 for the career player
  PlayerAttributes attributes;
  PlayerAppearance appearance;
  float points = 0;
  bool operator==(const RankedPlayer&) const = default;
};

// What the simulation of the computer players' results receives: an object
// without state, bound with the names and kept across a load.
struct ResultSimulation {};

class RankingList {
 public:
  static constexpr int kPerSex = 100;
  static constexpr int kRecords = 200;
  static constexpr std::size_t kFileBytes = 26480;
  using Image = std::array<std::uint8_t, kFileBytes>;
  static constexpr std::uint32_t kFileOrigin = 0x00400000;

  int attach(NameGenerator* names, const ResultSimulation* simulation);
  void clear();
  int generate(std::uint32_t seed);
  int buildNames();
  void setPlayer(const WideName& name, const PlayerAttributes& attributes, const PlayerAppearance& appearance,
                 float points);
  void sortAll();
  void simulateDays(int days);
  void simulateEveryone(int days);
  void simulateOne(int days, int sex, int position);
  void addPointsAt(int sex, int position, float gain);

  // Sex 1 men, 0 women; positions 0..99 (0 is world number 1).
  const RankedPlayer* recordAt(int sex, int position) const;
  const RankedPlayer* recordById(int sex, int index) const;
  int idAt(int sex, int position) const;
  int positionOf(int sex, int index) const;
  int nameAt(int sex, int position, WideName* out) const;

  // The file image, order entries written against this list's origin.
  Image encode() const;
  // Reads an image written against any origin into this list; false, with
  // the list as it was, when a record or an order entry is not one this
  // list could have written.
  bool decode(std::span<const std::uint8_t, kFileBytes> bytes);
  // After a load: the collaborators again; order entries are kept as record
  // indices, so only the origin changes.
  int rebase(NameGenerator* names, const ResultSimulation* simulation);

  const NameGenerator* nameSource() const { return names_; }
  NameGenerator* nameSource() { return names_; }
  const ResultSimulation* simulationContext() const { return simulation_; }
  std::uint32_t origin() const { return origin_; }
  const WideName& playerName() const { return playerName_; }
  const std::array<RankedPlayer, kRecords>& records() const { return records_; }
  // Record indices of a sex's group in ranking order.
  const std::array<std::int32_t, kPerSex>& order(int sex) const { return order_[sex ? 0 : 1]; }

  bool operator==(const RankingList& o) const {
    return playerName_ == o.playerName_ && records_ == o.records_ && order_ == o.order_;
  }

 private:
  RankedPlayer* at(int sex, int position);
  NameGenerator* names_ = nullptr;
  const ResultSimulation* simulation_ = nullptr;
  WideName playerName_;
  std::array<RankedPlayer, kRecords> records_{};
  std::uint32_t origin_ = 0;
  std::array<std::array<std::int32_t, kPerSex>, 2> order_{};  // [0] men, [1] women
};

float AddRankingPoints(float points, float gain);
void TrainRankedPlayer(PlayerAttributes& attributes, float talent, float factor);
void SimulatePlayerDays(RankedPlayer& record, int days, int position);
float RandomUnit();
// Fills the set score of a computer-only match; -1 without rules or players.
int SimulateComputerMatch(MatchSetup& setup);
