/*
 * Lets the player pick a saved player from the hard disk or from a memory unit, and supplies the
 * slot reading and rows that a slot list displays. SlotReading takes a snapshot from the save
 * manager, and SlotRows turns it into captions at each refresh. The hard-disk chooser reads the
 * slots when shown and reports a usable row as forward. The memory-unit chooser keeps selected_,
 * record_ and playerAvailable_ in step as units come and go: input moves the selection,
 * readSelected() fetches its player, and draw() colours the markers and writes the text lines.
 * Both report to their listener, or to the parent when none is set.
 */
#include "frontend/setup/slot_choosers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "career/save_manager.h"
#include "frontend/menu_input.h"
#include "frontend/setup/front_end_links.h"
#include "frontend/shared_records.h"
#include "port_selector.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

constexpr ui::IntRect kRowSource{0, 0, 256, 20};
constexpr std::uint32_t kWhite = 0xFFFFFF;

// The text goes over with its count, so wide needs no terminator and may be filled to its last
// place. Longer text is cut at kOwnedTextRoom.
void SetAscii(ui::OwnedTextLabel& label, const char* text) {
  char16_t wide[ui::kOwnedTextRoom];
  int n = 0;
  for (; text[n] != '\0' && n < ui::kOwnedTextRoom; ++n) wide[n] = char16_t(static_cast<unsigned char>(text[n]));
  label.setCounted(wide, n);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The slots as read

void SlotReading::readAll(SaveManager& saves) {
  // An empty slot is not marked corrupted, and any nonzero result of loadProfile marks a filled
  // one so. In both cases records keeps its earlier entry, so test usable() before relying on a
  // record.
  for (int i = 0; i < 8; ++i) {
    empty[std::size_t(i)] = saves.isSlotEmpty(i);
    corrupted[std::size_t(i)] = false;
    if (!empty[std::size_t(i)]) {
      CharacterRecord record;
      corrupted[std::size_t(i)] = saves.loadProfile(i, &record, nullptr, nullptr) != 0;
      if (!corrupted[std::size_t(i)]) records[std::size_t(i)] = record;
    }
  }
  // Until this is set, SlotRows::refresh() leaves the captions as build() made them.
  read = true;
}

// The rows point at the two shared images and the list is given the rows themselves, so this
// object must stay where it is while the list uses them. An offset of -3 puts the captions at y =
// -2 instead of 1.
int SlotRows::build(SlotList& list, float captionOffsetY) {
  for (ui::TextListEntry& row : rows) {
    row.setRect(0.0f, 0.0f, 256.0f, 20.0f);
    if (const int r = row.build(&focused, &other, u"NEW"); r != 0) return r;
    row.setTitleScale(0.2f);
    row.caption().setColour(kWhite);
    row.setTitleX(20);
    row.caption().setRect(20.0f, 1.0f + captionOffsetY, 100.0f, 50.0f);
    if (const int r = list.addChild(&row); r != 0) return r;
  }
  return 0;
}

int SlotRows::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  // The same picture is loaded twice because the colour belongs to the image: one copy is tinted
  // for the focused row, the other for the rest.
  if (const int r = focused.load(*ui::sharedDataPath, "xcircle", kRowSource); r != 0) return r;
  if (const int r = other.load(*ui::sharedDataPath, "xcircle", kRowSource); r != 0) return r;
  focused.setColour(0x575175);
  other.setColour(0x29243F);
  return 0;
}

void SlotRows::release() {
  focused.release();
  other.release();
}

void SlotRows::refresh(const SlotList& list, const SlotReading& reading) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ui::TextListEntry& row = rows[i];
    if (reading.read) row.caption().setText(SlotRowText(reading.empty[i], reading.corrupted[i], reading.records[i]));
    // At most one row matches the focus. Both image places of a row get the same picture, so the
    // row looks the same whichever of them is drawn.
    const bool focus = list.focus() == std::int32_t(i);
    row.setImages(focus ? &focused : &other, focus ? &focused : &other);
  }
}

