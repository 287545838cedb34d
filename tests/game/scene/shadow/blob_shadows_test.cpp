// The blob shadows over the sample pack: the intensity the stadium's script
// gives them, blobs and streaks by the caster's height and the sources'
// directions, the caster slots, and the ball at several heights with its blob
// and streaks (blob_shadows.png).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/framework/dds_reader.h"
#include "engine/core/kernel/frame.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/world/world.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/shadow/blob_shadows.h"
#include "game/scene/stadium/stadium.h"
#include "tests/game/scene/shadow/shadow_fixture.h"
#include "tests/game/scene/shadow/shadow_pictures.h"
#include "tests/game/scene/stadium/venue_fixture.h"

namespace {

using shadow_test::Pixels;

class PackPaths : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

class BlobShadowsTest : public shadow_test::ShadowPicturesTest {
 protected:
  // A fatal failure or skip in the base SetUp only returns from that function, so it has to be
  // checked for before anything is loaded here.
  void SetUp() override {
    ShadowPicturesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(InstallDdsReader(), 0);
    ASSERT_EQ(blobs_.load(paths_), 0);
    ASSERT_EQ(LoadAccessoryModel(ball_, paths_, "ball", true), 0);
  }
  // GoogleTest runs this even when SetUp stopped early, so the blobs and the ball may not have
  // been loaded. The base fixture goes last, after everything loaded on top of it.
  void TearDown() override {
    blobs_.unload();
    ball_.model.destroy();
    UninstallDdsReader();
    ShadowPicturesTest::TearDown();
  }
  // Moves the ball by replacing its frame's matrix, so earlier placements don't add up. The flags
  // are zeroed because the position is written by hand after SetMatrixIdentity, and none set there
  // should describe the changed matrix.
  void placeBall(const Vec3& at) const {
    Frame* frame = static_cast<Frame*>(ball_.model.group()->header.frame);
    Matrix m;
    SetMatrixIdentity(&m);
    m.pos = at;
    m.flags = 0;
    TransformFrame(frame, &m, kCombineReplace);
    GetFrameWorldMatrix(frame);
  }
  // The alpha is the top byte of the packed colour. Given a quad, this reads its first vertex
  // only.
  static std::uint8_t Alpha(const Imm3DVertex* v) { return std::uint8_t(v->colour >> 24); }

