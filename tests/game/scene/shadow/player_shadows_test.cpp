// The projected shadows of the players and the training props over the
// sample pack: casters outside the view, alternate frames, the filter, the
// loaders' registration from a venue's sources, the props' fade, and four
// players in different poses lit from two sources (player_shadows.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "engine/core/frame/frame.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/world/world.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/player/player_model.h"
#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/scene/stadium/stadium.h"
#include "tests/game/scene/shadow/shadow_fixture.h"
#include "tests/game/scene/shadow/shadow_pictures.h"

namespace {

using shadow_test::Pixels;

class PackPaths : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

Matrix Light(float x, float y, float z) {
  Matrix m;
  EXPECT_TRUE(shadow::SourceOrientation(&m, x, y, z));
  return m;
}

class PlayerShadowsTest : public shadow_test::ShadowPicturesTest {
 protected:
  void SetUp() override {
    ShadowPicturesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(set_.loadGroupPacked(paths_, "anims1", AnimationSet::kGroupPlay), 0);
    ASSERT_EQ(shadows_.create(128, 128), 0);
    EXPECT_EQ(shadows_.create(128, 128), -1) << "created once";
  }
  void TearDown() override {
    shadows_.destroy();
    models_.clear();
    for (ModelHolder& r : rackets_) r.model.destroy();
    set_.unloadGroup(AnimationSet::kGroupPlay);
    ShadowPicturesTest::TearDown();
  }

  // A player at (x, z) turned yaw, in animation id at time t, racket in hand,
  // with the game's shadow body unless told otherwise.
  PlayerModel* add(float x, float z, float yaw, int id = 0, float t = 0.3f, bool shadowBody = true) {
    models_.push_back(std::make_unique<PlayerModel>());
    PlayerModel* m = models_.back().get();
    EXPECT_EQ(m->buildFromFiles(paths_, "maleh", "maleh01", nullptr, -1, true), 0);
    EXPECT_EQ(m->setup(&set_), 0);
    if (shadowBody) {
      EXPECT_EQ(m->loadShadowBody(paths_, "males"), 0);
    }
    const std::size_t r = models_.size() - 1;
    if (r < std::size(rackets_)) {
      EXPECT_EQ(r == 0 ? LoadAccessoryModel(rackets_[0], paths_, "rck01", true)
                       : ShareAccessoryModel(rackets_[r], rackets_[0]),
                0);
      m->setRacketSlot(0, &rackets_[r]);
      m->selectRacket(0, true);
    }
    m->place(x, z, yaw, 0);
    EXPECT_TRUE(m->playAnimation(id, t, 1, true, false));
    m->pose();
    return m;
  }
  void look(const Vec3& eye, const Vec3& target, float across) {
    view_.look(eye, target, across);
    SyncDirtyFrames();
  }
  std::vector<int> casters() const {
    std::vector<int> out;
    for (int i = 0; i < shadows_.quadCount(); ++i) out.push_back(shadows_.quadCaster(i));
    return out;
  }

