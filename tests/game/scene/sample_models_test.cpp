// The sample players' files read with the game's extensions attached: every
// body with its skeleton, bone offsets and face, every head set with its
// variants, the ponytails, the shadow body and the rackets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/core/maths/bbox.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/material_name.h"
#include "game/scene/extensions/tag_list.h"
#include "game/scene/player/hair_chain.h"
#include "handles/handle_utils.h"
#include "scene_fixture.h"
#include "tools/makedata/sample_player.h"

namespace {

std::vector<Atomic*> AtomicsOf(AtomicGroup* group) {
  std::vector<Atomic*> out;
  ForEachAtomic(
      group, [](Atomic* a, void* d) { return static_cast<std::vector<Atomic*>*>(d)->push_back(a), a; }, &out);
  return out;
}

std::set<std::string> MaterialNames(AtomicGroup* group) {
  std::set<std::string> names;
  for (Atomic* a : AtomicsOf(group))
    for (std::int32_t m = 0; m < a->geometry->materials.count; ++m)
      names.insert(MaterialName::get(a->geometry->materials.materials[m]));
  return names;
}

int Triangles(AtomicGroup* group) {
  int n = 0;
  for (Atomic* a : AtomicsOf(group)) n += a->geometry->triangleCount;
  return n;
}

AnimHierarchy* FindHierarchy(Frame* frame) {
  if (AnimHierarchy* h = GetFrameHierarchy(frame)) return h;
  for (Frame* child = frame->firstChild; child != nullptr; child = child->nextSibling)
    if (AnimHierarchy* h = FindHierarchy(child)) return h;
  return nullptr;
}

// The model-space box of an atomic's first morph target.
BoundingBox Box(const Atomic* a) {
  BoundingBox box{{-FLT_MAX, -FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}};
  for (std::int32_t v = 0; v < a->geometry->vertexCount; ++v)
    AddPointToBoundingBox(&box, &a->geometry->morphTargets[0].positions[v]);
  return box;
}

float Length(const Vec3& v) { return std::sqrt(DotVec3(v, v)); }

class SampleModelsTest : public scene_test::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    if (HasFatalFailure()) return;
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated sample pack";
    ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    GameEngineTest::TearDown();
  }
  static AtomicGroup* Read(const std::string& name) {
    BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, ("data\\" + name).c_str());
    if (stream == nullptr) return nullptr;
    AtomicGroup* group = nullptr;
    std::uint32_t length = 0;
    if (FindChunk(stream, kChunkAtomicGroup, &length, nullptr)) group = ReadAtomicGroup(stream, &length);
    CloseStream(stream, nullptr);
    return group;
  }
  static std::string HeadSet(int detail, int sex, int set) {
    char name[32];
    std::snprintf(name, sizeof name, "player\\%s%02d.hds", makedata::kPlayerHeadStems[detail][sex], set);
    return name;
  }
  bool mounted_ = false;
};

TEST_F(SampleModelsTest, EveryPlayerFileIsInThePack) {
  for (const std::string& file : makedata::PlayerFiles()) {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + file).c_str());
    EXPECT_NE(s, nullptr) << file;
    if (s != nullptr) CloseStream(s, nullptr);
  }
}

