// The pictures of the menu entries the developer opens and judges: labels and
// spinners in every font with their shadows, outlines, alignment and
// shortening; the selectable items and buttons in their states; the rows,
// cards, hub button, list entries and skill panel. The fonts and text table
// come from the generated pack; the menu pictures are the sample data's own,
// written into the scratch folder with the test's item backgrounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/menu/scripted_menu_input.h"
#include "tests/ui/menu/menu_fixture.h"
#include "tools/makedata/menu_textures.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/models/menu_model.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/text_label.h"

namespace {

using menutest::kH;
using menutest::kW;
using test_support::Blue;
using test_support::Green;
using test_support::Red;

// Text ids of the generated table (font 1).
constexpr std::int32_t kCareer = 33;
constexpr std::int32_t kOptions = 35;
constexpr std::int32_t kArcade = 31;
constexpr std::int32_t kDifficulty = 17;
// The easy and hard ids are used as the two ends of a spinner's range, so the ids between them
// must be the steps in between.
constexpr std::int32_t kEasy = 18;
constexpr std::int32_t kHard = 20;
constexpr std::int32_t kGamesPerSet = 21;
constexpr std::int32_t kSound = 48;
constexpr std::int32_t kPlayers = 51;
constexpr std::int32_t kCourt = 52;

// A panel with rounded corners: a top colour fading to a bottom colour, a
// lighter edge, transparent outside.
ddswriter::Picture Panel(std::uint32_t w, std::uint32_t h, std::uint32_t top, std::uint32_t bottom,
                         std::uint8_t alpha) {
  // Works out d, the distance from a pixel's centre to the rounded outline, negative inside. For
  // 128 by 32, the left-edge pixel at y 16 has qx = 63.5 - 58 = 5.5 and qy below 0, so d = -0.5
  // and it belongs to the edge. The corner pixel (0, 0) has 5.5 in both, so d = 7.8 - 6 = 1.8 and
  // it stays transparent.
  return menutest::Picture(w, h, [=](std::uint32_t x, std::uint32_t y) {
    const float r = 6.0f;
    const float qx = std::fabs(x + 0.5f - w * 0.5f) - (w * 0.5f - r),
                qy = std::fabs(y + 0.5f - h * 0.5f) - (h * 0.5f - r);
    const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    if (d > 0.0f) return 0x00000000u;
    const float t = float(y) / float(h);
    // Blends one colour channel and returns it in its own position, so the three results can be
    // joined with OR.
    auto mix = [&](int shift) {
      const float a = float((top >> shift) & 0xFF), b = float((bottom >> shift) & 0xFF);
      float v = a + (b - a) * t;
      // Within 1.5 pixels of the outline the colour is raised by 60. The cap at 255 matters: a
      // larger value would spill into the next channel when shifted.
      if (d > -1.5f) v = std::min(255.0f, v + 60.0f);
      return std::uint32_t(v) << shift;
    };
    return std::uint32_t(alpha) << 24 | mix(16) | mix(8) | mix(0);
  });
}

// Sets up real fonts, texts and pictures over a scratch folder, with one root panel that the tests
// fill and draw. Each test saves a picture for the eye and then checks a few widget values and
// pixels.
class EntryPictures : public menutest::MenuTest {
 protected:
  bool mountPack() const override { return true; }