  PackPaths paths_;
  AnimationSet set_;
  ProjectedShadows shadows_;
  std::vector<std::unique_ptr<PlayerModel>> models_;
  ModelHolder rackets_[4];
};

TEST_F(PlayerShadowsTest, CastersAreRefusedWithoutAShadowBodyOrPastTheSources) {
  PlayerModel* bare = add(0, 0, 0, 0, 0.3f, false);
  PlayerModel* player = add(0, 0, 0);
  EXPECT_EQ(shadows_.addCaster(bare, 0, 0), -1) << "no shadow body";
  EXPECT_EQ(shadows_.addCaster(player, 0, 4), -1) << "a fifth source";
  EXPECT_EQ(shadows_.addCaster(nullptr, 0, 0), -1);
  for (int i = 0; i < ProjectedShadows::kMaxCasters; ++i) ASSERT_EQ(shadows_.addCaster(player, i, i % 4), 0);
  EXPECT_EQ(shadows_.addCaster(player, 0, 0), -1) << "the 21st";
  EXPECT_EQ(shadows_.setSource(4, Light(0, 1, 0), 255), -1);
  EXPECT_EQ(shadows_.setSource(2, Light(0, 1, 0), 0x1234), 0);
  EXPECT_EQ(shadows_.sourceIntensity(2), 0x34) << "the low byte";
  shadows_.clearCasters();
  EXPECT_EQ(shadows_.casterCount(), 0);
}

TEST_F(PlayerShadowsTest, APlayerOutOfViewCastsNothingAndRendersNoTexture) {
  PlayerModel* player = add(-600, 0, 90);
  ASSERT_EQ(shadows_.setSource(0, Light(-500, 900, 200), 200), 0);
  ASSERT_EQ(shadows_.addCaster(player, 0, 0), 0);
  look({-600, 500, 900}, {-600, 80, 0}, 700);
  EXPECT_EQ(shadows_.renderTexture(view_.camera(), false), 1);
  EXPECT_EQ(shadows_.texturesRendered(), 1);
  look({2000, 500, 900}, {2000, 80, 0}, 700);  // the player far to the left, out of the view
  EXPECT_EQ(shadows_.renderTexture(view_.camera(), true), 0);
  EXPECT_EQ(shadows_.texturesRendered(), 0);
}

TEST_F(PlayerShadowsTest, AlternateFramesRenderEachCasterEveryOtherFrame) {
  PlayerModel* player = add(0, 0, 0);
  ASSERT_EQ(shadows_.setSource(0, Light(-500, 900, 200), 200), 0);
  ASSERT_EQ(shadows_.setSource(1, Light(600, 800, -300), 200), 0);
  ASSERT_EQ(shadows_.addCaster(player, 0, 0), 0);
  ASSERT_EQ(shadows_.addCaster(player, 0, 1), 0);
  shadows_.setAlternateFrames(true);
  look({0, 500, 900}, {0, 80, 0}, 700);
  // frame 0: caster 0 renders; caster 1 has no texture yet and lays no quad
  EXPECT_EQ(shadows_.renderTexture(view_.camera(), false), 1);
  EXPECT_EQ(shadows_.texturesRendered(), 1);
  EXPECT_EQ(casters(), std::vector<int>({0}));
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(shadows_.renderTexture(view_.camera(), false), 2);
    EXPECT_EQ(shadows_.texturesRendered(), 1);
    EXPECT_EQ(shadows_.frameCounter(), frame + 1);
  }
  EXPECT_EQ(shadows_.renderTexture(view_.camera(), true), 2);
  EXPECT_EQ(shadows_.texturesRendered(), 2) << "forced: every caster";
  shadows_.setAlternateFrames(false);
  EXPECT_EQ(shadows_.frameCounter(), 0);
  EXPECT_EQ(shadows_.renderTexture(view_.camera(), false), 2);
  EXPECT_EQ(shadows_.texturesRendered(), 2);
}

// Each texture is rendered as large as its shadow shows on the screen, the
// first sixteen as cells of one texture so that they go in one draw.
TEST_F(PlayerShadowsTest, TexturesFollowTheShadowsSizeOnScreenAndShareOneAtlas) {
  PlayerModel* player = add(0, 0, 0);
  ASSERT_EQ(shadows_.setSource(0, Light(-500, 900, 200), 200), 0);
  ASSERT_EQ(shadows_.addCaster(player, 0, 0), 0);
  struct Case {
    float across;
    int least, most;
  };
  // across: the view's width at the target; the shadow fills less of it
  const Case cases[] = {{250, 128, 128}, {2800, 32, 64}, {9000, ProjectedShadows::kMinTextureSize, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.across);
    look({0, 500, 900}, {0, 0, 0}, c.across);
    ASSERT_EQ(shadows_.renderTexture(view_.camera(), true), 1);
    EXPECT_GE(shadows_.renderedSize(0), c.least);
    EXPECT_LE(shadows_.renderedSize(0), c.most);
  }
  shadows_.clearCasters();
  for (int i = 0; i < ProjectedShadows::kMaxCasters; ++i) ASSERT_EQ(shadows_.addCaster(player, i, 0), 0);
  look({0, 500, 900}, {0, 0, 0}, 1400);
  ASSERT_EQ(shadows_.renderTexture(view_.camera(), true), ProjectedShadows::kMaxCasters);
  for (int i = 1; i < ProjectedShadows::kMaxCasters; ++i) {
    SCOPED_TRACE(i);
    if (i < 16)
      EXPECT_EQ(shadows_.quadRaster(i), shadows_.quadRaster(0)) << "one atlas";
    else
      EXPECT_NE(shadows_.quadRaster(i), shadows_.quadRaster(i - 1)) << "a texture of its own";
    const Imm3DVertex* q = shadows_.quad(i);
    EXPECT_LT(q[0].u, q[5].u) << "the cell framed";
    EXPECT_LT(q[0].v, q[5].v);
  }
}

