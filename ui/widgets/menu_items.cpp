/*
 * Implements the selectable items of the menus, from a captioned background up to the player slot
 * box. An item keeps its caption in a row container, draws its background through a MenuImage and
 * reports focus, choice and back to its parent as events. Setting a text copies the item's current
 * rectangle into the row and resets the caption's place and scale, so the rectangle is set before
 * the text, and indent, text top and scale after it. Capsule buttons reshape a face and a ring at
 * each draw, with the ring put underneath as a border. Texts, textures and the blink clock come
 * from shared globals or a data path passed in.
 */
#include "ui/widgets/menu_items.h"

#include <algorithm>
#include <cmath>

#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace ui {

namespace {

const IntRect kCircleSource{0, 0, 144, 30};
const IntRect kButtonSource{0, 0, 256, 256};
const IntRect kBarSource{0, 0, 130, 17};

}  // namespace

FontTextItem::FontTextItem() {
  row_.setMode(ListContainer::kRow);
  row_.setCentre(true);
}

// The parent is told on every call, even when the item was selected already.
void FontTextItem::select() {
  selected_ = true;
  notify(kEventFocused, parent_);
}

void FontTextItem::placeRow() {
  // The indent is taken off both sides: indent 10 in a width of 200 leaves a row at x 10, 180
  // wide.
  row_.setRect(static_cast<float>(indent_), 0.0f, rect_.width - 2.0f * static_cast<float>(indent_), rect_.height);
}

void FontTextItem::layOut() {
  // The row gets the full width here, without the indent; setIndent() or an alignment call puts
  // the indent back through placeRow().
  row_.setRect(0.0f, 0.0f, rect_.width, rect_.height);
  addChild(&row_);
  row_.setCentre(centred_);
  TextLabel& c = caption();
  c.setRect(5.0f, 3.0f, 100.0f, 100.0f);
  c.setScale(0.2f);
  row_.addChild(&c);
  laidOut_ = true;
}

int FontTextItem::setTextId(MenuImage* selected, MenuImage* normal, std::int32_t id) {
  setImages(selected, normal);
  // On failure the images have already been replaced, but the layout and usesTextId_ are as
  // before.
  if (const int r = idCaption_.setSource(sharedTextRenderer, sharedTextTable, id, 1); r != 0) return r;
  usesTextId_ = true;
  layOut();
  return 0;
}

int FontTextItem::setText(MenuImage* selected, MenuImage* normal, const char16_t* text) {
  setImages(selected, normal);
  literalCaption_.bind(sharedTextRenderer, text, 50);
  usesTextId_ = false;
  layOut();
  return 0;
}

void FontTextItem::setTextTop(std::int32_t y) {
  TextLabel& c = caption();
  c.setRect(c.rect().x, static_cast<float>(y), c.rect().width, c.rect().height);
}

void FontTextItem::setIndent(std::int32_t indent) {
  indent_ = indent;
  placeRow();
}

void FontTextItem::centreText() {
  // Remembered in the item because layOut() applies it to the row again when a text is set.
  centred_ = true;
  row_.setCentre(true);
  row_.setRightAlign(false);
  placeRow();
}

void FontTextItem::rightAlignText() {
  centred_ = false;
  row_.setCentre(false);
  row_.setRightAlign(true);
  placeRow();
}

int FontTextItem::setLiteral(const char16_t* text) {
  // An item whose text comes from the table refuses a literal one.
  if (usesTextId_) return -1;
  literalCaption_.setText(text);
  return 0;
}

int FontTextItem::setCountedText(const void* record) {
  if (usesTextId_) return -1;
  literalCaption_.setCountedText(record);
  return 0;
}

MenuImage* FontTextItem::currentImage() const {
  if (!selected_) return normalImage_;
  // The sine is above zero for half of each cycle, so the two images alternate: at clock 0.1
  // sin(0.8) is positive and the selected one shows, at 0.5 sin(4) is negative and the normal one
  // does.
  if (blink_ && !(std::sin(8.0f * uiClock) > 0.0f)) return normalImage_;
  return selectedImage_;
}

// Measured at this frame's scale: the caption is laid out only after the
// item draws, and a first frame would otherwise measure it at none.
void FontTextItem::shortenCaption(std::int32_t width) {
  // Parent before child: the caption is laid out against a row that is already up to date.
  if (literalCaption_.parent() == &row_) row_.layout();
  literalCaption_.layout();
  literalCaption_.shortenToWidth(width);
}

