// The widget tree: child slots and overflow, layout, input routing, events,
// the update pass and the five draw passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/menu/scripted_menu_input.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_widget.h"

namespace {

using ui::MenuWidget;

// Logs every pass it takes part in as "<name>:<pass>".
class LogWidget : public MenuWidget {
 public:
  // The log is held by reference so that all widgets of a test write into one vector, which gives
  // the order across the tree. It has to outlive the widgets.
  LogWidget(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

  void update() override {
    log_.push_back(name_ + ":update");
    // The entry is logged before hiding, so a test sees that the update ran. Passing false hides
    // without telling the parent.
    if (hideInUpdate) hide(false);
  }
  int draw() override {
    log_.push_back(name_ + ":draw");
    if (hideInDraw) hide(false);
    // Zero lets the pass go on; any other value ends it and is handed up to the caller of
    // drawTree.
    return drawResult;
  }
  bool handleInput(ui::MenuInput&) override {
    log_.push_back(name_ + ":input");
    // Input that arrives here always counts as taken, so a false from dispatchInput in a tree of
    // these widgets means that no handler was reached.
    return true;
  }
  void onChildEvent(MenuWidget* sender, std::int32_t code) override {
    events.push_back({sender, code});
    // Recording comes first, then the base class does its normal routing, so listeners and parents
    // further on still get the event.
    MenuWidget::onChildEvent(sender, code);
  }
  int drawBackdropTree() override {
    // This override runs before the base class does anything, so it has to test visibility itself;
    // without the test a hidden widget could be logged. Logging ahead of the base call puts a
    // parent before its children.
    if (isVisible()) log_.push_back(name_ + ":backdrop");
    return MenuWidget::drawBackdropTree();
  }
  int drawPreviewTree() override {
    if (isVisible()) log_.push_back(name_ + ":preview");
    return MenuWidget::drawPreviewTree();
  }
  int drawModelTree() override {
    if (isVisible()) log_.push_back(name_ + ":model");
    return MenuWidget::drawModelTree();
  }

  // Events are kept apart from the text log so that tests can compare the sender by address. The
  // pointer is not owned.
  struct Event {
    MenuWidget* sender;
    std::int32_t code;
  };
  std::vector<Event> events;
  bool hideInDraw = false;
  bool hideInUpdate = false;
  int drawResult = 0;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// The five passes in the order the front end draws them.
void DrawFrame(MenuWidget& root) {
  // The results of the passes are dropped here; tests that care about a failing draw call drawTree
  // directly.
  root.drawBackdropTree();
  root.drawTree();
  root.drawPreviewTree();
  root.drawModelTree();
  root.drawOverlayTree();
}

// Twenty children fit in the widget itself, and 20 overflow slots raise the limit to 40, with 39
// as the last index. The steps build on each other, so moving one changes the indices expected
// later.
TEST(WidgetTree, ChildSlotsInlineAndOverflow) {
  ui::MenuPanel parent;
  ui::MenuPanel kids[41];
  for (int i = 0; i < 20; ++i) ASSERT_EQ(parent.addChild(&kids[i]), 0) << i;
  // Without overflow storage the 21st is refused and nothing changes.
  EXPECT_EQ(parent.addChild(&kids[20]), -1);
  // A refused insert must not have shifted anything: child 0 is still the first one added, and the
  // refused widget has no parent.
  EXPECT_EQ(parent.insertFirstChild(&kids[20]), -1);
  EXPECT_EQ(parent.childCount(), 20);
  EXPECT_EQ(kids[20].parent(), nullptr);
  EXPECT_EQ(parent.child(0), &kids[0]);

  MenuWidget* overflow[20] = {};
  // The slots are the caller's array, handed over with its length.
  parent.setOverflow(overflow, 20);
  for (int i = 20; i < 40; ++i) ASSERT_EQ(parent.addChild(&kids[i]), 0) << i;
  EXPECT_EQ(parent.child(39), &kids[39]);
  EXPECT_EQ(parent.addChild(&kids[40]), -1);
  EXPECT_EQ(parent.childCount(), 40);
  EXPECT_EQ(parent.child(40), nullptr);
  EXPECT_EQ(parent.child(-1), nullptr);

  // Removing shifts the later children forward across the inline/overflow edge.
  EXPECT_EQ(parent.removeChild(&kids[5]), 0);
  EXPECT_EQ(kids[5].parent(), nullptr);
  // With index 5 gone, kids[20] moves from the first overflow slot, 20, to the last inline one,
  // 19, and kids[39] moves from 38's right neighbour to 38.
  EXPECT_EQ(parent.child(19), &kids[20]);
  EXPECT_EQ(parent.child(38), &kids[39]);
  // The widget is no longer a child, so a second removal is an error and changes nothing.
  EXPECT_EQ(parent.removeChild(&kids[5]), -1);
  // Inserting first pushes the last inline child into the overflow.
  EXPECT_EQ(parent.insertFirstChild(&kids[5]), 0);
  EXPECT_EQ(parent.child(0), &kids[5]);
  // The insert undoes the shift at the edge: kids[20] goes from 19 back to 20, and the count is 40
  // again.
  EXPECT_EQ(parent.child(20), &kids[20]);
  EXPECT_EQ(parent.child(39), &kids[39]);
  EXPECT_TRUE(parent.hasChild(&kids[39]));
  // Setting replaces an existing slot and cannot append: 40 is one past the end, while 39 swaps
  // out the last child.
  EXPECT_EQ(parent.setChild(40, &kids[40]), -1);
  EXPECT_EQ(parent.setChild(39, &kids[40]), 0);
  EXPECT_EQ(parent.child(39), &kids[40]);
}

// Row one scales the child by the parent's 2 only: x = 100 + 10 * 2 = 120, y = -50 - 20 * 2 = -90,
// size 60 by 80. Row two uses 2 * 0.5 = 1, so x = 110 and y = -70. The absolute row takes nothing
// from the parent, and its size stays 30 by 40 although its own scale is 0.5. Effective alpha and
// scale are products, 0.5 * 0.5 and 2 * 0.5, in both relative rows.
TEST(WidgetTree, LayoutStoresYNegatedAndMultipliesAlphaAndScale) {
  struct Case {
    const char* what;
    bool parentScaleOnly;
    bool relative;
    ui::WidgetRect want;
    float alpha, scale;
  };
  // Parent at (100, 50), scale 2 and alpha 0.5; child rect (10, 20, 30, 40),
  // own scale 0.5 and alpha 0.5.
  const Case cases[] = {
      {"parent scale only", true, true, {120, -90, 60, 80}, 0.25f, 1.0f},
      {"own scale too", false, true, {110, -70, 30, 40}, 0.25f, 1.0f},
      {"absolute", true, false, {10, -20, 30, 40}, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    ui::MenuPanel root, child;
    root.setRect(100, 50, 200, 200);
    root.setScale(2.0f);
    root.setAlpha(0.5f);
    ASSERT_EQ(root.addChild(&child), 0);
    child.setRect(ui::IntRect{10, 20, 30, 40});
    child.setScale(0.5f);
    child.setAlpha(0.5f);
    child.setParentScaleOnly(c.parentScaleOnly);
    child.setRelative(c.relative);
    // The parent goes first, because the child's result is built on the parent's absolute rect,
    // scale and alpha.
    root.layout();
    child.layout();
    const ui::WidgetRect& a = child.absoluteRect();
    EXPECT_FLOAT_EQ(a.x, c.want.x) << c.what;
    EXPECT_FLOAT_EQ(a.y, c.want.y) << c.what;
    EXPECT_FLOAT_EQ(a.width, c.want.width) << c.what;
    EXPECT_FLOAT_EQ(a.height, c.want.height) << c.what;
    EXPECT_FLOAT_EQ(child.effectiveAlpha(), c.alpha) << c.what;
    EXPECT_FLOAT_EQ(child.effectiveScale(), c.scale) << c.what;
  }
  // The root keeps its own values, y negated.
  ui::MenuPanel root;
  root.setRect(100, 50, 200, 200);
  root.layout();
  EXPECT_FLOAT_EQ(root.absoluteRect().y, -50);
  EXPECT_FLOAT_EQ(root.effectiveAlpha(), 1.0f);
}

// Relative placement off cuts the child loose from the parent's position, alpha and scale, but not
// from its draw pass: the child is still reached through the root.
TEST(WidgetTree, AbsoluteChildKeepsItsPlaceWhereverItsParentGoesAndIsStillDrawnWithIt) {
  std::vector<std::string> log;
  LogWidget root("root", log), child("child", log);
  ASSERT_EQ(root.addChild(&child), 0);
  child.setRelative(false);
  child.setRect(30, 40, 10, 10);
  for (float x : {0.0f, 250.0f}) {
    root.setRect(x, x, 100, 100);
    root.setAlpha(0.2f);
    root.setScale(3.0f);
    // Without this the second round would also hold the two entries of the first.
    log.clear();
    root.drawTree();
    EXPECT_EQ(log, (std::vector<std::string>{"root:draw", "child:draw"}));
    EXPECT_FLOAT_EQ(child.absoluteRect().x, 30);
    EXPECT_FLOAT_EQ(child.absoluteRect().y, -40);
    EXPECT_FLOAT_EQ(child.effectiveAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(child.effectiveScale(), 1.0f);
  }
}

TEST(WidgetTree, FivePassesInOrderWithTheOverlayFlag) {
  std::vector<std::string> log;
  LogWidget root("root", log), a("a", log), popup("popup", log), inner("inner", log);
  ASSERT_EQ(root.addChild(&a), 0);
  ASSERT_EQ(root.addChild(&popup), 0);
  ASSERT_EQ(popup.addChild(&inner), 0);
  popup.setOverlayPass(true);
  // The flag was set on popup after inner had been added, and inner still reports it, so a whole
  // subtree changes pass together.
  EXPECT_TRUE(inner.overlayPass());
  DrawFrame(root);
  const std::vector<std::string> want = {
      "root:backdrop", "a:backdrop", "popup:backdrop", "inner:backdrop",  // backdrop
      "root:draw",     "a:draw",                                          // main: overlay widgets skipped
      "root:preview",  "a:preview",  "popup:preview",  "inner:preview",   // preview
      "root:model",    "a:model",    "popup:model",    "inner:model",     // model
      "popup:draw",    "inner:draw",                                      // overlay
  };
  // The flag moves only draw() from the main pass to the last one; the backdrop, preview and model
  // passes visit popup and inner as usual.
  EXPECT_EQ(log, want);
}

TEST(WidgetTree, VisibilityGatesUpdateInputAndEveryPass) {
  std::vector<std::string> log;
  LogWidget root("root", log), hidden("hidden", log), below("below", log);
  ASSERT_EQ(root.addChild(&hidden), 0);
  ASSERT_EQ(hidden.addChild(&below), 0);
  hidden.setOverlayPass(true);
  hidden.setOverlayPass(false);
  below.activate();
  hidden.hide(false);
  test_support::ScriptedMenuInput input;
  root.updateTree();
  DrawFrame(root);
  // The widget below is itself visible and active, but it is reached only through its hidden
  // parent, so neither of the two logs anything.
  EXPECT_EQ(log, (std::vector<std::string>{"root:update", "root:backdrop", "root:draw", "root:preview", "root:model"}));
  // An active but hidden child takes the input and drops it.
  hidden.activate();
  log.clear();
  // The root does not handle the input in place of the hidden child either: its active child was
  // chosen first, and an empty log shows that no handler ran.
  EXPECT_FALSE(root.dispatchInput(input));
  EXPECT_TRUE(log.empty());
  // A widget that hides itself in its update keeps its children out of the pass.
  hidden.show();
  // Visibility has to be looked at again after a widget's own update, since a check made only
  // before it would still let the child below run.
  hidden.hideInUpdate = true;
  log.clear();
  root.updateTree();
  EXPECT_EQ(log, (std::vector<std::string>{"root:update", "hidden:update"}));
}

TEST(WidgetTree, HidingItselfInItsDrawLeavesItsChildrenUndrawn) {
  std::vector<std::string> log;
  LogWidget root("root", log), self("self", log), kid("kid", log), sibling("sibling", log);
  ASSERT_EQ(root.addChild(&self), 0);
  ASSERT_EQ(self.addChild(&kid), 0);
  ASSERT_EQ(root.addChild(&sibling), 0);
  self.hideInDraw = true;
  // Hiding is not a failure: the result is 0 and the sibling is still drawn, and only the children
  // of the widget that hid itself are left out.
  EXPECT_EQ(root.drawTree(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"root:draw", "self:draw", "sibling:draw"}));
}

TEST(WidgetTree, AFailingDrawStopsItsSiblingsAndIsPassedUp) {
  std::vector<std::string> log;
  LogWidget root("root", log), first("first", log), second("second", log);
  ASSERT_EQ(root.addChild(&first), 0);
  ASSERT_EQ(root.addChild(&second), 0);
  first.drawResult = 3;
  // The root's own draw succeeded, so the 3 can only come from the first child; the second is
  // never reached.
  EXPECT_EQ(root.drawTree(), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"root:draw", "first:draw"}));
}

TEST(WidgetTree, InputFollowsTheFirstActiveChildDownToTheDeepest) {
  std::vector<std::string> log;
  LogWidget root("root", log), a("a", log), b("b", log), deep("deep", log);
  ASSERT_EQ(root.addChild(&a), 0);
  ASSERT_EQ(root.addChild(&b), 0);
  ASSERT_EQ(a.addChild(&deep), 0);
  test_support::ScriptedMenuInput input;
  EXPECT_TRUE(root.noActiveChild());
  EXPECT_TRUE(root.dispatchInput(input));
  // With no active child the widget handles the input itself.
  EXPECT_EQ(log, (std::vector<std::string>{"root:input"}));
  // Two active children: only the first in child order is asked.
  b.activate();
  // Activated after b on purpose: a wins because it is the earlier child, not because of when it
  // became active.
  a.activate();
  deep.activate();
  log.clear();
  EXPECT_TRUE(root.dispatchInput(input));
  EXPECT_EQ(log, (std::vector<std::string>{"deep:input"}));
  deep.deactivate();
  log.clear();
  root.dispatchInput(input);
  // The deepest active widget is now a itself, so it gets the input that went to its child before.
  EXPECT_EQ(log, (std::vector<std::string>{"a:input"}));
}

TEST(WidgetTree, Events) {
  std::vector<std::string> log;
  // hide with notification: the parent hears 2 from the child; without a
  // parent nothing is sent.
  LogWidget parent("parent", log), child("child", log), orphan("orphan", log), listener("listener", log);
  ASSERT_EQ(parent.addChild(&child), 0);
  child.hide(true);
  ASSERT_EQ(parent.events.size(), 1u);
  EXPECT_EQ(parent.events[0].sender, &child);
  EXPECT_EQ(parent.events[0].code, ui::kEventClosed);
  // The listener shows that a hide notice goes to the parent alone: with no parent, it hears
  // nothing, though the widget is still hidden.
  orphan.setListener(&listener);
  orphan.hide(true);
  EXPECT_FALSE(orphan.isVisible());
  EXPECT_TRUE(listener.events.empty());

  // A plain widget forwards to its listener unchanged.
  child.setListener(&listener);
  // The second argument is the receiver, and the caller becomes the sender. The child passes the
  // event to its listener with that sender kept, so the listener sees parent and not child.
  parent.notify(ui::kEventChosen, &child);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].sender, &parent);
  EXPECT_EQ(listener.events[0].code, ui::kEventChosen);
}

// A page stands in for its items: without a listener it sends the event on to its own parent under
// its own name, so the widget above never sees the item as sender.
TEST(WidgetTree, AnEventAtAPageWithoutListenerClimbsOnWithThePageAsSender) {
  std::vector<std::string> log;
  LogWidget top("top", log), item("item", log), listener("listener", log);
  ui::MenuPage page;
  ASSERT_EQ(top.addChild(&page), 0);
  ASSERT_EQ(page.addChild(&item), 0);
  item.notify(ui::kEventBack, &page);
  ASSERT_EQ(top.events.size(), 1u);
  EXPECT_EQ(top.events[0].sender, &page);
  EXPECT_EQ(top.events[0].code, ui::kEventBack);
  // With a listener the event goes there only, as the item sent it.
  page.setListener(&listener);
  item.notify(ui::kEventChosen, &page);
  // Still the one event from before, so a listener ends the climb at the page.
  EXPECT_EQ(top.events.size(), 1u);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].sender, &item);
}

}  // namespace
