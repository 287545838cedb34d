// The generated text table and fonts, loaded from the build's data pack as
// the boot does and drawn through a parallel camera on the real Direct3D 8
// layer into a 640 x 480 window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"
#include "engine/core/maths/bbox.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_state.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/windows.h"
#include "tests/support/menu/data_paths.h"
#include "tests/ui/ui_bytes.h"
#include "tools/makedata/texts.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/text_ids.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Widens char by char, which is right for ASCII only; other text has to be written as a u""
// literal.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Starts the engine on a real window for each test and records how far the start got. gtest runs
// TearDown even when SetUp skips or stops at a failed assertion, so each step of the teardown
// first checks that its counterpart was reached.
class GeneratedFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("CM_BIN_DIR");
    pack_ = fs::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    // Skips before anything is created, which leaves window_ null and reached_ at 0, so TearDown
    // has almost nothing to undo.
    if (bin == nullptr || !fs::exists(pack_)) GTEST_SKIP() << "no generated data";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    d3d8test::ResetAll();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "uifonts";
    RegisterClassA(&wc);
    window_ =
        CreateWindowExA(0, "uifonts", "fonts", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    // The engine is opened with a pointer to this array, whose one element is the window handle.
    platform_[0] = window_;
    SetEngineDeviceSource(GetD3D8DeviceRecord);
    ASSERT_TRUE(InitEngine(nullptr, 0, 0x10000));
    // Raised after each successful step: 1 for initialised, 2 for opened, 3 for started. An
    // assertion that fails in between leaves the count at the last step that has to be undone.
    reached_ = 1;
    ASSERT_TRUE(OpenEngine(platform_));
    reached_ = 2;
    ASSERT_TRUE(StartEngine());
    reached_ = 3;
    // The prefix given here is the one that the paths in boot() start with; the two must stay the
    // same.
    ASSERT_EQ(PackFileSystem::mount(pack_.c_str(), "data\\"), 1);
    mounted_ = true;
    // Has to be in place before boot() reads the font pages, which are textures.
    SetTextureReadCallback(ReadDdsTexture);

    // The interface camera: parallel, a view window of 40 by 30 around the
    // middle of the plane the renderer maps the virtual screen onto.
    frame_ = CreateFrame();
    camera_ = CreateCamera();
    ASSERT_NE(camera_, nullptr);
    SetCameraFrame(camera_, frame_);
    // Both rasters have the size of the window, which is also what Lit assumes when it indexes the
    // pixels.
    colour_ = CreateRaster(kWidth, kHeight, 0, kRasterTypeCamera);
    depth_ = CreateRaster(kWidth, kHeight, 0, kRasterTypeZBuffer);
    SetCameraFrameBuffer(camera_, colour_);
    SetCameraZBuffer(camera_, depth_);
    SetCameraProjection(camera_, kCameraParallel);
    const Vec2 window{40.0f, 30.0f};
    SetCameraViewWindow(camera_, &window);
    SetCameraNearClipPlane(camera_, 0.1f);
    SetCameraFarClipPlane(camera_, 100.0f);
    // Turned to look down -z, so that x grows to the right on screen.
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // This is the middle of a 640 by 480 screen whose y runs from 0 at the top to -480 at the
    // bottom.
    const Vec3 at{320.0f, -240.0f, 10.0f};
    // The rotation replaces whatever the frame held, so it comes first; the translation is then
    // added after it and is not turned by it.
    RotateFrame(frame_, &up, 180.0f, kCombineReplace);
    TranslateFrame(frame_, &at, kCombinePostConcat);
  }

  // Undoes SetUp in reverse. Fonts, camera and rasters hold engine resources and go before the
  // engine stops, and the count of live Direct3D objects is taken only after the engine has shut
  // down, so that a leak shows up there.
  void TearDown() override {
    for (ui::BitmapFont& f : regular_) f.release();
    for (ui::BitmapFont& f : coded_) f.release();
    table_.release();
    if (camera_ != nullptr) {
      // The frame is taken off first, so that camera and frame can be destroyed one after the
      // other with no link left between them.
      SetCameraFrame(camera_, nullptr);
      DestroyCamera(camera_);
    }
    if (frame_ != nullptr) DestroyFrame(frame_);
    if (colour_ != nullptr) DestroyRaster(colour_);
    if (depth_ != nullptr) DestroyRaster(depth_);
    if (mounted_) PackFileSystem::unmount();
    if (reached_ >= 3) StopEngine();
    if (reached_ >= 2) CloseEngine();
    if (reached_ >= 1) TermEngine();
    if (window_ != nullptr) {
      EXPECT_EQ(d3d8test::LiveObjectCount(), 0u) << "Direct3D objects left alive";
      SetEngineDeviceSource(nullptr);
      d3d8test::ResetAll();
      DestroyWindow(window_);
      UnregisterClassA("uifonts", nullptr);
      SDL_Quit();
    }
  }

  // What the boot does: the table, the regular fonts up to its largest font
  // number, font 50 with its code table, then the renderer.
  void boot() {
    // Maps a resource name to its path in the mounted pack: "x" becomes "data\x". Returning 0
    // reports success.
    test_support::FunctionDataPath path([](std::string& out, std::string_view name) {
      out = "data\\" + std::string(name);
      return 0;
    });
    ASSERT_EQ(table_.load(path, "res"), 0);
    // These bounds guard the loop below: regular_ has four elements, and font n is stored at n -
    // 1.
    ASSERT_GE(table_.largestFont(), 1);
    ASSERT_LE(table_.largestFont(), 4);
    for (int n = 1; n <= table_.largestFont(); ++n) {
      EXPECT_EQ(regular_[n - 1].load(path, ("FONT" + std::to_string(n)).c_str(), false), 0) << n;
    }
    // Font 50 is the first of the coded fonts. The other two elements stay unloaded.
    EXPECT_EQ(coded_[0].load(path, "FONT50", true), 0);
    renderer_.setFonts(regular_, coded_, table_.largestFont());
  }

  void clear() {
    // The green of the background, 0x28, lies well below the 0x80 that Lit looks for, so a cleared
    // screen counts as unlit.
    const RGBA background{0x18, 0x28, 0x48, 0xFF};
    ASSERT_NE(ClearCamera(camera_, &background, 3), nullptr);
  }

  // Call it after EndCameraUpdate, when the drawing of the frame is complete. The pixels come row
  // by row from the top, kWidth to a row.
  std::vector<std::uint32_t> frameBuffer() {
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    EXPECT_EQ(int(w), kWidth);
    return pixels;
  }

  // Pixels brighter than the background in a window of the screen.
  static int Lit(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
    // Brightness is judged by the green byte alone: white and 0x80D0FF count, the background does
    // not. The window is clipped to the screen, so a caller may pass edges beyond it, and x1 and
    // y1 are exclusive.
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x)
        n += ((px[std::size_t(y) * kWidth + x] >> 8) & 0xFF) > 0x80;
    }
    return n;
  }

  // Box whose minimum corner is the pen's start and the line's top, in the
  // virtual screen with y upwards (the top edge is 0).
  static BoundingBox At(float x, float top) {
    // The maximum corner stays zero. A top of 100 becomes y = -100.
    BoundingBox b{};
    b.min = {x, -top, 0};
    return b;
  }

  // Draws at full alpha with no extra spacing. For fonts 1 to 4 the string must already hold glyph
  // indices, while font 50 takes character codes.
  void text(const std::u16string& s, int font, float x, float top, float scale, std::uint32_t colour, int align = 0) {
    renderer_.drawText(At(x, top), s.data(), static_cast<std::uint32_t>(s.size()), font, align, scale, 1.0f, colour,
                       0.0f);
  }

  fs::path pack_;
  HWND window_ = nullptr;
  void* platform_[1] = {nullptr};
  // Number of engine start steps done, from 0 to 3; TearDown undoes just these.
  int reached_ = 0;
  bool mounted_ = false;
  Frame* frame_ = nullptr;
  Camera* camera_ = nullptr;
  Raster* colour_ = nullptr;
  Raster* depth_ = nullptr;
  ui::TextTable table_;
  // Font n is at index n - 1.
  ui::BitmapFont regular_[4];
  ui::BitmapFont coded_[3];
  ui::TextRenderer renderer_;
};

