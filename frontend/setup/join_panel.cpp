/*
 * Runs one player's box as a small state machine. setMode is the gate between modes: leaveMode
 * hides what the old mode showed, then enterMode shows what the new one needs. Input and chooser
 * events change the mode or the stored outfit and record, and are passed to the parent as event
 * codes. draw works out the visibility of arrows, preview, captions and prompt afresh on each
 * call, from the mode and the flags the page sets. build places the widgets and makes them
 * children; load fetches the images and models, and release gives them back.
 */
#include "frontend/setup/join_panel.h"

#include <algorithm>
#include <cmath>

#include "career/character_record.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

constexpr ui::IntRect kArrowSource{0, 0, 11, 26};
constexpr ui::IntRect kButtonSource{0, 0, 32, 32};
constexpr std::uint32_t kNameEntryColour = 0xFF575175;
constexpr std::uint32_t kChooserColour = 0xFF29243F;
constexpr float kStorageModelScale = 60.0f;
// The text box's middle piece is as tall as the box's rect, whichever of the
// build and the load comes last; its caption row lies on the bottom piece.
constexpr float kTextBoxHeight = 166.0f;
constexpr float kCaptionY = kTextBoxHeight + ui::SelectBar::kEndHeight;
// While the hint shows, the caption takes the room right of "Select".
constexpr float kCaptionBesideHint = 82.0f;
constexpr float kCaptionScale = 0.2f;

}  // namespace

JoinPanel::JoinPanel() = default;

int JoinPanel::build() {
  // the text box behind everything
  textBox_.setRect(0.0f, 35.0f, 237.0f, kTextBoxHeight);
  // Each step that can fail hands its code straight back, so a non-zero result means the panel is
  // only partly built.
  if (const int r = textBox_.build(u"", u""); r != 0) return r;
  textBox_.setCaptionCentred(true);
  // The select hint sits at the left of the box's bottom piece, level with
  // the caption: at the bar's own place (223 down, for taller lists) it lay
  // over the portrait grid.
  textBox_.placeHintAt(kCaptionY - 6.0f);
  if (const int r = addChild(&textBox_); r != 0) return r;

  leftArrow_.setImage(&leftImage_);
  leftArrow_.setRect(10.0f, 184.0f, 11.0f, 26.0f);
  rightArrow_.setImage(&rightImage_);
  rightArrow_.setRect(215.0f, 184.0f, 11.0f, 26.0f);
  preview_.setRect(118.0f, 222.0f, 100.0f, 100.0f);

  slotBox_.setRect(41.0f, 25.0f, 155.0f, 20.0f);
  if (const int r = slotBox_.build(true); r != 0) return r;
  slotBox_.setFaceColour(0xC9CED2);
  slotBox_.setLiteral(u"Player");

  nameHint_.setImage(&hintImage_);
  nameHint_.setRect(-9.0f, 217.0f, 32.0f, 33.0f);
  nameHint_.hide(false);

  keyboard_.setRect(6.0f, 20.0f, 237.0f, 210.0f);
  // The keyboard edits the slot box's own caption, so letters appear in the box as they are typed
  // and copyName later reads the same label. The panel passes itself as owner to receive nameDone.
  keyboard_.setup(50, &slotBox_.literalCaption(), 0.2f, this);
  keyboard_.hide(false);

  hardDisk_.setRect(0.0f, 67.0f, 237.0f, 100.0f);
  if (const int r = hardDisk_.build(); r != 0) return r;
  hardDisk_.setVisibleRows(4);
  hardDisk_.setListener(this);
  hardDisk_.hide(false);
  memoryUnit_.setRect(0.0f, 18.0f, 237.0f, 100.0f);
  if (const int r = memoryUnit_.build(); r != 0) return r;
  memoryUnit_.setListener(this);
  memoryUnit_.hide(false);

  safeView_.setModel(&safe_);
  munitView_.setModel(&munit_);
  for (ui::ModelView* v : {&safeView_, &munitView_}) {
    v->setRect(128.0f, 128.0f, 1.0f, 1.0f);
    v->setModelScale(kStorageModelScale);
    v->setUpright(true);
    v->setDepth(300.0f);
    v->hide(false);
  }

  joinText_.bind(ui::sharedTextRenderer, u"Press a to join", 50);
  joinText_.setColour(0xFFFFFF);
  joinText_.setScale(0.2f);
  joinText_.setRect(58.0f, 120.0f, 0.0f, 0.0f);
  joinText_.hide(false);
  joinButton_.setImage(&joinButtonImage_);
  joinButton_.setRect(105.0f, 120.0f, 24.0f, 25.0f);
  joinButton_.hide(false);

  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&leftArrow_), static_cast<ui::MenuWidget*>(&rightArrow_),
                            static_cast<ui::MenuWidget*>(&preview_), static_cast<ui::MenuWidget*>(&slotBox_),
                            static_cast<ui::MenuWidget*>(&nameHint_), static_cast<ui::MenuWidget*>(&keyboard_),
                            static_cast<ui::MenuWidget*>(&hardDisk_), static_cast<ui::MenuWidget*>(&memoryUnit_),
                            static_cast<ui::MenuWidget*>(&safeView_), static_cast<ui::MenuWidget*>(&munitView_),
                            static_cast<ui::MenuWidget*>(&joinText_), static_cast<ui::MenuWidget*>(&joinButton_)})
    if (const int r = addChild(w); r != 0) return r;
  // Set directly and not through setMode: the widgets of the other modes were hidden one by one
  // above, so there is no mode to leave.
  mode_ = kLooks;
  return 0;
}

