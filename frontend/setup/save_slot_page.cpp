/*
 * Runs the dialogue that copies a hard-disk player to a memory unit. Control moves by child
 * events: a row chosen in list_ activates chooser_, its forward event opens question_, and answer
 * A makes the copy and opens progress_. From there draw() takes over: it times the progress box,
 * then opens failure_ or retry_ or hands the focus back to list_. unit_, start_, running_ and
 * failed_ carry the attempt from the event handler to draw(). show() begins the save access that
 * close() ends, and activate() reads the slots the rows display.
 */
#include "frontend/setup/save_slot_page.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "career/save_manager.h"
#include "frontend/setup/front_end_links.h"
#include "frontend/shared_records.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace {

// Copies at most room - 1 characters and then terminates, so room must be at least 1. The step
// through unsigned char keeps bytes above 127 from turning into negative values.
void Widen(const char* text, char16_t* out, int room) {
  int n = 0;
  for (; text[n] != '\0' && n < room - 1; ++n) out[n] = char16_t(static_cast<unsigned char>(text[n]));
  out[n] = u'\0';
}

// A line of a box laid out by texts.
void SetLine(ui::PopupBox& box, int line, const char16_t* text) {
  // The cast is unchecked, so the box must be one filled by setTexts: unreadable_, progress_ or
  // failure_, not the two set by text ids.
  static_cast<ui::OwnedTextLabel&>(box.line(line)).setText(text);
}

}  // namespace

int SaveSlotPage::build() {
  if (const int r = title_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 114, 1); r != 0) return r;
  title_.setScale(0.25f);
  title_.setColour(0xFFFFFF);
  title_.setAlignment(1);
  title_.setRect(587.0f, 57.0f, 0.0f, 0.0f);
  list_.setRect(50.0f, 127.0f, 256.0f, 203.0f);
  if (const int r = list_.build(u"hard disk slots"); r != 0) return r;
  list_.bar().setTitle(u"hard disk ");
  list_.placeHint(217.0f);
  if (const int r = rows_.build(list_, 0.0f); r != 0) return r;
  list_.setListener(this);
  chooser_.setRect(325.0f, 138.0f, 256.0f, 150.0f);
  if (const int r = chooser_.build(); r != 0) return r;
  chooser_.setListener(this);
  int r = question_.setTextIds(132, 133, 134, 324);
  if (r == 0) r = unreadable_.setTexts(u"TRANSFER PLAYER", u"Unable to load", u"CONTENT", nullptr);
  if (r == 0)
    r = progress_.setTexts(u"TRANSFERING", u"Saving to memory unit NAME", u"Do not remove the memory units",
                           u"or disconnect any controllers");
  if (r == 0) progress_.setLineScale(0.15f);
  if (r == 0) r = failure_.setTexts(u"TRANSFER FAILED", u"The memory unit", u"!NAME!", u"was removed during use.");
  if (r == 0) r = retry_.setTextIds(293, 294, 295, -1);
  if (r != 0) return r;
  for (ui::PopupBox* b : {static_cast<ui::PopupBox*>(&question_), static_cast<ui::PopupBox*>(&unreadable_),
                          static_cast<ui::PopupBox*>(&progress_), static_cast<ui::PopupBox*>(&failure_),
                          static_cast<ui::PopupBox*>(&retry_)}) {
    // The boxes start hidden and are not added as children below; they come up through open(this).
    b->hide(false);
    b->setListener(this);
  }
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&title_), static_cast<ui::MenuWidget*>(&list_),
                            static_cast<ui::MenuWidget*>(&chooser_)})
    if (const int rr = addChild(w); rr != 0) return rr;
  return 0;
}

