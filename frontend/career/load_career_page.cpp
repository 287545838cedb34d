/*
 * Runs the choice of a saved career with one page inside another. The outer page times its
 * opening, fades its contents in and then allows the slot page to read. The slot page opens a
 * notice, reads the slots on a later update and holds back their names and any choice until the
 * notice has closed. Choices travel up through onChildEvent: a readable slot is passed on as
 * forward with its number in chosen_, while a corrupted one is answered here with a message box
 * that afterwards returns the focus to the slots.
 */
#include "frontend/career/load_career_page.h"

#include <algorithm>

#include "career/save_manager.h"
#include "frontend/career/page_kit.h"
#include "frontend/career/partner_dialog.h"
#include "frontend/page_parts.h"
#include "frontend/setup/front_end_links.h"
#include "frontend/shared_records.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace career {

namespace {

constexpr std::uint32_t kFocusedRow = 0x277A97;
constexpr std::uint32_t kPlainRow = 0x7F7F7F;
constexpr std::uint32_t kCorruptedRow = 0xC03346;

void SetLine(ui::PopupBox& box, int line, const char16_t* text) {
  // The cast is unchecked: it holds as long as the box builds its lines as OwnedTextLabel.
  static_cast<ui::OwnedTextLabel&>(box.line(line)).setText(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The slots with the focused player

int CareerSlotPage::build() {
  outlineSprite_.setImage(&outline_);
  outlineSprite_.setRect(0.0f, 0.0f, 256.0f, 100.0f);
  // One colour for each of the four parts that load puts into the frame.
  const std::uint32_t colours[4] = {0xFFC9CED2, 0xFF575175, 0xFF29243F, 0xFFC9CED2};
  for (int i = 0; i < 4; ++i) outline_.setPieceColour(i, colours[i]);

  nameRow_.setRect(0.0f, 3.0f, 256.0f, 10.0f);
  BindLabel(name_, u"", 0.0f, 0.0f, 0.2f, kBlack);
  if (!nameRow_.hasChild(&name_) && nameRow_.addChild(&name_) != 0) return -1;
  BindLabel(rank_, u"Rank : ", 14.0f, 23.0f, 0.2f, kWhite);

  // The rows in the band from screen row 245, under the bars and clear of the bar's title.
  list_.setRect(0.0f, 145.0f, 200.0f, 86.0f);
  if (const int r = list_.build(u""); r != 0) return r;
  list_.setWindow(3);
  list_.placeHint(98.0f);
  if (const int r = rows_.build(list_, 0.0f); r != 0) return r;
  for (ui::TextListEntry& row : rows_.rows) row.caption().setText(u"Empty");
  list_.setListener(this);

  skills_.setRect(14.0f, 55.0f, 225.0f, 60.0f);
  if (const int r = skills_.build(); r != 0) return r;

  if (const int r = notice_.setTextIds(258, 259, 260, -1); r != 0) return r;
  // The notice takes no answer, so its caption and button are hidden; update closes it when its
  // time is up.
  notice_.caption().hide(false);
  notice_.button().hide(false);
  notice_.hide(false);

  // The notice is not among the children here: update opens it on this page when the reading is
  // due.
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&outlineSprite_), static_cast<ui::MenuWidget*>(&nameRow_),
                            static_cast<ui::MenuWidget*>(&rank_), static_cast<ui::MenuWidget*>(&list_),
                            static_cast<ui::MenuWidget*>(&skills_)})
    if (!hasChild(w))
      if (const int r = addChild(w); r != 0) return r;
  return 0;
}

