/*
 * Builds, loads and animates the entries of menu lists. An entry's build binds its texts and links
 * its child widgets, its load fetches textures and models through the shared data path, and its
 * draw recomputes scales, positions and rotations from the shared clock. Select and deselect
 * record the scale shown and the time in a PopState before the selection changes, and draw works
 * out the current scale from that record. Nothing is stepped per frame, so the speed of the
 * animations does not depend on the frame rate.
 */
#include "ui/widgets/menu_rows.h"

#include <algorithm>
#include <cmath>

#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace ui {

namespace {

const IntRect kIconSource{0, 0, 64, 64};
const IntRect kArrowSource{0, 0, 11, 19};
// How far a value row's arrows swing in (ArrowPulse's reach), and the least
// room kept between them and the value (its shadow falls right of it).
constexpr float kArrowSwing = 5.0f;
constexpr float kValueGap = 4.0f;
const IntRect kPlateSource{0, 0, 165, 30};

// Rates multiply the seconds since the change of state: the progress handed to PopLerp reaches 1
// after a sixth of a second at 6 and after a third at 3.
constexpr float kIconSelectRate = 6.0f;
constexpr float kIconDeselectRate = 3.0f;
constexpr float kHubRate = 4.0f;
constexpr float kHubGrown = 1.1f;

// 0 or -1 without a data path; else the image's load.
int LoadMenuTexture(MenuImage& image, const char* name, const IntRect& source) {
  if (sharedDataPath == nullptr) return -1;
  return image.load(*sharedDataPath, name, source);
}

}  // namespace

// --- the pop
// -------------------------------------------------------------------------

void PopState::onSelect(bool wasSelected, float current) {
  // Selecting an already selected item must not restart the pop, so only a real change is
  // recorded.
  if (wasSelected) return;
  startScale = current;
  selectTime = uiClock;
}

void PopState::onDeselect(bool wasSelected, float current) {
  if (!wasSelected) return;
  startScale = current;
  deselectTime = uiClock;
}

// Both directions share startScale, which holds the scale at the latest change; only the time
// differs, so `selected` has to match that latest change.
float PopState::scale(bool selected, float target, float rate) const {
  return PopLerp(startScale, target, (uiClock - (selected ? selectTime : deselectTime)) * rate);
}

// --- value row
// -----------------------------------------------------------------------

int ValueRow::build(MenuImage* selected, MenuImage* normal, std::int32_t titleId) {
  if (const int r = setup(selected, normal, titleId); r != 0) return r;
  iconSprite_.setImage(&iconImage_);
  iconSprite_.setRect(15.0f, 15.0f, 64.0f, 64.0f);
  iconSprite_.setScale(smallScale_);
  iconSprite_.mode = kDrawCentred;
  // Without a normal image the row keeps the rect it had.
  if (normal != nullptr) setRect(normal->sourceRect());
  setTitleX(40);
  setTitleScale(0.3f);
  return addChild(&iconSprite_);
}