int JoinPanel::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  ui::DataPath& path = *ui::sharedDataPath;
  // The first failure leaves r non-zero and skips the remaining loads; the block at the end then
  // releases whatever was already loaded and returns that code.
  int r = leftImage_.load(path, "xbarowl", kArrowSource);
  if (r == 0) r = rightImage_.load(path, "xbarowr", kArrowSource);
  if (r == 0) r = hintImage_.load(path, "xcbutx", kButtonSource);
  if (r == 0) r = joinButtonImage_.load(path, "xcbuta", kButtonSource);
  if (r == 0) r = textBox_.load(kTextBoxHeight, false, false, false);
  if (r == 0) r = slotBox_.load(path);
  if (r == 0) r = hardDisk_.load();
  if (r == 0) r = memoryUnit_.load();
  if (r == 0) {
    const int s = safe_.load(path, "safe", true);
    // Both 1 and 0 count as success for a storage model, so 1 is folded to 0 to keep the chain
    // going; other values pass on as errors.
    r = s == 1 ? 0 : s;
  }
  if (r == 0) {
    const int m = munit_.load(path, "munit", true);
    r = m == 1 ? 0 : m;
  }
  if (r != 0) {
    release();
    return r;
  }
  slotBox_.setFaceColour(0xC9CED2);
  loaded_ = true;
  return 0;
}

void JoinPanel::release() {
  for (ui::MenuImage* i : {&leftImage_, &rightImage_, &hintImage_, &joinButtonImage_}) i->release();
  textBox_.release();
  slotBox_.release();
  hardDisk_.release();
  memoryUnit_.release();
  safe_.release();
  munit_.release();
  loaded_ = false;
}

// Undoes what enterMode did for the same mode. Looks and finished have no case in either method,
// because draw handles their widgets. A mode that gains a widget needs a line in both.
void JoinPanel::leaveMode(std::int32_t mode) {
  switch (mode) {
    case kNameEntry:
      keyboard_.deactivate();
      keyboard_.hide(false);
      break;
    case kOnHardDiskCell: safeView_.hide(false); break;
    case kOnMemoryUnitCell: munitView_.hide(false); break;
    case kHardDiskChooser:
      // The chooser's selection is reset on the way out, so whoever needs the chosen record must
      // read it before the mode changes.
      hardDisk_.reset();
      hardDisk_.deactivate();
      hardDisk_.list().deactivate();
      hardDisk_.hide(false);
      break;
    case kMemoryUnitChooser:
      memoryUnit_.resetSelection();
      memoryUnit_.deactivate();
      memoryUnit_.hide(false);
      break;
    default: break;
  }
}

void JoinPanel::enterMode(std::int32_t mode) {
  switch (mode) {
    case kNameEntry:
      keyboard_.show();
      keyboard_.activate();
      break;
    case kOnHardDiskCell: safeView_.show(); break;
    case kOnMemoryUnitCell: munitView_.show(); break;
    case kHardDiskChooser:
      hardDisk_.show();
      hardDisk_.activate();
      break;
    case kMemoryUnitChooser:
      memoryUnit_.show();
      memoryUnit_.activate();
      break;
    default: break;
  }
  // Zero stands for "no special colour" and is replaced by the bar's normal middle colour below,
  // so leaving the keyboard or a chooser also restores the box.
  const std::uint32_t colour = mode == kNameEntry                                         ? kNameEntryColour
                               : (mode == kHardDiskChooser || mode == kMemoryUnitChooser) ? kChooserColour
                                                                                          : 0;
  textBox_.setFrameColour(1, colour != 0 ? colour : ui::SelectBar::kMiddleColour);
}

