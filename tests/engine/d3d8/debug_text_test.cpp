// The debug character set printed through a camera on the real layer, and a
// picture of it.
#include <cstdlib>
#include <string>

#include "engine/core/image/charset.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/engine/d3d8/raster_fixture.h"

namespace {

class DebugTextTest : public RasterTest {
 protected:
  void TearDown() override {
    if (charset_ != nullptr) DestroyDebugCharset(charset_);
    RasterTest::TearDown();
  }
  Raster* charset_ = nullptr;
};

TEST_F(DebugTextTest, TextPrintedThroughACameraLandsOnItsPixels) {
  const RGBA yellow{255, 230, 40, 255}, clear{0, 0, 0, 0};
  charset_ = CreateDebugCharset(&yellow, &clear);
  ASSERT_NE(charset_, nullptr);
  clearCamera(0xFF102040);
  ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  EXPECT_EQ(PrintDebugText(charset_, "Courtmarch 0123", 4, 4), charset_);
  EXPECT_EQ(PrintDebugText(charset_, "ABCDEFGHIJKLMNOPQRST", 0, 22), charset_);
  EXPECT_EQ(PrintDebugText(charset_, "abcdefghijklmnopqrst", -4, 40), charset_);
  EXPECT_EQ(PrintDebugText(charset_, "uvwxyz UVWXYZ !?.,:;", 2, 58), charset_);
  EXPECT_EQ(PrintDebugText(charset_, "([{<+-*/=>}]) \"#$%&'", 2, 76), charset_);
  EXPECT_EQ(PrintDebugText(charset_, "edge~\x7f", kWindowWidth - 36, kWindowHeight - 10), charset_);
  EndCameraUpdate(camera_);

  const std::vector<std::uint32_t> pixels = backBuffer();
  win32test::Picture picture;
  picture.width = kWindowWidth;
  picture.height = kWindowHeight;
  for (std::uint32_t p : pixels) picture.pixels.push_back(p & 0xFFFFFF);
  if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/debug_text.png", picture));
  }
  // 'I' of the second line (glyph cell at x = 64): its stem is foreground;
  // the gap between two characters and the area right of the text keep the
  // clear colour, since the glyph background is transparent.
  auto at = [&](int x, int y) { return pixels[std::size_t(y) * kWindowWidth + x] & 0xFFFFFF; };
  int lit = 0;
  for (int y = 22; y < 36; ++y) {
    for (int x = 64; x < 72; ++x) lit += Near(at(x, y), 0xFFE628) ? 1 : 0;
  }
  EXPECT_GT(lit, 10) << "the I is drawn";
  EXPECT_EQ(at(150, 10), 0x102040u) << "right of the first line";
  EXPECT_EQ(at(0, 22), 0x102040u) << "the A's blank first column";
  EXPECT_EQ(at(4, 118), 0x102040u) << "below the text";
  // The whole text area holds only the two colours (point sampling).
  for (int y = 22; y < 36; ++y) {
    for (int x = 0; x < 160; ++x) {
      const std::uint32_t p = at(x, y);
      ASSERT_TRUE(p == 0x102040u || Near(p, 0xFFE628)) << x << "," << y << " " << std::hex << p;
    }
  }
}

TEST_F(DebugTextTest, PrintingOutsideACameraUpdateIsRefused) {
  const RGBA white{255, 255, 255, 255}, black{0, 0, 0, 255};
  charset_ = CreateDebugCharset(&white, &black);
  ASSERT_NE(charset_, nullptr);
  EXPECT_EQ(charset_->width, 128);
  clearError();
  EXPECT_EQ(PrintDebugText(charset_, "late", 0, 0), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrNoCurrentCamera);
}

}  // namespace
