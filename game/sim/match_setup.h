// What the menus hand the match and the training to play, and what the
// match hands back (the set score, the quit flag).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/sim/game_rules.h"
#include "game/sim/player_attributes.h"
#include "game/sim/set_score.h"
#include "game/sim/wide_name.h"

struct PlayerAppearance;

struct MatchSetup {
  static constexpr int kSlots = 4;

  std::int32_t mode = 0;  // 0 singles, 1 doubles, 2 mixed doubles
  GameRules* rules = nullptr;
  std::array<std::int32_t, kSlots> port{};
  std::array<std::int32_t, kSlots> type{};  // 0 human, 1 computer
  std::array<PlayerAttributes*, kSlots> attributes{};
  std::array<PlayerAppearance*, kSlots> appearance{};
  std::array<WideName*, kSlots> name{};
  std::array<std::int32_t, kSlots> entrant{};
  std::int32_t stadium = -1;
  std::int32_t courtType = -1;
  SetScore result{};
  std::int32_t matchKind = 0;  // 0 quick game, 1 arcade stage, 2 tournament match
  std::int32_t final = 0;
  float seating = 100.0f;
  std::uint8_t demo = 0;
  std::uint8_t scaledSkills = 0;
  std::uint8_t quit = 0;
  std::int32_t drawValue = 0;

  MatchSetup() { reset(); }
  void reset();
  int usedSlots() const { return mode == 0 ? 2 : 4; }

  // 0, or -1 for a slot outside 0..3 or a value outside its range.
  int setPort(int slot, int value);        // -1..3
  int setPlayerType(int slot, int value);  // 0..1
  int setEntrantId(int slot, int value);   // -1 or more
  int setAttributes(int slot, PlayerAttributes* value);
  int setAppearance(int slot, PlayerAppearance* value);
  int setName(int slot, WideName* value);
  int setStadium(int value);    // 0..31
  int setCourtType(int value);  // 0..3
  int setMatchKind(int value);  // 0..2
  int setFinal(int value);      // 0..1
  int setSeating(float value);  // clamped to 0..100
  int setAttractDemo(std::uint8_t value);
  int setScaledSkills(std::uint8_t value);
  int setTournamentFlag(std::uint8_t value);  // the quit flag
  int setDrawInfo(int value);

  int getPort(int slot) const;        // -1 outside
  int getPlayerType(int slot) const;  // computer outside
  int getEntrantId(int slot) const;   // -1 outside
  PlayerAttributes* getAttributes(int slot) const;
  WideName* getName(int slot) const;
  PlayerAppearance* getAppearance(int slot) const;

  bool allComputer() const;
  bool allSexFlagSet() const;

  std::string dump() const;
};

struct TrainingSetup {
  GameRules* rules = nullptr;
  std::int32_t mode = -1;      // 0..7
  std::int32_t level = -1;     // 0..3
  std::int32_t subLevel = -1;  // at most 3
  std::int32_t port = 0;       // the trainee's controller port, at most 3
  PlayerAttributes* attributes = nullptr;
  PlayerAppearance* appearance = nullptr;
  std::uint8_t passed = 0;
  std::int32_t score = 0;

  void reset() { *this = TrainingSetup{}; }
  int setMode(int value);      // 0..7, else -1
  int setLevel(int value);     // 0..3, else -1
  int setSubLevel(int value);  // at most 3, else -1
  int setPort(int value);      // at most 3, else -1
  void setRules(GameRules* value) { rules = value; }
  void setAttributes(PlayerAttributes* value) { attributes = value; }
  void setAppearance(PlayerAppearance* value) { appearance = value; }
  void setPassed(std::uint8_t value) { passed = value; }
  void setScore(int value) { score = value; }
};