// Asking for the current mode does nothing and returns 0. A refused change returns -1 with the old
// mode and its widgets as they were, since the test comes before leaveMode.
int JoinPanel::setMode(std::int32_t mode) {
  if (mode == mode_) return 0;
  if (mode == kMemoryUnitChooser) {
    // a player must be there to be loaded
    memoryUnit_.activate();
    // The chooser is activated just long enough to answer for its unit and player, then
    // deactivated again; enterMode activates it properly if the change goes ahead.
    const bool loadable = memoryUnit_.selectedUnit() >= 0 && memoryUnit_.playerAvailable();
    memoryUnit_.deactivate();
    if (!loadable) return -1;
  }
  leaveMode(mode_);
  mode_ = mode;
  enterMode(mode_);
  return 0;
}

void JoinPanel::setPlayerNumber(std::int32_t n) {
  // The number starts at -1, so a first call with 0 still gets through and writes "COM". Any later
  // change of number also overwrites a name set by setName with the literal text.
  if (n == playerNumber_) return;
  playerNumber_ = n;
  slotBox_.setLiteral(n == 0 ? u"COM" : u"Player");
  slotBox_.setSlot(n);
}

void JoinPanel::setName(const char16_t* text, std::int32_t length) {
  slotBox_.literalCaption().setCounted(text, length);
}

void JoinPanel::copyName(char16_t* destination, std::int32_t capacity) const {
  if (destination == nullptr || capacity <= 0) return;
  const ui::OwnedTextLabel& c = const_cast<ui::PlayerSlotBox&>(slotBox_).literalCaption();
  // One unit is kept back for the terminator: with a capacity of 31, a label of 40 units gives 30
  // units and a zero at index 30.
  const std::int32_t n = std::min(c.count(), capacity - 1);
  std::copy_n(c.characters(), n, destination);
  destination[n] = u'\0';
}

void JoinPanel::setPreviewLooks(std::int32_t character, const PlayerAppearance* appearance, ModelHolder* racket) {
  preview_.setLooks(character, appearance, racket);
}

void JoinPanel::nameDone() {
  // The mode changes first, which hides the keyboard, so the parent already finds the panel in
  // looks mode when event 11 arrives.
  setMode(kLooks);
  notify(11, parent_);
}

// Outfit, confirm and name entry answer only in looks mode; in the other modes this method handles
// back alone. A direction and confirm pressed together both count, with the outfit changed first.
bool JoinPanel::handleInput(ui::MenuInput& input) {
  if (mode_ == kLooks) {
    if (input.rightPressed()) {
      ui::PlayMoveSound();
      // The sixteen outfits form a ring: right from 15 gives 0, and left from 0 gives 15.
      outfit_ = outfit_ >= 15 ? 0 : outfit_ + 1;
      notify(ui::kEventValueChanged, parent_);
    } else if (input.leftPressed()) {
      ui::PlayMoveSound();
      outfit_ = outfit_ <= 0 ? 15 : outfit_ - 1;
      notify(ui::kEventValueChanged, parent_);
    }
    if (input.confirmPressed()) {
      ui::PlayAcceptSound();
      notify(ui::kEventForward, parent_);
      return false;
    }
    if (input.spinHeld() && nameEntryAllowed) {
      ui::PlayAcceptSound();
      setMode(kNameEntry);
      return false;
    }
  }
  if (input.backPressed()) {
    ui::PlayBackSound();
    notify(ui::kEventBack, parent_);
  }
  return false;
}