int FontTextItem::draw() {
  if (shorten_) shortenCaption(widthLimit_);
  // A negative alphaFactor_ means the item's own computed alpha. Otherwise the parent's counts:
  // parent 0.8 with factor 0.5 draws at 0.4.
  drawnAlpha_ = alphaFactor_ >= 0.0f && parent_ != nullptr ? parent_->effectiveAlpha() * alphaFactor_ : effectiveAlpha_;
  MenuImage* image = currentImage();
  if (image == nullptr) return 0;
  return image->draw(absoluteRect_, drawnAlpha_, effectiveScale_, kDrawFill, clamp_);
}

// With both buttons pressed in one frame the parent gets both events, back first. A choice is
// followed by the focus event from select(), and a frame without confirm deselects the item.
bool FontTextItem::handleInput(MenuInput& input) {
  if (input.backPressed()) {
    PlayBackSound();
    notify(kEventBack, parent_);
  }
  if (input.confirmPressed()) {
    PlayAcceptSound();
    notify(kEventChosen, parent_);
    select();
  } else {
    deselect();
  }
  return false;
}

bool ToggleItem::handleInput(MenuInput& input) {
  const bool confirm = input.confirmPressed();
  // The latch makes one press flip the state once: confirm reported for three frames running
  // toggles on the first, and a frame without it rearms the item. The parent is not notified.
  if (confirm && !latch_) {
    PlayAcceptSound();
    selected_ = !selected_;
  }
  latch_ = confirm;
  return false;
}

int ImageToggleItem::setTextIdAndTag(MenuImage* selected, MenuImage* normal, MenuImage* tag, std::int32_t id) {
  tag_ = tag;
  return setTextId(selected, normal, id);
}

int ImageToggleItem::draw() {
  if (tag_ != nullptr) {
    // Drawn before the background, so the tag lies under it; a failure here skips the rest of the
    // item.
    if (const int r = tag_->draw(absoluteRect_, effectiveAlpha_, effectiveScale_, kDrawFill, clamp_); r != 0) return r;
  }
  return FontTextItem::draw();
}

void ListItem::setIcon(MenuImage* image) {
  icon_.setRect(0.0f, 0.0f, rect_.width, rect_.height);
  icon_.setImage(image);
}

// Confirm wins over back when both arrive together. Other input goes down only while the item is
// selected, and only to its first page child.
bool ListItem::handleInput(MenuInput& input) {
  if (input.confirmPressed()) {
    PlayAcceptSound();
    notify(kEventChosen, parent_);
  } else if (input.backPressed()) {
    PlayBackSound();
    notify(kEventBack, parent_);
  } else if (selected_) {
    for (std::int32_t i = 0; i < childCount_; ++i) {
      MenuWidget* c = child(i);
      if (c != nullptr && c->kind() == kWidgetPage) {
        c->dispatchInput(input);
        break;
      }
    }
  }
  return false;
}

void ListItem::activate() {
  MenuWidget::activate();
  // Comes after the base activation and sends the parent a focus event.
  select();
}

void ListItem::deactivate() {
  MenuWidget::deactivate();
  deselect();
}

// The icon goes under the background: drawn first, as a passing child.
int ListItem::draw() {
  layout();
  // The icon is a child just for this call, so that it is placed relative to the item. It is
  // removed before the result is checked, so a failed draw does not leave it attached.
  if (addChild(&icon_) == 0) {
    const int r = icon_.drawTree();
    removeChild(&icon_);
    if (r != 0) return r;
  }
  return FontTextItem::draw();
}

int LabelledItem::setup(MenuImage* selected, MenuImage* normal, std::int32_t id) {
  setImages(selected, normal);
  // An id of -1 gives an item with images but no title; the title is then never attached.
  if (id == -1) return 0;
  if (const int r = title_.setSource(sharedTextRenderer, sharedTextTable, id, 1); r != 0) return r;
  title_.setRect(static_cast<float>(titleX_), 1.0f, 100.0f, 50.0f);
  title_.setScale(0.3f);
  if (titleInRow_) {
    titleRow_.addChild(&title_);
    titleRow_.setRect(0.0f, 0.0f, rect_.width, rect_.height);
    addChild(&titleRow_);
  } else {
    addChild(&title_);
  }
  return 0;
}

CircleButtonItem::CircleButtonItem() {
  title_.setColour(0xFFFFFF);
  title_.setSpacing(1.5f);
  titleX_ = 10;
  parentScaleOnly_ = false;
}

