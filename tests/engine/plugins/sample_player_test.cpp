// The sample player read from the generated pack: the bones, names, skins and
// animations the game looks up, and the forehand drawn on the sample court in
// two poses (build/test-artifacts/player_pose_a.png and player_pose_b.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/attach.h"
#include "engine/plugins/skin.h"
#include "engine/plugins/skin_internal.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "engine/world/world_plugin.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/material_name.h"
#include "game/scene/game_extensions.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/sample_player.h"

namespace {

constexpr int kWidth = 480, kHeight = 360;

// A material without a name gives an empty string, so the result can go straight into a set of
// names.
std::string NameOf(const Material* m) {
  const char* name = MaterialName::get(m);
  return name != nullptr ? std::string(name) : std::string();
}
std::int32_t UserIdOf(const Atomic* a) { return AtomicUserId::get(a); }

// The callback has no captures, so the vector travels through the void pointer; the comma
// expression appends the atomic and then returns it.
std::vector<Atomic*> AtomicsOf(AtomicGroup* group) {
  std::vector<Atomic*> out;
  ForEachAtomic(
      group, [](Atomic* a, void* d) { return static_cast<std::vector<Atomic*>*>(d)->push_back(a), a; }, &out);
  return out;
}

// Holds an engine session, the mounted pack, the first animation set and one player for each test.
// The session has to exist before the rest is loaded and is released after it. Tests pose the
// player with play and then either read positions from its hierarchy or draw it through the court
// view.
class SamplePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    // A skip returns from SetUp but TearDown still runs, so teardown has to cope with a session
    // that was never created and a pack that was never mounted.
    if (bin == nullptr || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated sample pack";
    makedata::D3D8SessionOptions options;
    options.width = kWidth;
    options.height = kHeight;
    // The game's extensions too: the player is built as the game builds it.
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
    // The court's textures are the stadium's; the players' and the effects' are beside them.
    SetImagePath("data\\stadium\\textures\\;data\\effects\\textures\\");
    animations_ = makedata::ReadAnimationSet("data\\anim\\anims1.anl");
    // animation() indexes this vector without a check, so a set of the wrong size must stop the
    // test here.
    ASSERT_EQ(animations_.size(), std::size_t(makedata::kAnimationSetCounts[0]));
    // Comes last because the player is read from the mounted pack, with the image format and
    // texture path already registered.
    ASSERT_TRUE(player_.read());
  }

  // Releases the animations, player and view while the session still exists. The pack is unmounted
  // only if SetUp got as far as mounting it.
  void TearDown() override {
    makedata::DestroyAnimations(animations_);
    player_.destroy();
    view_.close();
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    session_.reset();
  }

  Animation* animation(int id) { return animations_[std::size_t(id)]; }
  // Turns a bone id into its index in the hierarchy's node and matrix arrays; the two numberings
  // must not be mixed.
  std::int32_t node(std::int32_t id) { return GetHierarchyNodeIndex(player_.hierarchy(), id); }

  // Where a hierarchy node (or a point in its space) is on the court.
  Vec3 onCourt(std::int32_t id, Vec3 local = {0, 0, 0}) {
    // The local point is weighted along the node's three axes and then moved by its position, so
    // the default local point gives the node's own origin. The matrices hold the pose last played,
    // so play has to come first.
    const Matrix& m = player_.hierarchy()->matrices[node(id)];
    return m.right * local.x + m.up * local.y + m.at * local.z + m.pos;
  }
  Vec3 racketHead() {
    const Matrix* m = GetFrameWorldMatrix(player_.racketFrame());
    // Takes the point 52 units along the racket frame's at axis from the frame's origin.
    return m->at * 52.0f + m->pos;
  }

  // Renders one frame and reads the back buffer. The checks are EXPECT because ASSERT can only be
  // used in a function that returns void.
  std::vector<std::uint32_t> draw(bool withPlayer) {
    EXPECT_TRUE(view_.begin());
    if (withPlayer) {
      EXPECT_TRUE(player_.render());
    }
    EXPECT_TRUE(view_.end());
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    EXPECT_EQ(int(w), kWidth);
    return pixels;
  }

  static void Save(const char* name, const std::vector<std::uint32_t>& pixels) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    // Without an artifact directory nothing is saved and the test goes on, as the pictures are not
    // part of its checks.
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = kWidth;
    // The height follows from the pixel count: 172800 pixels / 480 = 360 rows.
    out.height = int(pixels.size()) / kWidth;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  // Returns the largest difference in any one of the three low bytes and ignores the top byte. For
  // 0x102030 and 0x10285A the differences are 42, 8 and 0, so the result is 42.
  static int Differs(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return most;
  }

  bool mounted_ = false;
  std::optional<makedata::D3D8Session> session_;
  std::vector<Animation*> animations_;
  makedata::PosedPlayer player_;
  makedata::CourtView view_;
};