// Each body, high and low detail: the skeleton the game looks up, one bone
// offset per node in its own proportions, the face's source and target of
// one vertex count, and with its sex's heads every part name.
TEST_F(SampleModelsTest, BodiesCarryTheSkeletonTheirOffsetsAndAFace) {
  float manReach = 0;
  int highTriangles[makedata::kPlayerBodyCount] = {};
  for (int detail = 0; detail < 2; ++detail)
    for (int b = 0; b < makedata::kPlayerBodyCount; ++b) {
      const std::string name = std::string("player\\") + makedata::kPlayerBodies[detail][b] + ".chr";
      SCOPED_TRACE(name);
      AtomicGroup* body = Read(name);
      ASSERT_NE(body, nullptr);
      AnimHierarchy* h = FindHierarchy(GetGroupFrame(body));
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->nodeCount, makedata::kPlayerNodeCount);
      for (std::int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 258, 259, 300}) EXPECT_GE(GetHierarchyNodeIndex(h, id), 0) << id;

      const VectorArray* offsets = AtomicGroupVectors::get(body);
      ASSERT_NE(offsets, nullptr);
      ASSERT_EQ(offsets->count, makedata::kPlayerNodeCount);
      // The root stands where the animations put the hips; the bones reach
      // further on the man than on any woman.
      EXPECT_NEAR(offsets->vectors[0].y, 95.0f, 1e-3f);
      float reach = 0;
      for (std::int32_t i = 1; i < offsets->count; ++i) reach += Length(offsets->vectors[i]);
      if (b == 0) {
        if (detail == 0) manReach = reach;
        EXPECT_NEAR(reach, manReach, 1e-3f);
      } else {
        EXPECT_LT(reach, 0.95f * manReach);
      }

      Atomic* source = nullptr;
      Atomic* skinned = nullptr;
      for (Atomic* a : AtomicsOf(body)) {
        if (a->geometry->morphTargetCount > 1) {
          EXPECT_EQ(source, nullptr) << "one morph source";
          source = a;
        } else if (AtomicUserId::get(a) != makedata::kFaceMorphTargetId) {
          skinned = a;
        }
      }
      Atomic* face = FindAtomicById(body, makedata::kFaceMorphTargetId);
      ASSERT_NE(source, nullptr);
      ASSERT_NE(face, nullptr);
      ASSERT_NE(skinned, nullptr);
      EXPECT_GE(source->geometry->morphTargetCount, makedata::kFaceExpressions);
      EXPECT_EQ(face->geometry->vertexCount, source->geometry->vertexCount);
      EXPECT_NE(GetGeometrySkin(face->geometry), nullptr);
      EXPECT_NE(GetGeometrySkin(skinned->geometry), nullptr);
      // The expressions differ from the neutral face.
      for (std::int32_t t = 1; t < source->geometry->morphTargetCount; ++t) {
        float most = 0;
        for (std::int32_t v = 0; v < source->geometry->vertexCount; ++v)
          most = std::max(most, Length(source->geometry->morphTargets[t].positions[v] -
                                       source->geometry->morphTargets[0].positions[v]));
        EXPECT_GT(most, 0.5f) << "expression " << t;
      }
      // The man stands on y = 0; the shorter women are raised to the hips'
      // height and lowered again by their base height.
      const float base = Box(skinned).min.y;
      if (b == 0) {
        EXPECT_NEAR(base, 0.0f, 1e-3f);
      } else {
        EXPECT_GT(base, 3.0f);
        EXPECT_LT(base, 12.0f);
      }

      const int triangles = Triangles(body);
      if (detail == 0) {
        highTriangles[b] = triangles;
      } else {
        EXPECT_LT(triangles, highTriangles[b] * 3 / 4) << "low detail";
      }
      AtomicGroup* heads = Read(HeadSet(detail, b == 0 ? 0 : 1, 1));
      ASSERT_NE(heads, nullptr);
      std::set<std::string> names = MaterialNames(body);
      names.merge(MaterialNames(heads));
      for (const char* part : {"face", "skin", "shoes", "socks", "top", "bot", "band", "gear"})
        EXPECT_TRUE(names.count(part)) << part;
      DestroyAtomicGroup(heads);
      DestroyAtomicGroup(body);
    }
}

