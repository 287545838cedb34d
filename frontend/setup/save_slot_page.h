// The options' page of the eight hard-disk slots and the free space of the
// disk, from which a saved player is copied to a memory unit. The hard disk
// has no memory units, so the copy never starts: what shows is the slots, the
// free space and "Unable to load" for a slot that does not read. The options
// hub builds and loads the page but never shows it.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/setup/slot_choosers.h"
#include "frontend/setup/slot_list.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/text_label.h"

class SaveSlotPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr float kTransferSeconds = 3.0f;

  int draw() override;
  void show() override;
  void activate() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  // Ends the save access and hides with notification.
  void close();

  using ui::PageResources::load;
  int build() override;
  int load() override;
  void release() override;

  // The slot list's bar caption: the disk's free space.
  const char16_t* freeSpaceText() const { return freeText_; }
  SlotList& list() { return list_; }
  MemoryUnitChooser& chooser() { return chooser_; }
  ui::DialogBox& question() { return question_; }
  ui::MessageBox& unreadableBox() { return unreadable_; }
  ui::MessageBox& progressBox() { return progress_; }
  ui::MessageBox& failureBox() { return failure_; }
  ui::MessageBox& retryBox() { return retry_; }
  const SlotReading& reading() const { return reading_; }
  bool transferRunning() const { return running_; }

 private:
  void closeTransfer();

  ui::TextLabel title_;
  SlotList list_;
  SlotRows rows_;
  MemoryUnitChooser chooser_;
  ui::DialogBox question_;
  ui::MessageBox unreadable_, progress_, failure_, retry_;
  SlotReading reading_;
  char16_t freeText_[32] = u"";
  char16_t slotTitle_[64] = u"";
  char16_t progressLine_[64] = u"";
  char16_t failureLine_[64] = u"";
  std::int32_t unit_ = -1;
  float start_ = 0.0f;
  bool running_ = false;
  bool failed_ = false;
};
