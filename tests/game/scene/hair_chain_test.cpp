// The ponytail chain: presets, segments found by id, hanging at rest, the lift
// from the neck, swinging with the head, and staying finite whatever the bones.
#include "game/scene/player/hair_chain.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "tests/game/scene/scene_fixture.h"
#include "tools/makedata/game_data_writers.h"

namespace {

// A ponytail model of `segments` atomics, each on a frame of its own with the
// segment id (0xffff0000 + i).
std::vector<std::uint8_t> PonytailBytes(int segments) {
  chunkwriter::AtomicGroupRecord r;
  chunkwriter::GeometryRecord g;
  g.targets.push_back({{{0, 0, -1}, {0, 0, 1}, {4, 0, 0}}, {}, std::nullopt});
  g.triangles = {{0, 1, 2, 0}};
  g.materials = {chunkwriter::MaterialRecord{}};
  r.geometries.push_back(g);
  for (int i = 0; i < segments; ++i) {
    chunkwriter::FrameRecord f;
    f.parent = 0;
    r.frames.push_back(f);
    r.atomics.push_back({i + 1, 0, 5, makedata::AtomicUserIdSubChunks(kHairSegmentId + i)});
  }
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

bool ReadInto(AtomicGroupHandle& model, std::vector<std::uint8_t> bytes) {
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  const bool ok = s != nullptr && model.readStream(s, true) == 0;
  if (s != nullptr) CloseStream(s, nullptr);
  return ok;
}

Matrix Identity() {
  Matrix m;
  SetMatrixIdentity(&m);
  return m;
}

Matrix Turned(float degrees, Vec3 at = {0, 0, 0}) {
  Matrix m = Identity();
  const Vec3 y{0, 1, 0};
  RotateMatrix(&m, &y, degrees, kCombineReplace);
  TranslateMatrix(&m, &at, kCombinePostConcat);
  return m;
}

bool Finite(const HairChain& chain) {
  for (int i = 0; i < chain.segmentCount(); ++i)
    if (!std::isfinite(chain.angle1(i)) || !std::isfinite(chain.angle2(i)) ||
        !std::isfinite(chain.segmentEnd(i).x + chain.segmentEnd(i).y + chain.segmentEnd(i).z))
      return false;
  return std::isfinite(chain.heading()) && std::isfinite(chain.liftFactor());
}

class HairChainTest : public scene_test::GameEngineTest {};

TEST_F(HairChainTest, PresetsAndSegmentsFoundById) {
  HairChain chain;
  ASSERT_TRUE(ReadInto(chain.model(), PonytailBytes(8)));
  EXPECT_EQ(chain.setPreset(3), -1);
  EXPECT_EQ(chain.setPreset(-2), -1);
  EXPECT_EQ(chain.setPreset(0), 0);
  EXPECT_EQ(chain.segmentCount(), 8);
  EXPECT_EQ(chain.setPreset(2), 0);
  EXPECT_EQ(chain.segmentCount(), 2);
  // Off: a step changes nothing.
  EXPECT_EQ(chain.setPreset(-1), 0);
  EXPECT_EQ(chain.preset(), nullptr);
  EXPECT_EQ(chain.step(0.02f, Identity(), Identity()), 0);
  EXPECT_EQ(chain.segmentCount(), 0);

  // A model with only the first two segment atomics runs two segments.
  HairChain two;
  ASSERT_TRUE(ReadInto(two.model(), PonytailBytes(2)));
  EXPECT_EQ(two.setPreset(0), 0);
  EXPECT_EQ(two.segmentCount(), 2);
  // Drawn by the chain only: neither hit nor drawn by the world.
  for (Atomic* a : scene_test::AtomicsOf(two.model().group())) EXPECT_EQ(a->header.flags & 5u, 0u);
}

TEST_F(HairChainTest, HangsUnderGravityAtRest) {
  HairChain chain;
  ASSERT_TRUE(ReadInto(chain.model(), PonytailBytes(8)));
  ASSERT_EQ(chain.setPreset(0), 0);
  for (int n = 0; n < 200; ++n) ASSERT_EQ(chain.step(0.02f, Identity(), Identity()), 0);
  const HairPreset& p = kHairPresets[0];
  // An upright head and neck: heading 0, no lift, the neck's x axis tilted
  // 90 degrees, so the moving minimum is factor x -90.
  EXPECT_FLOAT_EQ(chain.heading(), 0);
  EXPECT_FLOAT_EQ(chain.liftFactor(), 0);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(chain.angle1(i), 0);
    const float min2 = p.movingFactor[i] == 0 ? p.min2[i] : p.movingFactor[i] * -90.0f;
    EXPECT_FLOAT_EQ(chain.angle2(i), std::max(0.0f, min2));
    const Vec3 d = chain.segmentEnd(i) - chain.segmentStart(i);
    EXPECT_NEAR(std::sqrt(DotVec3(d, d)), p.length[i], 1e-4f);
    EXPECT_LE(chain.segmentEnd(i).y, chain.segmentStart(i).y + 1e-5f);
  }
  // The chain root follows the head bone.
  EXPECT_NEAR(Distance3(chain.root(), p.root), 0, 1e-5f);
}

TEST_F(HairChainTest, LiftFromTheNeckAndRefusedHead) {
  struct Case {
    float neckTurn, lift;
  } cases[] = {{0, 0}, {22.5f, 0.5f}, {-22.5f, 0.5f}, {45, 1}, {50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neckTurn);
    HairChain chain;
    ASSERT_EQ(chain.setPreset(0), 0);
    ASSERT_EQ(chain.step(0.02f, Identity(), Turned(c.neckTurn)), 0);
    EXPECT_NEAR(chain.liftFactor(), c.lift, 1e-4f);
  }
  HairChain chain;
  ASSERT_EQ(chain.setPreset(0), 0);
  Matrix flat = Identity();
  flat.up = {0, 0, 0};
  flat.right = {0, 0, 0};
  flat.at = {0, 0, 0};
  EXPECT_EQ(chain.step(0.02f, flat, Identity()), -1);
}

TEST_F(HairChainTest, SwingsWhenTheHeadTurns) {
  HairChain chain;
  ASSERT_TRUE(ReadInto(chain.model(), PonytailBytes(8)));
  ASSERT_EQ(chain.setPreset(1), 0);
  for (int n = 0; n < 100; ++n) chain.step(0.02f, Identity(), Identity());
  float rest[8];
  for (int i = 0; i < 8; ++i) rest[i] = chain.angle1(i);
  // The head turns quickly on the spot and moves sideways.
  float swing = 0;
  for (int n = 0; n < 10; ++n) {
    chain.step(0.02f, Turned(float(n) * 8, {float(n) * 6, 0, 0}), Turned(float(n) * 8));
    for (int i = 0; i < 8; ++i) swing = std::max(swing, std::fabs(chain.angle1(i) - rest[i]));
  }
  EXPECT_GT(swing, 5.0f);
  EXPECT_TRUE(Finite(chain));
  // Reset starts from rest: the next step sees no motion.
  EXPECT_EQ(chain.reset(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(chain.angle1(i), 0);
}

// The head's motion is weighed against gravity, which pulls down: a head that
// rises as it moves forward lightens the hair, which swings further than
// under a head that sinks by as much.
TEST_F(HairChainTest, GravityPullsDownAgainstTheHeadsMotion) {
  float swing[2] = {};
  for (int rising = 0; rising < 2; ++rising) {
    HairChain chain;
    ASSERT_TRUE(ReadInto(chain.model(), PonytailBytes(8)));
    ASSERT_EQ(chain.setPreset(0), 0);
    ASSERT_EQ(chain.step(0.02f, Identity(), Identity()), 0);  // from rest
    ASSERT_EQ(chain.angle1(0), 0);
    const Vec3 moved{0, rising != 0 ? 25.0f : -25.0f, 12};
    ASSERT_EQ(chain.step(0.02f, Turned(0, moved), Identity()), 0);
    swing[rising] = std::fabs(chain.angle1(0));
  }
  EXPECT_GT(swing[0], 1.0f) << "the forward motion swings the hair";
  EXPECT_GT(swing[1], 2 * swing[0]);
}

// Scaled bones give axes longer than 1, so the sines read from them pass 1.
TEST_F(HairChainTest, ScaledNeckKeepsTheAnglesFinite) {
  HairChain chain;
  ASSERT_TRUE(ReadInto(chain.model(), PonytailBytes(8)));
  ASSERT_EQ(chain.setPreset(0), 0);
  Matrix neck = Turned(70);
  const Vec3 scale{1.2f, 1.2f, 1.2f};
  ScaleMatrix(&neck, &scale, kCombinePreConcat);
  for (int n = 0; n < 20; ++n) ASSERT_EQ(chain.step(0.02f, Turned(float(n)), neck), 0);
  EXPECT_TRUE(Finite(chain));
}

TEST_F(HairChainTest, StaysFiniteOverRandomHeadMotion) {
  for (int preset = 0; preset < kHairPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    HairChain chain;
    ASSERT_TRUE(ReadInto(chain.model(), PonytailBytes(8)));
    ASSERT_EQ(chain.setPreset(preset), 0);
    const HairPreset& p = kHairPresets[preset];
    std::mt19937 random(1234u + unsigned(preset));
    std::uniform_real_distribution<float> turn(-180, 180), move(-40, 40), tip(-60, 60), dt(0.005f, 0.05f);
    for (int n = 0; n < 600; ++n) {
      Matrix head = Turned(turn(random), {move(random), 150 + move(random), move(random)});
      const Vec3 x{1, 0, 0};
      RotateMatrix(&head, &x, tip(random), kCombinePreConcat);
      ASSERT_EQ(chain.step(dt(random), head, Turned(turn(random))), 0);
      ASSERT_TRUE(Finite(chain)) << n;
      for (int i = 0; i < chain.segmentCount(); ++i) {
        ASSERT_GE(chain.angle1(i), p.min1[i]);
        ASSERT_LE(chain.angle1(i), p.max1[i]);
        ASSERT_LE(chain.angle2(i), p.max2[i]);
      }
    }
  }
}

}  // namespace
