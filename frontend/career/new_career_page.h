// The first page of a new career: the eight hard-disk slots with what each
// holds, from which the player picks where the career will be saved. A slot
// that holds a career (readable or not) asks before it is overwritten; an
// empty slot on a nearly full disk asks whether to go on without saving. The
// page only chooses: the hub reads the chosen slot after event 3.
#pragma once

#include <cstdint>

#include "frontend/setup/slot_choosers.h"
#include "frontend/setup/slot_list.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/text_label.h"

namespace career {

class NewCareerSlotPage : public ui::MenuPage, public ui::PageResources {
 public:
  // The slots are read once the list starts opening; the notice over them
  // stays this long, and every row reads "Empty" until it goes.
  static constexpr float kOpenDelay = 0.5f;
  static constexpr float kNoticeSeconds = 3.0f;

  int build() override;
  int load() override;
  void release() override;

  int draw() override;
  bool dispatchInput(ui::MenuInput& input) override;
  // Input goes to the list or a box, never to the page itself.
  bool handleInput(ui::MenuInput&) override { return false; }
  void activate() override;
  void show() override;
  void close() { hide(true); }
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  std::int32_t chosenSlot() const { return chosen_; }
  std::int32_t pageState() const { return state_; }
  bool scanned() const { return scanned_; }
  bool noticeDone() const { return noticeDone_; }
  const SlotReading& reading() const { return reading_; }

  SlotList& list() { return list_; }
  ui::TextListEntry& row(int i) { return rows_.rows[std::size_t(i & 7)]; }
  ui::DialogBox& notEnoughBox() { return notEnough_; }
  ui::DialogBox& overwriteBox() { return overwrite_; }
  ui::MessageBox& noticeBox() { return notice_; }
  ui::ModelView& safeView() { return safeView_; }
  const char16_t* freeSpaceText() const { return freeText_; }

 private:
  void refreshRows();
  void closeBox(ui::PopupBox& box);

  ui::TextLabel title_;
  SlotList list_;
  SlotRows rows_;
  ui::ModelSlot safe_;
  ui::ModelView safeView_;
  ui::DialogBox notEnough_;
  ui::DialogBox overwrite_;
  ui::MessageBox notice_;
  SlotReading reading_;
  char16_t freeText_[32] = u"";
  float openTime_ = 0.0f;
  float noticeTime_ = 0.0f;
  std::int32_t state_ = 0;
  std::int32_t chosen_ = -1;
  bool scanned_ = false;
  bool noticeDone_ = false;
};

// "(N free MB)", or "(50000+ free MB)" above 50,000 blocks.
void FormatFreeSpace(int blocks, char16_t* out, int room);

}  // namespace career
