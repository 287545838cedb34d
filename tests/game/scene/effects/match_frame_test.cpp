// A whole match frame drawn in the order the match state draws it: the
// players' shadow textures; the camera cleared and begun; the environment
// maps; the stadium; blob and projected shadows; players and rackets; the
// after-images; flares; fog with the depth-sorted list; the spot effect; the
// splash; ball trails and court effects; the screen fade; the camera ended.
// A floodlit venue on clay at night, two shadow sources, four dressed
// players in a rally and the ball with its trail and blob
// (build/test-artifacts/match_frame.png).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/frame/frame.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium_table.h"
#include "tests/game/scene/effects/effects_fixture.h"
#include "tools/makedata/match_frame_scene.h"

namespace {

using effects_test::Pixels;

class MatchFrameTest : public effects_test::EffectsTest {};

TEST_F(MatchFrameTest, AWholeMatchFrameInTheMatchStatesOrder) {
  makedata::MatchFrameScene scene;
  if (!scene.build(view_.camera())) GTEST_SKIP() << "the pack has no floodlit venue";
  view_.look({-2600, 900, 1500}, {100, 60, 0}, 2900);
  SyncDirtyFrames();
  auto draw = [&](bool whole) {
    scene.renderShadowTextures();
    return frame([&] { scene.render(whole); });
  };
  draw(true);  // the after-image's history
  draw(true);
  const Pixels bare = draw(false);
  const Pixels whole = draw(true);
  Save("match_frame.png", whole);
  EXPECT_GT(Changed(bare, whole), 2000) << "players, shadows, ghosts, trail and court effects show";
  scene.release();
}

TEST_F(MatchFrameTest, ADecalAtGroundLevelCoversTheCourtUnderIt) {
  // The court model lies at y = 0 and a ground mark in that same plane: the
  // z-bias alone must put all of the mark in front, seen far off and low
  // down, where a depth step spans the most.
  makedata::MatchFrameScene scene;
  if (!scene.build(view_.camera())) GTEST_SKIP() << "the pack has no floodlit venue";
  ASSERT_TRUE(DecalBatches::registered());
  const std::uint8_t blue[4] = {0, 0, 255, 255};
  const std::int32_t batch = DecalBatches::create(1, nullptr, 100.0f, 0.0f, blue);
  ASSERT_GE(batch, 0);
  ASSERT_EQ(DecalBatches::addQuad(batch, 0.0f, -200.0f, 700.0f, 0.0f, 150.0f, 1.0f), 0);
  view_.look({-1700, 140, 700}, {-200, 0, 700}, 400);
  SyncDirtyFrames();
  const Pixels pixels = frame([&] {
    scene.render(unsigned(makedata::MatchFrameScene::kVenue));
    SetZBias(11);
    DecalBatches::render(batch, 0.0f);
    SetZBias(0);
  });
  Save("decal_on_court.png", pixels);
  DecalBatches::destroy(batch);
  scene.release();
  // The mark's middle, a band across the screen's centre: blue throughout.
  int court = 0, inBand = 0;
  for (int y = effects_test::kHeight / 2 - 6; y <= effects_test::kHeight / 2 + 6; ++y)
    for (int x = effects_test::kWidth / 2 - 150; x <= effects_test::kWidth / 2 + 150; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * effects_test::kWidth + std::size_t(x)];
      ++inBand;
      court += !((p & 255) > 200 && ((p >> 16) & 255) < 40 && ((p >> 8) & 255) < 40);
    }
  EXPECT_EQ(court, 0) << "of " << inBand << " pixels of the mark, the court shows through";
}

// Rows of the picture that show the venue from the high camera, not the sky:
// nearly black pixels there are a court or stand left unlit.
int UnlitBelowTheStands(const Pixels& pixels) {
  int dark = 0;
  for (int y = 200; y < effects_test::kHeight; ++y)
    for (int x = 0; x < effects_test::kWidth; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * effects_test::kWidth + std::size_t(x)];
      dark += ((p >> 16) & 255) < 24 && ((p >> 8) & 255) < 24 && (p & 255) < 24;
    }
  return dark;
}

TEST_F(MatchFrameTest, EveryVenueWithPlayersFromTheTvAndTheHighCamera) {
  for (int row = 0; row < kStadiumCount; ++row) {
    const char* folder = GetStadiumInfo(row)->folder;
    SCOPED_TRACE(folder);
    makedata::MatchFrameScene scene;
    ASSERT_TRUE(scene.build(view_.camera(), folder));
    struct View {
      const char* name;
      Vec3 eye, target;
      float across;
    };
    const View views[] = {{"venue_tv_", {2600, 800, 0}, {0, 0, 0}, 3140},
                          {"venue_high_", {-2600, 900, 1500}, {100, 60, 0}, 2900}};
    for (const View& v : views) {
      view_.look(v.eye, v.target, v.across);
      SyncDirtyFrames();
      scene.renderShadowTextures(makedata::MatchFrameScene::kAll, true);
      const Pixels pixels = frame([&] { scene.render(true); });
      Save((std::string(v.name) + folder + ".png").c_str(), pixels);
      if (v.name == views[1].name) {
        EXPECT_LT(UnlitBelowTheStands(pixels), effects_test::kWidth * 280 / 50) << "the court and stands lit";
      }
    }
    scene.release();
  }
}

}  // namespace