// Every head set holds the variants 20.. that the outfits pick, each its own
// shape, the headgear in the "gear" material, all following the head bone.
TEST_F(SampleModelsTest, HeadSetsHoldTheirVariants) {
  for (int detail = 0; detail < 2; ++detail)
    for (int sex = 0; sex < 2; ++sex)
      for (int set = 1; set <= makedata::kPlayerHeadSets; ++set) {
        const std::string name = HeadSet(detail, sex, set);
        SCOPED_TRACE(name);
        AtomicGroup* heads = Read(name);
        ASSERT_NE(heads, nullptr);
        EXPECT_EQ(int(AtomicsOf(heads).size()), makedata::kPlayerHeadVariants);
        std::vector<std::vector<float>> shapes;
        for (int v = 0; v < makedata::kPlayerHeadVariants; ++v) {
          Atomic* a = FindAtomicById(heads, makedata::kPlayerHeadUserId + v);
          ASSERT_NE(a, nullptr) << v;
          const Geometry* g = a->geometry;
          const SkinData* skin = GetGeometrySkin(g);
          ASSERT_NE(skin, nullptr);
          EXPECT_EQ(skin->maxWeightCount, 1);
          int gear = -1;
          std::set<std::string> names;
          for (std::int32_t m = 0; m < g->materials.count; ++m) {
            const std::string material = MaterialName::get(g->materials.materials[m]);
            names.insert(material);
            if (material == "gear") gear = m;
          }
          EXPECT_TRUE(names.count("face") && names.count("hair") && names.count("gear"));
          const int geared = int(std::count_if(g->triangles, g->triangles + g->triangleCount,
                                               [&](const GeometryTriangle& t) { return t.material == gear; }));
          // Bare heads (the first and the last, with fuller hair) wear nothing.
          if (v == 0 || v == makedata::kPlayerHeadVariants - 1) {
            EXPECT_EQ(geared, 0) << v;
          } else {
            EXPECT_GT(geared, 4) << v;
          }
          std::vector<float> shape;
          for (std::int32_t i = 0; i < g->vertexCount; ++i)
            for (float c : {g->morphTargets[0].positions[i].x, g->morphTargets[0].positions[i].y,
                            g->morphTargets[0].positions[i].z})
              shape.push_back(c);
          EXPECT_EQ(std::count(shapes.begin(), shapes.end(), shape), 0) << "variant " << v << " has its own shape";
          shapes.push_back(std::move(shape));
        }
        DestroyAtomicGroup(heads);
      }
}

// The man's bind pose by bone id: the inverse of his skin's inverse matrices.
Matrix BindMatrix(AtomicGroup* body, std::int32_t id) {
  Matrix m;
  SetMatrixIdentity(&m);
  AnimHierarchy* h = FindHierarchy(GetGroupFrame(body));
  const std::int32_t index = h != nullptr ? GetHierarchyNodeIndex(h, id) : -1;
  for (Atomic* a : AtomicsOf(body)) {
    const SkinData* skin = GetGeometrySkin(a->geometry);
    if (skin == nullptr || index < 0 || std::uint32_t(index) >= skin->boneCount) continue;
    Matrix inverse = skin->inverseMatrices[index];
    inverse.flags = 0;
    InvertMatrix(&m, &inverse);
    break;
  }
  return m;
}

float Along(const Vec3& a, const Vec3& b) { return DotVec3(a, b) / (Length(a) * Length(b)); }

// The head and neck carry the axes that the look at a target builds (its
// look-at matrix turned a quarter about x and about y) and that the
// ponytail hangs from; each ponytail segment lies along its own +y, so the
// chain's segments end where its frames put the segment's far end: behind
// the head and hanging down.
TEST_F(SampleModelsTest, HeadAxesAndPonytailsFitTheLookAndTheChain) {
  AtomicGroup* body = Read(makedata::kPlayerBodyPath);
  ASSERT_NE(body, nullptr);
  const Matrix head = BindMatrix(body, makedata::kBoneHead), neck = BindMatrix(body, makedata::kBoneNeck);
  Matrix look;
  SetMatrixIdentity(&look);
  const Vec3 up{0, 1, 0}, ahead = head.pos + Vec3{0, 0, 100}, xAxis{1, 0, 0}, yAxis{0, 1, 0};
  BuildLookAtMatrix(&look, &head.pos, &up, &ahead);
  RotateMatrix(&look, &xAxis, 90, kCombinePreConcat);
  RotateMatrix(&look, &yAxis, 90, kCombinePreConcat);
  for (const Matrix* m : {&head, &neck}) {
    EXPECT_GT(Along(look.right, m->right), 0.99f);
    EXPECT_GT(Along(look.up, m->up), 0.99f);
    EXPECT_GT(Along(look.at, m->at), 0.99f);
  }
  DestroyAtomicGroup(body);

  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(makedata::kPonytails[p]);
    HairChain chain;
    ASSERT_EQ(chain.model().readFile((std::string("data\\player\\") + makedata::kPonytails[p] + ".dff").c_str(), false),
              0);
    ASSERT_EQ(chain.setPreset(p), 0);
    ASSERT_EQ(chain.segmentCount(), makedata::kPonytailSegments[p]);
    for (int step = 0; step < 150; ++step) ASSERT_EQ(chain.step(0.02f, head, neck), 0);
    chain.render();
    EXPECT_LT(chain.root().z, head.pos.z - 5) << "the chain hangs from the back of the head";
    for (int i = 0; i < chain.segmentCount(); ++i) {
      Atomic* a = FindAtomicById(chain.model().group(), makedata::kPonytailSegmentId + i);
      ASSERT_NE(a, nullptr);
      const BoundingBox box = Box(a);
      const float length = Length(chain.segmentEnd(i) - chain.segmentStart(i));
      EXPECT_LE(box.min.y, 0.0f);
      EXPECT_GE(box.max.y, length);
      EXPECT_LT(std::max(std::fabs(box.min.x), std::fabs(box.max.x)), 3.5f);
      const Matrix* m = GetFrameWorldMatrix(GetAtomicFrame(a));
      const Vec3 far = m->up * length + m->pos;
      // The chain's own end, in its heading's turn about y, from its root.
      Matrix turn;
      SetMatrixIdentity(&turn);
      RotateMatrix(&turn, &yAxis, -chain.heading(), kCombineReplace);
      Vec3 end = chain.segmentEnd(i);
      end = turn.right * end.x + turn.up * end.y + turn.at * end.z + chain.root();
      EXPECT_LT(Length(far - end), 0.05f) << "segment " << i;
      EXPECT_LT(far.z, chain.root().z + 0.5f) << "segment " << i << " behind the root";
    }
    const Vec3 tip = chain.segmentEnd(chain.segmentCount() - 1);
    EXPECT_LT(tip.y, -2.0f) << "the tip hangs below the root";
  }
}