TEST_F(SamplePlayerTest, CarriesTheBonesNamesSkinsAndAnimationsTheGameLooksUp) {
  AnimHierarchy* h = player_.hierarchy();
  EXPECT_EQ(h->nodeCount, makedata::kPlayerNodeCount);
  for (std::int32_t id : {makedata::kBoneHead, makedata::kBoneNeck, makedata::kBoneChest, makedata::kBoneSpineMid,
                          makedata::kBoneSpineLow, makedata::kBoneRightHand, makedata::kBoneLeftHand,
                          makedata::kBoneRightFoot, makedata::kBoneLeftFoot, 3, 4})
    EXPECT_GE(node(id), 0) << "bone " << id;
  EXPECT_TRUE(IsHierarchyStackBalanced(h->nodes, h->nodeCount));

  // Every motion starts from the root's rest rotation and keys each node at least three times.
  for (int id : {makedata::kAnimIdle, makedata::kAnimRun, makedata::kAnimForehand}) {
    SCOPED_TRACE(id);
    const Animation* a = animation(id);
    EXPECT_GE(a->keyCount, 3 * h->nodeCount);
    // The key array begins with the root's first key. The four expected components, each 0.5 in
    // size, form a unit quaternion.
    const auto* root = static_cast<const StandardKeyFrame*>(a->keys);
    EXPECT_NEAR(root->q.v.x, 0.5f, 1e-5f);
    EXPECT_NEAR(root->q.v.y, 0.5f, 1e-5f);
    EXPECT_NEAR(root->q.v.z, 0.5f, 1e-5f);
    EXPECT_NEAR(root->q.w, -0.5f, 1e-5f);
  }
  std::vector<Animation*> second = makedata::ReadAnimationSet("data\\anim\\anims2.anl");
  EXPECT_EQ(second.size(), std::size_t(makedata::kAnimationSetCounts[1]));
  makedata::DestroyAnimations(second);

  // Tag chunks: the forehand's contact (key 1), none on the idle.
  BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, "data\\anim\\anims1.anl");
  ASSERT_NE(s, nullptr);
  std::vector<std::vector<std::pair<float, std::int32_t>>> tags;
  std::uint32_t length = 0;
  // Each pass finds an animation chunk, skips its contents and then finds the tag list after it;
  // the loop ends when either is not found.
  while (FindChunk(s, kAnimationChunkType, &length, nullptr) && SkipStream(s, length) &&
         FindChunk(s, makedata::kTagListChunk, &length, nullptr)) {
    // The entry is added before the length is checked, so an animation with an empty tag chunk
    // still takes its place and tags stays indexed by animation id.
    tags.emplace_back();
    std::int32_t head[2] = {0, 0};
    if (length == 0 || !ReadStreamInts(s, head, sizeof head)) continue;
    // The first header integer is the number of tags; each tag is a 4-byte time followed by a
    // 4-byte key.
    for (std::int32_t i = 0; i < head[0]; ++i) {
      float time = 0;
      std::int32_t key = 0;
      ASSERT_TRUE(ReadStreamReals(s, &time, 4) && ReadStreamInts(s, &key, 4));
      tags.back().push_back({time, key});
    }
  }
  CloseStream(s, nullptr);
  ASSERT_EQ(tags.size(), animations_.size());
  EXPECT_TRUE(tags[makedata::kAnimIdle].empty());
  ASSERT_EQ(tags[makedata::kAnimForehand].size(), 1u);
  EXPECT_EQ(tags[makedata::kAnimForehand][0].second, makedata::kContactTagKey);
  EXPECT_FLOAT_EQ(tags[makedata::kAnimForehand][0].first, makedata::kForehandContact);

  // The body blends one, two and four bones; the head (user id 20) and the
  // face follow the head bone alone.
  std::set<std::string> names;
  int heads = 0, faces = 0;
  for (Atomic* a : AtomicsOf(player_.body())) {
    const SkinData* skin = GetGeometrySkin(a->geometry);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(GetSkinHierarchy(a), h);
    EXPECT_EQ(a->pipeline, GetSkinPipeline());
    for (std::int32_t m = 0; m < a->geometry->materials.count; ++m)
      names.insert(NameOf(GetMaterialFromList(&a->geometry->materials, m)));
    if (UserIdOf(a) == makedata::kPlayerHeadUserId || UserIdOf(a) == makedata::kFaceMorphTargetId) {
      ++(UserIdOf(a) == makedata::kPlayerHeadUserId ? heads : faces);
      // Here singleBone is a node index, not a bone id, so the head bone's id has to be converted
      // first.
      EXPECT_EQ(skin->singleBone, node(makedata::kBoneHead));
      continue;
    }
    EXPECT_EQ(skin->maxWeightCount, 4);
    std::set<int> influences;
    // Each vertex owns four consecutive weights, and the number above zero is its influence count:
    // 0.5, 0.5, 0, 0 adds 2 to the set.
    for (std::int32_t v = 0; v < skin->vertexCount; ++v)
      influences.insert(
          int(std::count_if(skin->weights + 4 * v, skin->weights + 4 * v + 4, [](float w) { return w > 0; })));
    EXPECT_TRUE(influences.count(1) && influences.count(2) && influences.count(4));
  }
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(faces, 1);
  for (const char* name : {"face", "skin", "shoes", "socks", "top", "bot", "band", "gear"})
    EXPECT_TRUE(names.count(name)) << name;
}