// ---------------------------------------------------------------------------------------------
// HardDiskSlotChooser

int HardDiskSlotChooser::build() {
  list_.setRect(0.0f, 0.0f, 237.0f, 160.0f);
  if (const int r = list_.build(u"hard disk slots"); r != 0) return r;
  list_.placeHint(217.0f);
  if (const int r = rows_.build(list_, -3.0f); r != 0) return r;
  list_.setListener(this);
  return addChild(&list_);
}

int HardDiskSlotChooser::load() {
  if (const int r = list_.load(nullptr); r != 0) return r;
  if (const int r = rows_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void HardDiskSlotChooser::release() {
  list_.release();
  rows_.release();
  loaded_ = false;
}

void HardDiskSlotChooser::activate() {
  ui::MenuWidget::activate();
  list_.activate();
}

void HardDiskSlotChooser::show() {
  list_.activate();
  // Access is held just for the reading, unlike SaveSlotPage, which keeps it open while it is up.
  // The records are copied into reading_, so drawing and choosing need no access afterwards.
  BeginSaveAccess();
  if (sharedSaveManager != nullptr) reading_.readAll(*sharedSaveManager);
  EndSaveAccess();
  list_.show();
  ui::MenuWidget::show();
}

void HardDiskSlotChooser::placeRow(ui::MenuWidget& row, std::int32_t raise) {
  // Rows of another type are left where they are.
  auto* entry = dynamic_cast<ui::TextListEntry*>(&row);
  if (entry == nullptr) return;
  ui::OwnedTextLabel& c = entry->caption();
  // The shift is relative to the present position, so a second call moves the caption again. From
  // build()'s (20, -2), raise 0 gives (27, -6) and any other value gives (27, 2).
  c.setRect(c.rect().x + 7.0f, c.rect().y + (raise == 0 ? -4.0f : 4.0f), c.rect().width, c.rect().height);
}

int HardDiskSlotChooser::draw() {
  rows_.refresh(list_, reading_);
  return 0;
}

void HardDiskSlotChooser::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender != &list_) return;
  if (code == ui::kEventRowChosen) {
    const int slot = list_.focus();
    // usable() also turns down a focus of -1. A refused row sends no event and leaves chosen_ as
    // it was.
    if (!reading_.usable(slot)) return;
    // Set before the notification, so a listener can already ask for chosenSlot() and
    // chosenRecord() inside its handler.
    chosen_ = slot;
    notify(ui::kEventForward, listener_ != nullptr ? listener_ : parent_);
  } else if (code == ui::kEventListBack) {
    notify(ui::kEventBack, listener_ != nullptr ? listener_ : parent_);
  }
}

// ---------------------------------------------------------------------------------------------
// MemoryUnitChooser

namespace {

// The picture of each port: its own, and its two variants.
const char* const kPadNames[4][3] = {{"xmc1", "xmc1a", "xmc1b"},
                                     {"xmc23", "xmc23a", "xmc23b"},
                                     {"xmc23", "xmc23a", "xmc23b"},
                                     {"xmc4", "xmc4a", "xmc4b"}};
constexpr ui::IntRect kPadSource{0, 0, 54, 80};
constexpr ui::IntRect kMemSource{0, 0, 19, 10};
constexpr ui::IntRect kButtonSource{0, 0, 32, 32};
constexpr ui::IntRect kLineSource{0, 0, 256, 20};
const char* const kUnitCodes[8] = {"MU1A", "MU1B", "MU2A", "MU2B", "MU3A", "MU3B", "MU4A", "MU4B"};
constexpr std::uint32_t kAbsent = 0x3A3848, kPresent = 0x8F8BA5, kUsable = 0xC9CED2, kChosen = 0xFFFFFF;

}  // namespace

