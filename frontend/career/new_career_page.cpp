/*
 * Lets the player pick the slot for a new career and asks first when the slot is in use or the
 * disk lacks room. draw drives the steps: it waits out the opening delay, opens a notice, reads
 * the slots and closes the notice after its time. dispatchInput holds the input back while the
 * notice is up. onChildEvent keeps the slot in chosen_ and reports forward, either at once or
 * after answer A in one of the two question boxes.
 */
#include "frontend/career/new_career_page.h"

#include <cstdio>

#include "career/save_manager.h"
#include "frontend/page_parts.h"
#include "frontend/setup/front_end_links.h"
#include "frontend/shared_records.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace career {

void FormatFreeSpace(int blocks, char16_t* out, int room) {
  char text[32];
  // Exactly 50000 still prints as a number; 50001 is the first value to give "50000+".
  if (blocks > 50000) {
    std::snprintf(text, sizeof text, "(50000+ free MB)");
  } else {
    std::snprintf(text, sizeof text, "(%d free MB)", blocks);
  }
  int n = 0;
  // Copies at most room - 1 characters and then ends the text, so room must be at least 1. With
  // 1234 blocks and room for 32 the result is "(1234 free MB)"; with room for 6 it is "(1234".
  for (; text[n] != '\0' && n < room - 1; ++n) out[n] = char16_t(static_cast<unsigned char>(text[n]));
  out[n] = u'\0';
}

int NewCareerSlotPage::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  if (const int r = title_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 137, 1); r != 0) return r;
  title_.setScale(0.25f);
  title_.setColour(0xFFFFFF);
  title_.setAlignment(1);
  title_.setRect(587.0f, 57.0f, 0.0f, 0.0f);

  list_.setRect(342.0f, 120.0f, 200.0f, 221.0f);
  if (const int r = list_.build(u"hard disk slots"); r != 0) return r;
  list_.bar().setTitle(u"hard disk ");
  if (const int r = rows_.build(list_, 0.0f); r != 0) return r;
  list_.setListener(this);

  safeView_.setRect(180.0f, 270.0f, 100.0f, 100.0f);
  safeView_.setModel(&safe_);
  safeView_.setModelScale(80.0f);
  safeView_.setUpright(true);

  // The texts are set in a chain: after the first failure the remaining ones are skipped, and the
  // page reports that result.
  int r = notEnough_.setTexts(u"NOT ENOUGH FREE BLOCKS", u"You need at least 6 blocks to",
                              u"create a new game. Continue without", u"saving or free more blocks?");
  if (r == 0) {
    notEnough_.setLineScale(0.16f);
    r = notEnough_.captionA().setSource(ui::sharedTextRenderer, ui::sharedTextTable, 307, 1);
  }
  if (r == 0) r = notEnough_.captionB().setSource(ui::sharedTextRenderer, ui::sharedTextTable, 308, 1);
  if (r == 0) r = overwrite_.setTextIds(137, 157, 158, -1);
  // The question's first line is longer than the box at the titles' scale.
  if (r == 0) overwrite_.setLineScale(0.15f);
  if (r == 0) r = notice_.setTextIds(258, 259, 260, -1);
  if (r != 0) return r;
  // The notice has no answer: it goes by itself once the slots are read.
  notice_.caption().hide(false);
  notice_.button().hide(false);
  for (ui::PopupBox* b : {static_cast<ui::PopupBox*>(&notEnough_), static_cast<ui::PopupBox*>(&overwrite_),
                          static_cast<ui::PopupBox*>(&notice_)})
    b->hide(false);

  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&title_), static_cast<ui::MenuWidget*>(&list_),
                            static_cast<ui::MenuWidget*>(&safeView_)})
    if (!hasChild(w))
      if (const int rr = addChild(w); rr != 0) return rr;
  return 0;
}

