// The base of every menu element: a node of a retained tree laid out in the
// 640 x 480 virtual screen. Widgets live by value in their owners; the tree
// links pointers only and allocates nothing. Every frame carries the update
// pass, one menu input down the chain of active widgets, and five draw passes
// that the owner runs in separate camera passes.
#pragma once

#include <cstdint>

namespace ui {

class MenuInput;

struct IntRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

struct WidgetRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

enum WidgetKind : std::int32_t {
  kWidgetPlain = 0,
  kWidgetFontTextItem = 1,
  kWidgetToggleItem = 2,
  kWidgetScrollList = 3,
  kWidgetSprite = 4,
  kWidgetTabSelector = 5,
  kWidgetTextLabel = 6,
  kWidgetPage = 7,
  kWidgetListItem = 8,
};

enum MenuEvent : std::int32_t {
  kEventFocused = 0,
  kEventChosen = 1,
  kEventClosed = 2,
  kEventForward = 3,
  kEventBack = 4,
  kEventRowChosen = 5,
  kEventListBack = 6,
  kEventAnswerA = 7,
  kEventAnswerB = 8,
  kEventMessageDismissed = 9,
  kEventValueChanged = 10,
  kEventPageSpecific = 11,
};

inline constexpr std::int32_t kInlineChildren = 20;

// Where the 3D preview pass is drawn, in screen units; set by the front end
// around its passes and by widgets that show 3D content in a window.
extern IntRect previewViewport;

class MenuWidget {
 public:
  MenuWidget() = default;
  MenuWidget(const MenuWidget&) = delete;
  MenuWidget& operator=(const MenuWidget&) = delete;
  virtual ~MenuWidget() = default;

  virtual void update() {}
  // 0, or non-zero to stop the pass.
  virtual int draw() = 0;
  // Reached only when no child is active.
  virtual bool handleInput(MenuInput& input) = 0;
  // 0, or -1 with nothing changed when the list is full.
  virtual int addChild(MenuWidget* child);
  virtual std::int32_t kind() const { return kWidgetPlain; }
  virtual void activate() { active_ = true; }
  virtual void deactivate() { active_ = false; }
  virtual void setAlpha(float alpha) { alpha_ = alpha; }
  virtual float alpha() const { return alpha_; }
  virtual float effectiveAlpha() const { return effectiveAlpha_; }
  virtual void setRect(float x, float y, float width, float height);
  virtual void setRect(const IntRect& rect);
  virtual void layout();
  virtual void show() { visible_ = true; }
  virtual void hide(bool notifyParent);
  virtual void onChildEvent(MenuWidget* sender, std::int32_t code);
  virtual bool dispatchInput(MenuInput& input);
  virtual void updateTree();
  virtual int drawBackdropTree();
  virtual int drawTree();
  virtual int drawPreviewTree();
  virtual int drawModelTree();
  virtual int drawOverlayTree();

  void notify(std::int32_t code, MenuWidget* target);
  int insertFirstChild(MenuWidget* child);
  // -1 when it is not a child.
  int removeChild(MenuWidget* child);
  bool hasChild(const MenuWidget* child) const;
  // Null for an index outside the list.
  MenuWidget* child(std::int32_t index) const;
  // -1 outside 0..count-1.
  int setChild(std::int32_t index, MenuWidget* child);
  void setOverlayPass(bool on);
  bool noActiveChild() const;

  // Storage of the owner's for children 21 and on, given before they are added.
  void setOverflow(MenuWidget** slots, std::int32_t capacity) {
    overflow_ = slots;
    overflowCapacity_ = capacity;
  }
  std::int32_t childCount() const { return childCount_; }
  MenuWidget* parent() const { return parent_; }
  const WidgetRect& rect() const { return rect_; }
  // x and width as laid out; y is minus the screen row of the top edge.
  const WidgetRect& absoluteRect() const { return absoluteRect_; }
  bool isActive() const { return active_; }
  bool isVisible() const { return visible_; }
  void setScale(float scale) { scale_ = scale; }
  float scale() const { return scale_; }
  float effectiveScale() const { return effectiveScale_; }
  void setListener(MenuWidget* listener) { listener_ = listener; }
  MenuWidget* listener() const { return listener_; }
  void setRelative(bool relative) { relative_ = relative; }
  bool isRelative() const { return relative_; }
  void setParentScaleOnly(bool on) { parentScaleOnly_ = on; }
  bool parentScaleOnly() const { return parentScaleOnly_; }
  bool overlayPass() const { return overlayPass_; }

 protected:
  // Runs `pass` on each child in order while it answers 0; the list may
  // change under a child's draw.
  int eachChild(int (MenuWidget::*pass)());

  MenuWidget* children_[kInlineChildren] = {};
  MenuWidget* parent_ = nullptr;
  std::int32_t childCount_ = 0;
  MenuWidget** overflow_ = nullptr;
  std::int32_t overflowCapacity_ = 0;
  WidgetRect rect_;
  WidgetRect absoluteRect_;
  bool active_ = false;
  float alpha_ = 1.0f;
  float effectiveAlpha_ = 0.0f;
  float scale_ = 1.0f;
  float effectiveScale_ = 0.0f;
  bool visible_ = true;
  MenuWidget* listener_ = nullptr;
  bool relative_ = true;
  bool parentScaleOnly_ = true;
  bool overlayPass_ = false;

 private:
  std::int32_t capacity() const { return kInlineChildren + (overflow_ != nullptr ? overflowCapacity_ : 0); }
  MenuWidget*& slot(std::int32_t index) {
    return index < kInlineChildren ? children_[index] : overflow_[index - kInlineChildren];
  }
};

// The invisible grouping node: draws nothing and ignores input.
class MenuPanel : public MenuWidget {
 public:
  int draw() override { return 0; }
  bool handleInput(MenuInput&) override { return false; }
};

}  // namespace ui
