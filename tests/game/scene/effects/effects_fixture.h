// The court and screen effects' tests: a device session over the sample pack
// with the sample court in view, the effects' data read from the pack, and
// the frame read back for the pictures.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Include/data_path_source.h"
#include "app/framework/dds_reader.h"
#include "engine/core/frame/camera.h"
#include "engine/core/image/dds.h"
#include "engine/core/image/image.h"
#include "game/scene/effects/foot_sample.h"
#include "game/scene/effects/surface_contact_listener.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/player_scene.h"

namespace effects_test {

constexpr int kWidth = 640, kHeight = 480;
using Pixels = std::vector<std::uint32_t>;

class PackData : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

// What the footprints tell: position x and z, foot, kind.
struct Contacts : SurfaceContactListener {
  std::vector<std::tuple<float, float, int, int>> heard;
  void onSurfaceContact(const float* p, std::int32_t foot, std::int32_t kind) override {
    heard.emplace_back(p[0], p[2], foot, kind);
  }
};

// Both feet in the air at (x, z), or one of them down there.
inline FeetSample Feet(int downFoot, float x, float z, float speed = 0.0f, int animation = 0) {
  FeetSample s;
  s.animation = animation;
  for (int f = 0; f < 2; ++f) {
    s.feet[f].down = f == downFoot;
    s.feet[f].speed = speed;
    s.feet[f].position = Vec3{x, 2.0f, z + (f == 1 ? 12.0f : -12.0f)};
    s.feet[f].angle = 90.0f;
    s.feet[f].hasDirection = true;
    s.feet[f].direction = Vec3{1, 0, 0};
  }
  return s;
}

// A walk along x: each foot lands in turn, a stride of `stride` apart, with
// a step in the air between landings.
inline std::vector<FeetSample> Walk(int landings, float stride, float z = 0.0f) {
  std::vector<FeetSample> track;
  for (int i = 0; i < landings; ++i) {
    track.push_back(Feet(-1, 200.0f + stride * float(i), z));
    track.push_back(Feet(i % 2 == 0 ? 1 : 0, 200.0f + stride * float(i), z));
  }
  return track;
}

class EffectsTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(view_.open(kWidth, kHeight));
    // The effects' pictures are DDS files, read as the game reads them.
    if (InstallDdsReader() != 0) {
      ASSERT_TRUE(RegisterImageFormat("dds", SoftwareDdsReader::read, nullptr));
    }
  }
  void TearDown() override {
    UninstallDdsReader();
    view_.close();
    stopSamplePack();
  }

  // The court, then `draw` inside the same camera update.
  Pixels frame(const std::function<void()>& draw) {
    EXPECT_TRUE(view_.begin());
    draw();
    EXPECT_TRUE(view_.end());
    return ReadFrame();
  }
  static void Save(const char* name, const Pixels& pixels) { SavePicture(name, pixels, kWidth); }
  static int Changed(const Pixels& a, const Pixels& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF) ? 1 : 0;
    return n;
  }

  PackData data_;
  makedata::CourtView view_;
};

}  // namespace effects_test
