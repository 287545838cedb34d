// What the match set-up pages choose per slot (type, side, character, outfit,
// name, port, or a saved player of the user's own) before it becomes the
// match set-up; and the session's options: game mode, match mode, single
// match or tournament, the number of human players and an edited copy of
// the rules.
#pragma once

#include <array>
#include <cstdint>

#include "game/scene/player_appearance.h"
#include "game/sim/game_rules.h"
#include "game/sim/player_attributes.h"
#include "game/sim/wide_name.h"

class PortSelector;
struct MatchSetup;

// A saved player as the settings take it: the first three fields of the
// saved character record.
struct SavedPlayer {
  WideName name;
  PlayerAttributes attributes;
  PlayerAppearance appearance;
};

class MatchSettings {
 public:
  static constexpr int kSlots = 4;

  MatchSettings() { reset(nullptr, 0, 0, 100.0f); }

  void reset(GameRules* rules, int mode, std::uint8_t scaledSkills, float seating);
  // Doubles becomes mixed doubles once the partners differ in sex; 0, or -1
  // for a mode outside 0..2.
  int setMode(int mode);
  // 4 in doubles and mixed doubles, 2 in singles.
  int getSlotCount() const { return mode_ == 0 ? 2 : 4; }

  // 0, or -1 with nothing changed for a slot outside the slots in use or a
  // value outside its range.
  int setStadium(int value);        // 0..31
  int setCourtType(int value);      // 0..3
  int setPort(int slot, int port);  // -1..3
  int setPlayerRecord(int slot, const SavedPlayer& player);
  int setPlayerType(int slot, int type);  // 0 human, 1 computer; any value is kept
  int setSide(int slot, int side);        // 0..3
  int setCharacter(int slot, int character);
  int setName(int slot, const WideName* name);  // null clears it
  int setOutfit(int slot, int outfit);
  int getCharacter(int slot) const;  // -1 outside

  bool isValid() const;
  // 0 and ready when valid, else -1 and not ready.
  int confirm();
  // Checks again, as a setter may have come after the confirm: -1 with the
  // set-up untouched unless confirmed and still valid. The set-up points
  // into these settings, which must outlive the match.
  int applyTo(MatchSetup& setup);
  bool isReady() const { return ready_ != 0; }

  GameRules* rules() const { return rules_; }
  int mode() const { return mode_; }
  int stadium() const { return stadium_; }
  int courtType() const { return courtType_; }
  std::uint8_t scaledSkills() const { return scaledSkills_; }
  float seating() const { return seating_; }
  int playerType(int slot) const { return inUse(slot) ? type_[slot] : 1; }
  int side(int slot) const { return inUse(slot) ? side_[slot] : -1; }
  int outfit(int slot) const { return inUse(slot) ? outfit_[slot] : -1; }
  int port(int slot) const { return inUse(slot) ? port_[slot] : -1; }
  const WideName* name(int slot) const { return inUse(slot) ? &name_[slot] : nullptr; }
  bool usesOwnRecord(int slot) const { return inUse(slot) && ownRecord_[slot] != 0; }
  const PlayerAttributes* ownAttributes(int slot) const { return inUse(slot) ? &attributes_[slot] : nullptr; }
  const PlayerAppearance* ownAppearance(int slot) const { return inUse(slot) ? &appearance_[slot] : nullptr; }

 private:
  bool inUse(int slot) const { return slot >= 0 && slot < getSlotCount(); }

  GameRules* rules_ = nullptr;
  std::int32_t mode_ = 0;
  std::int32_t stadium_ = -1;
  std::int32_t courtType_ = -1;
  std::uint8_t scaledSkills_ = 0;
  float seating_ = 100.0f;
  std::array<std::int32_t, kSlots> type_{};
  std::array<std::int32_t, kSlots> side_{};
  std::array<std::int32_t, kSlots> character_{};
  std::array<std::int32_t, kSlots> outfit_{};
  std::array<WideName, kSlots> name_{};
  std::array<std::int32_t, kSlots> port_{};
  std::array<PlayerAttributes, kSlots> attributes_{};
  std::array<PlayerAppearance, kSlots> appearance_{};
  std::array<std::uint8_t, kSlots> ownRecord_{};
  std::uint8_t ready_ = 0;
};

class SessionOptions {
 public:
  enum GameMode { kArcade = 0, kQuickGame = 1, kCareer = 2 };

  void bind(const GameRules* rules, const PortSelector* ports) {
    binding_.first = rules;
    binding_.second = ports;
  }
  void unbind() { ClearPair(binding_); }
  // Game mode 0, match mode 0, a single match, one player, and the edited
  // rules a copy of the saved ones.
  int reset();
  int setGameMode(int mode) {
    gameMode_ = mode;
    return 0;
  }
  int setMatchMode(int mode) {  // 0 singles, 1 doubles, 2 mixed doubles
    matchMode_ = mode;
    return 0;
  }
  int setMatchKind(int kind) {  // 0 single match, 1 tournament
    matchKind_ = kind;
    return 0;
  }
  int setPlayerCount(int count) {
    playerCount_ = count;
    return 0;
  }
  // The most human players the connected controllers and the match allow.
  int getMaxPlayers() const;
  int clampPlayers();
  GameRules& getRules() { return editedRules_; }
  const GameRules& getRules() const { return editedRules_; }

  int gameMode() const { return gameMode_; }
  int matchMode() const { return matchMode_; }
  int matchKind() const { return matchKind_; }
  bool isTournament() const { return matchKind_ == 1; }
  int playerCount() const { return playerCount_; }

 private:
  // The saved rules and the port selector.
  WordPair<const GameRules*, const PortSelector*> binding_;
  std::int32_t gameMode_ = 0;
  std::int32_t matchMode_ = 0;
  std::int32_t matchKind_ = 0;
  std::int32_t playerCount_ = 1;
  GameRules editedRules_{};
};
