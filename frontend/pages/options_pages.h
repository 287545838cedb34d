// The options hub's two pages, the game settings (the match rules of the
// "Settings" save) and the sound settings (the two volumes), and the volume
// bar and row the sound page is made of. Both pages write their records
// live; back on a changed page offers to discard and a row restores the
// defaults after a question.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

// A volume's bar of 15 steps and the volume 0..100 it stands for.
inline constexpr int kVolumeSteps = 15;
int BarToVolume(int steps);
int VolumeToBar(int volume);

// Two images side by side, the first `value` tenths of 150 units of the "on"
// picture, the rest of the "off" one; right and left fill and empty it.
class VolumeBar : public ui::MenuWidget {
 public:
  // The images are the owner's; 0 or the first failing bind.
  int init(ui::MenuImage* on, ui::MenuImage* off);
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;

  void setValue(int value) { value_ = value < 0 ? 0 : value > maximum_ ? maximum_ : value; }
  int value() const { return value_; }
  int maximum() const { return maximum_; }

 private:
  ui::MenuImage* on_ = nullptr;
  ui::MenuImage* off_ = nullptr;
  ui::SpriteWidget onSprite_;
  ui::SpriteWidget offSprite_;
  int maximum_ = kVolumeSteps;
  int value_ = 0;
};

// An option row whose value is a volume bar between two swinging arrows.
class VolumeRow : public ui::ValueRow {
 public:
  ~VolumeRow() override { release(); }
  int build(ui::MenuImage* selected, ui::MenuImage* normal, std::int32_t titleId);
  // The icon, the bar's two pictures and the arrows; 0 or the first failure.
  int load(const char* iconName);
  void release() override;
  int draw() override;

  VolumeBar& bar() { return bar_; }

 private:
  ui::MenuImage firstArrowImage_;
  ui::MenuImage secondArrowImage_;
  VolumeBar bar_;
  ui::MenuImage onImage_;
  ui::MenuImage offImage_;
  ui::SpriteWidget firstArrow_;
  ui::SpriteWidget secondArrow_;
  ui::ListContainer holder_;
  ui::MenuPage rowPanel_;
  float firstArrowRest_ = 0.0f;
  float secondArrowRest_ = 216.0f;
};

// What the two options pages share: the rows' bars, the done and defaults
// rows, the title and the two questions (restore the defaults, discard the
// changes), and their resources around the page's own rows.
class OptionsPage : public ui::MenuPage, public ui::PageResources {
  // First, so the rows that draw with them go before them.
  ui::MenuImage bars_[4];
  const char* defaultsIcon_;

 public:
  void leave() override;
  int load() override;
  void release() override;
  void deactivate() override;

  ui::ValueRow& defaultsRow() { return defaults_; }
  ui::ValueRow& doneRow() { return done_; }
  ui::DialogBox& defaultsBox() { return defaultsBox_; }
  ui::DialogBox& discardBox() { return discardBox_; }

 protected:
  explicit OptionsPage(const char* defaultsIcon) : defaultsIcon_(defaultsIcon) {}

  // The bars of a row: 0 true, 1 true selected, 2 false, 3 false selected.
  ui::MenuImage* bar(int i) { return &bars_[i]; }
  // Each row at (0, 0, 500, 30) with its title small enough to end before
  // the value's arrows, into the list in this order; 0 or the first failure.
  int placeRows(std::initializer_list<ui::MenuWidget*> rows);
  // Both questions under the page's title; 0 or the first failure.
  int setBoxTexts(const char16_t* title);
  // The defaults question answered: back on the list at its row.
  void closeDefaultsBox();
  // Back to the list from the discard question.
  void closeDiscardBox();

  virtual ui::ScrollList& rowList() = 0;
  // The page's own rows and list resources, between the done and the
  // defaults rows; 0 or the first failure.
  virtual int loadRows() = 0;
  virtual void releaseRows() = 0;
  virtual void leaveRows() = 0;

  ui::ValueRow defaults_;
  ui::ValueRow done_;
  ui::TextLabel title_;
  ui::DialogBox defaultsBox_;
  ui::DialogBox discardBox_;
};

// The rules' rows; each change reaches the rules in the frame it is made.
class GameSettingsPage : public OptionsPage {
 public:
  GameSettingsPage() : OptionsPage("oicon08") {}

  int build() override;
  int draw() override;
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  int drawTree() override;
  int drawPreviewTree() override;

  void showRules();
  void applyToRules();

  ui::ClippedPageList& list() { return list_; }
  ui::OptionRow& gamesRow() { return games_; }
  ui::OptionRow& setsRow() { return sets_; }
  ui::CompactOptionRow& deuceRow() { return deuce_; }
  ui::CompactOptionRow& tiebreakRow() { return tiebreak_; }
  ui::CompactOptionRow& optionRow() { return option_; }
  bool inMainPass() const { return mainPass_ != 0; }

 private:
  bool rulesMatchEntry() const;
  ui::ScrollList& rowList() override { return list_; }
  int loadRows() override;
  void releaseRows() override;
  void leaveRows() override;

  ui::CompactOptionRow deuce_;
  ui::CompactOptionRow tiebreak_;
  ui::CompactOptionRow option_;
  ui::OptionRow games_;
  ui::OptionRow sets_;
  ui::ClippedPageList list_;
  std::int32_t entry_[5] = {};
  float showTime_ = 0.0f;
  std::int32_t mainPass_ = 0;
  std::int32_t shownSets_ = 1;
};

// The two volumes; each step of a bar reaches the sound options and the
// audio facade in the frame it is made.
class SoundSettingsPage : public OptionsPage {
 public:
  SoundSettingsPage() : OptionsPage("oicon14") {}

  int build() override;
  int draw() override;
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  void readVolumes();
  void showVolumes();

  ui::ScrollList& list() { return list_; }
  VolumeRow& musicRow() { return music_; }
  VolumeRow& effectsRow() { return effects_; }
  // Built, loaded and released with the page but never in its list: no
  // volume of the sound options stands behind them.
  VolumeRow& speechRow() { return speech_; }
  VolumeRow& crowdRow() { return crowd_; }

 private:
  ui::ScrollList& rowList() override { return list_; }
  int loadRows() override;
  void releaseRows() override;
  void leaveRows() override;

  VolumeRow music_;
  VolumeRow effects_;
  VolumeRow speech_;
  VolumeRow crowd_;
  std::int32_t entry_[2] = {100, 100};
  ui::ScrollList list_;
};