void JoinPanel::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &hardDisk_) {
    if (code == ui::kEventForward) {
      source_ = 0;
      record_ = &hardDisk_.chosenRecord();
      // The parent is told while the chooser is still open, with source_ and record_ already set.
      // setMode comes after, because leaving the mode resets the chooser that record_ points into.
      notify(ui::kEventRowChosen, parent_);
      setMode(kOnHardDiskCell);
    } else if (code == ui::kEventBack) {
      // Here the order is reversed: nothing was chosen, so the chooser closes first and the parent
      // hears of the back press with the cursor on the cell again.
      setMode(kOnHardDiskCell);
      notify(ui::kEventBack, parent_);
    }
  } else if (sender == &memoryUnit_) {
    if (code == ui::kEventForward) {
      source_ = 1;
      record_ = &memoryUnit_.unitRecord();
      notify(ui::kEventRowChosen, parent_);
      setMode(kOnMemoryUnitCell);
    } else if (code == ui::kEventBack) {
      setMode(kOnMemoryUnitCell);
      notify(ui::kEventBack, parent_);
    }
  }
}

void JoinPanel::placeCaption() {
  const float left = textBox_.showHint ? kCaptionBesideHint : 0.0f;
  // With the box 237 wide and the hint showing, the room is 237 - 82 - 6 = 149; without the hint
  // it is the full 237.
  const float room = textBox_.rect().width - left - (textBox_.showHint ? 6.0f : 0.0f);
  textBox_.captionRow().setRect(left, kCaptionY, room, 10.0f);
  // The panel's captions are literal texts.
  auto* caption = dynamic_cast<ui::OwnedTextLabel*>(&textBox_.captionLabel());
  if (caption == nullptr) return;
  // The full scale is restored before the early returns and the measuring, so a caption shrunk for
  // a long text does not stay small for the next one.
  caption->setScale(kCaptionScale);
  ui::TextRenderer* r = caption->renderer();
  if (r == nullptr || caption->count() <= 0) return;
  const float width =
      static_cast<float>(r->textWidth(caption->characters(), static_cast<std::uint32_t>(caption->count()),
                                      caption->font(), kCaptionScale, caption->spacing()));
  // The width was measured at the full scale, so scaling by room over width just fits: a text 298
  // wide in a room of 149 drops from 0.2 to 0.1.
  if (width > room && room > 0.0f) caption->setScale(kCaptionScale * room / width);
}

int JoinPanel::draw() {
  // the storage model of the cell the cursor rests on spins
  const float spin = 72.0f * ui::uiClock;
  if (mode_ == kOnHardDiskCell) safeView_.setRotation(30.0f, spin, 0.0f);
  if (mode_ == kOnMemoryUnitCell) munitView_.setRotation(30.0f, spin, 0.0f);
  // the text box
  const bool focused = active_;
  if (mode_ == kLooks && focused && nameEntryAllowed) {
    textBox_.setCaption(u"Enter name");
    nameHint_.show();
  } else {
    textBox_.setCaption(u"");
    nameHint_.hide(false);
  }
  if (mode_ == kFinished) {
    textBox_.setCaption(waitText == 1 ? u"Waiting for opponent" : waitText == 2 ? u"Waiting for partner" : u"");
    textBox_.showHint = waitText != 0;
  } else {
    textBox_.showHint = false;
  }
  // Must follow the blocks above, as it reads both the caption and showHint that they have just
  // set.
  placeCaption();
  // the arrows only while choosing looks, still unless asked to sway
  const bool arrows = mode_ == kLooks && !joinPrompt;
  const float sway = armsSway ? 5.0f * std::sin(8.0f * ui::uiClock) : 0.0f;
  // The sway is added on the left and subtracted on the right, so the arrows close in and part
  // together: at a sway of 5 they stand at 15 and 210.
  leftArrow_.setRect(10.0f + sway, 184.0f, 11.0f, 26.0f);
  rightArrow_.setRect(215.0f - sway, 184.0f, 11.0f, 26.0f);
  for (ui::SpriteWidget* a : {&leftArrow_, &rightArrow_}) {
    if (arrows) {
      a->show();
    } else {
      a->hide(false);
    }
  }
  // the preview in looks and finished only
  if (hasController && (mode_ == kLooks || mode_ == kFinished)) {
    preview_.show();
  } else {
    preview_.hide(false);
  }
  // the blinking prompt
  const bool blinkOn = std::sin(8.0f * ui::uiClock) > 0.0f;
  if (joinPrompt) {
    slotBox_.marker().hide(false);
    if (blinkOn) {
      joinText_.show();
      joinButton_.show();
    } else {
      joinText_.hide(false);
      joinButton_.hide(false);
    }
  } else {
    slotBox_.marker().show();
    joinText_.hide(false);
    joinButton_.hide(false);
  }
  return 0;
}