// The green channel of a raster's texels in a square from (x, y), row by row.
std::vector<int> Greens(Raster* raster, int x, int y, int side) {
  std::vector<int> out;
  const std::uint8_t* pixels = LockRaster(raster, 0, kRasterLockRead);
  if (pixels == nullptr) return out;
  const int stride = GetRasterStride(raster);
  for (int row = y; row < y + side; ++row)
    for (int col = x; col < x + side; ++col) out.push_back(pixels[row * stride + col * 4 + 1]);
  UnlockRaster(raster);
  return out;
}

int Differing(const std::vector<int>& a, const std::vector<int>& b, int by) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += std::abs(a[i] - b[i]) > by ? 1 : 0;
  return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Every caster drawn afresh shares one clear of the atlas, those of an
// alternate frame one clear of their half; the cells must hold the same,
// the screen be the target afterwards, and the body drawn by the faces
// turned to the light give the outline both faces gave within a few texels.
TEST_F(PlayerShadowsTest, TheAtlasClearedAtOnceOrByHalvesHoldsTheSameCells) {
  ASSERT_EQ(shadows_.setSource(0, Light(-500, 900, 200), 200), 0);
  ASSERT_EQ(shadows_.setSource(1, Light(600, 800, -300), 200), 0);
  ProjectedShadows byCell;
  ASSERT_EQ(byCell.create(128, 128), 0);
  for (int s = 0; s < 2; ++s) ASSERT_EQ(byCell.setSource(s, shadows_.sourceMatrix(s), 200), 0);
  for (int p = 0; p < 2; ++p) {
    PlayerModel* m = add(-150.0f + 300 * p, 0, 60.0f * p, 11, 0.25f);
    for (int s = 0; s < 2; ++s) {
      ASSERT_EQ(shadows_.addCaster(m, p, s), 0);
      ASSERT_EQ(byCell.addCaster(m, p, s), 0);
    }
  }
  // Near first, so that the far pictures are smaller than what the atlas
  // holds; the same casters half at a time in two alternate frames.
  byCell.setAlternateFrames(true);
  for (const float across : {250.0f, 2800.0f}) {
    look({0, 500, 900}, {0, 0, 0}, across);
    ASSERT_EQ(shadows_.renderTexture(view_.camera(), true), 4);
    byCell.renderTexture(view_.camera(), false);
    ASSERT_EQ(byCell.renderTexture(view_.camera(), false), 4);
  }
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(D3D8().device->GetRenderTarget(&target), D3D_OK);
  EXPECT_EQ(target, D3D8().defaultRenderTarget) << "the screen is the target again";
  if (target != nullptr) target->Release();
  Raster* atlas = shadows_.quadRaster(0);
  const int side = GetRasterWidth(atlas);
  const std::vector<int> once = Greens(atlas, 0, 0, side), cells = Greens(byCell.quadRaster(0), 0, 0, side);
  ASSERT_EQ(once.size(), std::size_t(side) * std::size_t(side));
  EXPECT_EQ(Differing(once, cells, 0), 0);
  int lit = 0;
  for (int g : once) lit += g > 128 ? 1 : 0;
  EXPECT_GT(lit, 4 * 50) << "each cell holds its caster";

  // Both faces of the body, into a texture of its own, against its cell at
  // the whole cell's size.
  look({0, 500, 900}, {0, 0, 0}, 250);
  ASSERT_EQ(shadows_.renderTexture(view_.camera(), true), 4);
  ASSERT_EQ(shadows_.renderedSize(0), 128);
  RenderTextureCamera& camera = byCell.camera();
  Raster* own = camera.createRaster();
  ASSERT_NE(own, nullptr);
  const Frame* bodyFrame = static_cast<Frame*>(models_[0]->shadowBody()->group()->header.frame);
  const BoundingSphere sphere{GetFrameWorldMatrix(const_cast<Frame*>(bodyFrame))->pos, models_[0]->sphereRadius()};
  shadow::AimCamera(camera, shadows_.sourceMatrix(0), sphere);
  camera.setTarget(own);
  ASSERT_EQ(camera.beginSilhouette(), 1);
  camera.drawSilhouette(models_[0]->shadowBody()->group(), false);
  if (const ModelHolder* racket = models_[0]->currentRacketHolder(); racket != nullptr)
    camera.drawSilhouette(racket->model.group());
  camera.endSilhouette();
  const std::vector<int> bothFaces = Greens(own, 0, 0, 128), front = Greens(atlas, 0, 0, 128);
  camera.destroyRaster(own);
  int bodyLit = 0;
  for (int g : bothFaces) bodyLit += g > 128 ? 1 : 0;
  ASSERT_GT(bodyLit, 200);
  EXPECT_LE(Differing(front, bothFaces, 64), bodyLit / 100) << "of " << bodyLit << " texels of the outline";
  byCell.destroy();
}

