// The step every mode shares before play: up to four players join on their
// own controllers (or the first one picks for a computer), choose one of the
// twenty characters on the grid or a saved player from a slot, an outfit on a
// live model and a name on the keyboard, and are written into the record of
// the mode (the arcade ladder, the match settings, the tournament draw or the
// career). Events to the hub: 3 forward after the commit, 4 back.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/setup/character_grid.h"
#include "frontend/setup/join_panel.h"
#include "game/scene/player_appearance.h"
#include "game/sim/wide_name.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/text_label.h"

class MenuInput;
struct CharacterRecord;
struct ModelHolder;

struct SetupEntry {
  enum State : std::int32_t {
    kFree = 0,
    kWaiting = 1,
    kOnGrid = 2,
    kMemoryUnit = 3,
    kHardDisk = 4,
    kLooks = 5,
    kFinished = 6,
  };
  enum Kind : std::int32_t { kNone = 0, kComputer = 1, kUnjoined = 2, kJoined = 3 };

  std::int32_t state = kFree;
  std::int32_t kind = kNone;
  std::int32_t savedKind = kNone;
  std::int32_t port = -1;  // the menu input serving the entry
  std::int32_t savedPort = -1;
  std::uint8_t usesRecord = 0;
  const CharacterRecord* record = nullptr;
  std::int32_t character = 0;
  PlayerAppearance appearance;
  std::int32_t outfit = 0;
  WideName starName;
  std::array<char16_t, 64> name{};

  void init(std::int32_t kind, std::int32_t character);
  void setPort(std::int32_t p) { port = p >= 0 && p <= 3 ? p : -1; }
  // Also the character's own outfit.
  void setCharacter(std::int32_t c);
  void setOutfit(std::int32_t o);
  // The record's, the star's (a computer) or the typed one; its length.
  const char16_t* displayName(std::int32_t* length);
  std::int32_t effectiveCharacter() const;
  std::int32_t sex() const;
  const PlayerAppearance& look() const;
  // A waiting human whose menu input saw confirm joins; otherwise the input
  // is released to follow the active controller.
  bool tryJoin();
  bool hasController() const { return (kind == kComputer && port >= 0) || kind == kJoined; }
  std::int32_t activePort() const { return kind == kNone || kind == kUnjoined ? -1 : port; }
};

class PlayerSetupPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr int kPool = 8;

  PlayerSetupPage();

  int draw() override;
  bool dispatchInput(ui::MenuInput& input) override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  void show() override;
  void hide(bool notifyParent) override;

  using ui::PageResources::load;
  int build() override;
  int load() override;
  void release() override;

  // Whether the entry may take the character, by the mode's rules.
  bool canChoose(const SetupEntry& entry, std::int32_t character) const;
  // Writes the players into the mode's record.
  void commitPlayers();

  std::int32_t entryCount() const { return count_; }
  SetupEntry& entry(std::int32_t i) { return *entries_[std::size_t(i < 0 ? 0 : i)]; }
  // The entry panel i serves, null when the panel is not in use.
  SetupEntry* panelEntry(std::int32_t panel);
  std::int32_t maxHumans() const { return maxHumans_; }
  bool twoPanels() const { return twoPanels_; }
  bool isArcade() const { return arcade_; }
  bool isExhibition() const { return exhibition_; }
  bool isTournament() const { return tournament_; }
  bool isCareer() const { return career_; }
  JoinPanel& panel(std::int32_t i) { return panels_[std::size_t(i & 1)]; }
  CharacterGrid& grid() { return grid_; }
  ui::TextLabel& title() { return title_; }
  ui::DialogBox& quitBox() { return quitBox_; }
  ui::MessageBox& disconnectBox() { return disconnectBox_; }
  bool disconnectShown() const { return disconnectShown_; }
  std::int32_t disconnectInput() const { return disconnectInput_; }
  const char16_t* disconnectLine() const { return disconnectLine_; }

 private:
  SetupEntry& addEntry(std::int32_t kind, std::int32_t character);
  std::int32_t panelCount() const { return twoPanels_ ? 2 : 1; }
  std::int32_t panelOf(const SetupEntry* e);
  std::int32_t joinedHumans() const;
  void updateTitle();
  void addOpponents();
  // The controller position of the entry's menu input, -1 without one.
  std::int32_t controllerOf(const SetupEntry& e) const;
  template <typename Target>
  void commitEntry(Target& target, int slot, SetupEntry& e);
  void openDisconnectBox(std::int32_t input, std::int32_t position);

  ui::TextLabel title_;
  std::array<JoinPanel, 2> panels_;
  CharacterGrid grid_;
  std::array<SetupEntry*, kPool> entries_{};
  std::int32_t count_ = 0;
  std::int32_t maxHumans_ = 1;
  std::array<SetupEntry, kPool> pool_;
  bool arcade_ = false, exhibition_ = false, tournament_ = false, career_ = false, twoPanels_ = false;
  ui::DialogBox quitBox_;
  std::int32_t quitPort_ = 0;
  ui::MessageBox disconnectBox_;
  char16_t disconnectLine_[40] = u"into controller port X";
  bool disconnectShown_ = false;
  std::int32_t disconnectInput_ = -1;
  // Once written, until shown again.
  bool committed_ = false;
};
