// The entries of menu lists built on the titled item: a row whose icon pops up
// while selected, rows with a number or a text that left and right change
// between two swinging arrows, a card turning a 3D model, the large button of
// the hubs that grows while selected, plain and captioned list entries, and the
// panel of a player's four skill bars.
#pragma once

#include <cstdint>

#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace ui {

// The pop of a selected thing: every change of state starts from the scale
// shown at that moment, so that a re-selection never jumps.
struct PopState {
  explicit PopState(float start) : startScale(start) {}

  // Called before the state changes.
  void onSelect(bool wasSelected, float current);
  void onDeselect(bool wasSelected, float current);
  // PopLerp from the start towards the target, at `rate` per second since
  // the change of state the item is in.
  float scale(bool selected, float target, float rate) const;

  float selectTime = 0.0f;
  float deselectTime = 0.0f;
  float startScale;
};

class ValueRow : public LabelledItem {
 public:
  // The title at x 40 and scale 0.3, the icon centred at (15, 15) at the
  // small scale; the row takes the normal image's source rect. 0 or the
  // title's binding failure.
  int build(MenuImage* selected, MenuImage* normal, std::int32_t titleId);
  // From the menu textures when named (null: nothing); 0 or the failure.
  int loadIcon(const char* name, const IntRect& source);
  void release() override;
  void select() override;
  void deselect() override;
  int draw() override;

  void setAnimate(bool on) { animate_ = on; }
  void setIconScales(float small, float large) {
    smallScale_ = small;
    largeScale_ = large;
  }
  float iconScale() const { return iconSprite_.scale(); }
  MenuImage& iconImage() { return iconImage_; }
  SpriteWidget& iconSprite() { return iconSprite_; }

 protected:
  MenuImage iconImage_;
  SpriteWidget iconSprite_;
  float smallScale_ = 0.43f;
  float largeScale_ = 0.6f;
  PopState pop_{0.43f};
  bool animate_ = true;
};

// A value row with a spinner between two arrows in a panel on its right; the
// row's input reaches the spinner through the list-row rule while the row is
// selected, and a change climbs back up as event 10 from the row.
template <typename Spinner>
class SpinnerRow : public ValueRow {
 public:
  // The icon (source 0, 0, 64, 64) when named, then both arrows; 0 or the
  // first failure.
  int load(const char* iconName);
  void release() override;
  int draw() override;
  // Event 10 from the row panel (the spinner's change, re-sent by the holder
  // and the panel) goes to the parent with the row as sender; other events
  // are dropped.
  void onChildEvent(MenuWidget* sender, std::int32_t code) override;

  Spinner& spinner() { return spinner_; }
  MenuPage& rowPanel() { return rowPanel_; }
  SpriteWidget& firstArrow() { return firstArrowSprite_; }
  SpriteWidget& secondArrow() { return secondArrowSprite_; }

 protected:
  // Lays out the panel around an initialised spinner; 0 or -1.
  int buildPanel(float spinnerWidth, float secondArrowAt);

  MenuPage rowPanel_;
  ListContainer holder_;
  MenuImage firstArrowImage_;
  MenuImage secondArrowImage_;
  SpriteWidget firstArrowSprite_;
  SpriteWidget secondArrowSprite_;
  float firstArrowX_ = 0.0f;
  float secondArrowX_ = 216.0f;
  Spinner spinner_;
  float titleScale_ = 0.0f;  // the title's scale as built, before any fit
  float valueScale_ = 0.0f;  // the value's, likewise
};

class OptionRow : public SpinnerRow<NumberSpinner> {
 public:
  // 0, or the first failure of the title or the spinner.
  int build(MenuImage* selected, MenuImage* normal, std::int32_t titleId, std::int32_t minimum, std::int32_t maximum);
  std::int32_t value() const { return spinner_.value(); }
};

// The spinner steps through the text ids minimum..maximum.
class CompactOptionRow : public SpinnerRow<TextIdSpinner> {
 public:
  int build(MenuImage* selected, MenuImage* normal, std::int32_t titleId, std::int32_t minimumId,
            std::int32_t maximumId);
  std::int32_t value() const { return spinner_.current(); }
};

// A card showing a turning model where a row shows its icon: turned 30
// degrees about x and y at rest, spinning about y at 72 degrees a second
// while selected, and popping between the owner's small and large scale.
class IconCard : public ValueRow {
 public:
  IconCard() { animate_ = false; }