int MemoryUnitChooser::build() {
  // Handed over before the first addChild. The panel adds 4 pads, 8 markers and 3 widgets for each
  // of 3 lines, 21 children in all.
  setOverflow(overflow_, 8);
  for (int p = 0; p < 4; ++p) {
    ui::SpriteWidget& s = padSprites_[std::size_t(p)];
    s.setRect(20.0f + 55.0f * float(p), 30.0f, 54.0f, 80.0f);
    s.setImage(&padImages_[std::size_t(p * 3)]);
    if (const int r = addChild(&s); r != 0) return r;
  }
  for (int u = 0; u < kUnits; ++u) {
    ui::SpriteWidget& m = markers_[std::size_t(u)];
    // Clearing the low bit gives both units of a port the same x, and the low bit picks the upper
    // or lower place. Unit 5 lands at x = 38 + 27.4 * 4 = 147.6 and y = 97, over the pad of port
    // 2, which starts at x = 130.
    m.setRect(38.0f + 27.4f * float(u & ~1), (u & 1) == 0 ? 85.0f : 97.0f, 19.0f, 10.0f);
    m.setImage(&memImages_[std::size_t(u)]);
    if (const int r = addChild(&m); r != 0) return r;
  }
  for (int i = 0; i < 3; ++i) {
    const float y = 120.0f + 25.0f * float(i);
    backs_[std::size_t(i)].setRect(0.0f, y, 256.0f, 20.0f);
    backs_[std::size_t(i)].setImage(&back_);
    buttonSprites_[std::size_t(i)].setRect(-9.0f, y - 6.0f, 32.0f, 33.0f);
    buttonSprites_[std::size_t(i)].setImage(&buttons_[std::size_t(i)]);
    ui::OwnedTextLabel& l = lines_[std::size_t(i)];
    l.bind(ui::sharedTextRenderer, u"", 50);
    l.setScale(0.2f);
    l.setColour(kWhite);
    l.setRect(28.0f, y + 2.0f, 0.0f, 0.0f);
    for (ui::MenuWidget* w :
         {static_cast<ui::MenuWidget*>(&backs_[std::size_t(i)]),
          static_cast<ui::MenuWidget*>(&buttonSprites_[std::size_t(i)]), static_cast<ui::MenuWidget*>(&l)})
      if (const int r = addChild(w); r != 0) return r;
  }
  return 0;
}

// The pad images lie three to a port, so port 2 with variant 1 is entry 7. The first failure stops
// the loops through r, and release() then frees what was loaded.
int MemoryUnitChooser::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  ui::DataPath& path = *ui::sharedDataPath;
  int r = 0;
  for (int p = 0; p < 4 && r == 0; ++p)
    for (int v = 0; v < 3 && r == 0; ++v)
      r = padImages_[std::size_t(p * 3 + v)].load(path, kPadNames[p][v], kPadSource);
  // One picture for all units, but loaded once per unit, since draw() gives each marker a colour
  // of its own.
  for (int u = 0; u < kUnits && r == 0; ++u) r = memImages_[std::size_t(u)].load(path, "xmem", kMemSource);
  const char* buttons[3] = {"but1", "but2", "but3"};
  for (int i = 0; i < 3 && r == 0; ++i) r = buttons_[std::size_t(i)].load(path, buttons[i], kButtonSource);
  if (r == 0) r = back_.load(path, "xcircle", kLineSource);
  if (r != 0) {
    release();
    return r;
  }
  back_.setColour(0x29243F);
  loaded_ = true;
  return 0;
}

void MemoryUnitChooser::release() {
  for (ui::MenuImage& i : padImages_) i.release();
  for (ui::MenuImage& i : memImages_) i.release();
  for (ui::MenuImage& i : buttons_) i.release();
  back_.release();
  loaded_ = false;
}

// Unless any unit is accepted, more than 2 blocks must be free: 2 is refused and 3 will do. The
// manager is asked anew on each call, so the answer follows units being plugged in or pulled out.
bool MemoryUnitChooser::usable(int unit) {
  if (sharedSaveManager == nullptr || !sharedSaveManager->isUnitPresent(unit)) return false;
  return acceptAny_ || sharedSaveManager->unitFreeBlocks(unit) > 2;
}