int SaveSlotPage::load() {
  int r = list_.load(nullptr);
  if (r == 0) r = rows_.load();
  if (r == 0) r = chooser_.load();
  for (ui::PopupBox* b : {static_cast<ui::PopupBox*>(&question_), static_cast<ui::PopupBox*>(&unreadable_),
                          static_cast<ui::PopupBox*>(&progress_), static_cast<ui::PopupBox*>(&failure_),
                          static_cast<ui::PopupBox*>(&retry_)})
    if (r == 0) r = b->load();
  // A failure skips the loads after it, and release() then drops what the earlier ones took.
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void SaveSlotPage::release() {
  list_.release();
  rows_.release();
  chooser_.release();
  question_.release();
  unreadable_.release();
  progress_.release();
  failure_.release();
  retry_.release();
  loaded_ = false;
}

void SaveSlotPage::show() {
  // Access begins before the chooser reads its unit and stays open until close(), so the slot
  // reading in activate() and the copy itself fall inside it.
  BeginSaveAccess();
  chooser_.show();
  chooser_.readSelected();
  ui::MenuPage::show();
}

void SaveSlotPage::close() {
  EndSaveAccess();
  hide(true);
}

void SaveSlotPage::activate() {
  // Slots are read here and not in draw(). The event handler gives the focus back through
  // list_.activate(), which does not read them again.
  if (sharedSaveManager != nullptr) reading_.readAll(*sharedSaveManager);
  ui::MenuPage::activate();
  list_.activate();
}

void SaveSlotPage::closeTransfer() {
  progress_.close();
  running_ = false;
}

int SaveSlotPage::draw() {
  // the free space
  const int blocks = sharedSaveManager != nullptr ? sharedSaveManager->freeBlocks() : 0;
  char text[32];
  // 50000 still prints as a number; from 50001 on the capped text is shown.
  if (blocks > 50000) {
    std::snprintf(text, sizeof text, "(50000+ free MB)");
  } else {
    std::snprintf(text, sizeof text, "(%d free MB)", blocks);
  }
  Widen(text, freeText_, 32);
  list_.bar().setCaption(freeText_);
  // a running copy
  if (running_ && sharedSaveManager != nullptr) {
    const float elapsed = ui::uiClock - start_;
    // The result of the copy is already in failed_; the box just stays up for kTransferSeconds. A
    // unit pulled after 1.2 seconds opens failure_ at once. After 3 seconds a failed copy opens
    // retry_ if the unit is present and failure_ if it is gone.
    if (elapsed < kTransferSeconds && !sharedSaveManager->isUnitPresent(unit_)) {
      closeTransfer();
      failure_.open(this);
    } else if (elapsed >= kTransferSeconds) {
      closeTransfer();
      if (failed_) {
        if (sharedSaveManager->isUnitPresent(unit_)) {
          retry_.open(this);
        } else {
          failure_.open(this);
        }
      } else {
        // The unit's content may have just changed, so the chooser reads it again before the list
        // takes the focus.
        chooser_.readSelected();
        list_.activate();
      }
    }
  }
  rows_.refresh(list_, reading_);
  return 0;
}

void SaveSlotPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &list_ && code == ui::kEventRowChosen) {
    const int slot = list_.focus();
    // The range test must come first, because a focus of -1 turned into size_t would index far
    // outside the array. An empty slot is ignored and the list keeps the focus.
    if (slot < 0 || slot >= 8 || reading_.empty[std::size_t(slot)]) return;
    if (reading_.corrupted[std::size_t(slot)]) {
      list_.deactivate();
      slotTitle_[0] = u'\0';
      if (sharedSaveManager != nullptr) sharedSaveManager->profileTitle(slot, slotTitle_);
      SetLine(unreadable_, 1, slotTitle_);
      unreadable_.open(this);
    } else if (chooser_.usableCount() > 0) {
      list_.deactivate();
      chooser_.activate();
    }
    return;
  }
  if (sender == &chooser_) {
    if (code == ui::kEventForward) {
      chooser_.deactivate();
      // The unit is fixed at this point. The chooser may move its own selection later, when a unit
      // is pulled out, while the question and the copy stay with unit_.
      unit_ = chooser_.selectedUnit();
      question_.open(this);
    } else if (code == ui::kEventBack) {
      chooser_.deactivate();
      list_.activate();
    }
    return;
  }
  if (sender == &question_) {
    if (code == ui::kEventAnswerA && sharedSaveManager != nullptr) {
      start_ = ui::uiClock;
      running_ = true;
      failed_ = sharedSaveManager->transferToUnit(list_.focus(), unit_) != 0;
      char16_t name[32];
      FormatUnitName(*sharedSaveManager, unit_, 10, name, 32);
      std::u16string line = u"Saving to memory unit ";
      line += name;
      // At most 63 characters are copied, which leaves the last place for the terminator. A
      // 25-letter unit name is cut to 10 plus "...", so the line is 22 + 13 = 35 characters long.
      std::copy_n(line.c_str(), std::min<std::size_t>(line.size() + 1, 63), progressLine_);
      progressLine_[63] = u'\0';
      FormatUnitName(*sharedSaveManager, unit_, 20, failureLine_, 64);
      SetLine(progress_, 0, progressLine_);
      SetLine(failure_, 1, failureLine_);
      progress_.open(this);
      question_.close();
    } else if (code == ui::kEventAnswerB) {
      question_.close();
      list_.activate();
    }
    return;
  }
  if (sender == &unreadable_ && code == ui::kEventMessageDismissed) {
    unreadable_.close();
    list_.activate();
    return;
  }
  if (sender == &failure_ || sender == &retry_) {
    // Both boxes are closed whichever one reported, so the two endings share one way back to the
    // list.
    failure_.close();
    retry_.close();
    chooser_.readSelected();
    list_.activate();
  }
}