CircleButtonItem::~CircleButtonItem() { release(); }

int CircleButtonItem::setup(std::int32_t id) {
  // One face serves both states, so selection shows in the ring's colour, set in draw(). The base
  // call places the title at y 1 and scale 0.3, which is why both are changed after it.
  if (const int r = LabelledItem::setup(&face_, &face_, id); r != 0) return r;
  title_.setRect(title_.rect().x, 2.0f, title_.rect().width, title_.rect().height);
  title_.setScale(0.25f);
  return 0;
}

int CircleButtonItem::load() {
  if (sharedDataPath == nullptr) return -1;
  face_.setHalfHeight(15.0f);
  ring_.setHalfHeight(15.0f);
  if (const int r = face_.load(*sharedDataPath, "xcircle", kCircleSource); r != 0) return r;
  if (const int r = ring_.load(*sharedDataPath, "xcircle", kCircleSource); r != 0) return r;
  // Set only when both textures are in. After a failure on the ring the face still holds its
  // texture until release().
  loaded_ = true;
  return 0;
}

void CircleButtonItem::release() {
  face_.release();
  ring_.release();
  loaded_ = false;
}

int CircleButtonItem::draw() {
  // A caption wider than the capsule is drawn smaller, ending before the
  // capsule's round end ("Quick game" on its hub's header).
  if (titleScale_ == 0.0f) titleScale_ = title_.scale();
  // Fitting starts from the scale kept at the first draw, not from last frame's result. An item
  // 200 by 30 with its title at x 10 leaves 200 - 10 - 15 = 175.
  FitTextToRoom(title_, titleScale_, rect_.width - title_.rect().x - rect_.height * 0.5f);
  // The face shrinks by the inset on all sides while the ring stays at 15, so with inset 2 the
  // ring shows as an edge 2 wide at scale 1.
  face_.setHalfHeight(15.0f - inset_);
  face_.setInsets(inset_, inset_);
  ring_.setCapsuleColour(!selected_ ? 0x000000 : pulse_ ? MenuPulseGrey() : 0xFFFFFF);
  setIcon(&ring_);
  return ListItem::draw();
}

MenuButton::~MenuButton() { release(); }

int MenuButton::setTextId(std::int32_t id) {
  if (const int r = FontTextItem::setTextId(&face_, &face_, id); r != 0) return r;
  setBorderImage(&ring_);
  // Has to follow the call above, whose layOut() sets the caption's scale to 0.2.
  setTextScale(0.25f);
  return 0;
}

int MenuButton::setText(const char16_t* text) {
  if (const int r = FontTextItem::setText(&face_, &face_, text); r != 0) return r;
  setBorderImage(&ring_);
  setTextScale(0.25f);
  return 0;
}

void MenuButton::setBorderImage(MenuImage* image) {
  // Null leaves the earlier border in place.
  if (image == nullptr) return;
  border_.setRect(0.0f, 0.0f, rect_.width, rect_.height);
  border_.setImage(image);
}

int MenuButton::load(DataPath& dataPath) {
  face_.setHalfHeight(15.0f);
  ring_.setHalfHeight(15.0f);
  if (const int r = face_.load(dataPath, "xcircle", kButtonSource); r != 0) return r;
  return ring_.load(dataPath, "xcircle", kButtonSource);
}

void MenuButton::release() {
  face_.release();
  ring_.release();
}

int MenuButton::draw() {
  const bool bordered = (selected_ && borderWhenSelected_) || borderAlways_;
  if (bordered) {
    // Half heights of 8 inside and 10 outside give an inset of 2, so the face leaves an even edge
    // of ring around it.
    const float inset = outerHalfHeight_ - innerHalfHeight_;
    face_.setHalfHeight(innerHalfHeight_);
    face_.setInsets(inset, inset);
    ring_.setHalfHeight(outerHalfHeight_);
    ring_.setCapsuleColour(!pulse_ ? borderColour_ : selected_ ? MenuPulseGrey() : 0xFFFFFF);
    setBorderImage(&ring_);
  } else {
    // Without a border the sizes swap: the face takes the outer height and the ring the inner one.
    ring_.setHalfHeight(innerHalfHeight_);
    face_.setHalfHeight(outerHalfHeight_);
    face_.setInsets(0.0f, 0.0f);
  }
  // As with the list item's icon, the border is a passing child that goes under the face and is
  // detached before its result is looked at.
  if (borderWhenSelected_ && addChild(&border_) == 0) {
    const int r = border_.drawTree();
    removeChild(&border_);
    if (r != 0) return r;
  }
  return FontTextItem::draw();
}