std::int32_t MemoryUnitChooser::pickFirstUsable() {
  for (int u = 0; u < kUnits; ++u)
    if (usable(u)) return u;
  return -1;
}

std::int32_t MemoryUnitChooser::usableCount() {
  int n = 0;
  for (int u = 0; u < kUnits; ++u) n += usable(u) ? 1 : 0;
  return n;
}

// Gives -1 for a unit that has been pulled out even though selected_ still holds its number.
// draw() relies on this difference to notice the removal.
std::int32_t MemoryUnitChooser::selectedUnit() {
  return selected_ >= 0 && sharedSaveManager != nullptr && sharedSaveManager->isUnitPresent(selected_) ? selected_ : -1;
}

void MemoryUnitChooser::readSelected() {
  // Leaving here keeps the previous record and flags, so playerAvailable_ alone does not prove
  // that a unit is present. Check selectedUnit() as well.
  if (sharedSaveManager == nullptr || !sharedSaveManager->isDeviceReady() || selectedUnit() < 0) return;
  if (sharedSaveManager->loadFromUnit(selected_, &record_) == 0) {
    playerAvailable_ = true;
    lastRead_ = selected_;
  } else {
    playerAvailable_ = false;
    lastRead_ = -1;
  }
}

const CharacterRecord& MemoryUnitChooser::unitRecord() {
  readSelected();
  return record_;
}

// Each activation starts again from the first usable unit and drops the earlier selection.
// firstFrame_ makes the next input call read the unit once more.
void MemoryUnitChooser::activate() {
  selected_ = pickFirstUsable();
  readSelected();
  firstFrame_ = true;
  ui::MenuWidget::activate();
}

bool MemoryUnitChooser::handleInput(ui::MenuInput& input) {
  // With no usable unit the panel reports back on the first call, whether or not a key was
  // pressed.
  if (usableCount() == 0 || input.backPressed()) {
    ui::PlayBackSound();
    notify(ui::kEventBack, listener_ != nullptr ? listener_ : parent_);
    return false;
  }
  const int before = selected_;
  if (selected_ >= 0) {
    const int port = selected_ / 2;
    // Finds a usable unit of port p, the lower number first, or -1.
    auto onPort = [&](int p) {
      for (int half = 0; half < 2; ++half)
        if (usable(p * 2 + half)) return p * 2 + half;
      return -1;
    };
    if (input.downPressed() || input.rightPressed() || input.upPressed() || input.leftPressed()) {
      if (input.downPressed() || input.upPressed()) {
        const int step = input.downPressed() ? 1 : -1;
        // Ports without a usable unit are stepped over, and the search stops at either end without
        // wrapping. From unit 1, down with nothing usable on port 1 goes to unit 4 if that is
        // usable.
        for (int p = port + step; p >= 0 && p < 4; p += step)
          if (const int u = onPort(p); u >= 0) {
            selected_ = u;
            break;
          }
      }
      if (input.rightPressed() || input.leftPressed()) {
        // Flipping the low bit gives the other unit of the same port: 4 becomes 5 and 5 becomes 4.
        const int other = selected_ ^ 1;
        if (usable(other)) selected_ = other;
      }
    }
  }
  // The unit is read when the selection changes or on the first call after activation, not on each
  // call.
  if (selected_ != before || firstFrame_) {
    if (selected_ != before) ui::PlayMoveSound();
    readSelected();
    firstFrame_ = false;
  }
  // With acceptAny_ set the unit must hold a readable player; without it a present unit is enough,
  // as when a player is to be copied onto it.
  if (input.confirmPressed() && selectedUnit() >= 0 && (playerAvailable_ || !acceptAny_)) {
    ui::PlayAcceptSound();
    notify(ui::kEventForward, listener_ != nullptr ? listener_ : parent_);
  }
  return false;
}