// The match hides the rackets from the world's pass (it draws them itself),
// and the racket in hand still casts: its picture is the same as with the
// racket's flags left on, and differs from the body's alone.
TEST_F(PlayerShadowsTest, ARacketHiddenFromTheWorldStillCasts) {
  ASSERT_EQ(shadows_.setSource(0, Light(-500, 900, 200), 200), 0);
  PlayerModel* player = add(0, 0, 0, 11, 0.25f);
  ASSERT_EQ(shadows_.addCaster(player, 0, 0), 0);
  look({0, 500, 900}, {0, 0, 0}, 250);
  auto picture = [&] {
    EXPECT_EQ(shadows_.renderTexture(view_.camera(), true), 1);
    return Greens(shadows_.quadRaster(0), 0, 0, shadows_.renderedSize(0));
  };
  const std::vector<int> shown = picture();
  rackets_[0].model.clearAtomicFlags(kAtomicCollisionTest | kAtomicRender);
  const std::vector<int> hidden = picture();
  player->selectRacket(1, true);  // an empty slot: the body alone
  const std::vector<int> body = picture();
  ASSERT_EQ(shown.size(), 128u * 128u);
  EXPECT_EQ(Differing(shown, hidden, 0), 0);
  EXPECT_GT(Differing(shown, body, 64), 50) << "the racket's outline";
}

// An alternate frame clears its half of the atlas only when every picture
// kept there is drawn again: one left out keeps its picture and lays it on
// the next frame.
TEST_F(PlayerShadowsTest, AnAlternateFrameKeepsThePictureOfACasterItLeavesOut) {
  ASSERT_EQ(shadows_.setSource(0, Light(-500, 900, 200), 200), 0);
  ASSERT_EQ(shadows_.setSource(1, Light(600, 800, -300), 200), 0);
  PlayerModel* a = add(-150, 0, 0);
  PlayerModel* b = add(150, 0, 0);
  for (int slot = 0; slot < 4; ++slot) ASSERT_EQ(shadows_.addCaster(slot < 2 ? a : b, slot / 2, slot % 2), 0);
  shadows_.setAlternateFrames(true);
  look({0, 500, 900}, {0, 0, 0}, 1400);
  ASSERT_EQ(shadows_.renderTexture(view_.camera(), false), 2);  // slots 0 and 2
  ASSERT_EQ(shadows_.renderTexture(view_.camera(), false), 4);
  shadows_.setFilter(1, 0);  // player b (slots 2 and 3) left out
  EXPECT_EQ(casters().size(), 4u);
  EXPECT_EQ(shadows_.renderTexture(view_.camera(), false), 2);
  EXPECT_EQ(casters(), std::vector<int>({0, 1}));
  shadows_.setFilter(0, 0);
  EXPECT_EQ(shadows_.renderTexture(view_.camera(), false), 4) << "slot 2 laid with its kept picture";
  EXPECT_EQ(shadows_.texturesRendered(), 2) << "slots 1 and 3";
}