// Walks the ids the code requires and checks each unit of their texts against the font the entry
// names. The assertions on the font number come before it is used as an index.
TEST_F(GeneratedFontsTest, EveryTextTheCodeAsksForIsInTheTableInAFontThatHoldsItsGlyphs) {
  boot();
  for (std::int32_t id : ui::RequiredTextIds()) {
    const ui::TextEntry* e = table_.find(id);
    ASSERT_NE(e, nullptr) << "text id " << id;
    ASSERT_GE(e->font, 1);
    ASSERT_LE(e->font, 4);
    EXPECT_GT(e->length, 0) << id;
    for (int i = 0; i < e->length; ++i) {
      EXPECT_TRUE(regular_[e->font - 1].hasGlyph(e->text[i])) << "text id " << id << " unit " << i;
    }
  }
  for (int n = 1; n <= 4; ++n) {
    // Other tests here use 200 as a character no regular font has, which relies on this limit.
    EXPECT_LT(regular_[n - 1].glyphCount(), 150);
    EXPECT_GE(regular_[n - 1].pageCount(), 1);
    for (int p = 1; p <= regular_[n - 1].pageCount(); ++p) EXPECT_NE(regular_[n - 1].pageTexture(0), nullptr);
  }
}

// Adds up glyph advances by hand and compares them with the renderer's measure, for texts, scaled
// texts, numbers and characters the font lacks.
TEST_F(GeneratedFontsTest, MeasuredWidthsAreTheSumsOfTheAdvancesAndUnknownCharactersFallBack) {
  boot();
  const ui::TextEntry* title = table_.find(298);
  ASSERT_NE(title, nullptr);
  const ui::BitmapFont& f = regular_[title->font - 1];
  int advances = 0;
  for (int i = 0; i < title->length; ++i) advances += f.glyphWidth(title->text[i]);
  // The advances are summed as integers, scaled once and then cut to an integer. Rounding each
  // glyph by itself would give other totals.
  EXPECT_EQ(renderer_.textWidth(title->text, title->length, title->font, 1.0f, 0.0f),
            int(advances * ui::kTextUnitsPerTexel));
  EXPECT_EQ(renderer_.textWidth(title->text, title->length, title->font, 0.25f, 0.0f),
            int(advances * 0.25f * ui::kTextUnitsPerTexel));
  // 2004 in font 1 is glyphs 2, 0, 0, 4.
  EXPECT_EQ(renderer_.numberWidth(2004, 1, 1.0f, 0.0f),
            int((2 * f.glyphWidth(0) + f.glyphWidth(2) + f.glyphWidth(4)) * ui::kTextUnitsPerTexel));

  const ui::BitmapFont& box = coded_[0];
  // The glyph drawn for a code that the table does not have. It must exist, since the widths below
  // are built from it.
  const std::int32_t fallback = box.glyphFor(ui::kFallbackCode, true);
  ASSERT_GE(fallback, 0);
  const std::u16string unknown = u"A\u0101\u4e2d";  // neither is in the code table
  EXPECT_EQ(box.glyphFor(u'\u0101', true), fallback);
  // The name keyboard's accented letters have glyphs of their own.
  for (char16_t c : std::u16string(u"ÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜàáâãäåæçèéêëìíîïñòóôõöøùúûü")) {
    const std::int32_t g = box.glyphFor(c, true);
    // A code that fell back would still give a valid index, so being different from the fallback
    // is what proves a glyph of its own.
    EXPECT_GE(g, 0) << int(c);
    EXPECT_NE(g, fallback) << int(c);
  }
  // One width for 'A' and two of the fallback, since both other characters are unknown.
  EXPECT_EQ(renderer_.textWidth(unknown.data(), 3, 50, 1.0f, 0.0f),
            int((box.glyphWidth(box.glyphFor(u'A', true)) + 2 * box.glyphWidth(fallback)) * ui::kTextUnitsPerTexel));
  // In a regular font a character past its glyphs is nothing at all.
  const std::u16string beyond = {static_cast<char16_t>(makedata::RegularGlyphIndex('A')), u'\u0101', 200};
  // Only 'A' adds to the width; the other two have no glyph and, unlike in font 50, no box takes
  // their place.
  EXPECT_EQ(renderer_.textWidth(beyond.data(), 3, 1, 1.0f, 0.0f),
            int(f.glyphWidth(makedata::RegularGlyphIndex('A')) * ui::kTextUnitsPerTexel));
}

