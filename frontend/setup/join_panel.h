// The box in which one player of the player set-up joins: his character
// turning in a live preview between two outfit arrows, the slot box with his
// name or number, the name keyboard, the two choosers of a saved player and
// the storage models, and the prompt to join. The page drives it; the panel
// reports 3 (looks confirmed), 4 (back), 5 (saved player chosen), 10 (outfit
// changed) and 11 (name entered).
#pragma once

#include <cstdint>

#include "frontend/setup/name_keyboard.h"
#include "frontend/setup/player_preview_box.h"
#include "frontend/setup/slot_choosers.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

struct CharacterRecord;

class JoinPanel : public ui::MenuWidget, public ui::PageResources, public NameKeyboardOwner {
 public:
  enum Mode : std::int32_t {
    kLooks = 0,
    kNameEntry = 1,
    kOnHardDiskCell = 2,
    kOnMemoryUnitCell = 3,
    kHardDiskChooser = 4,
    kMemoryUnitChooser = 5,
    kFinished = 6,
  };

  JoinPanel();

  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  using ui::PageResources::load;
  int build() override;
  int load() override;
  void release() override;

  // 0, or -1 (nothing changed) for mode 5 when no memory-unit player loads.
  int setMode(std::int32_t mode);
  std::int32_t mode() const { return mode_; }
  void setPlayerNumber(std::int32_t n);
  std::int32_t playerNumber() const { return playerNumber_; }
  void setName(const char16_t* text, std::int32_t length);
  // At most capacity - 1 units, zero-terminated.
  void copyName(char16_t* destination, std::int32_t capacity) const;
  void setPreviewLooks(std::int32_t character, const PlayerAppearance* appearance, ModelHolder* racket);
  void nameDone() override;

  std::int32_t outfit() const { return outfit_; }
  void setOutfit(std::int32_t outfit) { outfit_ = outfit & 15; }
  const CharacterRecord* record() const { return record_; }
  std::int32_t source() const { return source_; }

  // Set by the page each frame.
  bool hasController = false;
  bool nameEntryAllowed = true;
  bool joinPrompt = false;
  std::int32_t waitText = 0;  // 0 none, 1 opponent, 2 partner
  // The arrows sway only while set; nothing sets it.
  bool armsSway = false;

  PlayerPreviewBox& preview() { return preview_; }
  ui::PlayerSlotBox& slotBox() { return slotBox_; }
  NameKeyboard& keyboard() { return keyboard_; }
  HardDiskSlotChooser& hardDiskChooser() { return hardDisk_; }
  MemoryUnitChooser& memoryUnitChooser() { return memoryUnit_; }
  ui::SelectBar& textBox() { return textBox_; }
  ui::OwnedTextLabel& joinText() { return joinText_; }
  ui::SpriteWidget& leftArrow() { return leftArrow_; }
  ui::SpriteWidget& rightArrow() { return rightArrow_; }
  ui::ModelView& storageView(int which) { return which == 0 ? safeView_ : munitView_; }

 private:
  // The text box's caption on its bottom piece, beside the hint while that
  // shows, and smaller where it would not fit.
  void placeCaption();

  void enterMode(std::int32_t mode);
  void leaveMode(std::int32_t mode);

  ui::MenuImage leftImage_, rightImage_;
  ui::SpriteWidget leftArrow_, rightArrow_;
  PlayerPreviewBox preview_;
  ui::PlayerSlotBox slotBox_;
  ui::MenuImage hintImage_, joinButtonImage_;
  ui::SpriteWidget nameHint_, joinButton_;
  ui::SelectBar textBox_;
  NameKeyboard keyboard_;
  HardDiskSlotChooser hardDisk_;
  MemoryUnitChooser memoryUnit_;
  ui::ModelSlot safe_, munit_;
  ui::ModelView safeView_, munitView_;
  ui::OwnedTextLabel joinText_;

  std::int32_t mode_ = kLooks;
  std::int32_t outfit_ = 0;
  std::int32_t playerNumber_ = -1;
  std::int32_t source_ = 0;
  const CharacterRecord* record_ = nullptr;
};