int CareerSlotPage::load() {
  // From here on r carries the first failure: each later step is skipped, and the release at the
  // end drops whatever was loaded before it.
  int r = ui::sharedDataPath != nullptr ? 0 : -1;
  outline_.release();
  if (r == 0) r = outline_.loadPart(*ui::sharedDataPath, "xoutlt", {0, 0, 237, 23});
  if (r == 0) r = outline_.loadPart(*ui::sharedDataPath, "xoutlm", {0, 0, 237, 32});
  // The middle part is loaded twice to give two bands of different height, one behind the rank and
  // one behind the bars. With the heights set below the frame is 20 + 22 + 72 + 6 = 120 tall.
  if (r == 0) r = outline_.loadPart(*ui::sharedDataPath, "xoutlm", {0, 0, 237, 32});
  if (r == 0) r = outline_.loadPart(*ui::sharedDataPath, "xoutlb", {0, 0, 237, 24});
  if (r == 0) {
    // name on the light top, rank on the first band, the bars below
    outline_.setPieceHeight(0, 20.0f);
    outline_.setPieceHeight(1, 22.0f);
    outline_.setPieceHeight(2, 72.0f);
    outline_.setPieceHeight(3, 6.0f);
    r = list_.load(nullptr);
  }
  if (r == 0) r = rows_.load();
  if (r == 0) r = LoadMenuImage(corruptedRow_, "xcircle", SlotList::kCellSource);
  if (r == 0) {
    rows_.focused.setColour(kFocusedRow);
    rows_.other.setColour(kPlainRow);
    corruptedRow_.setColour(kCorruptedRow);
    r = notice_.load();
  }
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void CareerSlotPage::release() {
  outline_.release();
  list_.release();
  rows_.release();
  corruptedRow_.release();
  notice_.release();
  loaded_ = false;
}

void CareerSlotPage::show() {
  // Clearing these flags and the old reading makes update go through notice and reading again.
  // ownerReady_ is left alone, since the owner decides when reading may start.
  scanned_ = false;
  noticeDone_ = false;
  chosenCorrupted_ = false;
  if (notice_.parent() != nullptr) notice_.close();
  notice_.hide(true);
  reading_ = SlotReading{};
  ui::MenuPage::show();
}

void CareerSlotPage::activate() {
  ui::MenuPage::activate();
  list_.activate();
}

bool CareerSlotPage::dispatchInput(ui::MenuInput& input) {
  // While the notice is up no input goes down to the list, so the focus can't move and no row can
  // be chosen.
  if (notice_.parent() != nullptr && notice_.isVisible()) return false;
  return ui::MenuPage::dispatchInput(input);
}

void CareerSlotPage::refreshRows() {
  for (std::size_t i = 0; i < rows_.rows.size(); ++i) {
    ui::TextListEntry& row = rows_.rows[i];
    // Every row says "Empty" until the notice has closed, even when the records are already in
    // reading_.
    row.caption().setText(noticeDone_ ? SlotRowText(reading_.empty[i], reading_.corrupted[i], reading_.records[i])
                                      : u"Empty");
    const bool focus = list_.focus() == std::int32_t(i);
    const bool damaged = noticeDone_ && !reading_.empty[i] && reading_.corrupted[i];
    // Damage outranks focus: a focused corrupted row keeps the corrupted image, not the focused
    // one.
    ui::MenuImage* image = damaged ? &corruptedRow_ : focus ? &rows_.focused : &rows_.other;
    row.setImages(image, image);
  }
}

void CareerSlotPage::showFocused() {
  rank_.setText(u"Rank : ");
  name_.clear();
  const int slot = list_.focus();
  const bool inRange = slot >= 0 && slot < 8;
  // The range test comes first, so the arrays are not indexed with a focus outside 0..7. Before
  // the notice has closed each slot counts as empty.
  const bool empty = !inRange || !noticeDone_ || reading_.empty[std::size_t(slot)];
  const bool corrupted = !empty && reading_.corrupted[std::size_t(slot)];
  if (empty || corrupted) {
    // An empty slot keeps the bare "Rank : " label, while a corrupted one shows no rank text at
    // all. Both clear the skill bars and hide the preview.
    if (corrupted) rank_.clear();
    skills_.setValues({});
    if (preview_ != nullptr && preview_->isVisible()) preview_->hide(true);
    return;
  }
  const CharacterRecord& record = reading_.records[std::size_t(slot)];
  // The stored rank counts from 0 and is shown from 1, held to three digits: 0 shows as 1, and 998
  // or more as 999.
  AppendFormatted(rank_, "%d", std::clamp(record.rank, 0, 998) + 1);
  // The length comes from the save record, so it is clamped before it decides how many characters
  // are taken from the text.
  name_.setCounted(record.name.text.data(), std::clamp(record.name.length, 0, WideName::kMaxLength));
  FillSkillPanel(skills_, record.attributes);
  if (preview_ != nullptr) {
    preview_->setAppearanceLooks(record.attributes.character, &record.appearance);
    if (!preview_->isVisible()) preview_->show();
  }
}

void CareerSlotPage::update() {
  if (!visible_) return;
  // Opening the notice and reading the slots fall into separate updates, which leaves the notice a
  // chance to be drawn before the reading starts.
  if (ownerReady_ && !scanned_) {
    if (notice_.parent() == nullptr || !notice_.isVisible()) {
      notice_.open(this);
      noticeTime_ = ui::uiClock;
    } else {
      BeginSaveAccess();
      if (sharedSaveManager != nullptr) reading_.readAll(*sharedSaveManager);
      EndSaveAccess();
      // Set without a save manager too: reading_ then keeps its initial state and the notice still
      // closes in time.
      scanned_ = true;
    }
  }
  if (scanned_ && !noticeDone_ && ui::uiClock - noticeTime_ > kNoticeSeconds) {
    notice_.close();
    noticeDone_ = true;
  }
}

// After the input: a focus moved this frame shows its slot in the same frame.
int CareerSlotPage::draw() {
  refreshRows();
  showFocused();
  return 0;
}

void CareerSlotPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender != &list_) return;
  if (code == ui::kEventRowChosen) {
    const int slot = list_.focus();
    // Before the notice has closed the rows all look empty, so a choice is ignored then, just as
    // it is on a slot that really is empty.
    if (slot < 0 || slot >= 8 || !noticeDone_ || reading_.empty[std::size_t(slot)]) return;
    // Stored before the event goes out, because the owner asks chosenCorrupted() while handling
    // it.
    chosenCorrupted_ = reading_.corrupted[std::size_t(slot)];
    pageparts::SendToOwner(*this, ui::kEventRowChosen);
  } else if (code == ui::kEventBack || code == ui::kEventListBack) {
    pageparts::SendToOwner(*this, ui::kEventBack);
  }
}