TEST_F(SamplePlayerTest, ForehandDrawnOnTheCourtInTwoPoses) {
  ASSERT_TRUE(view_.open(kWidth, kHeight));
  // On the near baseline facing the net (+x); his right hand is on the +z side.
  const Vec3 at{-1000, 0, 250};
  player_.place(at, 90);
  view_.look({at.x + 340, 115, at.z + 80}, {at.x, 95, at.z}, 330);
  // The empty court is the background that both poses are compared with pixel by pixel, so the
  // camera must stay where it is from here on.
  const std::vector<std::uint32_t> court = draw(false);

  // Standing at ease, the feet are on the court.
  ASSERT_TRUE(player_.play(makedata::kAnimIdle, 0.5f));
  for (std::int32_t foot : {makedata::kBoneLeftFoot, makedata::kBoneRightFoot}) {
    EXPECT_GT(onCourt(foot).y, 2.0f);
    EXPECT_LT(onCourt(foot).y, 10.0f);
  }
  EXPECT_GT(onCourt(makedata::kBoneHead).y, 150.0f);
  struct Pose {
    float time;
    const char* picture;
    std::vector<std::uint32_t> pixels;
    Vec3 racket, chest;
  } poses[2] = {{makedata::kForehandBackswing, "player_pose_a.png", {}, {}, {}},
                {makedata::kForehandContact, "player_pose_b.png", {}, {}, {}}};
  // Read before the player is first drawn, so the difference at the end covers just the two pose
  // frames: 3 atomics x 2 frames = 6.
  const std::uint32_t builds = GetSkinModule()->paletteBuilds;
  for (Pose& p : poses) {
    // Playing the pose comes before the drawing and before the racket and chest are read, so that
    // picture and positions belong to the same moment.
    ASSERT_TRUE(player_.play(makedata::kAnimForehand, p.time));
    p.pixels = draw(true);
    Save(p.picture, p.pixels);
    p.racket = racketHead();
    p.chest = onCourt(makedata::kBoneChest);
    int covered = 0, top = 0, skin = 0;
    for (std::size_t i = 0; i < court.size(); ++i) {
      // Pixels within 24 of the empty court in each channel count as background, which keeps small
      // shading differences out of the totals.
      if (Differs(p.pixels[i], court[i]) <= 24) continue;
      ++covered;
      const int r = p.pixels[i] >> 16 & 255, g = p.pixels[i] >> 8 & 255, b = p.pixels[i] & 255;
      // Red must lead both other channels by more than 60: 180, 40, 50 counts as shirt, while 200,
      // 150, 120 does not.
      top += r > 110 && r > g + 60 && r > b + 60;
      // Skin needs red over green over blue by moderate steps: 200, 150, 120 passes, while 180,
      // 40, 50 fails because green is below blue.
      skin += r > 120 && r > g + 15 && g > b + 15 && r < g + 90;
    }
    // The limit is a twentieth of the frame, 172800 / 20 = 8640 pixels.
    EXPECT_GT(covered, kWidth * kHeight / 20) << p.picture << ": the figure is large in the frame";
    EXPECT_GT(top, 1200) << p.picture << ": the red shirt shows";
    EXPECT_GT(skin, 800) << p.picture << ": arms, legs and face show";
  }
  // Body, face and head each get their own palette in each frame.
  EXPECT_EQ(GetSkinModule()->paletteBuilds, builds + 6);

  // The racket goes from behind him on his right to ahead of him on his right.
  const Vec3 back = poses[0].racket - poses[0].chest, hit = poses[1].racket - poses[1].chest;
  EXPECT_LT(back.x, -10.0f) << "back: behind";
  EXPECT_GT(back.z, 20.0f) << "back: on his right";
  EXPECT_GT(hit.x, 15.0f) << "contact: ahead";
  EXPECT_GT(hit.z, 20.0f) << "contact: on his right";
  int changed = 0;
  // Each comparison adds 0 or 1, and more than 172800 / 50 = 3456 pixels have to change between
  // the poses.
  for (std::size_t i = 0; i < court.size(); ++i) changed += Differs(poses[0].pixels[i], poses[1].pixels[i]) > 24;
  EXPECT_GT(changed, kWidth * kHeight / 50) << "the two poses differ";
}

}  // namespace
