// Pages, page resources and the two laying-out containers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/menu/scripted_menu_input.h"
#include "ui/widgets/menu_page.h"

namespace {

struct Child {
  float width, height;
};

// The wanted positions rest on a gap of 7 between children. In the row case the sizes 50 + 60 + 70
// and two gaps make 194, (400 - 194) / 2 = 103, and the next child starts at 103 + 50 + 7 = 160.
// At scale 0.5 the same 194 is set against the absolute 200, which leaves 3 on each side, and 3 /
// 0.5 gives the 6.
TEST(ListContainer, CentresItsChildrenByMode) {
  struct Case {
    const char* what;
    std::int32_t mode;
    ui::WidgetRect container;
    float scale;
    std::vector<Child> children;
    std::vector<float> wantX, wantY;
  };
  const Case cases[] = {
      {"row", 1, {0, 0, 400, 100}, 1.0f, {{50, 10}, {60, 10}, {70, 10}}, {103, 160, 227}, {5, 5, 5}},
      // Absolute width 200 at effective scale 0.5: the rect is 400 wide.
      {"row at half scale", 1, {0, 0, 400, 100}, 0.5f, {{50, 10}, {60, 10}, {70, 10}}, {6, 63, 130}, {5, 5, 5}},
      {"column", 2, {0, 0, 100, 400}, 1.0f, {{10, 50}, {10, 60}, {10, 70}}, {5, 5, 5}, {103, 160, 227}},
      {"both ways", 3, {0, 0, 300, 100}, 1.0f, {{100, 40}}, {100}, {30}},
  };
  for (const Case& c : cases) {
    ui::MenuPanel root;
    ui::ListContainer list;
    ui::MenuPanel kids[3];
    // The scale is set on the root and not on the list, so the list has to pick it up from its
    // parent.
    root.setScale(c.scale);
    ASSERT_EQ(root.addChild(&list), 0);
    list.setRect(c.container.x, c.container.y, c.container.width, c.container.height);
    list.setMode(c.mode);
    for (std::size_t i = 0; i < c.children.size(); ++i) {
      // Both coordinates start at 5, so an axis that the mode does not centre shows up as an
      // unchanged 5.
      kids[i].setRect(5, 5, c.children[i].width, c.children[i].height);
      ASSERT_EQ(list.addChild(&kids[i]), 0);
    }
    // Placement happens during the draw and is written back into each child's own rect, which is
    // why rect() is read only afterwards.
    root.drawTree();
    for (std::size_t i = 0; i < c.children.size(); ++i) {
      EXPECT_FLOAT_EQ(kids[i].rect().x, c.wantX[i]) << c.what << " child " << i;
      EXPECT_FLOAT_EQ(kids[i].rect().y, c.wantY[i]) << c.what << " child " << i;
    }
  }
}

TEST(ListContainer, RightAlignAndOtherModes) {
  ui::ListContainer list;
  ui::MenuPanel a, b;
  list.setRect(0, 0, 300, 50);
  a.setRect(1, 2, 100, 10);
  b.setRect(3, 4, 40, 10);
  ASSERT_EQ(list.addChild(&a), 0);
  ASSERT_EQ(list.addChild(&b), 0);
  // A mode it does not know places nothing.
  list.setMode(7);
  list.drawTree();
  EXPECT_FLOAT_EQ(a.rect().x, 1);
  // Right align applies when centring is off.
  list.setCentre(false);
  list.setRightAlign(true);
  list.drawTree();
  // Each child is aligned by itself, 300 - 100 = 200 and 300 - 40 = 260, so the two overlap; y is
  // not touched.
  EXPECT_FLOAT_EQ(a.rect().x, 200);
  EXPECT_FLOAT_EQ(b.rect().x, 260);
  EXPECT_FLOAT_EQ(b.rect().y, 4);

  ui::RightAlignContainer right;
  ui::MenuPanel c;
  right.setRect(10, 0, 120, 20);
  c.setRect(0, 0, 20, 20);
  ASSERT_EQ(right.addChild(&c), 0);
  right.drawTree();
  EXPECT_FLOAT_EQ(c.rect().x, 100);
  // The container's own x of 10 is added only in the absolute rect: 10 + 100.
  EXPECT_FLOAT_EQ(c.absoluteRect().x, 110);
  right.setEnabled(false);
  // The earlier draw stored 100 in the child, so x must go back to 0 to show that a disabled
  // container leaves it alone.
  c.setRect(0, 0, 20, 20);
  right.drawTree();
  EXPECT_FLOAT_EQ(c.rect().x, 0);
}

TEST(ListContainer, AnEmptyContainerDrawsAsAnEmptyPageInEveryMode) {
  for (std::int32_t mode : {1, 2, 3, 4}) {
    ui::ListContainer list;
    list.setRect(0, 0, 300, 100);
    list.setMode(mode);
    EXPECT_EQ(list.drawTree(), 0) << mode;
    EXPECT_EQ(list.kind(), ui::kWidgetPage);
  }
}

TEST(MenuPage, InputActivatesTheFirstChildAndAnEmptyPageNothing) {
  test_support::ScriptedMenuInput input;
  ui::MenuPage empty;
  EXPECT_FALSE(empty.dispatchInput(input));
  EXPECT_TRUE(empty.noActiveChild());

  ui::MenuPage page;
  ui::MenuPanel first, second;
  ASSERT_EQ(page.addChild(&first), 0);
  ASSERT_EQ(page.addChild(&second), 0);
  // False does not mean that nothing happened: this call is the one that makes the first child
  // active.
  EXPECT_FALSE(page.dispatchInput(input));
  EXPECT_TRUE(first.isActive());
  EXPECT_FALSE(second.isActive());
}

// Resources whose load fails until told otherwise.
class FlakyResources : public ui::PageResources {
 public:
  int load() override {
    // Counted before the failure check, so failed attempts count as well.
    ++loads;
    if (failWith != 0) return failWith;
    // Set only on success; build goes by this state when it decides whether to load again.
    loaded_ = true;
    return 0;
  }
  void release() override {
    ++releases;
    loaded_ = false;
  }
  int failWith = -1;
  int loads = 0, releases = 0;
};

TEST(PageResources, BuildLoadsUntilItSucceedsAndLeaveReleasesWhatIsLoaded) {
  FlakyResources page;
  page.failWith = -7;
  EXPECT_EQ(page.build(), -7);
  EXPECT_FALSE(page.isLoaded());
  page.leave();
  // A page whose load failed holds nothing, so leaving it must not call release.
  EXPECT_EQ(page.releases, 0);
  page.failWith = 0;
  EXPECT_EQ(page.build(), 0);
  EXPECT_EQ(page.loads, 2);
  EXPECT_TRUE(page.isLoaded());
  // Loaded already: build does not load again.
  EXPECT_EQ(page.build(), 0);
  EXPECT_EQ(page.loads, 2);
  page.leave();
  EXPECT_EQ(page.releases, 1);
  EXPECT_FALSE(page.isLoaded());

  ui::PageResources plain;
  EXPECT_EQ(plain.build(), 0);
  // The base class builds without error yet never reports itself loaded; setting the flag is left
  // to the override.
  EXPECT_FALSE(plain.isLoaded());
}

}  // namespace