int ValueRow::loadIcon(const char* name, const IntRect& source) {
  // A row without an icon is a success, but it does not mark the row as loaded.
  if (name == nullptr) return 0;
  if (const int r = LoadMenuTexture(iconImage_, name, source); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ValueRow::release() {
  iconImage_.release();
  loaded_ = false;
}

void ValueRow::select() {
  // Has to run before the base call: it needs the old selected_ to tell a real change from a
  // repeated one.
  pop_.onSelect(selected_, iconSprite_.scale());
  LabelledItem::select();
}

void ValueRow::deselect() {
  pop_.onDeselect(selected_, iconSprite_.scale());
  LabelledItem::deselect();
}

int ValueRow::draw() {
  const int r = ListItem::draw();
  // With the animation off the icon is held at the small scale whatever the selection, and the pop
  // record is ignored.
  if (!animate_) {
    iconSprite_.setScale(smallScale_);
  } else if (selected_) {
    iconSprite_.setScale(pop_.scale(true, largeScale_, kIconSelectRate));
  } else {
    iconSprite_.setScale(pop_.scale(false, smallScale_, kIconDeselectRate));
  }
  return r;
}

// --- option rows
// ---------------------------------------------------------------------

template <typename Spinner>
int SpinnerRow<Spinner>::buildPanel(float spinnerWidth, float secondArrowAt) {
  // The panel holds first arrow, holder and second arrow, and the holder holds the spinner, so
  // that the holder can centre the value by itself between the arrows. The x given to the arrows
  // here lasts until the first draw, which sets it from firstArrowX_ and secondArrowX_.
  firstArrowSprite_.setImage(&firstArrowImage_);
  secondArrowSprite_.setImage(&secondArrowImage_);
  rowPanel_.setRect(255.0f, 5.0f, 250.0f, 19.0f);
  spinner_.setScale(0.3f);
  spinner_.setColour(0xFFFFFF);
  firstArrowSprite_.setRect(0.0f, 1.0f, 11.0f, 19.0f);
  spinner_.setRect(0.0f, -5.0f, spinnerWidth, 16.0f);
  secondArrowSprite_.setRect(secondArrowAt, 1.0f, 11.0f, 19.0f);
  holder_.setRect(0.0f, 0.0f, 235.0f, 19.0f);
  if (holder_.addChild(&spinner_) != 0 || rowPanel_.addChild(&firstArrowSprite_) != 0 ||
      rowPanel_.addChild(&holder_) != 0 || rowPanel_.addChild(&secondArrowSprite_) != 0)
    return -1;
  // A page activates only its first child, which in the panel is an arrow, so the holder and the
  // spinner are made active by hand.
  holder_.activate();
  spinner_.activate();
  return addChild(&rowPanel_);
}

template <typename Spinner>
int SpinnerRow<Spinner>::load(const char* iconName) {
  if (const int r = loadIcon(iconName, kIconSource); r != 0) return r;
  if (const int r = LoadMenuTexture(firstArrowImage_, "xsarowr", kArrowSource); r != 0) return r;
  if (const int r = LoadMenuTexture(secondArrowImage_, "xsarowl", kArrowSource); r != 0) return r;
  loaded_ = true;
  return 0;
}

template <typename Spinner>
void SpinnerRow<Spinner>::release() {
  ValueRow::release();
  firstArrowImage_.release();
  secondArrowImage_.release();
}

// Swings the arrows and refits both texts on each call. The title's and the value's scales are
// read once, on the first draw, and every fit starts from those kept scales rather than from an
// already reduced one; a scale set on either text later is therefore not picked up. Zero marks a
// scale as not yet read.
template <typename Spinner>
int SpinnerRow<Spinner>::draw() {
  // Only an active row swings. Both arrows move inwards: at d = 5 the first stands at 5 and the
  // second, from 216, at 211.
  const float d = isActive() ? ArrowPulse() : 0.0f;
  const WidgetRect& a = firstArrowSprite_.rect();
  firstArrowSprite_.setRect(firstArrowX_ + d, a.y, a.width, a.height);
  const WidgetRect& b = secondArrowSprite_.rect();
  secondArrowSprite_.setRect(secondArrowX_ - d, b.y, b.width, b.height);
  // A title too long for the room before the value's arrows is drawn smaller
  // rather than under the first arrow.
  if (titleScale_ == 0.0f) titleScale_ = title_.scale();
  // With the panel at 255, the first arrow at 0 and the title at 40, the room is 255 - 4 - 40 =
  // 211.
  FitTextToRoom(title_, titleScale_, rowPanel_.rect().x + firstArrowX_ - 4.0f - title_.rect().x);
  // A value too wide for the room between its arrows at the deepest of their
  // swing is drawn smaller ("Single match" ran into the second arrow). The
  // holder centres it.
  if (valueScale_ == 0.0f) valueScale_ = spinner_.scale();
  const float centre = holder_.rect().width * 0.5f;
  // The value is centred, so the tighter side counts for both. In a holder 235 wide the centre is
  // 117.5; the left leaves 117.5 - 20 = 97.5 and the right 216 - 9 - 117.5 = 89.5, which makes the
  // room 179.
  const float half = std::min(centre - (firstArrowX_ + kArrowSource.width + kArrowSwing + kValueGap),
                              secondArrowX_ - kArrowSwing - kValueGap - centre);
  FitTextToRoom(spinner_, valueScale_, 2.0f * half);
  return ValueRow::draw();
}

template <typename Spinner>
void SpinnerRow<Spinner>::onChildEvent(MenuWidget* sender, std::int32_t code) {
  if (code == kEventValueChanged && sender == &rowPanel_) notify(kEventValueChanged, parent_);
}

// The template's members are defined in this source file, so a row with another spinner type needs
// its own line here or it will not link.
template class SpinnerRow<NumberSpinner>;
template class SpinnerRow<TextIdSpinner>;

int OptionRow::build(MenuImage* selected, MenuImage* normal, std::int32_t titleId, std::int32_t minimum,
                     std::int32_t maximum) {
  if (const int r = ValueRow::build(selected, normal, titleId); r != 0) return r;
  // The spinner has to be initialised before buildPanel, which sets its scale, colour and rect and
  // links it into the row.
  if (const int r = spinner_.init(sharedTextRenderer, sharedTextTable, minimum, maximum, 1); r != 0) return r;
  return buildPanel(100.0f, 124.0f);
}

int CompactOptionRow::build(MenuImage* selected, MenuImage* normal, std::int32_t titleId, std::int32_t minimumId,
                            std::int32_t maximumId) {
  if (const int r = ValueRow::build(selected, normal, titleId); r != 0) return r;
  if (const int r = spinner_.init(sharedTextRenderer, sharedTextTable, minimumId, maximumId, 1); r != 0) return r;
  return buildPanel(130.0f, 216.0f);
}

// --- icon card
// -----------------------------------------------------------------------

int IconCard::build(std::int32_t titleId, const IntRect& viewRect) {
  // The card passes its own two images, so it takes its rect from normal_'s source rect as it
  // stands at this call.
  if (const int r = ValueRow::build(&selectedCard_, &normal_, titleId); r != 0) return r;
  view_.setModel(shown_);
  view_.setRect(viewRect);
  view_.setModelScale(smallModelScale_);
  return addChild(&view_);
}

int IconCard::load(const char* modelName, const IntRect&, const char* selectedName, const char* normalName,
                   const IntRect& imageSource) {
  if (modelName != nullptr) {
    // A model already in the slot is kept even when another name is given; release the card first
    // to change it.
    if (!slot_.isLoaded()) {
      if (sharedDataPath == nullptr) return -1;
      if (const int r = slot_.load(*sharedDataPath, modelName, true); r != 0) return r;
    }
    // Load overwrites the pointer given to setShownSlot, so a foreign slot has to be set after it.
    shown_ = &slot_;
  } else {
    shown_ = nullptr;
  }
  if (selectedName != nullptr) {
    if (const int r = LoadMenuTexture(selectedCard_, selectedName, imageSource); r != 0) return r;
  }
  if (normalName != nullptr) {
    if (const int r = LoadMenuTexture(normal_, normalName, imageSource); r != 0) return r;
  }
  loaded_ = true;
  return 0;
}

void IconCard::release() {
  ValueRow::release();
  selectedCard_.release();
  normal_.release();
  // Only the card's own slot is released; a slot given through setShownSlot stays with its owner.
  slot_.release();
}

void IconCard::select() {
  // Icon and model keep separate pops. This one too must be recorded before ValueRow::select
  // changes selected_.
  modelPop_.onSelect(selected_, view_.modelScale());
  ValueRow::select();
}

void IconCard::deselect() {
  modelPop_.onDeselect(selected_, view_.modelScale());
  ValueRow::deselect();
}

int IconCard::draw() {
  const int r = ValueRow::draw();
  view_.setModelScale(selected_ ? modelPop_.scale(true, largeModelScale_, selectRate_)
                                : modelPop_.scale(false, smallModelScale_, deselectRate_));
  rotation_[0] = 30.0f;
  // The angle follows the shared clock, not the time of selection: a full turn takes 5 seconds,
  // and at a clock of 2.5 the model stands at 180 degrees.
  rotation_[1] = selected_ ? uiClock * 72.0f : 30.0f;
  view_.setUpright(upright_);
  // A slot that holds nothing shows nothing.
  view_.setModel(shown_ != nullptr && shown_->isLoaded() ? shown_ : nullptr);
  view_.setRotation(rotation_[0], rotation_[1], rotation_[2]);
  return r;
}

void IconCard::setModelVisible(bool visible) {
  if (visible)
    view_.show();
  else
    view_.hide(true);
}

// --- hub button
// ----------------------------------------------------------------------

int HubButton::build(std::int32_t textId) {
  // The button and both rows copy the size of rect_ here, so a later resize of the hub button does
  // not reach them.
  button_.setRect(0.0f, 0.0f, rect_.width, rect_.height);
  if (const int r = button_.setup(textId); r != 0) return r;
  // Button and plate each get a row of their own, because a centred container with two children
  // would set them along a diagonal. The rows centre again on each draw, which keeps both in the
  // middle while they grow.
  for (ListContainer* row : {&buttonRow_, &backgroundRow_}) {
    row->setMode(ListContainer::kCentred);
    row->setCentre(true);
    row->setRect(0.0f, 0.0f, rect_.width, rect_.height);
  }
  background_.setRect(0.0f, 0.0f, 165.0f, 30.0f);
  background_.setImage(&backgroundImage_);
  // The plate grows with the button.
  background_.setParentScaleOnly(false);
  if (buttonRow_.addChild(&button_) != 0 || backgroundRow_.addChild(&background_) != 0) return -1;
  if (addChild(&buttonRow_) != 0) return -1;
  return addChild(&backgroundRow_);
}

int HubButton::load() {
  if (const int r = button_.load(); r != 0) return r;
  if (const int r = LoadMenuTexture(backgroundImage_, "blankbut", kPlateSource); r != 0) return r;
  // Set only once both the button and the plate have loaded.
  loaded_ = true;
  return 0;
}

void HubButton::release() {
  button_.release();
  backgroundImage_.release();
  loaded_ = false;
}

// Forwards to the inner button without touching the hub button's own selected_. The old state is
// therefore read from the button too, and before it changes.
void HubButton::select() {
  pop_.onSelect(button_.isSelected(), button_.scale());
  button_.select();
}

void HubButton::deselect() {
  pop_.onDeselect(button_.isSelected(), button_.scale());
  button_.deselect();
}

int HubButton::draw() {
  const bool selected = button_.isSelected();
  // With the pulse off the target is 1 in both states, so selection does not enlarge the button.
  const float target = selected && button_.pulses() ? kHubGrown : 1.0f;
  const float s = pop_.scale(selected, target, kHubRate);
  button_.setScale(s);
  background_.setScale(s);
  return 0;
}

// --- list entries
// --------------------------------------------------------------------

int ImageListEntry::build(MenuImage* selected, MenuImage* normal, std::int32_t titleId) {
  if (const int r = setup(selected, normal, titleId); r != 0) return r;
  background_.setImage(&backgroundImage_);
  return addChild(&background_);
}

int ImageListEntry::load() {
  if (const int r = LoadMenuTexture(backgroundImage_, "blankbut", kPlateSource); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ImageListEntry::release() {
  backgroundImage_.release();
  loaded_ = false;
}

int ImageListEntry::draw() {
  // Set on each draw, so the plate follows a change of the entry's size.
  background_.setRect(0.0f, 0.0f, rect_.width, rect_.height);
  return ListItem::draw();
}

int TextListEntry::build(MenuImage* selected, MenuImage* normal, const char16_t* caption) {
  // The id -1 binds the images and leaves the title out.
  if (const int r = setup(selected, normal, -1); r != 0) return r;
  caption_.bind(sharedTextRenderer, caption, 50);
  // Takes titleX_ as it is now: setTitleX has to come before build to move this caption.
  caption_.setRect(static_cast<float>(titleX_), 1.0f, 100.0f, 50.0f);
  caption_.setScale(0.3f);
  return addChild(&caption_);
}

// --- captioned panel
// -----------------------------------------------------------------

int CaptionedPanel::build() {
  // The ids run down the columns: 183 and 184 fill the left one, 185 and 186 the right. Each
  // caption sits 21 above its bar.
  static constexpr float kAt[4][2] = {{0, 0}, {0, 28}, {125, 0}, {125, 28}};
  for (std::int32_t i = 0; i < 4; ++i) {
    TextLabel& c = captions_[i];
    if (const int r = c.setSource(sharedTextRenderer, sharedTextTable, 183 + i, 1); r != 0) return r;
    c.setRect(kAt[i][0], kAt[i][1], 0.0f, 0.0f);
    c.setScale(0.2f);
    c.setColour(0xFFFFFF);
    if (addChild(&c) != 0) return -1;
  }
  bar_.setColour(0xFFFFFFFF);
  bar_.blend = true;
  return 0;
}

void CaptionedPanel::setValues(const float (&values)[kValues]) { std::copy(values, values + kValues, values_); }

float CaptionedPanel::barLength(std::int32_t row, std::int32_t column) const {
  // Indices into the sixteen values, each set ended by -1; the zeros filled in behind it are not
  // read. No set is empty, so the division below is by at least 2.
  static constexpr std::int32_t kSets[2][2][5] = {{{4, 5, -1}, {12, 13, 14, -1}}, {{6, 10, 11, 15, -1}, {7, 8, 9, -1}}};
  const std::int32_t* set = kSets[row & 1][column & 1];
  float sum = 0.0f;
  std::int32_t n = 0;
  // A value that is not a number adds nothing but still counts in n: 80 and NaN give a mean of 40.
  for (; set[n] >= 0; ++n) sum += std::isnan(values_[set[n]]) ? 0.0f : values_[set[n]];
  const float mean = sum / static_cast<float>(n);
  // Infinite values of opposite sign still sum to NaN, which clamp would let through, hence the
  // second test.
  return std::isnan(mean) ? 0.0f : std::clamp(mean, 0.0f, 100.0f);
}

int CaptionedPanel::drawBars() {
  // One rectangle serves for all bars. It is a child of the panel only during this call, so that
  // its layout is relative to the panel and the tree walk does not draw it as well; it is removed
  // after a failed draw too.
  if (addChild(&bar_) != 0) return 0;
  int result = 0;
  for (std::int32_t row = 0; row < 2 && result == 0; ++row) {
    for (std::int32_t column = 0; column < 2 && result == 0; ++column) {
      const float length = barLength(row, column);
      const float x = static_cast<float>(column) * 125.0f, y = static_cast<float>(row) * 28.0f + 21.0f;
      bar_.setAlpha(1.0f);
      bar_.setRect(x, y, length, 4.0f);
      // Each change of rect needs a new layout before the draw, or the bar would appear at its
      // former place.
      bar_.layout();
      result = bar_.draw();
      if (result != 0 || length >= 100.0f) continue;
      // The rest of the bar up to 100 is drawn faint: a length of 70 gives 70 at full alpha, then
      // 30 at 0.3 starting at x + 70. A full bar has no rest and skips this.
      bar_.setAlpha(0.3f);
      bar_.setRect(x + length, y, 100.0f - length, 4.0f);
      bar_.layout();
      result = bar_.draw();
    }
  }
  removeChild(&bar_);
  return result;
}

int CaptionedPanel::drawTree() {
  if (const int r = MenuWidget::drawTree(); r != 0) return r;
  // This test and the one in drawOverlayTree exclude each other, so a visible panel draws its bars
  // in one of the two passes, after its captions.
  if (!visible_ || overlayPass_) return 0;
  return drawBars();
}

int CaptionedPanel::drawOverlayTree() {
  if (const int r = MenuWidget::drawOverlayTree(); r != 0) return r;
  if (!visible_ || !overlayPass_) return 0;
  return drawBars();
}

}  // namespace ui