  void SetUp() override {
    MenuTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be looked
    // for here before the frame is used.
    if (HasFatalFailure()) return;
    if (!frame_.packMounted()) GTEST_SKIP() << "no generated data";
    // fonts and texts, as the boot loads them
    test_support::PackDataPath pack;
    // The table is loaded before the fonts because it says how many there are. Font n goes into
    // slot n - 1, and regular_ has room for four.
    ASSERT_EQ(table_.load(pack, "res"), 0);
    for (int n = 1; n <= table_.largestFont(); ++n)
      ASSERT_EQ(regular_[n - 1].load(pack, ("FONT" + std::to_string(n)).c_str(), false), 0) << n;
    // Font 50 has its own array and is loaded with the flag the numbered fonts do without. The
    // headings and literal names all use it.
    ASSERT_EQ(coded_[0].load(pack, "FONT50", true), 0);
    renderer_.setFonts(regular_, coded_, table_.largestFont());
    // the menu pictures and the test's backgrounds
    makedata::PackFiles pictures;
    makedata::AddMenuTextures(pictures);
    for (const auto& f : pictures) {
      // The pack names its files with backslashes; as paths in the scratch folder they need
      // forward slashes to end up in subfolders.
      std::string name = f.name;
      for (char& c : name)
        if (c == '\\') c = '/';
      writeFile(name, f.data);
    }
    // The last argument is the opacity. At 0x70, itemglass lets whatever is drawn beneath it show,
    // which the tag and the icon in Items rely on.
    writeTexture("itemon", Panel(128, 32, 0xF0A040, 0xB05010, 0xF0));
    writeTexture("itemoff", Panel(128, 32, 0x34506C, 0x1C2C40, 0xD0));
    writeTexture("itemglass", Panel(128, 32, 0x6080A0, 0x304860, 0x70));
    writeTexture("check", menutest::Picture(128, 32, [](std::uint32_t x, std::uint32_t y) {
                   const bool frame = (x < 2 || x >= 126 || y < 2 || y >= 30);
                   const bool box =
                       x >= 100 && x < 124 && y >= 4 && y < 28 && (x < 103 || x >= 121 || y < 7 || y >= 25);
                   // The tick's centre line falls from row 12 at bx 4 to row 17 at bx 9, then
                   // rises from row 18 at bx 10 to row 7 at bx 21. Pixels up to two rows away
                   // count as tick.
                   const int bx = int(x) - 100, mark = int(y) - (bx < 10 ? bx + 8 : 28 - bx);
                   const bool tick = bx >= 4 && bx < 22 && mark >= -2 && mark <= 2;
                   // The frame and box are tested first, so they stay white where the tick runs
                   // into the box's right side.
                   return frame || box ? 0xFFFFFFFFu : tick ? 0xFF40E060u : 0x00000000u;
                 }));
    writeTexture("ballicon", menutest::Picture(64, 64, [](std::uint32_t x, std::uint32_t y) {
                   const float dx = x + 0.5f - 32, dy = y + 0.5f - 32, d = std::hypot(dx, dy);
                   if (d > 30) return 0x00000000u;
                   // The seam is part of a circle of radius 36 whose centre lies 40 to the left of
                   // the ball's. It crosses the middle row at dx = -4 and is drawn about 5 pixels
                   // wide.
                   const float seam = std::fabs(std::hypot(dx + 40, dy) - 36);
                   return seam < 2.5f ? 0xFFF8F8F0u : 0xFFC8E030u;
                 }));
    writeTexture("cardon", Panel(128, 128, 0x4A80C0, 0x203C70, 0xF0));
    writeTexture("cardoff", Panel(128, 128, 0x304050, 0x182028, 0xE0));
    writeMenuModels();
    // Created once the textures and models are written, and before the first load, which reads
    // from this folder.
    path_ = std::make_unique<test_support::FolderDataPath>(scratch_);
    // These globals point into the fixture, so TearDown must set them back to null before its
    // members go away.
    ui::sharedTextRenderer = &renderer_;
    ui::sharedTextTable = &table_;
    ui::sharedDataPath = path_.get();
    ui::uiClock = 0.0f;
    ASSERT_EQ(on_.load(*path_, "itemon", {0, 0, 128, 32}), 0);
    ASSERT_EQ(off_.load(*path_, "itemoff", {0, 0, 128, 32}), 0);

    root_.setRect(0, 0, kW, kH);
    // The panel borrows this array, so the length passed has to be the array's own; both use
    // kOverflow.
    root_.setOverflow(overflow_, kOverflow);
    backdrop_.blend = true;
    backdrop_.setCornerColours(0xFF3A5A8A, 0xFF3A5A8A, 0xFF16243C, 0xFF16243C);
    backdrop_.setRect(0, 0, kW, kH);
    // Added first so that it is drawn beneath everything the tests add later.
    ASSERT_EQ(root_.addChild(&backdrop_), 0);
  }