// Draws a page with all the fonts in one camera update, reads it back and counts bright pixels in
// bands where each line should be, and in strips where there should be none. It does not compare
// shapes.
TEST_F(GeneratedFontsTest, TextsAndNumbersDrawnThroughTheInterfaceCameraAreReadable) {
  boot();
  clear();
  ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  // Glyphs clamp their coordinates and then give the caller's addressing back.
  SetRenderState(kRenderStateTextureAddress, RenderStateValue(2));
  const ui::TextEntry* title = table_.find(298);
  // Alignment 1 makes x = 587 the right end of the text instead of its start.
  renderer_.drawText(At(587, 57), title->text, title->length, title->font, 1, 0.25f, 1.0f, 0xFFFFFF, 0.0f);
  text(makedata::RegularGlyphs("Font 1: Quick game, Options"), 1, 20, 100, 0.25f, 0xFFFFFF);
  text(makedata::RegularGlyphs("Font 2: Quit match? km/h"), 2, 20, 140, 0.25f, 0xFFE060);
  text(makedata::RegularGlyphs("Font 3: Serve into the marked box."), 3, 20, 180, 0.25f, 0x80FF80);
  text(makedata::RegularGlyphs("Font 4: Racket 7, Cap 2, Shoes 12"), 4, 20, 220, 0.25f, 0x80D0FF);
  text(Utf16("Font 50: Ada Lee vs. Bo Kim (") + u"\u0101" + Utf16(")"), 50, 20, 260, 0.25f, 0xFFFFFF);
  text(makedata::RegularGlyphs("Money and numbers:"), 1, 20, 310, 0.2f, 0xFFFFFF);
  char16_t money[ui::kFormatBufferSize];
  // Money strings are ASCII; fonts 1-4 take glyph indices.
  std::string m;
  // FormatMoney gives character codes, so the string is narrowed and then turned into glyph
  // indices before font 1 can draw it.
  for (const char16_t* p = ui::FormatMoney(2345678, money); *p != 0; ++p) m.push_back(char(*p));
  text(makedata::RegularGlyphs(m), 1, 260, 310, 0.2f, 0xFFE060);
  renderer_.drawNumber(At(600, 360), 1234567890, 1, 0, 0.3f, 1.0f, 0xFFFFFF, 0.0f);
  renderer_.drawNumber(At(600, 410), 0, 2, 0, 0.3f, 1.0f, 0xFF8080, 0.0f);
  renderer_.drawNumber(At(450, 410), 120, 3, 0, 0.3f, 1.0f, 0x80FF80, 2.0f);
  void* addressing = nullptr;
  // Read while the camera update is still open and after the last draw. The value 2 set before the
  // first draw must still be there, or the glyphs' own addressing has leaked to the caller.
  GetRenderState(kRenderStateTextureAddress, &addressing);
  EXPECT_EQ(addressing, RenderStateValue(2));
  SetRenderState(kRenderStateTextureAddress, RenderStateValue(1));
  EndCameraUpdate(camera_);
  const std::vector<std::uint32_t> px = frameBuffer();

  // Saves the frame as a picture when an output folder is named. The top byte is masked off,
  // leaving the colour.
  if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
    win32test::Picture out;
    out.width = kWidth;
    out.height = kHeight;
    out.pixels.resize(px.size());
    for (std::size_t i = 0; i < px.size(); ++i) out.pixels[i] = px[i] & 0xFFFFFF;
    win32test::SavePng(std::string(dir) + "/fonts.png", out);
  }
  // The right-aligned title ends at x 587; every line lies in its own band.
  EXPECT_GT(Lit(px, 400, 57, 587, 90), 200);
  EXPECT_EQ(Lit(px, 590, 40, 640, 95), 0);
  for (int top : {100, 140, 180, 220, 260, 310}) EXPECT_GT(Lit(px, 20, top, 640, top + 30), 300) << top;
  EXPECT_EQ(Lit(px, 0, 0, 18, 300), 0) << "nothing left of the pen's start";
  // Numbers grow leftwards from the units digit at the box's x.
  EXPECT_GT(Lit(px, 300, 360, 630, 390), 300);
  // The box's x is 600 for two of the numbers, and the units digit may reach to the right of it,
  // so the empty strip starts at 625.
  EXPECT_EQ(Lit(px, 640 - 15, 355, 640, 440), 0);
}

