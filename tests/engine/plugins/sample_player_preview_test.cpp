// Every sample body, high detail and low, standing on the court in a row with
// a head variant and a racket each, posed by the engine's hierarchy and skin
// (build/test-artifacts/player_data_preview.png): upright, on their feet, and
// each in its own colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/attach.h"
#include "engine/plugins/skin.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/world_plugin.h"
#include "game/scene/game_extensions.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/sample_player.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// The lowest point of the body's skinned atomics in their bind pose: what
// the game's placement takes as the model's base height.
float BaseHeight(AtomicGroup* body) {
  float lowest = FLT_MAX;
  ForEachAtomic(
      body,
      [](Atomic* a, void* d) {
        if (GetGeometrySkin(a->geometry) == nullptr) return a;
        for (std::int32_t v = 0; v < a->geometry->vertexCount; ++v)
          *static_cast<float*>(d) = std::min(*static_cast<float*>(d), a->geometry->morphTargets[0].positions[v].y);
        return a;
      },
      &lowest);
  return lowest;
}

class SamplePlayerPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated sample pack";
    makedata::D3D8SessionOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.arenaSize = 0x400000;
    // The game's extensions too: the players are built as the game builds them.
    options.attach = [] {
      AttachEnginePlugins();
      AttachGameExtensions();
    };
    options.started = StartGameExtensions;
    session_.emplace(options);
    ASSERT_TRUE(session_->ok());
    ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted_ = true;
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
    SetImagePath("data\\effects\\textures\\");
    animations_ = makedata::ReadAnimationSet("data\\anim\\anims1.anl");
    ASSERT_EQ(animations_.size(), std::size_t(makedata::kAnimationSetCounts[0]));
  }
  void TearDown() override {
    makedata::DestroyAnimations(animations_);
    for (auto& p : players_) p.destroy();
    view_.close();
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    session_.reset();
  }

  bool mounted_ = false;
  std::optional<makedata::D3D8Session> session_;
  std::vector<Animation*> animations_;
  makedata::PosedPlayer players_[2 * makedata::kPlayerBodyCount];
  makedata::CourtView view_;
};

struct Figure {
  std::string body, heads;
  int variant, racket;
  int expression = 0;
};

TEST_F(SamplePlayerPreviewTest, EveryBodyStandsUprightWithItsHeadAndRacket) {
  ASSERT_TRUE(view_.open(kWidth, kHeight));
  // A row across the court facing the camera, high detail on the left, each
  // player with the next head variant, racket and head set.
  std::vector<Figure> bodies;
  for (int i = 0; i < 2 * makedata::kPlayerBodyCount; ++i) {
    const int detail = i / makedata::kPlayerBodyCount, b = i % makedata::kPlayerBodyCount;
    char heads[16];
    std::snprintf(heads, sizeof heads, "%s%02d", makedata::kPlayerHeadStems[detail][b == 0 ? 0 : 1], 1 + i % 8);
    bodies.push_back({makedata::kPlayerBodies[detail][b], heads, i % makedata::kPlayerHeadVariants, 1 + i % 10});
  }
  // The head variants of a man's and a woman's head set, close up, and the
  // four expressions of the face.
  std::vector<Figure> heads[3];
  for (int sex = 0; sex < 2; ++sex)
    for (int v = 0; v < makedata::kPlayerHeadVariants; ++v)
      heads[sex].push_back({sex == 0 ? "maleh" : "femhb2", sex == 0 ? "maleh03" : "femh05", v, 1});
  for (int e = 0; e < makedata::kFaceExpressions; ++e)
    heads[2].push_back({e % 2 == 0 ? "maleh" : "femhb4", e % 2 == 0 ? "maleh01" : "femh02", 0, 1, e});

  const Vec3 centre{-600, 0, 0};
  // The close-ups from nearer by, where the depth buffer parts the features
  // from the head as the game's cameras do at their distances.
  struct Row {
    const std::vector<Figure>* figures;
    float spacing, eyeHeight, across, distance;
    const char* picture;
  } rows[4] = {{&bodies, 62, 95, 780, 900, "player_data_preview.png"},
               {&heads[0], 34, 165, 250, 320, "player_data_heads_m.png"},
               {&heads[1], 34, 153, 250, 320, "player_data_heads_f.png"},
               {&heads[2], 30, 162, 130, 220, "player_data_faces.png"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    const int count = int(row.figures->size());
    ASSERT_LE(count, int(std::size(players_)));
    for (int i = 0; i < count; ++i) {
      const Figure& f = (*row.figures)[std::size_t(i)];
      SCOPED_TRACE(f.body + " " + f.heads);
      makedata::PosedPlayer& p = players_[i];
      ASSERT_TRUE(p.read(f.body.c_str(), f.heads.c_str(), f.variant, f.racket));
      ASSERT_TRUE(p.showExpression(f.expression));
      Vec3 at{centre.x, -BaseHeight(p.body()), centre.z + (float(i) - float(count - 1) / 2) * row.spacing};
      p.place(at, -90);
      ASSERT_TRUE(p.play(makedata::kAnimIdle, 0.5f));
      // Upright: the head well above the hips, the feet on the court.
      const Matrix& head = p.hierarchy()->matrices[GetHierarchyNodeIndex(p.hierarchy(), makedata::kBoneHead)];
      EXPECT_GT(head.pos.y, f.body[0] == 'm' ? 150.0f : 140.0f);
      EXPECT_LT(head.pos.y, 165.0f);
      for (std::int32_t id : {makedata::kBoneLeftFoot, makedata::kBoneRightFoot}) {
        const Matrix& foot = p.hierarchy()->matrices[GetHierarchyNodeIndex(p.hierarchy(), id)];
        EXPECT_GT(foot.pos.y, 2.0f) << id;
        EXPECT_LT(foot.pos.y, 12.0f) << id;
      }
    }
    view_.look({centre.x - row.distance, row.eyeHeight + 10, centre.z}, {centre.x, row.eyeHeight, centre.z},
               row.across);
    ASSERT_TRUE(view_.begin());
    for (int i = 0; i < count; ++i) EXPECT_TRUE(players_[i].render());
    ASSERT_TRUE(view_.end());
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    ASSERT_EQ(int(w), kWidth);
    if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
      win32test::Picture out;
      out.width = kWidth;
      out.height = int(h);
      for (std::uint32_t px : pixels) out.pixels.push_back(px & 0xFFFFFF);
      EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + row.picture, out));
    }
    // Many colours of their own: tops, skirts, hair, headgear, rackets.
    std::set<std::uint32_t> colours;
    for (std::uint32_t px : pixels) colours.insert(px & 0xF0F0F0);
    EXPECT_GT(colours.size(), 60u);
  }
}

