// Choosing a saved career: the eight hard-disk slots under a framed panel
// that shows the focused slot's player (name, world rank, four skill bars)
// beside a live preview of him. A readable slot reports event 3 to the hub,
// which loads the career; a slot whose summary does not read answers
// "Unable to load".
#pragma once

#include <cstdint>

#include "frontend/setup/player_preview_box.h"
#include "frontend/setup/slot_choosers.h"
#include "frontend/setup/slot_list.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace career {

class CareerSlotPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr float kNoticeSeconds = 3.0f;

  // The owner's preview (not owned), set before build.
  void setPreview(PlayerPreviewBox* preview) { preview_ = preview; }

  int build() override;
  int load() override;
  void release() override;

  void update() override;
  int draw() override;
  bool dispatchInput(ui::MenuInput& input) override;
  bool handleInput(ui::MenuInput&) override { return false; }
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  // The owner has finished opening: the slots may be read.
  void setOwnerReady(bool ready) { ownerReady_ = ready; }
  bool scanned() const { return scanned_; }
  bool noticeDone() const { return noticeDone_; }
  bool chosenCorrupted() const { return chosenCorrupted_; }
  std::int32_t focusedSlot() const { return list_.focus(); }
  const SlotReading& reading() const { return reading_; }

  SlotList& list() { return list_; }
  ui::TextListEntry& row(int i) { return rows_.rows[std::size_t(i & 7)]; }
  ui::OwnedTextLabel& nameLabel() { return name_; }
  ui::OwnedTextLabel& rankLabel() { return rank_; }
  ui::CaptionedPanel& skills() { return skills_; }
  ui::MessageBox& noticeBox() { return notice_; }

 private:
  void refreshRows();
  void showFocused();

  ui::SevenPartFrame outline_;
  ui::SpriteWidget outlineSprite_;
  ui::ListContainer nameRow_;
  ui::OwnedTextLabel name_, rank_;
  SlotList list_;
  SlotRows rows_;
  ui::MenuImage corruptedRow_;
  ui::CaptionedPanel skills_;
  ui::MessageBox notice_;
  SlotReading reading_;
  PlayerPreviewBox* preview_ = nullptr;
  float noticeTime_ = 0.0f;
  bool ownerReady_ = false;
  bool scanned_ = false;
  bool noticeDone_ = false;
  bool chosenCorrupted_ = false;
};

class LoadCareerPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr float kOpenSeconds = 0.5f;

  int build() override;
  int load() override;
  void release() override;

  int draw() override;
  int drawTree() override;
  int drawPreviewTree() override;
  bool handleInput(ui::MenuInput&) override { return false; }
  // Without keeping the state the page opens afresh and reads the slots again.
  void activate(bool keepState);
  void activate() override { activate(false); }
  void deactivate(bool keepState);
  void deactivate() override { deactivate(true); }
  void show() override;
  void close() { hide(true); }
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  std::int32_t chosenSlot() const { return chosen_; }
  std::int32_t pageState() const { return state_; }
  CareerSlotPage& slotPage() { return slots_; }
  PlayerPreviewBox& preview() { return preview_; }
  ui::MessageBox& unableBox() { return unable_; }

 private:
  ui::TextLabel title_;
  PlayerPreviewBox preview_;
  CareerSlotPage slots_;
  ui::MessageBox unable_;
  char16_t slotTitle_[64] = u"";
  float openTime_ = 0.0f;
  std::int32_t state_ = 0;
  std::int32_t chosen_ = -1;
};

}  // namespace career
