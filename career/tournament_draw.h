// A knockout draw of 1 to 6 rounds: up to 64 teams (128 entrants in
// doubles), filled up with computer entrants, seeded at random, each match
// turned into the match set-up in turn and its result recorded.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "game/scene/player_appearance.h"
#include "game/sim/player_attributes.h"
#include "game/sim/set_score.h"
#include "game/sim/wide_name.h"

class RankingList;
struct CharacterRecord;
struct GameRules;
struct MatchSetup;

class TournamentDraw {
 public:
  static constexpr int kMaxEntrants = 128;
  static constexpr int kMaxTeams = 64;
  static constexpr int kMaxMatches = 63;

  TournamentDraw() {
    ClearNameBlock(binding_.first, std::span<WideName, kMaxEntrants>(name_));
    reset(nullptr, 0, 0, 80.0f);
  }
  // Bound once at start-up to where computer entrants' names come from; the
  // rules stay unset until the draw is reset for a tournament.
  void bind(const RankingList* list) { BindPair(binding_, list); }
  void unbind() { ClearPair(binding_); }
  const RankingList* rankingList() const { return binding_.first; }
  const GameRules* rules() const { return binding_.second; }

  int reset(GameRules* rules, int mode, std::uint8_t scaledSkills, float seating);
  // Doubles becomes mixed doubles once the first team differs in sex; the
  // entrants stay. 0, or -1 for a mode outside 0..2 or one that changes the
  // entrants per team.
  int setMode(int mode);
  int setStadium(int value);     // 0..31
  int setCourtType(int value);   // 0..3
  int setRoundCount(int value);  // 1..6

  // Entrants by line; -1 for a line outside 0..entrantCount()-1.
  int setPlayerRecord(int line, const CharacterRecord* record);
  int setPlayerType(int line, int type);
  int setCharacter(int line, int character);
  int setName(int line, const WideName* name);
  int setOutfit(int line, int outfit);
  int setPort(int line, int port);
  int setRankingPosition(int line, int position);
  int setRankingSex(int line, std::uint8_t sex);

  int getPlayerType(int line) const;  // 1 outside
  const WideName* getName(int line) const;
  int getPort(int line) const;
  int getRankingPosition(int line) const;
  int getRankingSex(int line) const;
  const PlayerAttributes* getAttributes(int line) const;
  int getEntrantIndex(int line) const;

  int roundCount() const { return roundCount_; }
  int entrantCount() const;
  int teamCount() const { return roundCount_ < 0 ? 0 : 1 << roundCount_; }
  int currentRound() const { return currentRound_; }
  int currentMatch() const { return currentMatch_; }
  int humansLeft() const { return humansLeft_; }
  int humansAtStart() const { return humansAtStart_; }
  int drawSex() const { return drawSex_; }

  // Refused (-1) with nothing changed when the entrants do not make a draw.
  int start();
  // The pending match into the set-up; -1 unless a match is pending.
  int applyTo(MatchSetup& setup);
  // 0 while the draw goes on, 1 when this result completed it, -1 when no match is pending.
  int recordResult(const MatchSetup& setup);

  const SetScore* score(int round, int match) const;
  int winnerLine(int round, int match) const;
  int loserLine(int round, int match) const;
  int winsOfTeam(int teamLine) const;
  int lineOfTeam(int team) const;
  // 0 outside the rounds of the draw (none before the round count is set).
  int matchesInRound(int round) const { return round >= 0 && round < roundCount_ ? 1 << (roundCount_ - 1 - round) : 0; }
  int matchIndex(int round, int match) const;

 private:
  bool doubles() const { return mode_ != 0; }
  int slotOfLine(int line) const;
  int slotOf(int line) const;  // -1 outside
  bool validate();
  void fillComputerEntrants();
  void shuffle();
  int currentSideLine(int side) const;
  int teamLineOf(int lineOrDoubled) const { return doubles() ? lineOrDoubled / 2 : lineOrDoubled; }
  int descend(int round, int match) const;

  // The ranking list and the rules of every match of the draw.
  WordPair<const RankingList*, GameRules*> binding_;
  std::int32_t mode_ = 0;
  std::int32_t stadium_ = -1;
  std::int32_t courtType_ = -1;
  std::uint8_t scaledSkills_ = 0;
  float seating_ = 80.0f;
  std::array<std::int32_t, kMaxEntrants> type_{};
  std::array<std::int32_t, kMaxEntrants> character_{};
  std::array<std::int32_t, kMaxEntrants> outfit_{};
  std::array<WideName, kMaxEntrants> name_{};
  std::array<std::int32_t, kMaxEntrants> port_{};
  std::array<PlayerAttributes, kMaxEntrants> attributes_{};
  std::array<PlayerAppearance, kMaxEntrants> appearance_{};
  std::array<std::uint8_t, kMaxEntrants> ownRecord_{};
  std::array<std::int32_t, kMaxEntrants> rankingPosition_{};
  std::array<std::uint8_t, kMaxEntrants> rankingSex_{};
  std::int32_t drawSex_ = 1;
  std::int32_t roundCount_ = -1;
  std::array<std::int32_t, kMaxTeams> positions_{};
  std::array<SetScore, kMaxMatches> scores_{};
  std::int32_t currentMatch_ = -1;
  std::int32_t currentRound_ = -1;
  std::int32_t humansLeft_ = 0;
  std::int32_t humansAtStart_ = 0;
};