// Collects calls that must leave no trace into one frame, so a single count over the whole screen
// covers them. The last part then shows that font 50 does draw something for an unknown character.
TEST_F(GeneratedFontsTest, RefusedNumbersFontsAndMissingPagesDrawNothing) {
  boot();
  const std::u16string word = makedata::RegularGlyphs("Missing");
  const int before = renderer_.textWidth(word.data(), 7, 1, 0.3f, 0.0f);
  ui::BitmapFont pageless[4];
  // The glyph table of font 1 without its pages.
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, "data\\menu\\FONT1.ff");
  ASSERT_NE(stream, nullptr);
  // Loads the glyph table alone; without readPages the font has measures but no textures.
  ASSERT_EQ(pageless[0].loadTables(stream, false), 0);
  CloseStream(stream, nullptr);
  ui::TextRenderer bare;
  bare.setFonts(pageless, coded_, 1);
  // Widths come from the glyph table, so leaving the pages out must not move a layout.
  EXPECT_EQ(bare.textWidth(word.data(), 7, 1, 0.3f, 0.0f), before) << "a glyph without its page still measures";
  clear();
  ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  bare.drawText(At(20, 100), word.data(), 7, 1, 0, 0.3f, 1.0f, 0xFFFFFF, 0.0f);
  renderer_.drawNumber(At(300, 200), -5, 1, 0, 0.3f, 1.0f, 0xFFFFFF, 0.0f);
  // These lie on both sides of the two valid ranges, 1 to 4 and 50 to 52.
  for (int font : {0, 5, 49, 53, -1}) {
    renderer_.drawText(At(20, 300), word.data(), 7, font, 0, 0.3f, 1.0f, 0xFFFFFF, 0.0f);
    renderer_.drawNumber(At(300, 300), 42, font, 0, 0.3f, 1.0f, 0xFFFFFF, 0.0f);
  }
  // Font 50 draws texts, but a number in it is refused.
  renderer_.drawNumber(At(300, 400), 42, 50, 0, 0.3f, 1.0f, 0xFFFFFF, 0.0f);
  // Characters past the glyphs of a regular font.
  const std::u16string beyond = {200, u'\u0101', 0xFFFF};
  renderer_.drawText(At(20, 400), beyond.data(), 3, 1, 0, 0.3f, 1.0f, 0xFFFFFF, 0.0f);
  EndCameraUpdate(camera_);
  EXPECT_EQ(Lit(frameBuffer(), 0, 0, kWidth, kHeight), 0);

  // The same unknown character in font 50 draws its box.
  clear();
  ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  // Starts at the second unit, U+0101, and draws just that one.
  renderer_.drawText(At(100, 100), beyond.data() + 1, 1, 50, 0, 0.5f, 1.0f, 0xFFFFFF, 0.0f);
  EndCameraUpdate(camera_);
  EXPECT_GT(Lit(frameBuffer(), 100, 100, 140, 140), 40);
}

}  // namespace