int PlayerSlotBox::build(bool markerOnLeft) {
  markerOnLeft_ = markerOnLeft;
  // Comes first because it resets the scale and text top set below.
  if (const int r = setText(u"empty"); r != 0) return r;
  setTextScale(0.16f);
  setTextTop(2);
  setFaceColour(0x000000);
  borderWhenSelected_ = false;
  borderAlways_ = false;
  borderColour_ = 0x000000;
  setColour(0xFFFFFF);
  // With the marker on the left, 55 starts the caption 3 past the marker's 52.
  setIndent(markerOnLeft ? 55 : 8);

  // The marker needs its rectangle before its text, which sizes its row from it. On the right its
  // place depends on this box's width, so that has to be set before build().
  if (markerOnLeft)
    marker_.setRect(0.0f, 0.0f, 52.0f, 20.0f);
  else
    marker_.setRect(rect_.width - 52.0f, 0.0f, 52.0f, 20.0f);
  if (const int r = marker_.setText(u"COM"); r != 0) return r;
  marker_.centreText();
  marker_.setTextScale(0.16f);
  marker_.setColour(0xFFFFFF);
  marker_.setTextTop(2);
  marker_.setIndent(10);
  marker_.setFaceColour(0xFF0000);
  marker_.setPulse(false);
  marker_.setHalfHeights(8.0f, 10.0f);
  marker_.select();
  return addChild(&marker_);
}

// Stops at the first failure and keeps what was loaded by then; release() drops all of it.
int PlayerSlotBox::load(DataPath& dataPath) {
  if (const int r = MenuButton::load(dataPath); r != 0) return r;
  if (const int r = marker_.load(dataPath); r != 0) return r;
  pulse_ = false;
  setHalfHeights(8.0f, 10.0f);
  select();
  if (const int r = blueBar_.load(dataPath, "itopbarb", kBarSource); r != 0) return r;
  return redBar_.load(dataPath, "itopbarr", kBarSource);
}

void PlayerSlotBox::release() {
  MenuButton::release();
  marker_.release();
  blueBar_.release();
  redBar_.release();
}

void PlayerSlotBox::setSlot(std::int32_t slot) {
  static const char16_t* const kCaptions[] = {u"COM", u"P1", u"P2", u"P3", u"P4"};
  slot_ = slot;
  // 0 is the computer and 1..4 the players. Above 4 only the colour changes and the old caption
  // stays; a negative slot is stored without touching the marker.
  if (slot >= 0 && slot <= 4) {
    marker_.setLiteral(kCaptions[slot]);
    marker_.setFaceColour(slot == 0 ? kComputerMarkerColour : kPlayerMarkerColour);
  } else if (slot > 4) {
    marker_.setFaceColour(kPlayerMarkerColour);
  }
}

void PlayerSlotBox::setSide(std::int32_t side) {
  // Replaces the colour chosen by setSlot() until that is called again; sides other than 0 and 1
  // change nothing.
  if (side == 0) marker_.setFaceColour(kPlayerMarkerColour);
  if (side == 1) marker_.setFaceColour(kComputerMarkerColour);
}

void PlayerSlotBox::showMarker(bool on) {
  if (on) {
    marker_.show();
  } else {
    marker_.hide(true);
    // Hiding also empties the box's own caption, and showing the marker again does not bring it
    // back: the text has to be set anew.
    literalCaption_.clear();
  }
}

int PlayerSlotBox::draw() {
  // Applied at every draw, whatever shorten_ says, so a newly set name is cut to 90 as well.
  shortenCaption(90);
  return MenuButton::draw();
}

// Keeps half of the requested alpha, limited to 0..1 first: 0.8 is stored as 0.4.
void PlayerSlotBox::setAlpha(float alpha) { alpha_ = 0.5f * std::clamp(alpha, 0.0f, 1.0f); }

// Doubling undoes the halving in setAlpha(), so 0.4 is reported as 0.8 unless the computed alpha
// is asked for. A child item with an alphaFactor_ of 0 or more multiplies this value.
float PlayerSlotBox::effectiveAlpha() const { return useComputedAlpha_ ? effectiveAlpha_ : 2.0f * alpha_; }

}  // namespace ui