  PackPaths paths_;
  BlobShadows blobs_;
  ModelHolder ball_;
};

TEST_F(BlobShadowsTest, TheScriptGivesTheIntensityAndWithoutShadowParmsItIsFull) {
  stadium_test::ScratchData venue;
  venue.write("stadium\\stad05.bsp", stadium_test::CourtWorldBytes());
  Stadium stadium;
  stadium.setBlobShadows(&blobs_);
  struct Case {
    const char* script;
    float intensity;
    int sources;
  };
  // Intensity is the parameter over 255, held at 1: 128 gives about 0.502, 300 gives 1, and -5
  // read as unsigned is huge and gives 1 too.
  const Case cases[] = {
      {"#AddShadowSource 100.0 500.0 0.0\n", 1.0f, 1},
      {"#AddShadowSource 100.0 500.0 0.0\n#ShadowParms 128\n", 128 / 255.0f, 1},
      {"#ShadowParms 300\n", 1.0f, 0},
      {"#ShadowParms -5\n", 1.0f, 0},  // taken unsigned
      {"#AddShadowSource 1.0 2.0 3.0\n#AddShadowSource 4.0 5.0 6.0\n#ShadowParms 0\n", 0.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // A leftover value that no case expects, so a load that failed to set the intensity would be
    // noticed.
    blobs_.setIntensity(40);  // what the venue before left
    venue.write("stadium\\stad05.sct", std::string(c.script));
    ASSERT_EQ(stadium.load(venue, Stadium::findInfo("stad05"), nullptr), 0);
    EXPECT_FLOAT_EQ(blobs_.intensity(), c.intensity);
    // The stadium is loaded again without an unload between cases, so this also checks that
    // sources of the previous script are gone: the third case expects none after the second had
    // one.
    for (int i = 0; i < BlobShadows::kMaxSources; ++i) EXPECT_EQ(blobs_.isSourceActive(i), i < c.sources) << i;
  }
  EXPECT_EQ(blobs_.sourceDirection(1).z, 6.0f);
  stadium.unload();
}

TEST_F(BlobShadowsTest, ABlobUnderTheCasterAndAStreakPerSourceFadingWithHeight) {
  ASSERT_EQ(blobs_.addCaster(ball_.model.group(), nullptr, 1.5f), 0);
  blobs_.setSource(0, -100, 100, 0);  // low in the -x sky
  blobs_.setSource(1, 0, 100, 300);
  blobs_.setSource(2, 100, 0, 0);  // along the ground: no streak
  blobs_.setIntensity(200);
  const float intensity = 200 / 255.0f;
  struct Case {
    float height;
    int quads;
  };
  // high, above its own radius, touching, half sunk, wholly below the court
  // (the sample ball's radius is 9)
  for (const Case c : {Case{120, 3}, Case{40, 3}, Case{9, 3}, Case{0, 3}, Case{-10, 0}}) {
    SCOPED_TRACE(c.height);
    placeBall({200, c.height, -100});
    ASSERT_TRUE(BeginCameraUpdate(view_.camera()));
    // Three quads are the blob and one streak for each of the two sources that stand above the
    // ground.
    EXPECT_EQ(blobs_.render(), c.quads);
    EndCameraUpdate(view_.camera());
    ASSERT_EQ(blobs_.blobQuadCount(), c.quads);
    if (c.quads == 0) continue;
    BoundingSphere sphere{};
    ASSERT_TRUE(BlobShadows::casterSphere(ball_.model.group(), &sphere));
    const float d = sphere.radius * 1.5f;
    // the blob: around the ball on the court, 0.8 of the intensity
    const Imm3DVertex* blob = blobs_.quad(0);
    // With intensity 200 / 255 this comes to about 160. The truncation is repeated here so that
    // rounding cannot make the two sides differ by one.
    EXPECT_EQ(Alpha(blob), std::uint8_t(std::trunc(255 * intensity * 0.8f)));
    EXPECT_NEAR(blob[0].x, sphere.centre.x - d, 1e-3f);
    EXPECT_NEAR(blob[5].z, sphere.centre.z - d, 1e-3f);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(blob[k].y, 0);
    // the first streak falls on the +x side, as far out as the ball is high
    const Imm3DVertex* streak = blobs_.quad(1);
    const std::uint8_t full = std::uint8_t(std::trunc(255 * intensity));
    EXPECT_EQ(Alpha(streak), BlobShadows::streakAlpha(sphere.centre.y, full));
    // The quad is two triangles, so two corners are counted twice. They are opposite ends of the
    // diagonal, and the mean of all six is still the centre.
    float cx = 0;
    for (int k = 0; k < 6; ++k) cx += streak[k].x / 6;
    // Source 0 has equal run and rise, so the shift equals the height: a sphere centred at x = 200
    // and 40 high puts the streak's centre at x = 240.
    EXPECT_NEAR(cx, sphere.centre.x + sphere.centre.y, 0.5f);
  }
  // the streak's fade: full up to 2, none from 170, linear between
  EXPECT_EQ(BlobShadows::streakAlpha(0, 200), 200);
  EXPECT_EQ(BlobShadows::streakAlpha(2, 200), 200);
  // Halfway down the fade: (86 - 2) / 168 is 0.5, which leaves 100 of 200.
  EXPECT_EQ(BlobShadows::streakAlpha(86, 200), 100);
  EXPECT_EQ(BlobShadows::streakAlpha(128, 255), std::uint8_t(std::trunc((1 - 126 / 168.0f) * 255)));
  EXPECT_EQ(BlobShadows::streakAlpha(170, 255), 0);
  EXPECT_EQ(BlobShadows::streakAlpha(500, 255), 0);
}

TEST_F(BlobShadowsTest, CasterSlotsMarkersAndAlphas) {
  AtomicGroup* ball = ball_.model.group();
  int marker = 0;
  // Slots are handed out in order and returned as the index. Only slot 3 gets a marker, which
  // makes 19 plain casters and one marked.
  for (int i = 0; i < BlobShadows::kMaxCasters; ++i)
    ASSERT_EQ(blobs_.addCaster(ball, i == 3 ? &marker : nullptr, 2.0f), i);
  EXPECT_EQ(blobs_.addCaster(ball, nullptr, 2.0f), -1) << "the 21st";
  EXPECT_EQ(blobs_.plainCount(), 19);
  EXPECT_EQ(blobs_.markedCount(), 1);
  EXPECT_EQ(blobs_.setCasterAlpha(20, 7), 255) << "outside the casters";
  EXPECT_EQ(blobs_.setCasterAlpha(-1, 7), 255);
  EXPECT_EQ(blobs_.setCasterAlpha(3, 90), 90);
  placeBall({0, 50, 0});
  blobs_.resetSources();
  ASSERT_TRUE(BeginCameraUpdate(view_.camera()));
  EXPECT_EQ(blobs_.render(), 20) << "no source active: blobs and the square only";
  EndCameraUpdate(view_.camera());
  EXPECT_EQ(blobs_.blobQuadCount(), 19);
  EXPECT_EQ(blobs_.squareQuadCount(), 1);
  // Squares are stored behind the quads reserved for the plain casters, kQuadsPerCaster for each
  // of the 19, even though only one per caster was drawn here.
  EXPECT_EQ(Alpha(blobs_.quad(19 * BlobShadows::kQuadsPerCaster)), 90) << "the square keeps its own alpha";
  blobs_.clearCasters();
  EXPECT_EQ(blobs_.casterCount(), 0);
  EXPECT_EQ(blobs_.addCaster(ball, nullptr, 1.0f), 0);
}

// The ball at five heights across the court, lit from two sides.
TEST_F(BlobShadowsTest, TheBallAtSeveralHeightsWithItsBlobAndStreaks) {
  const float heights[] = {4, 25, 60, 110, 165};
  ModelHolder balls[5];
  // The balls stand 60 apart from x = -120 to 120, so the second is at x = -60 and 25 high.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(ShareAccessoryModel(balls[i], ball_), 0);
    Frame* frame = static_cast<Frame*>(balls[i].model.group()->header.frame);
    Matrix m;
    SetMatrixIdentity(&m);
    m.pos = Vec3{-120.0f + 60.0f * float(i), heights[i], 0};
    m.flags = 0;
    TransformFrame(frame, &m, kCombineReplace);
    ASSERT_EQ(blobs_.addCaster(balls[i].model.group(), nullptr, 1.5f), i);
  }
  blobs_.setSource(0, -300, 700, -200);
  blobs_.setSource(1, 500, 600, 400);
  blobs_.setIntensity(140);
  view_.look({0, 170, 330}, {0, 45, 0}, 360);
  const Pixels bare = frame([&] {
    RenderWorld(view_.world());
    for (ModelHolder& b : balls) b.model.render(true, false);
  });
  // The same frame with the blobs added, drawn after the court they darken and before the balls,
  // so any difference from the bare frame comes from the shadows.
  const Pixels shaded = frame([&] {
    RenderWorld(view_.world());
    blobs_.render();
    for (ModelHolder& b : balls) b.model.render(true, false);
  });
  Save("blob_shadows.png", shaded);
  // the court darkens under the second ball and where its streak from the
  // first source falls, 25 / 700 of the source's run away
  EXPECT_LT(brightness(shaded, {-60, 0, 0}), brightness(bare, {-60, 0, 0}) * 3 / 4);
  // The streak lies opposite the source: 300 * 25 / 700 is about 10.7 along x and 200 * 25 / 700
  // about 7.1 along z, which is the point (-49.3, 0, 7.1).
  EXPECT_LT(brightness(shaded, {-60 + 300 * 25 / 700.0f, 0, 200 * 25 / 700.0f}),
            brightness(bare, {-60 + 300 * 25 / 700.0f, 0, 200 * 25 / 700.0f}) * 3 / 4);
  int darker = 0, lighter = 0;
  for (std::size_t i = 0; i < shaded.size(); ++i) {
    const auto sum = [](std::uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
    // The sums run to 765. A pixel counts as darker only when it loses more than 9, and as lighter
    // when it gains more than 3, which leaves room for small rounding differences.
    darker += sum(shaded[i]) + 9 < sum(bare[i]) ? 1 : 0;
    lighter += sum(shaded[i]) > sum(bare[i]) + 3 ? 1 : 0;
  }
  EXPECT_GT(darker, 500);
  EXPECT_EQ(lighter, 0) << "a shadow only darkens";
  // The casters refer to the local balls, while blobs_ belongs to the fixture and outlives them,
  // so they are dropped before the balls go out of scope.
  blobs_.clearCasters();
}

}  // namespace