void MemoryUnitChooser::setLines() {
  // All lines are emptied first, so the early returns below leave no text from an earlier unit.
  for (ui::OwnedTextLabel& l : lines_) l.setCounted(u"", 0);
  if (!active_ || sharedSaveManager == nullptr || !sharedSaveManager->isDeviceReady()) return;
  const int unit = selectedUnit();
  if (unit < 0) {
    SetAscii(lines_[0], "No memory unit inserted");
    return;
  }
  char text[64];
  const char* name = sharedSaveManager->unitName(unit);
  if (name == nullptr) {
    std::snprintf(text, sizeof text, "%s : ", kUnitCodes[unit]);
  } else if (std::strlen(name) > 9) {
    // ABCDEFGHIJKL on unit 2 becomes "MU2A : ABCDEFGHIJ...".
    std::snprintf(text, sizeof text, "%s : %.10s...", kUnitCodes[unit], name);
  } else {
    std::snprintf(text, sizeof text, "%s : %s", kUnitCodes[unit], name);
  }
  SetAscii(lines_[0], text);
  if (playerAvailable_) {
    // The length comes from stored data, so it is bounded before use: 45 counts as 30 and a
    // negative one as 0.
    lines_[1].setCounted(record_.name.text.data(), std::clamp(record_.name.length, 0, 30));
  } else {
    SetAscii(lines_[1], "No player available");
  }
  const int blocks = sharedSaveManager->unitFreeBlocks(unit);
  // A negative count leaves the third line empty.
  if (blocks >= 0) {
    std::snprintf(text, sizeof text, "%d free blocks", blocks);
    SetAscii(lines_[2], text);
  }
}

int MemoryUnitChooser::draw() {
  const std::uint32_t highlight = active_ ? ui::MenuPulseGrey() : kIdleHighlight;
  // A unit pulled out: the next usable one takes its place.
  if (selected_ >= 0 && selectedUnit() < 0) {
    selected_ = pickFirstUsable();
    readSelected();
  }
  const bool ready = sharedSaveManager != nullptr && sharedSaveManager->isDeviceReady();
  const PortSelector* ports = menuInputs[0].selector();
  for (int p = 0; p < 4; ++p) {
    int variant = 0;
    // Variant 0 is the port's own picture; a keyboard port uses 1 when connected and 2 when not.
    if (ports != nullptr && ports->isKeyboard(p)) variant = ports->isConnected(p) ? 1 : 2;
    padSprites_[std::size_t(p)].setImage(&padImages_[std::size_t(p * 3 + variant)]);
  }
  for (int u = 0; u < kUnits; ++u) {
    std::uint32_t c = kAbsent;
    if (ready && sharedSaveManager->isUnitPresent(u)) {
      if (u == selected_) {
        c = active_ ? highlight : kChosen;
      } else {
        // While the panel is active, the other unit of the selected port stands out from the rest:
        // with unit 2 selected, unit 3 gets kUsable and a present unit 5 gets kPresent.
        c = active_ && selected_ >= 0 && (u / 2) == (selected_ / 2) ? kUsable : kPresent;
      }
    }
    memImages_[std::size_t(u)].setColour(c);
  }
  setLines();
  return 0;
}

// With no name and a unit outside 0 to 7 the result is an empty string. A room of 0 or less writes
// nothing, and a room of 1 just the terminator.
void FormatUnitName(SaveManager& saves, int unit, int width, char16_t* out, int room) {
  if (room <= 0) return;
  char text[64] = {};
  const char* name = saves.unitName(unit);
  if (name != nullptr && std::strlen(name) > 10) {
    // The bound of 40 keeps the cut name, its dots and the terminator within text: 40 + 3 + 1 = 44
    // of 64.
    std::snprintf(text, sizeof text, "%.*s...", std::clamp(width, 0, 40), name);
  } else if (name != nullptr) {
    std::snprintf(text, sizeof text, "%s", name);
  } else if (unit >= 0 && unit < 8) {
    std::snprintf(text, sizeof text, "%s", kUnitCodes[unit]);
  }
  int n = 0;
  for (; text[n] != '\0' && n < room - 1; ++n) out[n] = char16_t(static_cast<unsigned char>(text[n]));
  out[n] = u'\0';
}