  // Also runs when SetUp skipped or failed part way, so each release here may meet an object that
  // was never loaded. The base TearDown comes last, after the resources are let go.
  void TearDown() override {
    on_.release();
    off_.release();
    for (ui::BitmapFont& f : regular_) f.release();
    for (ui::BitmapFont& f : coded_) f.release();
    table_.release();
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    ui::sharedDataPath = nullptr;
    ui::uiClock = 0.0f;
    MenuTest::TearDown();
  }

  // A small grey heading in font 50.
  void heading(ui::OwnedTextLabel& l, const char16_t* text, float x, float y) {
    // The label gets a position and no size, since a label's width comes from measuring its text.
    l.bind(&renderer_, text, 50);
    l.setRect(x, y, 0, 0);
    l.setScale(0.17f);
    l.setColour(0xB8C4D8);
    ASSERT_EQ(root_.addChild(&l), 0);
  }
  // The ASSERT leaves only this helper: after a failed add the test itself goes on. The root keeps
  // a pointer, so the widget must live until the drawing is done.
  void add(ui::MenuWidget& w, float x, float y, float width, float height) {
    w.setRect(x, y, width, height);
    ASSERT_EQ(root_.addChild(&w), 0);
  }
  // Draws the passes and then takes the pixels that at() and count() read. Pixel checks must
  // therefore follow this call, and they see the last drawn frame.
  void draw(const char* file) {
    ASSERT_EQ(frame_.drawPasses(root_), 0);
    grab();
    EXPECT_TRUE(frame_.save(file));
  }
  // Counts near-white only, so the tinted texts and the red guide line do not pass for text.
  static bool Lit(std::uint32_t c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) > 200; }

  static constexpr int kOverflow = 80;
  ui::TextTable table_;
  ui::BitmapFont regular_[4];
  ui::BitmapFont coded_[3];
  ui::TextRenderer renderer_;
  std::unique_ptr<test_support::FolderDataPath> path_;
  ui::MenuImage on_, off_;
  ui::MenuPanel root_;
  ui::MenuWidget* overflow_[kOverflow] = {};
  ui::ColourRect backdrop_;
};