// ---------------------------------------------------------------------------------------------
// The page

int LoadCareerPage::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  if (const int r = BindTitle(title_, 107); r != 0) return r;
  preview_.setRect(213.0f, 335.0f, 100.0f, 100.0f);
  preview_.setPlacement(0.0f, -20.0f, 0.0f);
  slots_.setRect(325.0f, 100.0f, 256.0f, 100.0f);
  slots_.setPreview(&preview_);
  if (const int r = slots_.build(); r != 0) return r;
  if (const int r = unable_.setTexts(u"LOAD SAVED GAME", u"Unable to load", u"CONTENT", nullptr); r != 0) return r;
  unable_.hide(false);
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&title_), static_cast<ui::MenuWidget*>(&preview_),
                            static_cast<ui::MenuWidget*>(&slots_)})
    if (!hasChild(w))
      if (const int r = addChild(w); r != 0) return r;
  preview_.hide(false);
  return 0;
}

int LoadCareerPage::load() {
  int r = slots_.load();
  if (r == 0) r = unable_.load();
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void LoadCareerPage::release() {
  slots_.release();
  unable_.release();
  loaded_ = false;
}

void LoadCareerPage::show() {
  slots_.show();
  ui::MenuPage::show();
}

void LoadCareerPage::activate(bool keepState) {
  if (!keepState) {
    openTime_ = ui::uiClock;
    state_ = 0;
    chosen_ = -1;
    // Permission to read is withdrawn before the slot page clears its flags, so the new reading
    // waits until the opening time has passed again.
    slots_.setOwnerReady(false);
    slots_.show();
    if (unable_.parent() != nullptr) unable_.close();
    preview_.hide(true);
    slots_.activate();
  }
  ui::MenuPage::activate();
}

void LoadCareerPage::deactivate(bool keepState) {
  ui::MenuPage::deactivate();
  // The plain deactivate() passes true, so this step needs an explicit deactivate(false).
  if (!keepState) slots_.setOwnerReady(false);
}

int LoadCareerPage::draw() {
  const float t = ui::uiClock - openTime_;
  if (t >= kOpenSeconds) state_ = 1;
  // The fade starts as the opening ends: at t = 0.5 the alpha is 0, at 0.75 it is 0.5, and from
  // 1.0 on it stays 1.
  const float a = std::clamp(2.0f * t - 1.0f, 0.0f, 1.0f);
  preview_.setAlpha(a);
  slots_.setAlpha(a);
  slots_.setOwnerReady(state_ == 1);
  return 0;
}

// While the band opens the page shows only inside it, through the preview pass.
int LoadCareerPage::drawTree() {
  // draw still has to run while nothing is shown in this pass, because it is what moves state_ on
  // to 1.
  if (state_ == 0) return visible_ ? draw() : 0;
  return ui::MenuPage::drawTree();
}

int LoadCareerPage::drawPreviewTree() {
  // The base version is named on purpose: this class's own drawTree shows nothing while state_ is
  // 0.
  if (state_ == 0) return ui::MenuPage::drawTree();
  return ui::MenuPage::drawPreviewTree();
}

void LoadCareerPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &slots_) {
    if (code == ui::kEventRowChosen) {
      chosen_ = slots_.focusedSlot();
      if (slots_.chosenCorrupted()) {
        // The slots give up the focus before the message opens and get it back when it is
        // dismissed.
        slots_.deactivate();
        slotTitle_[0] = u'\0';
        // The hard disk keeps no titles: the line stays empty.
        if (sharedSaveManager == nullptr || sharedSaveManager->profileTitle(chosen_, slotTitle_) != 0)
          slotTitle_[0] = u'\0';
        // Ends the text inside the buffer even if a title fills all 64 places.
        slotTitle_[63] = u'\0';
        SetLine(unable_, 1, slotTitle_);
        unable_.open(this);
        ui::PlayErrorSound();
      } else {
        pageparts::SendToOwner(*this, ui::kEventForward);
      }
    } else if (code == ui::kEventBack || code == ui::kEventListBack) {
      pageparts::SendToOwner(*this, ui::kEventBack);
    }
    return;
  }
  if (sender == &unable_) {
    if (code == ui::kEventMessageDismissed) {
      unable_.close();
      slots_.activate();
    }
    return;
  }
  if (code == ui::kEventBack || code == ui::kEventListBack) pageparts::SendToOwner(*this, ui::kEventBack);
}

}  // namespace career