// The motions beside the strokes: idles, turns, runs and stops, the shrug,
// the serve's wait, reactions to points, games, sets and the match lost and
// won, the trophy and the walk, each caught in mid-motion
// (build/test-artifacts/player_data_motions.png), every one on its feet or
// knees with the head above the hips.
TEST_F(SamplePlayerPreviewTest, TheOtherMotionsPoseTheBody) {
  std::vector<Animation*> ceremonies = makedata::ReadAnimationSet("data\\anim\\anims2.anl");
  ASSERT_EQ(ceremonies.size(), std::size_t(makedata::kAnimationSetCounts[1]));
  ASSERT_TRUE(view_.open(kWidth, kHeight));
  const struct {
    int id;
    float time;
  } shown[] = {{3, 0.4f},  {9, 0.45f}, {11, 0.25f}, {12, 0.5f}, {16, 0.5f}, {19, 0.5f},
               {62, 0.9f}, {71, 1.1f}, {78, 2.5f},  {81, 0.6f}, {84, 0.9f}, {89, 1.0f}};
  const int count = int(std::size(shown));
  const Vec3 centre{-600, 0, 0};
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(shown[i].id);
    makedata::PosedPlayer& p = players_[i];
    ASSERT_TRUE(p.read(i % 2 == 0 ? "maleh" : "femhb2", i % 2 == 0 ? "maleh02" : "femh04", i % 7, 1 + i % 10));
    const int row = i / 6, column = i % 6;
    p.place({centre.x + float(row) * 260, -BaseHeight(p.body()), centre.z + (float(column) - 2.5f) * 95}, -90);
    ASSERT_TRUE(p.play(shown[i].id, shown[i].time));
    Matrix head = p.hierarchy()->matrices[GetHierarchyNodeIndex(p.hierarchy(), makedata::kBoneHead)];
    Matrix hips = p.hierarchy()->matrices[0];
    EXPECT_GT(head.pos.y, hips.pos.y + 40);
  }
  view_.look({centre.x - 750, 330, centre.z}, {centre.x + 130, 100, centre.z}, 640);
  ASSERT_TRUE(view_.begin());
  for (int i = 0; i < count; ++i) EXPECT_TRUE(players_[i].render());
  ASSERT_TRUE(view_.end());
  std::vector<std::uint32_t> pixels;
  UINT w = 0, h = 0;
  ASSERT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
  if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
    win32test::Picture out;
    out.width = int(w);
    out.height = int(h);
    for (std::uint32_t px : pixels) out.pixels.push_back(px & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/player_data_motions.png", out));
  }
  makedata::DestroyAnimations(ceremonies);
}

}  // namespace