TEST_F(EntryPictures, Labels) {
  // The headings and widgets are locals that the root merely points to, so the drawing has to
  // happen within the test body.
  ui::OwnedTextLabel headings[6];
  heading(headings[0], u"Fonts 1 to 4 and 50", 20, 12);
  heading(headings[1], u"Shadows: on white, coloured and black text", 20, 92);
  heading(headings[2], u"Bold outlines", 20, 172);
  heading(headings[3], u"Right-aligned to the line", 330, 172);
  heading(headings[4], u"Shortened to 90, 70 and 55 units", 20, 282);
  heading(headings[5], u"Spinners", 20, 404);

  // fonts
  ui::TextLabel fonts[4];
  // The same caption in fonts 1 to 4, side by side, so that differences come from the font alone.
  for (int n = 0; n < 4; ++n) {
    ASSERT_EQ(fonts[n].setSource(&renderer_, &table_, kCareer, n + 1), 0);
    fonts[n].setScale(0.3f);
    fonts[n].setColour(0xFFFFFF);
    add(fonts[n], 20.0f + 120.0f * float(n), 36, 0, 0);
  }
  ui::OwnedTextLabel font50;
  font50.bind(&renderer_, u"Font 50", 50);
  font50.setScale(0.3f);
  font50.setColour(0xFFFFFF);
  add(font50, 500, 36, 0, 0);

  // shadows
  ui::ColourRect light;
  light.blend = true;
  light.setColour(0xFFB0B8C4);
  // Added ahead of the texts so that it lies beneath them. It spans x 440 to 620, and of the four
  // labels only the black one, at 460, falls on it.
  add(light, 440, 108, 180, 50);
  ui::TextLabel shadows[4];
  const std::uint32_t shadowColours[4] = {0xFFFFFF, 0xFFD040, 0x40E070, 0x000000};
  const float shadowX[4] = {20, 150, 280, 460};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(shadows[i].setSource(&renderer_, &table_, kOptions, 1), 0);
    shadows[i].setScale(0.3f);
    shadows[i].setColour(shadowColours[i]);
    add(shadows[i], shadowX[i], 116, 0, 0);
  }

  // bold outlines
  ui::TextLabel bold[2];
  const std::uint32_t boldColours[2] = {0xFFFFFF, 0xFF9040};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(bold[i].setSource(&renderer_, &table_, kArcade, 1), 0);
    bold[i].setScale(0.35f);
    bold[i].setBold(true);
    bold[i].setColour(boldColours[i]);
    add(bold[i], 20.0f + 140.0f * float(i), 196, 0, 0);
  }

  // right-aligned
  ui::LineWidget guide;
  // Marks x = 620, the same x the three labels below are given, so the picture shows whether their
  // ends meet it.
  guide.setStart(620, 190);
  guide.setEnd(620, 270);
  guide.width = 0.5f;
  guide.colour = 0xFF5050;
  ASSERT_EQ(root_.addChild(&guide), 0);
  ui::TextLabel right[3];
  const std::int32_t rightIds[3] = {kDifficulty, kGamesPerSet, kSound};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(right[i].setSource(&renderer_, &table_, rightIds[i], 1), 0);
    right[i].setScale(0.25f);
    right[i].setColour(0xFFFFFF);
    // With alignment 1 the rect's x is where the text ends rather than where it starts.
    right[i].setAlignment(1);
    add(right[i], 620, 196.0f + 24.0f * float(i), 0, 0);
  }

  // shortened names over their widths
  const char16_t* name = u"Alexandra Fitzgerald";
  ui::OwnedTextLabel full;
  full.bind(&renderer_, name, 50);
  full.setScale(0.25f);
  full.setColour(0xFFFFFF);
  add(full, 20, 304, 0, 0);
  ui::OwnedTextLabel shortened[3];
  ui::ColourRect widths[3];
  const int limits[3] = {90, 70, 55};
  for (int i = 0; i < 3; ++i) {
    const float y = 334.0f + 20.0f * float(i);
    widths[i].blend = true;
    // The see-through bar uses the alpha in its own colour, 0x50.
    widths[i].ownAlpha = true;
    widths[i].setColour(0x50FFFFFF);
    // The bar is exactly as wide as the limit, so a name cut too late would visibly stick out past
    // it.
    add(widths[i], 20, y - 2, float(limits[i]), 18);
    shortened[i].bind(&renderer_, name, 50);
    shortened[i].setScale(0.25f);
    shortened[i].setColour(0xFFE080);
    add(shortened[i], 20, y, 0, 0);
    // Nothing has been drawn yet, so the layout is run by hand to give the label its final scale
    // before it is measured and cut.
    root_.layout();
    shortened[i].layout();
    shortened[i].shortenToWidth(limits[i]);
    // The cut text must be narrower than the limit, not merely equal to it.
    EXPECT_LT(shortened[i].textWidth(), limits[i]);
  }

  // spinners
  test_support::ScriptedMenuInput in;
  ui::TextIdSpinner ids;
  // Steps through the text ids 18 to 20; the single press below moves it on by one.
  ASSERT_EQ(ids.init(&renderer_, &table_, kEasy, kHard, 1), 0);
  ids.setScale(0.3f);
  ids.setColour(0xFFFFFF);
  add(ids, 20, 426, 0, 0);
  // nextFrame is not called in this test, so right stays held and each later dispatch counts as
  // another press.
  in.right = true;
  ids.dispatchInput(in);
  ui::NumberSpinner number;
  ASSERT_EQ(number.init(&renderer_, &table_, 5, 12, 1), 0);
  number.setScale(0.3f);
  number.setColour(0xFFD040);
  add(number, 200, 426, 0, 0);
  // The number starts at its lower bound, so three presses take it from 5 to 8, still below the
  // upper bound of 12.
  for (int i = 0; i < 3; ++i) number.dispatchInput(in);
  EXPECT_EQ(number.value(), 8);

  draw("ui_labels.png");
  // Every label's rect is the renderer's measure.
  for (ui::TextLabel* l : {&fonts[0], &fonts[3], &shadows[1], &right[1]}) {
    // Measured again with the label's own font, spacing and effective scale; the expected width
    // therefore follows the fonts in the pack instead of being written down here.
    EXPECT_FLOAT_EQ(l->rect().width,
                    float(renderer_.textWidth(l->text(), l->length(), l->font(), l->effectiveScale(), l->spacing())));
  }
  // The right-aligned texts end at the line.
  int rightmost = -1;
  // The scan stops at x 617, short of the guide at 620, and the guide's green and blue of 0x50
  // would fail Lit anyway. The bounds below then ask that the text end no more than 15 units
  // before the line.
  for (int y = 190; y < 270; ++y)
    for (int x = 560; x < 618; ++x)
      if (Lit(at(x, y))) rightmost = std::max(rightmost, x);
  EXPECT_GE(rightmost, 605);
  EXPECT_LE(rightmost, 620);
  // A white shadow under the black text: white pixels on the light panel.
  EXPECT_GT(count(455, 108, 620, 158, [](std::uint32_t c) { return Red(c) > 240 && Green(c) > 240; }), 20);
}

