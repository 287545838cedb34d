/*
 * Edits two shared records, the match rules and the sound options, through lists of rows that are
 * copied to the record on each draw. show() fills the rows from the record, activate() notes the
 * values found on entry, and back compares the record with them to decide between leaving and
 * asking. Since draw() always writes rows to record, any code that changes the record itself must
 * refresh the rows straight after, or the change is lost. OptionsPage holds the shared rows and
 * question boxes and calls each page's own hooks while loading and releasing.
 */
#include "frontend/pages/options_pages.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "career/option_records.h"
#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "game/sim/game_rules.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

constexpr ui::IntRect kBarSource{0, 0, 500, 30};
constexpr ui::IntRect kIconSource{0, 0, 64, 64};
constexpr ui::IntRect kArrowSource{0, 0, 11, 19};
constexpr ui::IntRect kVolumeSource{0, 0, 150, 19};
// Counted from show(): for this long the game page is drawn through the preview pass, and after it
// through the main pass.
constexpr float kClippedSeconds = 1.0f;

int LoadImage(ui::MenuImage& image, const char* name, const ui::IntRect& source) {
  if (ui::sharedDataPath == nullptr) return -1;
  return image.load(*ui::sharedDataPath, name, source);
}

}  // namespace

// Cuts the fraction off: 7 steps give 700 / 15 = 46.67 and so 46, and 1 step gives 6. Steps below
// 0 count as 0 and steps above 15 as 15, so the result stays within 0 to 100.
int BarToVolume(int steps) {
  if (steps <= 0) return 0;
  return static_cast<int>(static_cast<double>(std::min(steps, kVolumeSteps)) * 100.0 / kVolumeSteps);
}

int VolumeToBar(int volume) {
  // The factor is the single-precision 0.01 (a little below it) taken
  // exactly, so each volume of the bar's own steps maps back to its step
  // and 50 gives 7.
  const double v = std::floor(static_cast<double>(volume) * kVolumeSteps * static_cast<double>(0.01f) + 0.5);
  // A bar's own volume comes back to its step: 46 gives about 6.9, plus 0.5 is 7.4, so 7. Volumes
  // outside 0 to 100 end at an empty or a full bar.
  return std::clamp(static_cast<int>(v), 0, kVolumeSteps);
}

// ---- volume bar and row --------------------------------------------------------------------------

int VolumeBar::init(ui::MenuImage* on, ui::MenuImage* off) {
  on_ = on;
  off_ = off;
  onSprite_.setRect(0, 0, 150, 19);
  onSprite_.setImage(on);
  offSprite_.setRect(0, 0, 150, 19);
  offSprite_.setImage(off);
  if (const int r = addChild(&onSprite_); r != 0) return r;
  return addChild(&offSprite_);
}

int VolumeBar::draw() {
  // Each step is 10 units wide, so 15 steps fill the 150 units of the picture. At 7 the "on" part
  // covers 0 to 70 and the "off" part the remaining 80; a change to kVolumeSteps needs this width
  // changed too.
  const std::int32_t w = 10 * value_;
  // The crop is set on the image and not on the sprite, which is why a bar needs a pair of images
  // to itself; VolumeRow loads one pair per row.
  if (on_ != nullptr) on_->setSourceRect(ui::IntRect{0, 0, w, 19});
  onSprite_.setRect(0, 0, static_cast<float>(w), 19);
  if (off_ != nullptr) off_->setSourceRect(ui::IntRect{w, 0, 150 - w, 19});
  offSprite_.setRect(static_cast<float>(w), 0, static_cast<float>(150 - w), 19);
  return 0;
}

bool VolumeBar::handleInput(ui::MenuInput& input) {
  // At either end of the bar the press does nothing and makes no sound. Right is handled before
  // left, so both pressed together in mid-bar cancel out.
  if (input.rightPressed() && value_ < maximum_) {
    ui::PlayMoveSound();
    ++value_;
  }
  if (input.leftPressed() && value_ > 0) {
    ui::PlayMoveSound();
    --value_;
  }
  // The bar passes back on to its parent, as it has no way of leaving the page itself.
  if (input.backPressed() && parent_ != nullptr) notify(ui::kEventBack, parent_);
  return false;
}

