// The arcade ladder: one or two human players pick a difficulty and play five
// stages against computer opponents from fixed tables, each stage in a venue
// and on a court fixed by difficulty and stage. Each stage becomes match
// settings and then the match set-up; the results are kept here, and winning
// the fifth stage opens the final's venue.
#pragma once

#include <array>
#include <cstdint>

#include "game/scene/player_appearance.h"
#include "game/sim/match_settings.h"
#include "game/sim/player_attributes.h"
#include "game/sim/set_score.h"
#include "game/sim/wide_name.h"

struct GameRules;
struct MatchSetup;

// What the ladder needs of the front end, which lies above the simulation:
// the opponents' name list rebuilt from a seed, the star players' names and
// the venue locks.
class ArcadeServices {
 public:
  virtual ~ArcadeServices() = default;
  // Seeds the shared random generator and rebuilds the name list; 0 or -1.
  virtual int rebuildNames(std::uint32_t seed) = 0;
  virtual int starPlayerName(int character, WideName* out) = 0;
  virtual int unlockStadium(int stadium) = 0;
};

class ArcadeSetup {
 public:
  static constexpr int kStages = 5;
  static constexpr std::uint32_t kNameSeed = 0xFEDEABE;

  ArcadeSetup() { reset(nullptr, 0); }

  void bind(MatchSettings* settings, ArcadeServices* services) {
    settings_ = settings;
    services_ = services;
  }
  // mode 0 one human (singles), 1 two of one sex (doubles), 2 a man and a
  // woman (mixed doubles).
  void reset(GameRules* rules, int mode);

  // 0, or -1 with nothing changed for a slot at or beyond the human count or
  // a value outside its range.
  int setDifficulty(int difficulty);  // 0..3
  // The human slots stay; 0, or -1 for a mode outside 0..2.
  int setMode(int mode);
  int getDifficulty() const { return difficulty_; }
  int setPlayerRecord(int slot, const SavedPlayer& player);
  int setSide(int slot, int side);  // 0..3
  int setCharacter(int slot, int character);
  int setName(int slot, const WideName* name);  // null clears it
  int setOutfit(int slot, int outfit);
  int setPort(int slot, int port);  // 0..3
  int setPlayerType(int slot, int type);

  bool isValid() const;
  // -1 when invalid; else the names rebuilt from the fixed seed, stage 0,
  // every result not played, the opponents' sides and names set.
  int start();

  int getStage() const { return stage_; }
  // The five stages are won.
  bool isComplete() const { return stage_ == kStages; }
  int getStadium() const;                        // -1 before the start, without a difficulty, or when complete
  int getCourtType() const;                      // likewise
  int getOpponentCharacter(int opponent) const;  // -1 outside 0..1 or the opponents in use
  int getOpponentSide(int opponent) const;
  const WideName* getOpponentName(int opponent) const;
  int getOpponentOutfit(int opponent) const;
  int getHumanCount() const { return mode_ == 0 ? 1 : 2; }
  int getOpponentCount() const { return getHumanCount(); }
  bool humansMale() const;
  bool isMixed() const { return mode_ == 2; }
  int mode() const { return mode_; }
  const SetScore& stageResult(int stage) const {
    return results_[static_cast<std::size_t>(stage < 0 || stage >= kStages ? 0 : stage)];
  }

  // The stage into the settings and the set-up: -1 before the start, without
  // settings, or when the settings refuse it.
  int applyStage(MatchSetup& setup);
  bool canContinue(const MatchSetup& setup) const;
  // After the stage's match: 0 when the humans won and the ladder goes on,
  // -1 when they lost (the stage stays) or the ladder is over.
  int recordStageResult(const MatchSetup& setup);

 private:
  bool human(int slot) const { return slot >= 0 && slot < getHumanCount(); }
  // The stage table's opponent, before a clash with the humans is resolved.
  int tableOpponent(int opponent) const;
  // Each opponent of the stage under his character's star name.
  void nameOpponents();
  bool stageInTable() const { return difficulty_ >= 0 && difficulty_ <= 3 && stage_ >= 0 && stage_ < kStages; }

  ArcadeServices* services_ = nullptr;
  MatchSettings* settings_ = nullptr;
  GameRules* rules_ = nullptr;
  std::int32_t mode_ = 0;
  std::int32_t difficulty_ = -1;
  std::array<std::int32_t, 2> type_{};
  std::array<std::int32_t, 2> side_{};
  std::array<std::int32_t, 2> character_{};
  std::array<WideName, 2> name_{};
  std::array<std::int32_t, 2> outfit_{};
  std::array<std::int32_t, 2> port_{};
  std::array<PlayerAttributes, 2> attributes_{};
  std::array<PlayerAppearance, 2> appearance_{};
  std::array<std::uint8_t, 2> ownRecord_{};
  std::array<std::int32_t, 2> opponentSide_{};
  std::array<WideName, 2> opponentName_{};
  std::int32_t stage_ = -1;
  std::array<SetScore, kStages> results_{};
};