  int build(std::int32_t titleId, const IntRect& viewRect);
  // The model (when named and the own slot holds none yet) and the two
  // images (each when named) from the menu folder; a card without a model
  // name shows none. The icon source is unused. 0 or the first failure.
  int load(const char* modelName, const IntRect& iconSource, const char* selectedName, const char* normalName,
           const IntRect& imageSource);
  void release() override;
  void select() override;
  void deselect() override;
  int draw() override;
  void setModelVisible(bool visible);

  // Not owned; null shows no model.
  void setShownSlot(ModelSlot* slot) { shown_ = slot; }
  ModelSlot* shownSlot() const { return shown_; }
  void setModelScales(float small, float large) {
    smallModelScale_ = small;
    largeModelScale_ = large;
  }
  void setRates(float select, float deselect) {
    selectRate_ = select;
    deselectRate_ = deselect;
  }
  void setUpright(bool on) { upright_ = on; }
  void setRotationZ(float degrees) { rotation_[2] = degrees; }
  float rotation(int axis) const { return rotation_[axis < 0 ? 0 : axis > 2 ? 2 : axis]; }
  ModelSlot& slot() { return slot_; }
  ModelView& view() { return view_; }
  MenuImage& normalImage() { return normal_; }
  MenuImage& selectedImage() { return selectedCard_; }

 private:
  ModelSlot slot_;
  ModelSlot* shown_ = &slot_;
  ModelView view_;
  MenuImage normal_;
  MenuImage selectedCard_;
  float smallModelScale_ = 0.0f;
  float largeModelScale_ = 0.0f;
  float selectRate_ = 6.0f;
  float deselectRate_ = 3.0f;
  PopState modelPop_{1.0f};
  bool upright_ = false;
  float rotation_[3] = {0.0f, 0.0f, 0.0f};
};

// The large button of the main menu and the hubs: a capsule button over a
// "blankbut" plate, both growing to 1.1 while the button is selected and
// pulses. Selection is the inner button's; the hub button draws nothing of
// its own.
class HubButton : public LabelledItem {
 public:
  // Takes the whole rect for the button: set the rect first. 0 or the
  // caption's binding failure.
  int build(std::int32_t textId);
  void leave() override { button_.leave(); }
  int load() override;
  void release() override;
  void select() override;
  void deselect() override;
  bool isSelected() const override { return button_.isSelected(); }
  int draw() override;

  CircleButtonItem& button() { return button_; }
  SpriteWidget& background() { return background_; }

 private:
  ListContainer buttonRow_;
  CircleButtonItem button_;
  ListContainer backgroundRow_;
  SpriteWidget background_;
  MenuImage backgroundImage_;
  PopState pop_{1.0f};
};

// A titled entry on a "blankbut" plate stretched to the entry.
class ImageListEntry : public LabelledItem {
 public:
  int build(MenuImage* selected, MenuImage* normal, std::int32_t titleId);
  int load() override;
  void release() override;
  int draw() override;
  SpriteWidget& background() { return background_; }

 private:
  SpriteWidget background_;
  MenuImage backgroundImage_;
};

// An entry showing a literal caption (font 50) instead of a titled one.
class TextListEntry : public LabelledItem {
 public:
  int build(MenuImage* selected, MenuImage* normal, const char16_t* caption);
  void setTitleScale(float scale) override {
    LabelledItem::setTitleScale(scale);
    caption_.setScale(scale);
  }
  OwnedTextLabel& caption() { return caption_; }

 private:
  OwnedTextLabel caption_;
};

// Four captions over four bars of a player's skills, filled from a copy of
// the player's sixteen attributes.
class CaptionedPanel : public MenuWidget, public PageResources {
 public:
  static constexpr std::int32_t kValues = 16;

  // The four captions (ids 183 to 186) and the bar's colour; 0 or the first
  // binding failure.
  int build() override;
  int draw() override { return 0; }
  bool handleInput(MenuInput&) override { return false; }
  // The bars follow the tree in the pass the panel draws in.
  int drawTree() override;
  int drawOverlayTree() override;

  void setValues(const float (&values)[kValues]);
  float* values() { return values_; }
  // Row 0 or 1, column 0 or 1: the mean of its attributes in 0..100 (a value
  // that is not a number counts as 0).
  float barLength(std::int32_t row, std::int32_t column) const;
  TextLabel& caption(std::int32_t i) { return captions_[i & 3]; }
  ColourRect& bar() { return bar_; }

 private:
  int drawBars();

  ColourRect bar_;
  TextLabel captions_[4];
  float values_[kValues] = {};
};

}  // namespace ui