// Feeds glyph rectangles whose edges cannot be held in 32 bits: INT_MAX + 1 is 2147483648 and
// INT_MIN - 1 is -2147483649. The check is that drawing returns 0; the pixels are not looked at.
TEST_F(GeneratedFontsTest, GlyphRectanglesAtTheEndsOfTheIntegerRangeDrawWithoutOverflow) {
  boot();
  // Rectangles whose right or bottom edge lies beyond 32 bits, on font 1's page.
  ui::BitmapFont edges[4];
  const uitest::Bytes bytes =
      uitest::FontBytes({{1, INT_MAX, INT_MAX, 1, 1}, {1, 1, 1, INT_MAX, INT_MAX}, {1, INT_MIN, INT_MIN, -1, -1}});
  ASSERT_EQ(uitest::ReadFrom(bytes, [&](BinaryStream* s) { return edges[0].loadTables(s, false); }), 0);
  // With real pages the glyphs are not skipped for want of a texture, so their rectangles do reach
  // the arithmetic.
  edges[0].readPages("FONT1");
  ASSERT_NE(edges[0].pageTexture(0), nullptr);
  ui::TextRenderer renderer;
  renderer.setFonts(edges, coded_, 1);
  // Glyph indices, one for each of the three rectangles.
  const char16_t text[] = {0, 1, 2};
  clear();
  ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  EXPECT_EQ(renderer.drawText(At(20, 100), text, 3, 1, 0, 0.3f, 1.0f, 0xFFFFFF, 0.0f), 0);
  EndCameraUpdate(camera_);
}
