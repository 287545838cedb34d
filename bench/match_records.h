// What the benchmarks that draw the in-game display give it to show: a score
// and the records of a match that belongs to no career.
#pragma once

#include <array>

#include "game/hud/play_records.h"
#include "game/sim/match_score.h"
#include "game/sim/match_setup.h"

namespace bench {

// The second set of a three-set match, 40-30.
class SecondSetScore final : public MatchScore {
 public:
  int getGames(int side, int set) const override {
    static const int kGames[5][2] = {{6, 4}, {3, 2}, {0, 0}, {0, 0}, {0, 0}};
    return (side == 0 || side == 1) && set >= 0 && set < 5 ? kGames[set][side] : 0;
  }
  int getPoints(int side) const override { return side == 0 ? 3 : 2; }
  bool isTiebreak() const override { return false; }
};

// A match outside the career, the arcade and the trainings.
class NoRecords final : public ui::PlayRecords {
 public:
  int arcadeDifficulty() const override { return -1; }
  int arcadeStage() const override { return -1; }
  bool quickGameTournament() const override { return false; }
  int drawRound() const override { return -1; }
  int drawRoundCount() const override { return -1; }
  const PlayerAttributes* careerAttributes() const override { return nullptr; }
  const TrainingSetup* trainingSetup() const override { return nullptr; }
  void addTrainingGain(PlayerAttributes&, int, int) const override {}
  Raster* portrait(int) const override { return nullptr; }
};

// The four players' names on the display, each with its attributes.
inline void NameFourPlayers(MatchSetup& setup, std::array<WideName, 4>& names,
                            std::array<PlayerAttributes, 4>& attributes) {
  static const char16_t* const kNames[4] = {u"Anna Berg", u"Cleo Duval", u"Eva Fuchs", u"Gina Holm"};
  for (int i = 0; i < 4; ++i) {
    int n = 0;
    while (kNames[i][n] != 0) ++n;
    names[std::size_t(i)].set(kNames[i], n);
    setup.setName(i, &names[std::size_t(i)]);
    setup.setAttributes(i, &attributes[std::size_t(i)]);
  }
}

}  // namespace bench