TEST_F(PlayerShadowsTest, TheFilterKeepsTheCastersWhoseValueMatches) {
  ASSERT_EQ(shadows_.setSource(0, Light(-500, 900, 200), 200), 0);
  for (int p = 0; p < 4; ++p) ASSERT_EQ(shadows_.addCaster(add(-300.0f + 200 * p, 0, 0), p, 0), 0);
  look({0, 700, 1300}, {0, 80, 0}, 1400);
  struct Case {
    std::int32_t mask, match;
    std::vector<int> drawn;
  };
  const Case cases[] = {{0, 0, {0, 1, 2, 3}}, {2, 0, {0, 1}}, {2, 2, {2, 3}}, {0, 1, {}}, {3, 1, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << ", " << c.match);
    shadows_.setFilter(c.mask, c.match);
    shadows_.renderTexture(view_.camera(), true);
    EXPECT_EQ(casters(), c.drawn);
  }
}

// The loaders: the venue's sources at their own slots, each player once per
// source with its index, alternate frames with two sources; the props take
// the sources in order and fade.
TEST_F(PlayerShadowsTest, TheLoadersRegisterTheVenuesSourcesAndCasters) {
  Stadium stadium;
  ASSERT_EQ(stadium.createShadowTextures(32, 32, 4), 0);
  if (stadium.load(paths_, Stadium::findInfo("stad01"), nullptr) != 0) GTEST_SKIP() << "the pack has no venues";
  ASSERT_EQ(stadium.objectShadows().activeSourceCount(), 2);
  PlayerModel* models[4] = {add(-300, 0, 0), nullptr, add(300, 0, 0), add(600, 0, 0)};
  EXPECT_EQ(RegisterPlayerShadows(shadows_, stadium, models, 4), 6);
  EXPECT_TRUE(shadows_.alternateFrames());
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(shadows_.casterSource(slot), slot % 2);
    EXPECT_EQ(shadows_.casterModel(slot), models[slot / 2 == 0 ? 0 : slot / 2 + 1]);
  }
  const Matrix& source1 = stadium.objectShadows().sourceMatrix(1);
  EXPECT_EQ(shadows_.sourceMatrix(1).at.x, source1.at.x);
  EXPECT_EQ(shadows_.sourceIntensity(1), stadium.objectShadows().intensity(1));

  PropShadows props;
  ASSERT_EQ(props.create(128, 128), 0);
  EXPECT_EQ(CopyStadiumShadowSources(props, stadium), 2);
  AtomicGroupHandle box;
  ASSERT_TRUE(shadow_test::ReadModel(box, shadow_test::BoxBytes(60, 60, 120)));
  shadow_test::Place(box, {0, 0, 300});
  EXPECT_EQ(AddPropShadowCaster(props, &box), 2);
  EXPECT_EQ(props.casterCount(), 2);
  look({0, 900, 1500}, {0, 0, 300}, 1400);
  EXPECT_EQ(props.renderTexture(view_.camera()), 2);
  const std::uint32_t full = props.quad(1)[0].colour;
  props.setCasterValue(&box, 0.5f);
  EXPECT_EQ(props.casterValue(0), 0.5f);
  EXPECT_EQ(props.renderTexture(view_.camera()), 2);
  EXPECT_NEAR(double(props.quad(1)[0].colour & 0xFF), double(full & 0xFF) / 2, 1.0) << "half faded";
  props.destroy();
  stadium.unload();
  stadium.releaseShadowTextures();
}