int NewCareerSlotPage::load() {
  int r = list_.load(nullptr);
  if (r == 0) r = rows_.load();
  if (r == 0) {
    if (ui::sharedDataPath == nullptr) {
      r = -1;
    } else {
      const int s = safe_.load(*ui::sharedDataPath, "safe", true);
      // The model's load answers 1 for success, while the rest of this chain takes any value but 0
      // as a failure, so 1 is turned into 0.
      r = s == 1 ? 0 : s;
    }
  }
  for (ui::PopupBox* b : {static_cast<ui::PopupBox*>(&notEnough_), static_cast<ui::PopupBox*>(&overwrite_),
                          static_cast<ui::PopupBox*>(&notice_)})
    if (r == 0) r = b->load();
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void NewCareerSlotPage::release() {
  list_.release();
  rows_.release();
  safe_.release();
  notEnough_.release();
  overwrite_.release();
  notice_.release();
  loaded_ = false;
}

void NewCareerSlotPage::activate() {
  // This restarts the opening delay alone. A fresh reading of the slots needs show, which clears
  // scanned_ and noticeDone_.
  openTime_ = ui::uiClock;
  state_ = 0;
  list_.setOpen(true);
  ui::MenuPage::activate();
}

void NewCareerSlotPage::show() {
  list_.activate();
  scanned_ = false;
  noticeDone_ = false;
  reading_ = SlotReading{};
  chosen_ = -1;
  if (notice_.parent() != nullptr) notice_.close();
  notice_.hide(true);
  // A question left open from an earlier visit is closed; a box with no parent is not open and is
  // passed over.
  for (ui::PopupBox* b : {static_cast<ui::PopupBox*>(&notEnough_), static_cast<ui::PopupBox*>(&overwrite_)})
    if (b->parent() != nullptr) b->close();
  ui::MenuPage::show();
}

bool NewCareerSlotPage::dispatchInput(ui::MenuInput& input) {
  // The list already has the focus while the notice is up, so this test is what keeps a row from
  // being chosen in that time.
  if (notice_.parent() != nullptr && notice_.isVisible()) return false;
  return ui::MenuPage::dispatchInput(input);
}

void NewCareerSlotPage::refreshRows() {
  for (std::size_t i = 0; i < rows_.rows.size(); ++i) {
    ui::TextListEntry& row = rows_.rows[i];
    // The rows keep saying "Empty" until the notice has closed, although reading_ is filled
    // earlier.
    row.caption().setText(noticeDone_ ? SlotRowText(reading_.empty[i], reading_.corrupted[i], reading_.records[i])
                                      : u"Empty");
    const bool focus = list_.focus() == std::int32_t(i);
    row.setImages(focus ? &rows_.focused : &rows_.other, focus ? &rows_.focused : &rows_.other);
  }
}

int NewCareerSlotPage::draw() {
  // Asked again at every draw, so the bar follows changes in free space; without a save manager it
  // shows 0.
  FormatFreeSpace(sharedSaveManager != nullptr ? sharedSaveManager->freeBlocks() : 0, freeText_, 32);
  list_.bar().setCaption(freeText_);
  safeView_.setRotation(0.0f, 72.0f * ui::uiClock, 0.0f);

  if (state_ == 0) {
    // Repeated on each frame of the delay, so the list stays without the focus that show gave it
    // until the slots have been read.
    list_.deactivate();
    if (ui::uiClock - openTime_ > kOpenDelay) {
      state_ = 1;
      list_.setOpen(true);
    }
  } else if (!scanned_) {
    if (notice_.parent() == nullptr || !notice_.isVisible()) {
      notice_.open(this);
      // The notice's time runs from its opening, so the time spent reading the slots counts
      // towards it.
      noticeTime_ = ui::uiClock;
    }
    BeginSaveAccess();
    if (sharedSaveManager != nullptr) reading_.readAll(*sharedSaveManager);
    EndSaveAccess();
    // Set even when there is no save manager, so this branch runs once for each show and the
    // notice can go on to close.
    scanned_ = true;
    list_.activate();
  } else if (!noticeDone_ && ui::uiClock - noticeTime_ > kNoticeSeconds) {
    notice_.close();
    noticeDone_ = true;
  }
  refreshRows();
  return 0;
}

void NewCareerSlotPage::closeBox(ui::PopupBox& box) {
  // The box gives up the focus before it closes; the callers then hand the focus back to the list.
  box.deactivate();
  box.close();
}

void NewCareerSlotPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &list_) {
    if (code == ui::kEventRowChosen) {
      const int slot = list_.focus();
      if (slot < 0 || slot >= 8) return;
      // Stored before any question is asked. After answer B it keeps its value until another row
      // is chosen or the page is shown again.
      chosen_ = slot;
      // Free room matters for an empty slot alone. Every other slot, a corrupted one included,
      // leads to the overwrite question without a look at the room.
      if (reading_.empty[std::size_t(slot)]) {
        if (sharedSaveManager != nullptr && !sharedSaveManager->hasRoomForSave()) {
          list_.deactivate();
          notEnough_.open(this);
        } else {
          pageparts::SendToOwner(*this, ui::kEventForward);
        }
      } else {
        list_.deactivate();
        overwrite_.open(this);
      }
    } else if (code == ui::kEventBack || code == ui::kEventListBack) {
      pageparts::SendToOwner(*this, ui::kEventBack);
    }
    return;
  }
  if (sender == &overwrite_) {
    // Answer A goes on with chosen_; answer B just returns to the list, where another slot can be
    // picked.
    if (code == ui::kEventAnswerA) {
      closeBox(overwrite_);
      pageparts::SendToOwner(*this, ui::kEventForward);
      list_.activate();
    } else if (code == ui::kEventAnswerB) {
      closeBox(overwrite_);
      list_.activate();
    }
    return;
  }
  if (sender == &notEnough_) {
    if (code == ui::kEventAnswerA) {
      // Answer A reports forward here as well, so the owner gets the same event as for a slot that
      // can be saved.
      closeBox(notEnough_);
      list_.activate();
      pageparts::SendToOwner(*this, ui::kEventForward);
    } else if (code == ui::kEventAnswerB) {
      // The hard disk has no storage manager to open: the list takes the focus again.
      if (sharedSaveManager != nullptr) sharedSaveManager->openStorageManager(0, SaveManager::kBlocksForSave);
      closeBox(notEnough_);
      list_.activate();
    }
    return;
  }
  if (code == ui::kEventBack || code == ui::kEventListBack) pageparts::SendToOwner(*this, ui::kEventBack);
}

}  // namespace career
