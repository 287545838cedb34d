// The toolkit's drawing tests: the five-pass menu frame, a scratch data
// folder the test writes its pictures and models into, and helpers that read
// the frame back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/menu/menu_frame.h"
#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/menu_models.h"

namespace menutest {

namespace fs = std::filesystem;

inline constexpr int kW = test_support::MenuFrame::kWidth;
inline constexpr int kH = test_support::MenuFrame::kHeight;

// A picture from a function of the texel (x, y), 0xAARRGGBB.
template <typename F>
ddswriter::Picture Picture(std::uint32_t w, std::uint32_t h, F colour) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t c = colour(x, y);
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  }
  return p;
}

class MenuTest : public ::testing::Test {
 protected:
  virtual bool mountPack() const { return false; }
  virtual bool randomPlugin() const { return false; }

  void SetUp() override {
    test_support::MenuFrame::Options options;
    options.mountPack = mountPack();
    options.randomPlugin = randomPlugin();
    const std::string why = frame_.open(options);
    ASSERT_TRUE(why.empty()) << why;
    std::string templ = (fs::temp_directory_path() / "cm-menu-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    scratch_ = templ;
    fs::create_directories(scratch_ / "menu" / "textures");
  }

  void TearDown() override {
    EXPECT_EQ(frame_.close(), 0u) << "Direct3D objects left alive";
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

  // Written as "menu\textures\<name>.dds" of the scratch folder.
  void writeTexture(const std::string& name, const ddswriter::Picture& picture) {
    writeFile("menu/textures/" + name + ".dds", ddswriter::ArgbFile(picture, true).bytes());
  }
  // The generated menu models, textures and animations, from this engine's writers.
  void writeMenuModels() {
    makedata::PackFiles files;
    ASSERT_TRUE(makedata::MenuModelFiles(files));
    for (const auto& f : files) {
      std::string name = f.name;
      for (char& c : name)
        if (c == '\\') c = '/';
      writeFile(name, f.data);
    }
  }
  void writeFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
    const fs::path p = scratch_ / relative;
    fs::create_directories(p.parent_path());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }

  std::uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * kW + x]; }
  void grab() {
    pixels_ = frame_.pixels();
    ASSERT_EQ(pixels_.size(), std::size_t(kW) * kH);
  }
  // Pixels in [x0, x1) x [y0, y1) for which the test holds.
  template <typename Test>
  int count(int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) n += test(at(x, y)) ? 1 : 0;
    return n;
  }
  // The box of pixels for which the test holds: x0, y0, x1, y1 (inclusive); -1s
  // when none.
  template <typename Test>
  std::array<int, 4> box(Test test) const {
    std::array<int, 4> b{-1, -1, -1, -1};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (!test(at(x, y))) continue;
        if (b[0] < 0 || x < b[0]) b[0] = x;
        if (b[1] < 0) b[1] = y;
        if (x > b[2]) b[2] = x;
        b[3] = y;
      }
    return b;
  }

  test_support::MenuFrame frame_;
  fs::path scratch_;
  std::vector<std::uint32_t> pixels_;
};

inline bool Bright(std::uint32_t c) {
  return test_support::Red(c) > 128 || test_support::Green(c) > 128 || test_support::Blue(c) > 128;
}

}  // namespace menutest