int VolumeRow::build(ui::MenuImage* selected, ui::MenuImage* normal, std::int32_t titleId) {
  if (const int r = ValueRow::build(selected, normal, titleId); r != 0) return r;
  firstArrow_.setImage(&firstArrowImage_);
  secondArrow_.setImage(&secondArrowImage_);
  firstArrow_.setRect(0, 0, 11, 19);
  secondArrow_.setRect(0, 0, 11, 19);
  if (const int r = bar_.init(&onImage_, &offImage_); r != 0) return r;
  rowPanel_.setRect(255, 5, 100, 19);
  // draw() places the arrows from these two x positions on every frame, so the x values given to
  // the arrows' rects below last only until the first draw; their y and size are kept.
  firstArrowRest_ = 0.0f;
  secondArrowRest_ = 216.0f;
  holder_.setRect(0, 0, 235, 19);
  if (const int r = holder_.addChild(&bar_); r != 0) return r;
  firstArrow_.setRect(0, 1, 11, 19);
  bar_.setRect(0, 1, 160, 16);
  secondArrow_.setRect(124, 1, 11, 19);
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&firstArrow_), static_cast<ui::MenuWidget*>(&holder_),
                            static_cast<ui::MenuWidget*>(&secondArrow_)})
    if (const int r = rowPanel_.addChild(w); r != 0) return r;
  bar_.activate();
  holder_.activate();
  rowPanel_.activate();
  return addChild(&rowPanel_);
}

