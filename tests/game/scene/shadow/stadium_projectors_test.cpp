// The stadium's shadow projectors on the Direct3D 8 layer: how many quads the
// sources and casters make, what a failed preparation leaves, the footprint
// of an overhead source and what the caster's texture holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/frame/raster.h"
#include "game/scene/shadow/render_texture_camera.h"
#include "game/scene/shadow/shadow_quads.h"
#include "game/scene/shadow/stadium_shadow_projectors.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "tests/game/scene/shadow/shadow_fixture.h"

namespace {

using shadow_test::ShadowDeviceTest;

class StadiumProjectorsTest : public ShadowDeviceTest {};

TEST_F(StadiumProjectorsTest, QuadsAreCastersTimesSourcesBelowTwoHundred) {
  AtomicGroupHandle holder;
  AtomicGroup* caster = box(holder, 0, 0);
  ASSERT_NE(caster, nullptr);
  struct Case {
    int sources, casters;
    bool prepares;
    int quads;
  };
  const Case cases[] = {{2, 30, true, 60}, {4, 50, false, 0}, {4, 49, true, 196}, {0, 12, false, 0}, {1, 1, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sources << " sources, " << c.casters << " casters");
    ObjectShadowProjector projector;
    ASSERT_EQ(projector.create(32, 32, 4), 0);
    EXPECT_EQ(projector.create(32, 32, 4), -1) << "created once";
    for (int s = 0; s < c.sources; ++s) ASSERT_EQ(projector.setSource(s, -800.0f + 300 * s, 900, 200), 0);
    for (int i = 0; i < c.casters; ++i) ASSERT_EQ(projector.addCaster(caster), 0);
    const std::size_t before = d3d8test::LiveObjectCount();
    projector.camera().destroyRaster(projector.camera().createRaster());
    Raster* one = projector.camera().createRaster();
    const std::size_t perTexture = d3d8test::LiveObjectCount() - before;
    projector.camera().destroyRaster(one);
    EXPECT_EQ(projector.prepare() == 0, c.prepares);
    EXPECT_EQ(projector.isPrepared(), c.prepares);
    EXPECT_EQ(projector.quadCount(), c.quads);
    EXPECT_EQ(d3d8test::LiveObjectCount(), before + perTexture * std::size_t(c.quads))
        << "one texture per quad, none on failure";
    projector.releaseBuffers();
    EXPECT_EQ(d3d8test::LiveObjectCount(), before);
    EXPECT_EQ(projector.casterCount(), 0);
    EXPECT_EQ(projector.activeSourceCount(), 0);
  }
}

TEST_F(StadiumProjectorsTest, CastersSourcesAndIntensityKeepTheirLimits) {
  AtomicGroupHandle holder;
  AtomicGroup* caster = box(holder, 0, 0);
  ObjectShadowProjector projector;
  for (int i = 0; i < ObjectShadowProjector::kMaxCasters; ++i) ASSERT_EQ(projector.addCaster(caster), 0);
  EXPECT_EQ(projector.addCaster(caster), -1) << "the 51st";
  EXPECT_EQ(projector.addCaster(nullptr), -1);
  EXPECT_EQ(projector.setSource(4, 0, 1, 0), -1) << "a fifth source";
  EXPECT_EQ(projector.setSource(-1, 0, 1, 0), -1);
  EXPECT_EQ(projector.setSource(0, 0, 0, 0), -1) << "no direction";
  EXPECT_EQ(projector.setSource(0, NAN, 1, 0), -1);
  EXPECT_EQ(projector.activeSourceCount(), 0);
  ASSERT_EQ(projector.setSource(3, 100, 500, 0), 0);
  EXPECT_EQ(projector.intensity(3), 255);
  projector.setIntensity(90);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(projector.intensity(s), 90);
  // the source's camera looks from the origin towards it
  const Matrix& m = projector.sourceMatrix(3);
  const float length = std::sqrt(100.0f * 100 + 500.0f * 500);
  EXPECT_NEAR(m.at.x, 100 / length, 1e-5f);
  EXPECT_NEAR(m.at.y, 500 / length, 1e-5f);
  EXPECT_NEAR(m.right.y, 0, 1e-6f) << "level";
}

TEST_F(StadiumProjectorsTest, AFailedPreparationLeavesNoTextureBehind) {
  AtomicGroupHandle holder;
  AtomicGroup* caster = box(holder, 0, 0);
  {
    ObjectShadowProjector projector;
    ASSERT_EQ(projector.create(32, 32, 4), 0);
    ASSERT_EQ(projector.setSource(0, -500, 800, 0), 0);
    ASSERT_EQ(projector.setSource(1, 500, 800, 0), 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(projector.addCaster(caster), 0);
    const std::size_t before = d3d8test::LiveObjectCount();
    d3d8test::InjectFailure("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1, 6);
    EXPECT_EQ(projector.prepare(), -1);
    EXPECT_FALSE(projector.isPrepared());
    EXPECT_EQ(projector.quadCount(), 0);
    EXPECT_EQ(d3d8test::LiveObjectCount(), before) << "the six made are freed";
    d3d8test::ClearFailures();
    EXPECT_EQ(projector.prepare(), 0) << "a later try starts afresh";
    EXPECT_EQ(projector.quadCount(), 10);
  }
  {
    WorldShadowProjector projector;
    ASSERT_EQ(projector.create(64, 64, 4), 0);
    EXPECT_EQ(projector.create(64, 64, 4), -1);
    ASSERT_EQ(projector.setSource(0, -500, 800, 0), 0);
    ASSERT_EQ(projector.setSource(1, 500, 800, 0), 0);
    const std::size_t before = d3d8test::LiveObjectCount();
    d3d8test::InjectFailure("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1, 1);
    EXPECT_EQ(projector.prepare(), -1);
    EXPECT_FALSE(projector.isPrepared());
    EXPECT_EQ(projector.quad(0), nullptr) << "no quad buffer kept";
    EXPECT_EQ(d3d8test::LiveObjectCount(), before);
  }
}

TEST_F(StadiumProjectorsTest, WithoutSourcesOrNetTheWorldProjectorDrawsNothing) {
  WorldShadowProjector projector;
  ASSERT_EQ(projector.create(64, 64, 4), 0);
  EXPECT_EQ(projector.prepare(), 0) << "no source: zero quads";
  EXPECT_EQ(projector.quadCount(), 0);
  projector.releaseBuffers();
  ASSERT_EQ(projector.setSource(0, 300, 900, -200), 0);
  ASSERT_EQ(projector.prepare(), 0);
  EXPECT_EQ(projector.quadCount(), 1);
  EXPECT_EQ(projector.renderTextures(nullptr), 0) << "a venue without a net";
  EXPECT_EQ(projector.renderedCount(), 0);
}

// A source straight overhead (as a hall's script has) has no right axis with
// y up; the projector takes z up and lays a square under the caster.
TEST_F(StadiumProjectorsTest, AnOverheadSourceLaysAFiniteSquareUnderItsCaster) {
  AtomicGroupHandle holder;
  AtomicGroup* caster = box(holder, 300, -200);
  ObjectShadowProjector projector;
  ASSERT_EQ(projector.create(32, 32, 4), 0);
  ASSERT_EQ(projector.setSource(0, 0, 1400, 0), 0);
  ASSERT_EQ(projector.addCaster(caster), 0);
  ASSERT_EQ(projector.prepare(), 0);
  ASSERT_EQ(projector.renderTextures(), 0);
  EXPECT_EQ(projector.renderedCount(), 1);
  const Imm3DVertex* v = projector.quad(0);
  ASSERT_NE(v, nullptr);
  BoundingSphere sphere{};
  ASSERT_TRUE(shadow::GroupSphere(caster, &sphere));
  const float w = sphere.radius * 1.01f;
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE(std::isfinite(v[k].x) && std::isfinite(v[k].y) && std::isfinite(v[k].z)) << k;
    EXPECT_NEAR(v[k].y, 0, 1e-3f);
    minX = std::min(minX, v[k].x), maxX = std::max(maxX, v[k].x);
    minZ = std::min(minZ, v[k].z), maxZ = std::max(maxZ, v[k].z);
  }
  EXPECT_NEAR(maxX - minX, 2 * w, 0.5f);
  EXPECT_NEAR(maxZ - minZ, 2 * w, 0.5f);
  EXPECT_NEAR((maxX + minX) / 2, sphere.centre.x, 0.5f);
  EXPECT_NEAR((maxZ + minZ) / 2, sphere.centre.z, 0.5f);
  EXPECT_NE(v[0].colour, 0u) << "a visible strength";
}

// A source parallel to the ground: every corner misses the plane and falls to
// the origin, a quad of no area.
TEST_F(StadiumProjectorsTest, ASourceAlongTheGroundCollapsesItsQuad) {
  AtomicGroupHandle holder;
  AtomicGroup* caster = box(holder, 300, -200);
  ObjectShadowProjector projector;
  ASSERT_EQ(projector.create(32, 32, 0), 0);
  ASSERT_EQ(projector.setSource(0, 1000, 0, 0), 0);
  ASSERT_EQ(projector.addCaster(caster), 0);
  ASSERT_EQ(projector.prepare(), 0);
  ASSERT_EQ(projector.renderTextures(), 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(projector.quad(0)[k].x, 0);
    EXPECT_EQ(projector.quad(0)[k].z, 0);
  }
}

// A quad cut to its texture's shade: nothing for a black texture, the quad as
// it stands where the shade fills the texture or the raster cannot be read
// texel by texel, and otherwise triangles whose texture coordinates stay
// where the filter reads a lit texel, keeping the quad's positions and
// strengths at those coordinates. A texel so faint that under the quad's
// strongest colour (220) its shade stays below a whole step counts as
// black: 1 does, 2 (1.7 steps) does not.
TEST_F(StadiumProjectorsTest, AQuadIsCutToWhereItsTextureIsNotBlack) {
  shadow::Footprint footprint{};
  const Vec3 corners[4] = {{0, 0, 0}, {320, 0, 40}, {-40, 0, 300}, {360, 0, 320}};
  for (int i = 0; i < 4; ++i) {
    footprint.corners[i] = corners[i];
    footprint.strengths[i] = std::uint8_t(40 + 60 * i);
  }
  Imm3DVertex quad[shadow::kQuadVertices];
  shadow::BuildQuad(footprint, quad);
  struct Case {
    const char* name;
    std::uint32_t format;
    int x0, y0, x1, y1;     // the lit texels, inclusive; none when x0 > x1
    int vertices;           // -1: cut, checked below
    std::uint8_t rest = 0;  // the other texels' colour
  };
  const Case cases[] = {{"black", kRasterFormat8888, 1, 0, 0, 0, 0},
                        {"lit throughout", kRasterFormat8888, 0, 0, 31, 31, 6},
                        {"lit along the edges only", kRasterFormat8888, 0, 0, 31, 0, -1},
                        {"one texel", kRasterFormat8888, 20, 9, 20, 9, -1},
                        {"a block across the diagonal", kRasterFormat8888, 10, 12, 22, 19, -1},
                        {"16 bits", kRasterFormat565, 20, 9, 20, 9, 6},
                        {"faint throughout", kRasterFormat8888, 1, 0, 0, 0, 0, 1},
                        {"a block in a faint haze", kRasterFormat8888, 10, 12, 22, 19, -1, 1},
                        {"a block in a haze that shows", kRasterFormat8888, 10, 12, 22, 19, 6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int depth = c.format == kRasterFormat565 ? 16 : 32;
    Raster* raster = CreateRaster(32, 32, depth, kRasterTypeTexture | c.format);
    ASSERT_NE(raster, nullptr);
    std::uint8_t* texels = LockRaster(raster, 0, kRasterLockWrite);
    ASSERT_NE(texels, nullptr);
    const int bytes = depth / 8;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool lit = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        // an alpha of its own does not make a black texel lit
        for (int b = 0; b < bytes; ++b)
          texels[std::size_t(y) * std::size_t(GetRasterStride(raster)) + std::size_t(x * bytes + b)] =
              lit ? 0xFF : (b == 3 ? 0xFF : c.rest);
      }
    UnlockRaster(raster);
    std::vector<Imm3DVertex> out(2);  // appended after what is there
    const int n = shadow::CutQuadToShade(quad, raster, &out);
    DestroyRaster(raster);
    ASSERT_EQ(std::size_t(n) + 2, out.size());
    EXPECT_EQ(n % 3, 0);
    if (c.vertices >= 0) {
      EXPECT_EQ(n, c.vertices);
      continue;
    }
    EXPECT_GT(n, 0);
    for (int i = 2; i < int(out.size()); ++i) {
      const Imm3DVertex& v = out[std::size_t(i)];
      // within the lit texels' reach: the filter reads one texel either side
      EXPECT_GE(v.u * 32, float(c.x0) - 0.6f);
      EXPECT_LE(v.u * 32, float(c.x1) + 1.6f);
      EXPECT_GE(v.v * 32, float(c.y0) - 0.6f);
      EXPECT_LE(v.v * 32, float(c.y1) + 1.6f);
      // the position and strength the whole quad has at that point
      const bool second = v.u + v.v > 1.0001f;
      const Vec3 at = second
                          ? corners[3] + (corners[2] - corners[3]) * (1 - v.u) + (corners[1] - corners[3]) * (1 - v.v)
                          : corners[0] + (corners[1] - corners[0]) * v.u + (corners[2] - corners[0]) * v.v;
      const float strength =
          second ? 220 + (160 - 220) * (1 - v.u) + (100 - 220) * (1 - v.v) : 40 + (100 - 40) * v.u + (160 - 40) * v.v;
      EXPECT_NEAR(v.x, at.x, 0.05f);
      EXPECT_NEAR(v.z, at.z, 0.05f);
      EXPECT_EQ(v.y, 0.0f);
      EXPECT_NEAR(float(v.colour & 0xFF), strength, 1.0f);
    }
  }
}

// A large texture holding a long band at a slant (the net seen from a
// corner source) is cut close to the band: the cut covers less than twice
// the texels the filter reads around it, where eight sides would take in
// four times as many.
TEST_F(StadiumProjectorsTest, ALongBandAtASlantIsCutCloseToItsOutline) {
  shadow::Footprint footprint{};
  const Vec3 corners[4] = {{0, 0, 0}, {1000, 0, 0}, {0, 0, 1000}, {1000, 0, 1000}};
  for (int i = 0; i < 4; ++i) {
    footprint.corners[i] = corners[i];
    footprint.strengths[i] = 90;
  }
  Imm3DVertex quad[shadow::kQuadVertices];
  shadow::BuildQuad(footprint, quad);
  constexpr int kSize = 256;
  Raster* raster = CreateRaster(kSize, kSize, 32, kRasterTypeTexture | kRasterFormat8888);
  ASSERT_NE(raster, nullptr);
  std::uint8_t* texels = LockRaster(raster, 0, kRasterLockWrite);
  ASSERT_NE(texels, nullptr);
  // a band 8 texels across from (20, 40) to (230, 160); the filter reads a
  // texel from up to one texel away
  auto inBand = [](float x, float y, float margin) {
    const float along = ((x - 20) * 210 + (y - 40) * 120) / (210.0f * 210 + 120 * 120);
    const float across = std::abs((x - 20) * 120 - (y - 40) * 210) / std::sqrt(210.0f * 210 + 120 * 120);
    return along >= -margin / 242 && along <= 1 + margin / 242 && across <= 4 + margin;
  };
  int reach = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      std::uint8_t* t = texels + std::size_t(y) * std::size_t(GetRasterStride(raster)) + std::size_t(x) * 4;
      const std::uint8_t v = inBand(float(x), float(y), 0) ? 0xFF : 0;
      t[0] = t[1] = t[2] = v;
      t[3] = 0xFF;
      reach += inBand(float(x), float(y), 2.5f) ? 1 : 0;
    }
  UnlockRaster(raster);
  std::vector<Imm3DVertex> out;
  const int n = shadow::CutQuadToShade(quad, raster, &out);
  DestroyRaster(raster);
  ASSERT_GT(n, 0);
  double area = 0;
  for (std::size_t k = 0; k + 2 < out.size(); k += 3)
    area += std::abs((out[k + 1].u - out[k].u) * (out[k + 2].v - out[k].v) -
                     (out[k + 2].u - out[k].u) * (out[k + 1].v - out[k].v)) /
            2;
  EXPECT_LT(area * kSize * kSize, 2.0 * reach) << "texels covered, against " << reach << " within reach of the band";
  EXPECT_LT(n, 120) << "vertices";
}

// Shadows laid together into a ground texture keep, texel by texel, the
// product of one minus each: two overlapping footprints darken their common
// part by both, each its own part by itself, and nothing beyond them.
TEST_F(StadiumProjectorsTest, OverlappingFootprintsLayTheProductOfTheirShadows) {
  // a white texture, and one lit on its left half only
  auto texture = [](bool halfOnly) {
    Raster* raster = CreateRaster(8, 8, 32, kRasterTypeTexture | kRasterFormat8888);
    std::uint8_t* texels = raster != nullptr ? LockRaster(raster, 0, kRasterLockWrite) : nullptr;
    if (texels == nullptr) return raster;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        std::uint8_t* t = texels + std::size_t(y) * std::size_t(GetRasterStride(raster)) + std::size_t(x) * 4;
        t[0] = t[1] = t[2] = !halfOnly || x < 4 ? 0xFF : 0;
        t[3] = 0xFF;
      }
    UnlockRaster(raster);
    return raster;
  };
  auto footprint = [](float x0, float z0, float size, std::uint8_t strength, Imm3DVertex* quad) {
    shadow::Footprint f{};
    const Vec3 corners[4] = {{x0, 0, z0}, {x0 + size, 0, z0}, {x0, 0, z0 + size}, {x0 + size, 0, z0 + size}};
    for (int i = 0; i < 4; ++i) {
      f.corners[i] = corners[i];
      f.strengths[i] = strength;
    }
    shadow::BuildQuad(f, quad);
  };
  Raster* white = texture(false);
  Raster* half = texture(true);
  ASSERT_NE(white, nullptr);
  ASSERT_NE(half, nullptr);
  // a ground of 16 x 8 texels of 10 from (0, 0); the quads 80 a side
  Imm3DVertex a[shadow::kQuadVertices], b[shadow::kQuadVertices];
  footprint(0, 0, 80, 128, a);
  footprint(40, 0, 80, 64, b);
  ASSERT_TRUE(shadow::IsGroundParallelogram(a));
  std::vector<float> keep(16 * 8 * 3, 1.0f);
  ASSERT_TRUE(shadow::LayShadow(a, white, 0, 0, 10, 16, 8, keep.data()));
  ASSERT_TRUE(shadow::LayShadow(b, half, 0, 0, 10, 16, 8, keep.data()));
  auto kept = [&](int x, int y, int c) { return keep[(std::size_t(y) * 16 + std::size_t(x)) * 3 + std::size_t(c)]; };
  const float byA = 1 - 128 / 255.0f, byB = 1 - 64 / 255.0f;
  struct Case {
    const char* name;
    int x, y;
    float expected;
  };
  const Case cases[] = {{"under the first alone", 1, 4, byA},
                        {"under both", 5, 4, byA * byB},
                        {"under the second's dark half", 7, 2, byA * byB},
                        {"under the second's unlit half beyond the first", 10, 4, 1},
                        {"beyond both", 13, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(kept(c.x, c.y, channel), c.expected, 0.01f);
  }
  // Not a footprint: corners that make no parallelogram lay nothing.
  Imm3DVertex skewed[shadow::kQuadVertices];
  std::copy(a, a + shadow::kQuadVertices, skewed);
  skewed[5].x += 30;
  EXPECT_FALSE(shadow::IsGroundParallelogram(skewed));
  EXPECT_FALSE(shadow::LayShadow(skewed, white, 0, 0, 10, 16, 8, keep.data()));
  DestroyRaster(white);
  DestroyRaster(half);
}

// The caster stands white on black in its texture, blurred at the rim.
TEST_F(StadiumProjectorsTest, TheTextureHoldsTheCasterWhiteOnBlack) {
  AtomicGroupHandle holder;
  AtomicGroup* caster = box(holder, 0, 0, 40, 40);
  for (const int passes : {0, 4}) {
    SCOPED_TRACE(passes);
    ObjectShadowProjector projector;
    ASSERT_EQ(projector.create(32, 32, passes), 0);
    ASSERT_EQ(projector.setSource(0, 0.0f, 1000, 1), 0);
    ASSERT_EQ(projector.addCaster(caster), 0);
    ASSERT_EQ(projector.prepare(), 0);
    ASSERT_EQ(projector.renderTextures(), 0);
    Raster* raster = projector.raster(0);
    ASSERT_NE(raster, nullptr);
    const std::uint8_t* pixels = LockRaster(raster, 0, kRasterLockRead);
    ASSERT_NE(pixels, nullptr);
    const int stride = GetRasterStride(raster);
    auto grey = [&](int x, int y) { return int(pixels[y * stride + x * 4 + 1]); };
    EXPECT_GT(grey(16, 16), 230) << "the caster's middle";
    EXPECT_LT(grey(0, 0), 20) << "beside it";
    EXPECT_LT(grey(31, 31), 20);
    int between = 0;
    for (int x = 0; x < 32; ++x) between += grey(x, 16) > 20 && grey(x, 16) < 230 ? 1 : 0;
    if (passes > 0)
      EXPECT_GE(between, 2) << "a soft rim";
    else
      EXPECT_LE(between, 2) << "a hard rim";
    UnlockRaster(raster);
  }
}

class RenderTextureCameraTest : public ShadowDeviceTest {
 protected:
  // The camera over the box seen from above; true when the update began.
  bool begin(RenderTextureCamera& camera, Raster* target) {
    Matrix down;
    EXPECT_TRUE(shadow::SourceOrientation(&down, 0, 1000, 0));
    camera.setViewMatrix(down);
    camera.setViewWindow(60);
    camera.setPosition({0, 20, 0});
    camera.setTarget(target);
    return camera.clear() == 1;
  }
  static int Grey(Raster* raster, int x, int y) {
    const std::uint8_t* pixels = LockRaster(raster, 0, kRasterLockRead);
    if (pixels == nullptr) return -1;
    const int g = pixels[y * GetRasterStride(raster) + x * 4 + 1];
    UnlockRaster(raster);
    return g;
  }
};

// Blur passes want a square target: a wide one skips them with -1, and its
// texture is still inverted and copied.
TEST_F(RenderTextureCameraTest, AWideTargetSkipsTheBlurButIsStillInverted) {
  AtomicGroupHandle holder;
  AtomicGroup* caster = box(holder, 0, 0, 20, 40);
  RenderTextureCamera camera;
  ASSERT_EQ(camera.create(32, 16, true, true), 0);
  EXPECT_EQ(camera.create(32, 16, true, true), -1);
  Raster* target = camera.createRaster();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(begin(camera, target));
  EXPECT_TRUE(camera.drawCaster(caster));
  EXPECT_EQ(camera.render(2), -1);
  EXPECT_GT(Grey(target, 16, 8), 230) << "the caster, white";
  EXPECT_LT(Grey(target, 0, 0), 20) << "the background, black";
  camera.destroyRaster(target);
}

// A lock of the copy that fails leaves the target as it was, and nothing
// locked behind.
TEST_F(RenderTextureCameraTest, AFailedLockSkipsTheCopy) {
  AtomicGroupHandle holder;
  AtomicGroup* caster = box(holder, 0, 0, 20, 40);
  RenderTextureCamera camera;
  ASSERT_EQ(camera.create(32, 32, true, false), 0);
  Raster* target = camera.createRaster();
  ASSERT_TRUE(begin(camera, target));
  camera.drawCaster(caster);
  ASSERT_EQ(camera.render(0), 1);
  ASSERT_GT(Grey(target, 16, 16), 230);
  for (const int skip : {0, 1}) {  // the target's lock, then the camera raster's
    SCOPED_TRACE(skip);
    ASSERT_TRUE(begin(camera, target));  // nothing drawn: all black once inverted
    d3d8test::InjectFailure("LockRect", D3DERR_INVALIDCALL, 1, skip);
    EXPECT_EQ(camera.render(0), 1);
    d3d8test::ClearFailures();
    EXPECT_GT(Grey(target, 16, 16), 230) << "the last caster stays";
  }
  ASSERT_TRUE(begin(camera, target));
  EXPECT_EQ(camera.render(0), 1);
  EXPECT_LT(Grey(target, 16, 16), 20) << "copied again once the locks work";
  camera.destroyRaster(target);
}

}  // namespace