TEST_F(EntryPictures, Items) {
  ui::OwnedTextLabel headings[5];
  heading(headings[0], u"Items: normal, selected, toggles off and on, image toggle", 20, 12);
  heading(headings[1], u"List item with icon, labelled item with title", 20, 92);
  heading(headings[2], u"Circle buttons and menu buttons: plain, bordered, pulsing", 20, 172);
  heading(headings[3], u"Player slots at alpha 0.8: marker left", 20, 292);
  heading(headings[4], u"marker right", 330, 292);

  ui::FontTextItem normal, selected;
  ui::ToggleItem toggleOff, toggleOn;
  ui::ImageToggleItem checked;
  // The five kinds share a base, so one loop can place and caption them; what sets them apart is
  // done separately before and after it.
  ui::FontTextItem* row1[] = {&normal, &selected, &toggleOff, &toggleOn, &checked};
  const std::int32_t ids1[] = {kCareer, kCareer, kSound, kSound, kCourt};
  ui::MenuImage check;
  ASSERT_EQ(check.load(*path_, "check", {0, 0, 128, 32}), 0);
  checked.setTag(&check);
  ui::MenuImage glass;
  ASSERT_EQ(glass.load(*path_, "itemglass", {0, 0, 128, 32}), 0);
  for (int i = 0; i < 5; ++i) {
    // Items 112 wide at steps of 122 leave 10 between them, and the last ends at 20 + 488 + 112 =
    // 620.
    row1[i]->setRect(20.0f + 122.0f * float(i), 34, 112, 30);
    ASSERT_EQ(row1[i]->setTextId(&on_, &off_, ids1[i]), 0);
    row1[i]->setTextScale(0.25f);
    row1[i]->setColour(0xFFFFFF);
    // Comes after the text and its scale, because both decide the width that is being centred.
    row1[i]->centreText();
    ASSERT_EQ(root_.addChild(row1[i]), 0);
  }
  // The tag shows through a see-through background.
  checked.setImages(&glass, &glass);
  // Selected after the images are in place; the unselected ones beside them show the off state for
  // comparison.
  selected.select();
  toggleOn.select();
  checked.select();

  ui::ListItem listItem;
  ui::MenuImage icon;
  ASSERT_EQ(icon.load(*path_, "ballicon", {0, 0, 64, 64}), 0);
  listItem.setRect(20, 114, 200, 40);
  ASSERT_EQ(listItem.setTextId(&on_, &off_, kPlayers), 0);
  listItem.setTextScale(0.25f);
  listItem.setColour(0xFFFFFF);
  listItem.setIcon(&icon);
  // A 32-unit icon at 4, 4 leaves an even margin in the row's height of 40.
  listItem.icon().setRect(4, 4, 32, 32);
  listItem.setIndent(30);
  ASSERT_EQ(root_.addChild(&listItem), 0);
  // Drawn under a see-through background, so the icon shows.
  listItem.setImages(&glass, &glass);
  ui::LabelledItem labelled;
  labelled.setRect(250, 114, 220, 40);
  ASSERT_EQ(labelled.setup(&on_, &off_, kDifficulty), 0);
  labelled.setTitleColour(0xFFFFFF);
  labelled.activate();
  ASSERT_EQ(root_.addChild(&labelled), 0);

  ui::CircleButtonItem circles[3];
  ui::MenuButton buttons[3];
  const std::int32_t buttonIds[3] = {kArcade, kCareer, kOptions};
  // Column 0 is plain, column 1 selected, and column 2 selected and pulsing, so the selection
  // border can be seen with and without the pulse.
  for (int i = 0; i < 3; ++i) {
    circles[i].setRect(20.0f + 150.0f * float(i), 196, 130, 30);
    ASSERT_EQ(circles[i].setup(buttonIds[i]), 0);
    // setup gives the button its parts before load fetches their pictures.
    ASSERT_EQ(circles[i].load(), 0);
    circles[i].face().setCapsuleColour(0x3E6FA8);
    circles[i].setPulse(i == 2);
    if (i > 0) circles[i].select();
    ASSERT_EQ(root_.addChild(&circles[i]), 0);

    buttons[i].setRect(20.0f + 150.0f * float(i), 240, 130, 30);
    ASSERT_EQ(buttons[i].setTextId(buttonIds[i]), 0);
    ASSERT_EQ(buttons[i].load(*path_), 0);
    buttons[i].centreText();
    buttons[i].setFaceColour(0xE8ECF4);
    buttons[i].setBorderColour(0xFFB020);
    buttons[i].setPulse(i == 2);
    if (i > 0) buttons[i].select();
    ASSERT_EQ(root_.addChild(&buttons[i]), 0);
  }

  // Two columns of five boxes that differ only in the side of the marker: build(true) puts it on
  // the left.
  ui::PlayerSlotBox slots[2][5];
  const char16_t* names[5] = {u"Computer", u"Ann Lee", u"Bo Chen", u"Carla Dominguez-Ferreira", u"Dev Patel"};
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < 5; ++i) {
      ui::PlayerSlotBox& s = slots[side][i];
      s.setRect(20.0f + 310.0f * float(side), 314.0f + 30.0f * float(i), 260, 20);
      ASSERT_EQ(s.build(side == 0), 0);
      ASSERT_EQ(s.load(*path_), 0);
      // Slot 0 is the computer's and the others are players', which decides the marker's label and
      // its colour.
      s.setSlot(i);
      // The fourth name is too long for the box on purpose, to show the shortening.
      ASSERT_EQ(s.setLiteral(names[i]), 0);
      s.setAlpha(0.8f);
      ASSERT_EQ(root_.addChild(&s), 0);
    }
  }

  ui::uiClock = 0.25f;  // the pulsing grey half way
  draw("ui_items.png");
  // The box is drawn at half its 0.8, while its marker keeps the full 0.8, so the marker stands
  // out from the background.
  EXPECT_FLOAT_EQ(slots[0][0].drawnAlpha(), 0.4f);
  EXPECT_FLOAT_EQ(slots[0][0].marker().drawnAlpha(), 0.8f);
  // COM markers red, player markers blue.
  auto reddish = [](std::uint32_t c) { return Red(c) > Blue(c) + 60; };
  auto bluish = [](std::uint32_t c) { return Blue(c) > Red(c) + 40; };
  // The areas lie a few units inside the marker's end of each box. Slot 0 covers y 314 to 334 and
  // slot 1 starts 30 lower, so the rows do not mix.
  EXPECT_GT(count(22, 316, 70, 332, reddish), 100) << "COM on the left";
  EXPECT_GT(count(542, 316, 586, 332, reddish), 100) << "COM on the right";
  EXPECT_GT(count(22, 346, 70, 362, bluish), 100) << "P1 on the left";
  EXPECT_LT(count(22, 346, 70, 362, reddish), 10);
  EXPECT_FALSE(slots[0][3].literalCaption().count() > 0 && slots[0][3].literalCaption().textWidth() >= 90)
      << "the long name is shortened to 90";
}