// The icon belongs to the base row, the other four images to this one. On a failure release()
// drops both groups, so the row is not left half loaded.
int VolumeRow::load(const char* iconName) {
  if (ui::sharedDataPath == nullptr) return -1;
  int r = loadIcon(iconName, kIconSource);
  if (r == 0) r = LoadImage(onImage_, "xvolon", kVolumeSource);
  if (r == 0) r = LoadImage(offImage_, "xvoloff", kVolumeSource);
  if (r == 0) r = LoadImage(firstArrowImage_, "xsarowr", kArrowSource);
  if (r == 0) r = LoadImage(secondArrowImage_, "xsarowl", kArrowSource);
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void VolumeRow::release() {
  ValueRow::release();
  onImage_.release();
  offImage_.release();
  firstArrowImage_.release();
  secondArrowImage_.release();
}

int VolumeRow::draw() {
  // The arrows swing in opposite directions by up to 5 units: with d at 5 they stand at 5 and 211,
  // with d at -5 at -5 and 221. A row that is not active has d at 0, which puts them back at rest.
  const float d = isActive() ? 5.0f * std::sin(8.0f * ui::uiClock) : 0.0f;
  const ui::WidgetRect& a = firstArrow_.rect();
  firstArrow_.setRect(firstArrowRest_ + d, a.y, a.width, a.height);
  const ui::WidgetRect& b = secondArrow_.rect();
  secondArrow_.setRect(secondArrowRest_ - d, b.y, b.width, b.height);
  return ValueRow::draw();
}

// ---- what both pages share -----------------------------------------------------------------------

int OptionsPage::placeRows(std::initializer_list<ui::MenuWidget*> rows) {
  for (ui::MenuWidget* row : rows) {
    row->setRect(0, 0, 500, 30);
    // Small enough that the longest title ends before the value's arrows.
    static_cast<ui::LabelledItem*>(row)->setTitleScale(0.25f);
    if (const int r = rowList().addChild(row); r != 0) return r;
  }
  return 0;
}

int OptionsPage::setBoxTexts(const char16_t* title) {
  if (const int r = defaultsBox_.setTexts(title, u"Are you sure you want", u"to set default values?", nullptr); r != 0)
    return r;
  return discardBox_.setTexts(title, u"This will discard", u"your new settings.", u"continue without saving?");
}

int OptionsPage::load() {
  static constexpr const char* kBars[4] = {"obart01", "obart01a", "obarf01", "obarf01a"};
  int r = 0;
  for (int i = 0; i < 4 && r == 0; ++i) r = LoadImage(bars_[i], kBars[i], kBarSource);
  if (r == 0) r = done_.loadIcon("oicon01", kIconSource);
  // The page's own rows come after the bars and the done row; a failure in any step skips the ones
  // after it and ends in release(), which therefore has to cope with parts that were not loaded.
  if (r == 0) r = loadRows();
  if (r == 0) r = defaults_.loadIcon(defaultsIcon_, kIconSource);
  if (r == 0) r = defaultsBox_.load();
  if (r == 0) r = discardBox_.load();
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void OptionsPage::release() {
  for (ui::MenuImage& b : bars_) b.release();
  done_.release();
  releaseRows();
  defaults_.release();
  defaultsBox_.release();
  discardBox_.release();
  loaded_ = false;
}

void OptionsPage::leave() {
  done_.leave();
  leaveRows();
  for (ui::PageResources* p :
       {static_cast<ui::PageResources*>(&defaults_), static_cast<ui::PageResources*>(&defaultsBox_),
        static_cast<ui::PageResources*>(&discardBox_)})
    p->leave();
  PageResources::leave();
}

// Drops the list's focus as well as its activity, so a later activate() has to choose the focused
// row again; both pages choose the done row.
void OptionsPage::deactivate() {
  MenuWidget::deactivate();
  rowList().focusChild(nullptr);
  rowList().deactivate();
}

// The list was deactivated when the question opened, so it is activated again before focus returns
// to the row that asked.
void OptionsPage::closeDefaultsBox() {
  defaultsBox_.close();
  rowList().activate();
  rowList().focusChild(&defaults_);
}

void OptionsPage::closeDiscardBox() {
  discardBox_.close();
  rowList().activate();
}

// ---- game settings -------------------------------------------------------------------------------

int GameSettingsPage::build() {
  if (const int r = pageparts::BuildTitle(title_, 297); r != 0) return r;
  list_.attachArrows();
  list_.setRect(70, 132, 500, 30);
  list_.setClip(true);
  list_.setClipWindow(ui::IntRect{0, 127, 640, 245});
  list_.setWindow(6);
  list_.setArrowOffsets(ui::ArrowOffsets{15, -20, 3});
  // The up arrow sits above the rows rather than pushing them down: six rows
  // of the list's rect fill its window, one more arrow's height would cut
  // the sixth in half.
  list_.arrowInFlow = false;
  list_.setListener(this);
  list_.backReports = true;

  ui::MenuImage* const barT = bar(0);
  ui::MenuImage* const barTa = bar(1);
  ui::MenuImage* const barF = bar(2);
  ui::MenuImage* const barFa = bar(3);
  if (const int r = done_.build(barFa, barF, 336); r != 0) return r;
  // The last two numbers are the row's range, 2 to 6 games here and 1 to 5 sets in the next row.
  // For the three rows after those they are the first and last text ids of the choices, and
  // showRules() and applyToRules() convert between these ids and the stored values.
  if (const int r = games_.build(barTa, barT, 21, 2, 6); r != 0) return r;
  if (const int r = sets_.build(barTa, barT, 22, 1, 5); r != 0) return r;
  if (const int r = deuce_.build(barTa, barT, 23, 24, 25); r != 0) return r;
  if (const int r = tiebreak_.build(barTa, barT, 26, 24, 25); r != 0) return r;
  if (const int r = option_.build(barTa, barT, 27, 28, 30); r != 0) return r;
  if (const int r = defaults_.build(barFa, barF, 15); r != 0) return r;
  deuce_.spinner().setWrap(true);
  tiebreak_.spinner().setWrap(true);
  option_.spinner().setWrap(true);
  if (const int r = placeRows({&done_, &games_, &sets_, &deuce_, &tiebreak_, &option_, &defaults_}); r != 0) return r;
  if (const int r = setBoxTexts(u"GAME SETTINGS"); r != 0) return r;
  done_.activate();
  if (const int r = addChild(&list_); r != 0) return r;
  if (const int r = addChild(&title_); r != 0) return r;
  list_.focusChild(&done_);
  // Gives the rows the record's values at once if the record already exists; show() repeats this
  // each time the page appears.
  showRules();
  return 0;
}

// The list's arrows load with the rows, after the done row's icon.
int GameSettingsPage::loadRows() {
  // Without a data path the arrows are skipped without an error, but load() has then already
  // failed on the bars and does not get here.
  int r = ui::sharedDataPath != nullptr ? list_.loadArrows(*ui::sharedDataPath) : 0;
  if (r == 0) r = games_.load("oicon02");
  if (r == 0) r = sets_.load("oicon03");
  if (r == 0) r = deuce_.load("oicon04");
  if (r == 0) r = tiebreak_.load("oicon05");
  if (r == 0) r = option_.load("oicon06");
  return r;
}

void GameSettingsPage::releaseRows() {
  list_.releaseArrows();
  games_.release();
  sets_.release();
  deuce_.release();
  tiebreak_.release();
  option_.release();
}

void GameSettingsPage::leaveRows() {
  for (ui::PageResources* p : {static_cast<ui::PageResources*>(&games_), static_cast<ui::PageResources*>(&sets_),
                               static_cast<ui::PageResources*>(&deuce_), static_cast<ui::PageResources*>(&tiebreak_),
                               static_cast<ui::PageResources*>(&option_)})
    p->leave();
}

void GameSettingsPage::showRules() {
  const GameRules* rules = sharedGameRules;
  if (rules == nullptr) return;
  games_.spinner().setValue(rules->gamesPerSet);
  sets_.spinner().setValue(rules->sets);
  // Remembered so that applyToRules() can tell which way the sets row was stepped.
  shownSets_ = rules->sets;
  // Text 24 stands for zero and 25 for anything else, so any nonzero flag shows as the second
  // choice.
  deuce_.spinner().setCurrent(24 + (rules->deuce != 0 ? 1 : 0));
  tiebreak_.spinner().setCurrent(24 + (rules->tiebreak != 0 ? 1 : 0));
  // A ball size of 0, 1 or 2 becomes text 28, 29 or 30. A value outside that range shows as the
  // nearest end, and the next applyToRules() stores that end in the record.
  option_.spinner().setCurrent(28 + std::clamp(rules->ballSize, 0, 2));
}

void GameSettingsPage::applyToRules() {
  GameRules* rules = sharedGameRules;
  if (rules == nullptr) return;
  // The sets row steps 1, 3, 5: an even value is passed over in the
  // direction it was reached from.
  std::int32_t sets = sets_.spinner().value();
  if (sets % 2 == 0) {
    // From 3, a step up gives 4 and becomes 5, and a step down gives 2 and becomes 1. The even
    // values within 1 to 5 are 2 and 4, so the correction stays in range.
    sets = sets > shownSets_ ? sets + 1 : sets - 1;
    sets_.spinner().setValue(sets);
  }
  shownSets_ = sets;
  rules->setGamesPerSet(games_.spinner().value());
  rules->setSets(sets);
  rules->setDeuce(deuce_.spinner().current() == 25 ? 1 : 0);
  rules->setTiebreak(tiebreak_.spinner().current() == 25 ? 1 : 0);
  // The reverse of showRules(): text 29 is stored as 1.
  rules->setBallSize(option_.spinner().current() - 28);
}

// Without a record nothing can have changed, so this reports a match and back leaves without a
// question.
bool GameSettingsPage::rulesMatchEntry() const {
  const GameRules* r = sharedGameRules;
  if (r == nullptr) return true;
  return r->gamesPerSet == entry_[0] && r->sets == entry_[1] && r->deuce == entry_[2] && r->tiebreak == entry_[3] &&
         r->ballSize == entry_[4];
}

void GameSettingsPage::show() {
  showTime_ = ui::uiClock;
  // Each showing begins in the preview pass again, and draw() switches over once kClippedSeconds
  // have gone by.
  mainPass_ = 0;
  MenuWidget::show();
  showRules();
}

int GameSettingsPage::draw() {
  if (ui::uiClock - showTime_ > kClippedSeconds) mainPass_ = 1;
  applyToRules();
  return 0;
}

// Draws nothing in the main pass until mainPass_ is set; until then drawPreviewTree() draws the
// whole page instead, so it is not drawn twice.
int GameSettingsPage::drawTree() {
  if (mainPass_ == 1) return MenuPage::drawTree();
  return 0;
}

int GameSettingsPage::drawPreviewTree() {
  if (mainPass_ == 1) return MenuPage::drawPreviewTree();
  // While the band opens the page is drawn whole in the preview camera,
  // whose window is the band: nothing shows outside it.
  if (const int r = MenuPage::drawTree(); r != 0) return r;
  return list_.drawPreviewTree();
}

void GameSettingsPage::activate() {
  MenuWidget::activate();
  list_.activate();
  list_.focusChild(&done_);
  // These are the values the discard question restores. They are taken on activation and not on
  // show(), and resetting to defaults leaves them alone, so back after a reset still asks if the
  // defaults differ from them.
  if (const GameRules* r = sharedGameRules) {
    entry_[0] = r->gamesPerSet;
    entry_[1] = r->sets;
    entry_[2] = r->deuce;
    entry_[3] = r->tiebreak;
    entry_[4] = r->ballSize;
  }
}

void GameSettingsPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &defaultsBox_) {
    if (code == ui::kEventAnswerA) {
      if (sharedGameRules != nullptr) sharedGameRules->reset();
      // The rows must take the reset values now, or the next draw() would write the old rows over
      // them.
      showRules();
    }
    if (code == ui::kEventAnswerA || code == ui::kEventAnswerB) closeDefaultsBox();
    // Both question boxes return here whatever their code, so an answer is not also read as a row
    // being chosen or as back.
    return;
  }
  if (sender == &discardBox_) {
    if (code == ui::kEventAnswerA) {
      if (GameRules* r = sharedGameRules) {
        r->setGamesPerSet(entry_[0]);
        r->setSets(entry_[1]);
        r->setDeuce(static_cast<std::uint8_t>(entry_[2]));
        r->setTiebreak(static_cast<std::uint8_t>(entry_[3]));
        r->setBallSize(entry_[4]);
      }
      // Without this the rows would still hold the discarded values, and the next draw() would put
      // them back into the rules.
      showRules();
      discardBox_.close();
      deactivate();
    } else if (code == ui::kEventAnswerB) {
      closeDiscardBox();
    }
    return;
  }
  if (code == ui::kEventChosen) {
    if (sender == &done_) {
      deactivate();
    } else if (sender == &defaults_) {
      // The list stays inactive while the question is open; closeDefaultsBox() wakes it again.
      list_.deactivate();
      defaultsBox_.open(this);
    }
    return;
  }
  if (code == ui::kEventListBack) {
    // The record can be compared directly, without reading the rows, because draw() keeps it up to
    // date with them.
    if (rulesMatchEntry()) {
      deactivate();
    } else {
      list_.deactivate();
      discardBox_.open(this);
    }
  }
}

