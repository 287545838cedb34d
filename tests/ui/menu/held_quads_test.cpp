// The toolkit's quads held through a tree walk: runs of the same states join
// only past runs they do not overlap, so the frame is the one the immediate
// draws give, in fewer draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/ui/menu/menu_fixture.h"
#include "ui/widgets/quad_batch.h"
#include "ui/widgets/shape_widgets.h"

namespace {

class HeldQuads : public menutest::MenuTest {
 protected:
  void TearDown() override {
    ui::quad::SetBatching(true);
    MenuTest::TearDown();
  }

  // The root's passes with batching on or off: the pixels and the runs and draws they took.
  struct Drawn {
    std::vector<std::uint32_t> pixels;
    std::uint64_t runs, draws;
  };
  Drawn draw(ui::MenuWidget& root, bool batching) {
    ui::quad::SetBatching(batching);
    const ui::quad::BatchCounts before = ui::quad::Totals();
    EXPECT_EQ(frame_.drawPasses(root, 0xFF404040), 0);
    const ui::quad::BatchCounts after = ui::quad::Totals();
    grab();
    return {pixels_, after.runs - before.runs, after.draws - before.draws};
  }
};

// Two kinds of rectangle (blended, and multiplying what lies below): the
// second blended one overlaps the multiplying one and must stay above it,
// the third overlaps nothing and joins the second.
TEST_F(HeldQuads, ARunNeverPassesAnOverlappingOneAndJoinsOnlyPastClearRuns) {
  ui::ColourRect root, first, shade, second, third;
  root.setRect(0, 0, menutest::kW, menutest::kH);
  struct Place {
    ui::ColourRect* rect;
    std::uint32_t colour;
    float x, y;
    bool blend;
  };
  const Place places[] = {{&first, 0x80E02020, 10, 10, true},
                          {&shade, 0xFF6080FF, 60, 60, false},
                          {&second, 0x8020E020, 120, 120, true},
                          {&third, 0x802020E0, 400, 300, true}};
  for (const Place& p : places) {
    p.rect->setColour(p.colour);
    p.rect->blend = p.blend;
    p.rect->setRect(p.x, p.y, 100, 100);
    ASSERT_EQ(root.addChild(p.rect), 0);
  }
  // The root itself draws too: a white sheet under everything.
  root.blend = true;
  root.setColour(0xFFF0F0F0);

  const Drawn immediate = draw(root, false);
  const Drawn held = draw(root, true);
  EXPECT_EQ(held.runs, 5u);
  EXPECT_EQ(immediate.draws, 5u);
  // The sheet with the first; the shade; the second, above the shade, with the third.
  EXPECT_EQ(held.draws, 3u);
  ASSERT_EQ(held.pixels.size(), immediate.pixels.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < held.pixels.size(); ++i) differ += held.pixels[i] != immediate.pixels[i] ? 1 : 0;
  EXPECT_EQ(differ, 0u);
  // Where the second overlaps the shade it is drawn over it: green over the shaded sheet.
  pixels_ = held.pixels;
  const std::uint32_t overlap = at(140, 140);
  EXPECT_GT(test_support::Green(overlap), test_support::Blue(overlap)) << std::hex << overlap;
}

}  // namespace