TEST_F(EntryPictures, Rows) {
  ui::OwnedTextLabel headings[5];
  heading(headings[0], u"Value rows: small and popped", 20, 8);
  heading(headings[1], u"Option row and compact option row (active: arrows swing)", 20, 102);
  heading(headings[2], u"Icon card", 20, 200);
  heading(headings[3], u"Grown hub button, image and text list entries", 190, 200);
  heading(headings[4], u"Captioned panel (a value above 100 is a full bar)", 190, 330);

  ui::ValueRow small, popped;
  ui::ValueRow* values[] = {&small, &popped};
  // Both rows are built alike; selecting the second one further down is what makes it pop.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(values[i]->build(&on_, &off_, i == 0 ? kCareer : kArcade), 0);
    ASSERT_EQ(values[i]->loadIcon("ballicon", {0, 0, 64, 64}), 0);
    values[i]->setTitleColour(0xFFFFFF);
    add(*values[i], 20.0f + 300.0f * float(i), 30, 280, 40);
  }
  popped.select();

  ui::OptionRow option;
  // The value runs from 1 to 9 and starts at 1, so the four presses below bring it to 5.
  ASSERT_EQ(option.build(&on_, &off_, kGamesPerSet, 1, 9), 0);
  ASSERT_EQ(option.load("ballicon"), 0);
  option.setTitleColour(0xFFFFFF);
  option.setTitleScale(0.22f);
  add(option, 20, 124, 520, 30);
  ui::CompactOptionRow compact;
  ASSERT_EQ(compact.build(&on_, &off_, kDifficulty, kEasy, kHard), 0);
  ASSERT_EQ(compact.load(nullptr), 0);
  compact.setTitleColour(0xFFFFFF);
  compact.setTitleScale(0.22f);
  add(compact, 20, 162, 520, 30);
  // Activated before the input is sent, and left active for the drawing so that the arrows swing.
  option.activate();
  compact.activate();
  test_support::ScriptedMenuInput in;
  for (int i = 0; i < 4; ++i) {
    in.right = true;
    option.dispatchInput(in);
  }
  in.right = true;
  compact.dispatchInput(in);

  // Declared ahead of the card, so the card, whose model is shown in this scene, is destroyed
  // first.
  ui::MenuScene scene;
  ASSERT_EQ(scene.create(), 0);
  // The frame needs the scene's world before draw, or the card would appear without its model.
  frame_.setWorld(scene.world());
  ui::IconCard card;
  card.setModelScales(70.0f, 90.0f);
  card.setUpright(true);
  ASSERT_EQ(card.build(kCourt, {65, 70, 10, 10}), 0);
  ASSERT_EQ(card.load("quest", {}, "cardon", "cardoff", {0, 0, 128, 128}), 0);
  card.setTitleColour(0xFFFFFF);
  card.setTitleX(12);
  add(card, 20, 222, 130, 130);
  card.select();

  ui::HubButton hub;
  hub.setRect(190, 226, 165, 30);
  hub.button().setTitleInRow(true);
  ASSERT_EQ(hub.build(kOptions), 0);
  ASSERT_EQ(hub.load(), 0);
  hub.button().face().setCapsuleColour(0xC03346);
  ASSERT_EQ(root_.addChild(&hub), 0);
  // Activation is what makes the hub button grow; the check below expects a scale of 1.1.
  hub.activate();

  ui::ImageListEntry plate;
  plate.setRect(390, 226, 165, 30);
  // The same image serves for both states, so the plate looks alike whether selected or not.
  ASSERT_EQ(plate.build(&off_, &off_, kPlayers), 0);
  ASSERT_EQ(plate.load(), 0);
  plate.setTitleColour(0xFFFFFF);
  plate.setTitleScale(0.25f);
  plate.title().setRect(20, 4, 0, 0);
  ASSERT_EQ(root_.addChild(&plate), 0);

  ui::TextListEntry text;
  text.setRect(190, 276, 365, 30);
  ASSERT_EQ(text.build(&on_, &off_, u"Slot 1   Ann Lee   $12,500"), 0);
  text.setTitleScale(0.22f);
  text.caption().setColour(0xFFFFFF);
  text.caption().setRect(14, 6, 0, 0);
  ASSERT_EQ(root_.addChild(&text), 0);

  ui::CaptionedPanel panel;
  ASSERT_EQ(panel.build(), 0);
  // The values 140 and 160 exceed the 100 units a bar can show, which tests the limit; the rest
  // leave a remainder to draw.
  const float attributes[16] = {0, 0, 0, 0, 140, 160, 30, 60, 70, 80, 40, 50, 20, 35, 50, 60};
  panel.setValues(attributes);
  add(panel, 190, 352, 230, 60);

  ui::uiClock = 5.2f;  // the card turned 14 degrees past a whole turn
  draw("ui_rows.png");
  // The scene is a local and the frame outlives it, so the frame must let go of the world before
  // the test returns.
  frame_.setWorld(nullptr);

  EXPECT_FLOAT_EQ(small.iconScale(), 0.43f);
  // Only a lower bound, as selection is expected to enlarge the icon beyond the resting 0.43 of
  // the small row.
  EXPECT_GT(popped.iconScale(), 0.43f);
  EXPECT_FLOAT_EQ(hub.button().scale(), 1.1f);
  EXPECT_EQ(option.value(), 5);
  // The first arrow points right: its left edge is tall, its tip short.
  const ui::WidgetRect a = option.firstArrow().absoluteRect();
  // Widget y is negative downwards in the absolute rect, while pixel rows count down from the top,
  // hence the minus sign.
  const int ax = int(std::lround(a.x)), ay = int(std::lround(-a.y));
  auto white = [](std::uint32_t c) { return Red(c) > 180 && Green(c) > 180 && Blue(c) > 160; };
  // Compares two strips three pixels wide, one at the arrow's left edge and one near its tip. An
  // arrow pointing left would reverse the counts, and a plain block would make them equal.
  EXPECT_GT(count(ax + 1, ay, ax + 4, ay + 19, white), count(ax + 7, ay, ax + 10, ay + 19, white) + 10);
  // The full bar: 100 units lit and nothing dim after it; the others end in
  // their dim remainder.
  const int barY = 352 + 21 + 2;
  // The bar starts at x 190 with one unit per value, so 98 is still inside the full bar and 103 is
  // just past its end.
  EXPECT_TRUE(white(at(190 + 98, barY)));
  EXPECT_FALSE(white(at(190 + 103, barY)));
  EXPECT_LT(Red(at(190 + 110, barY)), 120) << "no remainder after a full bar";
}

}  // namespace