// ---- sound settings ------------------------------------------------------------------------------

int SoundSettingsPage::build() {
  list_.setRect(70, 167, 500, 30);
  if (const int r = pageparts::BuildTitle(title_, 298); r != 0) return r;
  ui::MenuImage* const barT = bar(0);
  ui::MenuImage* const barTa = bar(1);
  ui::MenuImage* const barF = bar(2);
  ui::MenuImage* const barFa = bar(3);
  if (const int r = done_.build(barFa, barF, 336); r != 0) return r;
  if (const int r = music_.build(barTa, barT, 65); r != 0) return r;
  if (const int r = effects_.build(barTa, barT, 71); r != 0) return r;
  // These two rows do not go through placeRows(), which would add them to the list, so they get
  // the same rect and title scale here by hand.
  for (auto [row, text] : {std::pair{&speech_, 13}, std::pair{&crowd_, 14}}) {
    if (const int r = row->build(barTa, barT, text); r != 0) return r;
    row->setRect(0, 0, 500, 30);
    row->setTitleScale(0.25f);
  }
  if (const int r = defaults_.build(barFa, barF, 15); r != 0) return r;
  if (const int r = placeRows({&done_, &music_, &effects_, &defaults_}); r != 0) return r;
  if (const int r = setBoxTexts(u"SOUND SETTINGS"); r != 0) return r;
  list_.activate();
  music_.activate();
  if (const int r = addChild(&list_); r != 0) return r;
  if (const int r = addChild(&title_); r != 0) return r;
  // No row has the focus until activate() gives it to the done row.
  list_.focusChild(nullptr);
  list_.setListener(this);
  list_.backReports = true;
  music_.setListener(this);
  effects_.setListener(this);
  return 0;
}

