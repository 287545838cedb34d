// A whole match frame drawn in the order the match state draws it: the
// players' shadow textures; the camera cleared and begun; the environment
// maps; the stadium; blob and projected shadows; players and rackets; the
// after-images; flares; fog with the depth-sorted list; the spot effect; the
// splash; ball trails and court effects; the screen fade; the camera ended.
// A floodlit venue on clay at night, two shadow sources, four dressed
// players in a rally and the ball with its trail and blob
// (build/test-artifacts/match_frame.png).
#include <gtest/gtest.h>

#include "engine/core/frame/frame.h"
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

}  // namespace
