// Selectable items: a background image for the selected and the normal state
// with a caption centred, indented or right-aligned in it, answering confirm
// and back with events and cues. Toggles, list rows with icons and inner
// controls, titled items, capsule buttons with a glowing border and the
// player-slot boxes of the player set-up build on it.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_widget.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace ui {

class FontTextItem : public MenuWidget {
 public:
  FontTextItem();

  int draw() override;
  bool handleInput(MenuInput& input) override;
  std::int32_t kind() const override { return kWidgetFontTextItem; }
  // Selects and tells the parent (event 0).
  virtual void select();
  virtual void deselect() { selected_ = false; }
  virtual bool isSelected() const { return selected_; }

  void setImages(MenuImage* selected, MenuImage* normal) {
    selectedImage_ = selected;
    normalImage_ = normal;
  }
  // Binds the caption once: each binding appends the caption row again.
  // 0, or -1 for an id the shared table does not hold (nothing laid out).
  int setTextId(MenuImage* selected, MenuImage* normal, std::int32_t id);
  int setText(MenuImage* selected, MenuImage* normal, const char16_t* text);
  void setColour(std::uint32_t colour) { caption().setColour(colour); }
  std::uint32_t colour() { return caption().colour(); }
  void setTextScale(float scale) { caption().setScale(scale); }
  void setTextTop(std::int32_t y);
  void setIndent(std::int32_t indent);
  void centreText();
  void rightAlignText();
  // -1 while the caption is a text id.
  int setLiteral(const char16_t* text);
  int setCountedText(const void* record);

  void setBlink(bool on) { blink_ = on; }
  void setClamp(bool on) { clamp_ = on; }
  // Below 0: the item's own effective alpha; else the parent's times it.
  void setAlphaFactor(float factor) { alphaFactor_ = factor; }
  float drawnAlpha() const { return drawnAlpha_; }
  void setShorten(bool on, std::int32_t widthLimit = 90) {
    shorten_ = on;
    widthLimit_ = widthLimit;
  }
  bool isLaidOut() const { return laidOut_; }
  bool usesTextId() const { return usesTextId_; }
  TextLabel& caption() { return usesTextId_ ? idCaption_ : static_cast<TextLabel&>(literalCaption_); }
  TextLabel& idCaption() { return idCaption_; }
  OwnedTextLabel& literalCaption() { return literalCaption_; }
  // The background the next draw shows; null for none.
  MenuImage* currentImage() const;

 protected:
  void layOut();
  void placeRow();
  void shortenCaption(std::int32_t width);

  ListContainer row_;
  MenuImage* selectedImage_ = nullptr;
  MenuImage* normalImage_ = nullptr;
  TextLabel idCaption_;
  OwnedTextLabel literalCaption_;
  bool laidOut_ = false;
  bool selected_ = false;
  bool centred_ = false;
  bool clamp_ = false;
  bool blink_ = false;
  bool usesTextId_ = false;
  std::int32_t indent_ = 0;
  float alphaFactor_ = -1.0f;
  float drawnAlpha_ = 0.0f;
  bool shorten_ = false;
  std::int32_t widthLimit_ = 90;
};

// Confirm flips the selected state once per press; no event is sent.
class ToggleItem : public FontTextItem {
 public:
  bool handleInput(MenuInput& input) override;
  std::int32_t kind() const override { return kWidgetToggleItem; }

 private:
  bool latch_ = false;
};

// A toggle with an image drawn behind everything, such as a check-mark frame.
class ImageToggleItem : public ToggleItem {
 public:
  int draw() override;
  int setTextIdAndTag(MenuImage* selected, MenuImage* normal, MenuImage* tag, std::int32_t id);
  void setTag(MenuImage* tag) { tag_ = tag; }

 private:
  MenuImage* tag_ = nullptr;
};

// A list row: an icon under the background, and an inner row of controls
// (its first child that is a page) that the input reaches while selected.
class ListItem : public ToggleItem {
 public:
  int draw() override;
  bool handleInput(MenuInput& input) override;
  std::int32_t kind() const override { return kWidgetListItem; }
  void activate() override;
  void deactivate() override;
  void setIcon(MenuImage* image);
  SpriteWidget& icon() { return icon_; }