int SoundSettingsPage::loadRows() {
  int r = music_.load("oicon10");
  if (r == 0) r = effects_.load("oicon11");
  if (r == 0) r = speech_.load("oicon12");
  if (r == 0) r = crowd_.load("oicon13");
  return r;
}

void SoundSettingsPage::releaseRows() {
  music_.release();
  effects_.release();
  speech_.release();
  crowd_.release();
}

void SoundSettingsPage::leaveRows() {
  music_.leave();
  effects_.leave();
  speech_.leave();
  crowd_.leave();
}

void SoundSettingsPage::showVolumes() {
  const SoundOptions* sound = sharedSoundOptions;
  if (sound == nullptr) return;
  // Volumes between steps are shown on the nearest one the bar can hold, and readVolumes() then
  // stores that step's volume: 50 shows as 7 steps and is stored as 46.
  music_.bar().setValue(VolumeToBar(sound->musicVolume));
  effects_.bar().setValue(VolumeToBar(sound->effectsVolume));
}

void SoundSettingsPage::readVolumes() {
  SoundOptions* sound = sharedSoundOptions;
  if (sound == nullptr) return;
  const int m = BarToVolume(music_.bar().value()), e = BarToVolume(effects_.bar().value());
  // Compared before the setters run, since afterwards the record would equal the bars and no
  // change could be seen. apply() is called on every pass and gets the result as its argument.
  const bool changed = m != sound->musicVolume || e != sound->effectsVolume;
  sound->setMusicVolume(m);
  sound->setEffectsVolume(e);
  sound->apply(changed);
}