// No source and one source draw every frame; two sources take turns. Each
// player casts once per source.
TEST_F(PlayerShadowsTest, ZeroOneAndTwoSourcesGiveNoOneAndTwoCastersAndTurnsOnlyWithTwo) {
  PlayerModel* models[2] = {add(-300, 0, 0), add(300, 0, 0)};
  struct Case {
    int sources;
    int casters;
    bool alternate;
  } cases[] = {{0, 0, false}, {1, 2, false}, {2, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sources);
    auto stadium = std::make_unique<Stadium>();
    for (int s = 0; s < c.sources; ++s)
      ASSERT_EQ(stadium->objectShadows().setSource(s, 200.0f * float(s) - 100.0f, 800.0f, 300.0f), 0);
    shadows_.clearCasters();
    shadows_.setAlternateFrames(!c.alternate);
    EXPECT_EQ(RegisterPlayerShadows(shadows_, *stadium, models, 2), c.casters);
    EXPECT_EQ(shadows_.casterCount(), c.casters);
    EXPECT_EQ(shadows_.alternateFrames(), c.alternate);
  }
}

// Four players in four poses, each with a shadow from two sources, as the
// match draws them: textures first, then the court, the shadows, the players.
TEST_F(PlayerShadowsTest, FourPlayersInFourPosesCastFromTwoSources) {
  struct Pose {
    float x, z, yaw;
    int id;
    float t;
  };
  const Pose poses[] = {
      {-330, 60, 90, 0, 0.3f}, {-110, -40, 45, 11, 0.25f}, {110, 50, 120, 37, 0.35f}, {330, -30, 200, 11, 0.6f}};
  ASSERT_EQ(shadows_.setSource(0, Light(-600, 900, 350), 150), 0);
  ASSERT_EQ(shadows_.setSource(1, Light(700, 1000, -250), 110), 0);
  for (int p = 0; p < 4; ++p) {
    PlayerModel* m = add(poses[p].x, poses[p].z, poses[p].yaw, poses[p].id, poses[p].t);
    ASSERT_EQ(shadows_.addCaster(m, p, 0), 0);
    ASSERT_EQ(shadows_.addCaster(m, p, 1), 0);
  }
  look({0, 520, 980}, {0, 60, 0}, 1050);
  ASSERT_EQ(shadows_.renderTexture(view_.camera(), true), 8);
  auto draw = [&](bool withShadows) {
    return frame([&] {
      RenderWorld(view_.world());
      if (withShadows) shadows_.render();
      for (auto& m : models_) {
        m->render(true);
        if (ModelHolder* r = m->currentRacketHolder(); r != nullptr) r->model.render(true, false);
      }
    });
  };
  const Pixels bare = draw(false);
  const Pixels shaded = draw(true);
  Save("player_shadows.png", shaded);
  // each player's shadow falls away from each source on the court, at the
  // height of its chest carried down the light
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const Vec3 chest{poses[p].x, 0, poses[p].z};
    const Vec3 fromWest = chest + Vec3{600, 0, -350} * (110.0f / 900);
    const Vec3 fromEast = chest + Vec3{-700, 0, 250} * (110.0f / 1000);
    EXPECT_LT(brightness(shaded, fromWest), brightness(bare, fromWest) * 9 / 10);
    EXPECT_LT(brightness(shaded, fromEast), brightness(bare, fromEast) * 19 / 20);
  }
  int lighter = 0;
  for (std::size_t i = 0; i < shaded.size(); ++i) {
    const auto sum = [](std::uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
    lighter += sum(shaded[i]) > sum(bare[i]) + 3 ? 1 : 0;
  }
  EXPECT_EQ(lighter, 0) << "a shadow only darkens";
}

}  // namespace