 protected:
  SpriteWidget icon_;
};

class LabelledItem : public ListItem, public PageResources {
 public:
  virtual void setTitleX(std::int32_t x) {
    titleX_ = x;
    title_.setRect(static_cast<float>(x), title_.rect().y, title_.rect().width, title_.rect().height);
  }
  virtual std::int32_t titleX() const { return titleX_; }
  virtual void setTitleScale(float scale) { title_.setScale(scale); }
  virtual void setTitleColour(std::uint32_t colour) { title_.setColour(colour); }
  // Images, and the title for an id other than -1; 0 or the binding's -1.
  int setup(MenuImage* selected, MenuImage* normal, std::int32_t id);
  void setTitleInRow(bool on) { titleInRow_ = on; }
  TextLabel& title() { return title_; }

 protected:
  TextLabel title_;
  ListContainer titleRow_;
  std::int32_t titleX_ = 20;
  bool titleInRow_ = false;
};

// A capsule face over a full-size ring that shows as a border lighting up
// while selected.
class CircleButtonItem : public LabelledItem {
 public:
  CircleButtonItem();
  ~CircleButtonItem() override;
  int draw() override;
  int setup(std::int32_t id);
  int load() override;
  void release() override;
  void setPulse(bool on) { pulse_ = on; }
  bool pulses() const { return pulse_; }
  void setInset(float inset) { inset_ = inset; }
  CapsuleImage& face() { return face_; }
  CapsuleImage& ring() { return ring_; }

 private:
  CapsuleImage face_;
  CapsuleImage ring_;
  float inset_ = 2.0f;
  bool pulse_ = true;
  float titleScale_ = 0.0f;  // the caption's scale as set up, before any fit
};

class MenuButton : public FontTextItem {
 public:
  ~MenuButton() override;
  int draw() override;
  int setTextId(std::int32_t id);
  int setText(const char16_t* text);
  // Null changes nothing.
  void setBorderImage(MenuImage* image);
  int load(DataPath& dataPath);
  void release();

  void setHalfHeights(float inner, float outer) {
    innerHalfHeight_ = inner;
    outerHalfHeight_ = outer;
  }
  void setPulse(bool on) { pulse_ = on; }
  void setBorderColour(std::uint32_t colour) { borderColour_ = colour; }
  void setBorderWhenSelected(bool on) { borderWhenSelected_ = on; }
  void setBorderAlways(bool on) { borderAlways_ = on; }
  void setFaceColour(std::uint32_t colour) { face_.setCapsuleColour(colour); }
  CapsuleImage& face() { return face_; }
  CapsuleImage& ring() { return ring_; }
  SpriteWidget& border() { return border_; }

 protected:
  SpriteWidget border_;
  CapsuleImage face_;
  CapsuleImage ring_;
  float outerHalfHeight_ = 15.0f;
  float innerHalfHeight_ = 12.0f;
  bool pulse_ = false;
  std::uint32_t borderColour_ = 0xFFFFFF;
  bool borderWhenSelected_ = true;
  bool borderAlways_ = false;
};

inline constexpr std::uint32_t kPlayerMarkerColour = 0x277A97;
inline constexpr std::uint32_t kComputerMarkerColour = 0xC03346;

// A player's box on the player set-up: a caption drawn at half the alpha
// given, and a marker naming the computer or the player holding the slot.
class PlayerSlotBox : public MenuButton {
 public:
  int build(bool markerOnLeft);
  int load(DataPath& dataPath);
  void release();
  // 0 the computer, 1..4 a player; a larger value turns the marker blue and
  // keeps its caption.
  void setSlot(std::int32_t slot);
  void setSide(std::int32_t side);
  void showMarker(bool on);
  int draw() override;
  void setAlpha(float alpha) override;
  float effectiveAlpha() const override;
  void setUseComputedAlpha(bool on) { useComputedAlpha_ = on; }
  MenuButton& marker() { return marker_; }
  std::int32_t slot() const { return slot_; }

 private:
  CapsuleImage capsule_;
  MenuButton marker_;
  MenuImage blueBar_;
  MenuImage redBar_;
  std::int32_t slot_ = 0;
  bool useComputedAlpha_ = false;
  bool markerOnLeft_ = true;
};

}  // namespace ui