void SoundSettingsPage::show() {
  showVolumes();
  MenuWidget::show();
}

int SoundSettingsPage::draw() {
  // Runs on every draw, so a step of a bar is heard without leaving the page, and the bars must
  // hold the record's volumes before the first one; show() sees to that.
  readVolumes();
  return 0;
}

void SoundSettingsPage::activate() {
  MenuWidget::activate();
  if (const SoundOptions* sound = sharedSoundOptions) {
    // The volumes that the discard question puts back. They start at 100 and keep their earlier
    // values if there is no record.
    entry_[0] = sound->musicVolume;
    entry_[1] = sound->effectsVolume;
  }
  list_.focusChild(&done_);
}

void SoundSettingsPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  SoundOptions* sound = sharedSoundOptions;
  if (code == ui::kEventChosen && sender == &done_) {
    deactivate();
    return;
  }
  if (code == ui::kEventChosen && sender == &defaults_) {
    defaultsBox_.open(this);
    list_.deactivate();
    return;
  }
  if (sender == &defaultsBox_) {
    if (code == ui::kEventAnswerA && sound != nullptr) {
      sound->reset();
      sound->apply(true);
      // The bars have to follow the reset at once, or the next readVolumes() would store their old
      // positions again.
      showVolumes();
    }
    if (code == ui::kEventAnswerA || code == ui::kEventAnswerB) closeDefaultsBox();
    return;
  }
  if (code == ui::kEventListBack) {
    // With no record there is nothing to discard, so back leaves at once; otherwise both volumes
    // must equal those noted on activation.
    if (sound == nullptr || (sound->musicVolume == entry_[0] && sound->effectsVolume == entry_[1])) {
      deactivate();
    } else {
      discardBox_.open(this);
      list_.deactivate();
    }
    return;
  }
  if (sender == &discardBox_) {
    if (code == ui::kEventAnswerA) {
      if (sound != nullptr) {
        // Worked out before the volumes are restored, for the same reason as in readVolumes().
        const bool changed = sound->musicVolume != entry_[0] || sound->effectsVolume != entry_[1];
        sound->setMusicVolume(entry_[0]);
        sound->setEffectsVolume(entry_[1]);
        sound->apply(changed);
      }
      // Moves the bars back to the restored volumes, so that a further draw does not bring the
      // discarded ones back.
      showVolumes();
      deactivate();
      discardBox_.close();
    } else if (code == ui::kEventAnswerB) {
      closeDiscardBox();
    }
  }
}