// The shadow body follows the same skeleton in fewer triangles; each racket
// is its own frame and colours, with the racket point 50 cm up its z in the
// string bed.
TEST_F(SampleModelsTest, TheShadowBodyAndTheRacketsRead) {
  AtomicGroup* body = Read(makedata::kPlayerBodyPath);
  AtomicGroup* shadow = Read(makedata::kShadowBodyPath);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(shadow, nullptr);
  const std::vector<Atomic*> atomics = AtomicsOf(shadow);
  ASSERT_EQ(atomics.size(), 1u);
  const SkinData* skin = GetGeometrySkin(atomics[0]->geometry);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->boneCount, std::uint32_t(makedata::kPlayerNodeCount));
  EXPECT_LT(Triangles(shadow), Triangles(body) * 3 / 4);
  DestroyAtomicGroup(shadow);
  DestroyAtomicGroup(body);

  std::vector<std::vector<float>> looks;
  for (int r = 1; r <= 10; ++r) {
    char name[32];
    std::snprintf(name, sizeof name, "accessor\\rck%02d.dff", r);
    SCOPED_TRACE(name);
    AtomicGroup* racket = Read(name);
    ASSERT_NE(racket, nullptr);
    const std::vector<Atomic*> parts = AtomicsOf(racket);
    ASSERT_EQ(parts.size(), 1u);
    const Geometry* g = parts[0]->geometry;
    // Across the head at the racket point, the frame reaches out on both sides.
    float left = 0, right = 0;
    std::vector<float> look;
    for (std::int32_t v = 0; v < g->vertexCount; ++v) {
      const Vec3& p = g->morphTargets[0].positions[v];
      if (std::fabs(p.z - 50) < 6) left = std::max(left, p.x), right = std::min(right, p.x);
      for (float c : {p.x, p.y, p.z}) look.push_back(c);
    }
    for (std::int32_t m = 0; m < g->materials.count; ++m)
      for (std::uint8_t c : {g->materials.materials[m]->color.red, g->materials.materials[m]->color.green,
                             g->materials.materials[m]->color.blue})
        look.push_back(c);
    EXPECT_GT(left, 10.0f);
    EXPECT_LT(right, -10.0f);
    EXPECT_EQ(std::count(looks.begin(), looks.end(), look), 0) << "a racket of its own";
    looks.push_back(std::move(look));
    DestroyAtomicGroup(racket);
  }
}

// The root's key (node 0) at key time k of an animation: keys run time by time.
const StandardKeyFrame& RootKey(const Animation* a, std::int32_t k) {
  return static_cast<const StandardKeyFrame*>(a->keys)[k * makedata::kPlayerNodeCount];
}
Matrix KeyMatrix(StandardKeyFrame k) {
  Matrix m;
  StandardKeyToMatrix(&m, &k);
  return m;
}

