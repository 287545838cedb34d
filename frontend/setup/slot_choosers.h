// The two panels that pick a saved player: the hard-disk chooser listing the
// eight profile slots, and the memory-unit chooser showing the four ports
// with their two unit positions each. The hard-disk device has no memory
// units, so the second always reads "No memory unit inserted" and answers
// any input with back.
#pragma once

#include <array>
#include <cstdint>

#include "career/character_record.h"
#include "frontend/setup/slot_list.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

class SaveManager;
class PortSelector;

// The eight slots as the save manager reads them: empty, corrupted (its
// "character.dat" does not read), or a record.
struct SlotReading {
  std::array<CharacterRecord, 8> records{};
  std::array<bool, 8> empty{};
  std::array<bool, 8> corrupted{};
  bool read = false;

  SlotReading() {
    empty.fill(true);
    corrupted.fill(true);
  }
  // Reads only "character.dat" of each slot; nothing is written.
  void readAll(SaveManager& saves);
  bool usable(int slot) const { return slot >= 0 && slot < 8 && !empty[slot] && !corrupted[slot]; }
};

// The eight rows of a slot list: built on two row images, 256 x 20, caption
// scale 0.2, white, x offset 20, reading "NEW" until filled.
struct SlotRows {
  std::array<ui::TextListEntry, 8> rows;
  ui::MenuImage focused, other;

  int build(SlotList& list, float captionOffsetY);
  int load();
  void release();
  // Each row's text from the reading, the focused row on the focused image.
  void refresh(const SlotList& list, const SlotReading& reading);
};

class HardDiskSlotChooser : public ui::MenuWidget, public ui::PageResources, public ui::RowPlacer {
 public:
  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }
  // Reads the slots inside its own save access, then shows.
  void show() override;
  void activate() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  using ui::PageResources::load;
  int build() override;
  int load() override;
  void release() override;

  void setVisibleRows(std::int32_t n) { list_.setWindow(n); }
  const CharacterRecord& chosenRecord() const { return reading_.records[std::size_t(chosen_ < 0 ? 0 : chosen_)]; }
  std::int32_t chosenSlot() const { return chosen_; }
  void reset() { chosen_ = -1; }
  // The row's caption 7 right and 4 up (raise 0) or down (raise 1).
  void placeRow(ui::MenuWidget& row, std::int32_t index) override;

  SlotList& list() { return list_; }
  const SlotReading& reading() const { return reading_; }

 private:
  SlotList list_;
  SlotRows rows_;
  SlotReading reading_;
  std::int32_t chosen_ = -1;
};

class MemoryUnitChooser : public ui::MenuWidget, public ui::PageResources {
 public:
  static constexpr int kUnits = 8;
  static constexpr std::uint32_t kIdleHighlight = 0x8F8BA5;

  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void activate() override;

  using ui::PageResources::load;
  int build() override;
  int load() override;
  void release() override;

  // The first usable unit, or -1.
  std::int32_t pickFirstUsable();
  std::int32_t selectedUnit();
  std::int32_t usableCount();
  void readSelected();
  const CharacterRecord& unitRecord();
  bool playerAvailable() const { return playerAvailable_; }
  void setAcceptAnyUnit(bool on) { acceptAny_ = on; }
  void resetSelection() {
    selected_ = -1;
    lastRead_ = -1;
    playerAvailable_ = false;
  }

  ui::OwnedTextLabel& line(int i) { return lines_[std::size_t(i < 0 ? 0 : i > 2 ? 2 : i)]; }
  ui::SpriteWidget& marker(int unit) { return markers_[std::size_t(unit & 7)]; }

 private:
  bool usable(int unit);
  void setLines();

  std::array<ui::SpriteWidget, 4> padSprites_;
  std::array<ui::MenuImage, 12> padImages_;
  std::array<ui::MenuImage, kUnits> memImages_;
  std::array<ui::SpriteWidget, kUnits> markers_;
  std::array<ui::MenuImage, 3> buttons_;
  std::array<ui::SpriteWidget, 3> buttonSprites_;
  ui::MenuImage back_;
  std::array<ui::SpriteWidget, 3> backs_;
  std::array<ui::OwnedTextLabel, 3> lines_;
  std::int32_t selected_ = -1;
  std::int32_t lastRead_ = -1;
  bool playerAvailable_ = false;
  bool acceptAny_ = false;
  bool firstFrame_ = true;
  CharacterRecord record_;
  ui::MenuWidget* overflow_[8] = {};
};

// The unit's name, or "MU1A".."MU4B" for units 0..7; a longer name than 10
// characters is cut to `width` and followed by "...".
void FormatUnitName(SaveManager& saves, int unit, int width, char16_t* out, int room);