// All 96 animations, each its own motion with standard keys on every node;
// contact tags after the game's 0.04 s lead on every stroke, the serves'
// hits after their toss; the body carried where steps, stops, stumbles,
// falls and rolls take it, and turned where the turns turn it.
TEST_F(SampleModelsTest, AnimationsEachMoveTheirOwnWay) {
  AnimationSet set;
  ASSERT_EQ(set.loadGroupFile("data\\anim\\anims1.anl", AnimationSet::kGroupPlay), 0);
  ASSERT_EQ(set.loadGroupFile("data\\anim\\anims2.anl", AnimationSet::kGroupCeremony), 0);
  std::vector<std::vector<float>> motions;
  for (int id = 0; id < kAnimationCount; ++id) {
    SCOPED_TRACE(kAnimationStems[id]);
    const Animation* a = set.animation(id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->scheme->id, kStandardKeyFrameScheme);
    ASSERT_EQ(a->keyCount % makedata::kPlayerNodeCount, 0);
    EXPECT_GE(a->keyCount, 3 * makedata::kPlayerNodeCount);
    EXPECT_GT(a->duration, 0.3f);
    std::vector<float> motion;
    for (std::int32_t k = 0; k < a->keyCount; ++k) {
      const StandardKeyFrame& key = static_cast<const StandardKeyFrame*>(a->keys)[k];
      for (float f : {key.time, key.q.v.x, key.q.v.y, key.q.v.z, key.q.w, key.t.x, key.t.y, key.t.z})
        motion.push_back(f);
    }
    EXPECT_EQ(std::count(motions.begin(), motions.end(), motion), 0) << "a motion of its own";
    motions.push_back(std::move(motion));
  }
  for (int i = 0; i < makedata::kStrokeContactCount; ++i) {
    const makedata::StrokeContact& c = makedata::StrokeContacts()[i];
    const TagEntry* tag = TagList::find(set.tags(c.id), makedata::kContactTagKey);
    ASSERT_NE(tag, nullptr) << c.id;
    EXPECT_GT(tag->time, 0.04f) << c.id;
    EXPECT_LT(tag->time, set.animation(c.id)->duration) << c.id;
  }
  for (int serve : {17, 18}) EXPECT_GT(TagList::find(set.tags(serve), makedata::kContactTagKey)->time, 0.68f);
  EXPECT_GT(set.animation(18)->duration, TagList::find(set.tags(18), makedata::kContactTagKey)->time + 0.04f);

  // Where the root ends against where it starts (x his left, z ahead).
  struct Travel {
    int id;
    float x, z;  // at least this far along the axis (by sign), or 0 for near nothing
  } travels[] = {{7, 50, 0},    {8, -50, 0},  {12, 0, 30},   {13, 0, 30}, {53, -80, 0}, {54, 80, 0}, {57, 100, 0},
                 {58, -100, 0}, {59, 100, 0}, {60, -100, 0}, {0, 0, 0},   {11, 0, 0},   {95, 0, 0}};
  for (const Travel& t : travels) {
    SCOPED_TRACE(kAnimationStems[t.id]);
    const Animation* a = set.animation(t.id);
    const std::int32_t last = a->keyCount / makedata::kPlayerNodeCount - 1;
    const Vec3 moved = RootKey(a, last).t - RootKey(a, 0).t;
    for (auto [want, got] : {std::pair{t.x, moved.x}, std::pair{t.z, moved.z}}) {
      if (want > 0) {
        EXPECT_GT(got, want);
      }
      if (want < 0) {
        EXPECT_LT(got, want);
      }
      if (want == 0) {
        EXPECT_LT(std::fabs(got), 25.0f);
      }
    }
  }
  // The turns: the root's ahead (its x) to his left (+x) or right halfway, behind him at the end.
  for (auto [id, side] : {std::pair{9, 1.0f}, std::pair{10, -1.0f}, std::pair{14, 1.0f}, std::pair{15, -1.0f}}) {
    SCOPED_TRACE(kAnimationStems[id]);
    const Animation* a = set.animation(id);
    const std::int32_t times = a->keyCount / makedata::kPlayerNodeCount;
    EXPECT_GT(KeyMatrix(RootKey(a, 0)).right.z, 0.99f);
    EXPECT_GT(side * KeyMatrix(RootKey(a, times / 2)).right.x, 0.6f);
    EXPECT_LT(KeyMatrix(RootKey(a, times - 1)).right.z, -0.99f);
  }
}

}  // namespace
