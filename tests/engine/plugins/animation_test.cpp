/*
 * Plays small keyframe animations on node hierarchies and checks the poses, callbacks, refusals
 * and chunk input and output against values worked out by hand. Most tests build an animation and
 * a hierarchy through the fixture, bind them with SetCurrentAnimation, move the clock with
 * AddAnimationTime or SetAnimationTime, and read the interpolated keys; matrices follow only after
 * UpdateHierarchyMatrices. The file tests write a valid chunk, overwrite chosen words and read it
 * again. The claim tests start their own engine on a counting memory table, so that they can check
 * the largest block requested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/world/atomic.h"
#include "engine/world/world_plugin.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A quaternion holds the sine and cosine of half the angle, hence 360 and not 180: 90 degrees
// gives z = w = 0.7071.
Quaternion AboutZ(float degrees) {
  const float h = degrees * kPi / 360.0f;
  return {{0.0f, 0.0f, std::sin(h)}, std::cos(h)};
}

// Owns what makeAnimation and makeHierarchy create, so a test that fails halfway leaks neither. An
// object made in another way must be pushed into these vectors or destroyed by the test itself.
class AnimationTest : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { ASSERT_TRUE(AttachAnimationPlugin()); }
  // The objects go before the base teardown, while the engine that made them is still running.
  void TearDown() override {
    for (Animation* a : animations_) DestroyAnimation(a);
    for (AnimHierarchy* h : hierarchies_) DestroyHierarchy(h);
    EngineFixture::TearDown();
  }

  // Every node turns about z by `degrees[k]` and moves to (1, 0, 0) at key k,
  // keys at the times given, stored in the engine's key order.
  Animation* makeAnimation(int nodes, const std::vector<float>& times, const std::vector<float>& degrees,
                           float duration) {
    // The count comes from `times` alone, and `degrees` is indexed by it, so `degrees` must have
    // at least as many entries.
    const int perNode = static_cast<int>(times.size());
    Animation* a = CreateAnimation(kStandardKeyFrameScheme, nodes * perNode, 0, duration);
    EXPECT_NE(a, nullptr);
    auto* k = static_cast<StandardKeyFrame*>(a->keys);
    for (int key = 0; key < perNode; ++key)
      for (int n = 0; n < nodes; ++n) {
        // All nodes' keys for one time lie together. With 2 nodes and 3 keys, k[4] is node 0 at
        // key 2 and k[5] is node 1 at key 2.
        StandardKeyFrame& f = k[key * nodes + n];
        f.time = times[key];
        f.q = AboutZ(degrees[key]);
        f.t = {1.0f, 0.0f, 0.0f};
        // Links to the same node's key one time earlier, `nodes` places back: for 2 nodes k[4]
        // points to k[2]. A node's first key has none, which ends a walk backwards.
        f.previous = key > 0 ? reinterpret_cast<KeyFrameHeader*>(&k[(key - 1) * nodes + n]) : nullptr;
      }
    animations_.push_back(a);
    return a;
  }
  // Node ids run from 100. Flags, when given, need one entry per node; an empty list passes null.
  // The key size leaves room for one interpolated StandardKeyFrame per node.
  AnimHierarchy* makeHierarchy(int nodes, const std::vector<std::uint32_t>& flags = {}) {
    std::vector<std::int32_t> ids(nodes);
    for (int i = 0; i < nodes; ++i) ids[i] = 100 + i;
    AnimHierarchy* h =
        CreateHierarchy(nodes, flags.empty() ? nullptr : flags.data(), ids.data(), 0, sizeof(StandardKeyFrame));
    EXPECT_NE(h, nullptr);
    hierarchies_.push_back(h);
    return h;
  }
  // The interpolated keys are spaced by the hierarchy's maxKeySize in bytes, which may be larger
  // than the key type, so plain array indexing would not do.
  static const StandardKeyFrame& Interp(AnimHierarchy* h, int i) {
    return *reinterpret_cast<const StandardKeyFrame*>(h->keys + static_cast<std::size_t>(i) * h->maxKeySize);
  }
  std::vector<Animation*> animations_;
  std::vector<AnimHierarchy*> hierarchies_;
};

// Each node turns by the same angle a, so node k of a chain sits at the sum
// of (cos ja, sin ja) for j = 0..k.
void ExpectChain(AnimHierarchy* h, float angleDegrees, const char* where) {
  // A node's position depends on the turns of its ancestors, its axes on its own turn as well,
  // hence k for pos and k + 1 for right. At 90 degrees the nodes sit at (1, 0), (1, 1), (0, 1) and
  // so on.
  const float a = angleDegrees * kPi / 180.0f;
  float x = 0.0f, y = 0.0f;
  for (int k = 0; k < h->nodeCount; ++k) {
    x += std::cos(k * a);
    y += std::sin(k * a);
    const Matrix& m = h->matrices[k];
    EXPECT_NEAR(m.pos.x, x, 1e-4f) << where << " node " << k;
    EXPECT_NEAR(m.pos.y, y, 1e-4f) << where << " node " << k;
    EXPECT_NEAR(m.right.x, std::cos((k + 1) * a), 1e-4f) << where << " node " << k;
    EXPECT_NEAR(m.right.y, std::sin((k + 1) * a), 1e-4f) << where << " node " << k;
  }
}

TEST_F(AnimationTest, InterpolationAtKeysBetweenKeysAndAcrossTheLoopForTwoNodesAndADeepChain) {
  for (int nodes : {2, 9}) {
    Animation* a = makeAnimation(nodes, {0.0f, 1.0f, 2.0f}, {0.0f, 90.0f, 180.0f}, 2.0f);
    AnimHierarchy* h = makeHierarchy(nodes);
    ASSERT_TRUE(SetCurrentAnimation(h, a));
    struct Step {
      float add;
      float time;
      float angle;  // per node
    };
    // The steps add up and each starts where the last ended. Landing on the duration, 2.0, stays
    // there and does not wrap to 0; the next 0.5 makes 2.5, which wraps to 0.5, and 1.75 more
    // makes 2.25, which wraps to 0.25. The angle is 90 degrees per unit of time.
    const Step steps[] = {
        {0.0f, 0.0f, 0.0f},    {0.5f, 0.5f, 45.0f}, {0.5f, 1.0f, 90.0f},   {0.25f, 1.25f, 112.5f},
        {0.75f, 2.0f, 180.0f}, {0.5f, 0.5f, 45.0f}, {1.75f, 0.25f, 22.5f},
    };
    for (const Step& s : steps) {
      // The first row takes no step: it checks that setting the animation alone already leaves the
      // pose of time 0 in place.
      if (s.add > 0.0f) {
        ASSERT_TRUE(AddAnimationTime(h, s.add));
      }
      EXPECT_NEAR(h->currentTime, s.time, 1e-5f) << nodes << " nodes";
      const Quaternion q = AboutZ(s.angle);
      for (int i = 0; i < nodes; ++i) {
        const StandardKeyFrame& k = Interp(h, i);
        EXPECT_NEAR(k.q.v.z, q.v.z, 1e-4f) << "t " << s.time << " node " << i;
        EXPECT_NEAR(k.q.w, q.w, 1e-4f) << "t " << s.time << " node " << i;
        EXPECT_NEAR(k.t.x, 1.0f, 1e-6f);
      }
      // Advancing changes only the interpolated keys, so the matrices have to be rebuilt before
      // the chain is compared.
      ASSERT_TRUE(UpdateHierarchyMatrices(h));
      ExpectChain(h, s.angle, "chain");
    }
  }
}

TEST_F(AnimationTest, PushedParentMakesTheNodeAfterAPoppedLeafItsSibling) {
  // Node 0 root; node 1 pushes the root's matrix and is a leaf that pops it;
  // node 2 hangs from the root too.
  Animation* a = makeAnimation(3, {0.0f, 1.0f}, {90.0f, 90.0f}, 1.0f);
  // Node 1 carries both flags: the root's matrix is saved before node 1 and restored after it, so
  // node 2 starts from the root again.
  AnimHierarchy* h = makeHierarchy(3, {0, kHierarchyPushParent | kHierarchyPopParent, 0});
  ASSERT_TRUE(SetCurrentAnimation(h, a));
  ASSERT_TRUE(UpdateHierarchyMatrices(h));
  EXPECT_NEAR(h->matrices[1].pos.x, h->matrices[2].pos.x, 1e-5f);
  EXPECT_NEAR(h->matrices[1].pos.y, h->matrices[2].pos.y, 1e-5f);
  // The x value tells the two layouts apart. The root is at (1, 0) turned by 90 degrees, so its
  // child lies at (1, 1); hung from node 1, node 2 would lie at (0, 1).
  EXPECT_NEAR(h->matrices[2].pos.x, 1.0f, 1e-5f);
  EXPECT_NEAR(h->matrices[2].pos.y, 1.0f, 1e-5f);
}

class AnimatedFramesTest : public AnimationTest {
 protected:
  // The test below needs atomics as well as animation, so both plugins are attached.
  void attachPlugins() override {
    ASSERT_TRUE(AttachWorldPlugin());
    AnimationTest::attachPlugins();
  }
};

// Written straight into the frames, world matrices move the objects on them:
// an atomic on a bone is culled and placed by where the bone now is.
TEST_F(AnimatedFramesTest, WorldMatricesWrittenIntoFramesMoveTheirObjects) {
  // World matrices are written in both runs, with and without model matrices, and the objects must
  // end up in the same place.
  for (const std::uint32_t flags :
       {kHierarchyUpdateWorldMatrices, kHierarchyUpdateModelMatrices | kHierarchyUpdateWorldMatrices}) {
    SCOPED_TRACE(flags);
    Frame* root = CreateFrame();
    Frame* bone = CreateFrame();
    ASSERT_NE(AddChildFrame(root, bone), nullptr);
    // The frames get the same ids as the hierarchy's nodes, which is what pairs node 0 with the
    // root and node 1 with the bone.
    SetFrameNodeId(root, 100);
    SetFrameNodeId(bone, 101);
    const std::int32_t ids[2] = {100, 101};
    AnimHierarchy* h = CreateHierarchy(2, nullptr, ids, flags, sizeof(StandardKeyFrame));
    ASSERT_NE(h, nullptr);
    // The attach call below takes only the hierarchy, so the root frame has to be tied to it
    // first.
    SetFrameHierarchy(root, h);
    ASSERT_NE(AttachHierarchyToFrames(h), nullptr);
    Atomic* atomic = CreateAtomic();
    ASSERT_NE(atomic, nullptr);
    // The atomic has no geometry here, so its sphere is given by hand and the stale flag cleared
    // to make it count as current.
    atomic->sphere = {{0, 0, 0}, 1};
    atomic->interpolator.flags &= ~kInterpolatorSphereStale;
    SetAtomicFrame(atomic, bone);
    // Settles the new frames first, so the sphere is known to be at the origin before the
    // animation moves it.
    SyncDirtyFrames();
    EXPECT_NEAR(GetAtomicWorldBoundingSphere(atomic)->centre.x, 0.0f, 1e-5f);

    // Each node turns 90 degrees and moves 1 along its parent's x: the bone
    // ends up at (1, 1, 0).
    ASSERT_TRUE(SetCurrentAnimation(h, makeAnimation(2, {0.0f, 1.0f}, {90.0f, 90.0f}, 1.0f)));
    ASSERT_TRUE(UpdateHierarchyMatrices(h));
    SyncDirtyFrames();
    const Vec3 at = GetAtomicWorldBoundingSphere(atomic)->centre;
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 1.0f, 1e-5f);
    // The written world matrix stays: it is not recomputed from the model matrices.
    EXPECT_NEAR(bone->world.pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bone->world.pos.y, 1.0f, 1e-5f);
    DestroyAtomic(atomic);
    DestroyFrameHierarchy(root);
  }
}

TEST_F(AnimationTest, OppositeQuaternionsInterpolateToTheFirstAndEqualKeyTimesHoldTheStart) {
  // The fields are the previous key, time, rotation and translation.
  StandardKeyFrame a{nullptr, 1.0f, AboutZ(40.0f), {0, 0, 0}};
  StandardKeyFrame b = a;
  // The negated quaternion is the same rotation. Blended halfway as it stands, it would cancel the
  // first to zero, so the interpolation has to turn it round first.
  b.q = {{-a.q.v.x, -a.q.v.y, -a.q.v.z}, -a.q.w};
  b.time = 2.0f;
  StandardKeyFrame out{};
  InterpolateStandardKeyFrames(&out, &a, &b, 1.5f);
  EXPECT_NEAR(out.q.v.z, a.q.v.z, 1e-5f);
  EXPECT_NEAR(out.q.w, a.q.w, 1e-5f);
  // b.q.w went in as -cos 20 degrees, about -0.94, so a positive value can only come from the call
  // having changed the key.
  EXPECT_GT(b.q.w, 0.0f) << "the second key is flipped in place";

  // Copying the whole key also makes the times equal. Dividing by their difference would be 0 / 0
  // and spread NaN through the result.
  b = a;
  b.q = AboutZ(80.0f);
  b.t = {4, 0, 0};
  InterpolateStandardKeyFrames(&out, &a, &b, 1.0f);
  EXPECT_FALSE(std::isnan(out.q.w) || std::isnan(out.t.x));
  EXPECT_NEAR(out.q.w, a.q.w, 1e-5f);
}

TEST_F(AnimationTest, LoopAndTimeCallbacksFireWhenTheirTimesAreCrossed) {
  Animation* a = makeAnimation(1, {0.0f, 1.0f, 2.0f}, {0.0f, 10.0f, 20.0f}, 2.0f);
  AnimHierarchy* h = makeHierarchy(1);
  ASSERT_TRUE(SetCurrentAnimation(h, a));
  // The callbacks capture nothing, so they count in statics. These outlive the test and are set to
  // zero for a repeated run.
  static int loops, times;
  loops = times = 0;
  SetHierarchyLoopCallback(
      h, [](AnimHierarchy* x, void*) { return ++loops, x; }, nullptr);
  SetHierarchyTimeCallback(
      h, [](AnimHierarchy* x, void*) { return ++times, x; }, 1.0f, nullptr);
  AddAnimationTime(h, 0.9f);
  EXPECT_EQ(times, 0);
  AddAnimationTime(h, 0.2f);  // 0.9 -> 1.1
  EXPECT_EQ(times, 1);
  AddAnimationTime(h, 0.3f);  // 1.4, still above
  EXPECT_EQ(times, 1);
  AddAnimationTime(h, 0.1f);  // 1.5
  AddAnimationTime(h, 1.0f);  // 2.5 wraps to 0.5, the keys restart
  EXPECT_NEAR(h->currentTime, 0.5f, 1e-5f);
  EXPECT_EQ(loops, 1);
  // The restart lands at 0.5, below the callback's time of 1.0, so wrapping alone does not make it
  // due again.
  EXPECT_EQ(times, 1);
  // Time 0.5 is halfway between the keys of 0 and 10 degrees.
  EXPECT_NEAR(Interp(h, 0).q.v.z, AboutZ(5.0f).v.z, 1e-5f);
  // A step of many durations wraps at once instead of looping for each.
  AddAnimationTime(h, 2.0e6f + 0.25f);
  // 0.5 + 2000000.25 leaves 0.75 after whole durations of 2. Floats near two million are 0.125
  // apart, so a remainder taken there has few digits and the tolerance is wide.
  EXPECT_NEAR(h->currentTime, 0.75f, 0.05f);

  // A step that lands exactly on the callback's time makes it due, once.
  ASSERT_TRUE(SetAnimationTime(h, 0.0f));
  // Counts afresh from time 0, whatever the large step and the rewind may have added.
  times = 0;
  AddAnimationTime(h, 0.5f);
  EXPECT_EQ(times, 0);
  // Reaching 1.0 counts as crossing it; the step from 1.0 to 1.25 below must not count a second
  // time.
  AddAnimationTime(h, 0.5f);  // exactly 1.0
  EXPECT_EQ(times, 1);
  AddAnimationTime(h, 0.25f);
  EXPECT_EQ(times, 1);
}

TEST_F(AnimationTest, SetTimeBackStepsThroughPreviousKeysAndTheNextAdvanceReseeks) {
  Animation* a = makeAnimation(2, {0.0f, 1.0f, 2.0f, 3.0f}, {0.0f, 30.0f, 60.0f, 90.0f}, 3.0f);
  AnimHierarchy* h = makeHierarchy(2);
  ASSERT_TRUE(SetCurrentAnimation(h, a));
  ASSERT_TRUE(AddAnimationTime(h, 2.5f));
  EXPECT_NEAR(Interp(h, 1).q.v.z, AboutZ(75.0f).v.z, 1e-5f);
  // Going from 2.5 back to 0.5 skips whole keys, so each node follows its previous links to the
  // pair around the new time.
  ASSERT_TRUE(SetAnimationTime(h, 0.5f));
  // A null nextKey records that the forward position no longer holds. The next advance has to find
  // it again; at 1.5 the pose is then halfway between 30 and 60 degrees, 45.
  EXPECT_EQ(h->nextKey, nullptr);
  EXPECT_NEAR(Interp(h, 1).q.v.z, AboutZ(15.0f).v.z, 1e-5f);
  ASSERT_TRUE(AddAnimationTime(h, 1.0f));
  EXPECT_NEAR(h->currentTime, 1.5f, 1e-5f);
  EXPECT_NEAR(Interp(h, 0).q.v.z, AboutZ(45.0f).v.z, 1e-5f);
}

TEST_F(AnimationTest, CallsThatCannotPlayAreRefused) {
  AnimHierarchy* h = makeHierarchy(3);
  EXPECT_FALSE(AddAnimationTime(h, 0.1f)) << "no animation";
  EXPECT_FALSE(SetAnimationTime(h, 0.1f)) << "no animation";
  EXPECT_FALSE(SetCurrentAnimation(h, makeAnimation(3, {0.0f}, {0.0f}, 1.0f))) << "fewer than two keys per node";
  // NaN is tried too because each ordered comparison with it is false: a test for duration <= 0
  // would let it through.
  for (float d : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_FALSE(SetCurrentAnimation(h, makeAnimation(3, {0.0f, 1.0f}, {0.0f, 1.0f}, d))) << d;
  // This hierarchy has room for a bare key header per node, too little for an interpolated
  // StandardKeyFrame.
  AnimHierarchy* small = CreateHierarchy(1, nullptr, nullptr, 0, sizeof(KeyFrameHeader));
  ASSERT_NE(small, nullptr);
  hierarchies_.push_back(small);
  EXPECT_FALSE(SetCurrentAnimation(small, makeAnimation(1, {0.0f, 1.0f}, {0.0f, 1.0f}, 1.0f))) << "keys too large";
}

TEST_F(AnimationTest, SchemeRegistryRefusesADuplicateAndASeventeenth) {
  // A copy of a scheme known to be valid, so that in what follows only the id or a full registry
  // can be the reason for a refusal.
  KeyFrameScheme s = *FindKeyFrameScheme(kStandardKeyFrameScheme);
  EXPECT_FALSE(RegisterKeyFrameScheme(&s));
  EXPECT_EQ(GetEngineErrorSlot()->source, static_cast<std::int32_t>(kAnimationPluginId));
  EXPECT_EQ(test_support::ErrorCode(), ErrDuplicateScheme);
  // Cleared so that the code checked at the end comes from the last call and is not left over from
  // the duplicate.
  test_support::ClearError();
  // These fifteen ids and the standard scheme fill the sixteen places.
  for (std::uint32_t id = 2; id <= 16; ++id) {
    s.id = id;
    EXPECT_TRUE(RegisterKeyFrameScheme(&s)) << id;
  }
  s.id = 0x1703490F;
  EXPECT_FALSE(RegisterKeyFrameScheme(&s));
  EXPECT_EQ(test_support::ErrorCode(), ErrSchemeRegistryFull);
}

// Returns the animation as a complete chunk, header included. The engine must be running.
std::vector<std::uint8_t> Written(const Animation* a) {
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_TRUE(WriteAnimation(a, s));
  StreamMemory m{};
  // Closing the write stream hands its buffer over through m, so it is copied and then freed here.
  CloseStream(s, &m);
  std::vector<std::uint8_t> bytes(m.start, m.start + m.length);
  std::free(m.start);
  return bytes;
}

// Gives null both when no animation chunk is found and when the chunk is refused. The caller owns
// a non-null result.
Animation* ReadBack(std::vector<std::uint8_t>& bytes) {
  StreamMemory m{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &m);
  std::uint32_t length = 0;
  Animation* a = FindChunk(s, kAnimationChunkType, &length, nullptr) ? ReadAnimation(s, length) : nullptr;
  CloseStream(s, nullptr);
  return a;
}

// Overwrites four bytes at a byte offset, which need not be aligned for a word. The caller keeps
// at + 4 within the vector.
void PutWord(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

TEST_F(AnimationTest, AnimationsRoundTripAndBadChunksAreRefused) {
  Animation* a = makeAnimation(2, {0.0f, 0.5f, 1.0f}, {0.0f, 45.0f, 90.0f}, 1.0f);
  std::vector<std::uint8_t> bytes = Written(a);
  // A 12-byte chunk header, a 20-byte animation header and six keys of 36 bytes: 248 bytes. A key
  // is time at 0, rotation at 4, translation at 20 and the previous key at 32.
  ASSERT_EQ(bytes.size(), 12u + 20u + 6u * 36u);
  EXPECT_EQ(chunk_detail::LoadLittle32(&bytes[4]), 20u + 6u * 36u) << "the length counts every key";
  Animation* back = ReadBack(bytes);
  ASSERT_NE(back, nullptr);
  animations_.push_back(back);
  ASSERT_EQ(back->keyCount, 6);
  EXPECT_EQ(Written(back), bytes);
  const auto* k = static_cast<const StandardKeyFrame*>(back->keys);
  // Links are stored as byte offsets and must point into the new key array once read. Key 4 is
  // node 0's third key, so its link is to key 2.
  EXPECT_EQ(k[4].previous, reinterpret_cast<const KeyFrameHeader*>(&k[2]));

  const std::uint32_t nan = 0x7FC00000u, minusOne = 0xBF800000u;
  // Key 5 is the last, so its link at 12 + 20 + 180 + 32 = 244 is the final word of the 248 bytes.
  const std::size_t body = 12, key5Previous = body + 20 + 5 * 36 + 32;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // Each row spoils one word. A valid link is a multiple of 36 that names an earlier key: 37 falls
  // inside key 1, and 5 * 36 is key 5 itself. A count of 7 needs one key more than the chunk has.
  const Case cases[] = {
      {"format version", body + 0, 0x101},
      {"unknown scheme", body + 4, 9},
      {"zero duration", body + 16, 0},
      {"negative duration", body + 16, minusOne},
      {"NaN duration", body + 16, nan},
      {"more keys than the chunk", body + 8, 7},
      {"huge key count", body + 8, 0x7FFFFFFF},
      {"negative key count", body + 8, 0xFFFFFFFF},
      {"previous inside a key", key5Previous, 37},
      {"previous after the key", key5Previous, 5 * 36},
      {"previous far outside", key5Previous, 0x7FFFFFF0},
      {"NaN key time", body + 20 + 36, nan},
      {"NaN key rotation", body + 20 + 36 + 4, nan},
      {"infinite key translation", body + 20 + 36 + 20, 0x7F800000u},
      {"overflowed key translation", body + 20 + 36 + 24, 0xFF800000u},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so a refusal is due to that one word and not to an earlier one.
    std::vector<std::uint8_t> bad = bytes;
    PutWord(bad, c.at, c.value);
    Animation* r = ReadBack(bad);
    EXPECT_EQ(r, nullptr) << c.what;
    if (r) DestroyAnimation(r);
  }
}

// Two keys written, then the chunk's length and key count raised to claim
// gigabytes; empty when the animation cannot be made.
std::vector<std::uint8_t> ClaimingKeys() {
  Animation* a = CreateAnimation(kStandardKeyFrameScheme, 2, 0, 1.0f);
  if (a == nullptr) return {};
  std::vector<std::uint8_t> bytes = Written(a);
  DestroyAnimation(a);
  if (bytes.empty()) return bytes;
  PutWord(bytes, 4, 0xFFFFFF00u);       // claimed chunk length
  // 0x04000000 keys of 36 bytes come to about 2.4 GB, which still fits the claimed length of
  // nearly 4 GB. Checking the count against the chunk length therefore does not catch it.
  PutWord(bytes, 12 + 8, 0x04000000u);  // key count the claim would admit
  return bytes;
}

// A short input whose chunk claims gigabytes of keys: the keys are bounded by
// what the stream holds, so nothing is sized from the claim.
TEST(AnimationClaimTest, AChunkClaimingMoreThanTheStreamHoldsIsRefusedWithoutSizingKeysFromTheClaim) {
  // Declared before the engine and so destroyed after it: the table outlasts each block the engine
  // still holds at shutdown.
  test_support::TestMemory memory;
  test_support::StartedEngine engine([] { ASSERT_TRUE(AttachAnimationPlugin()); }, 0,
                                     test_support::TestMemory::table());
  ASSERT_TRUE(engine.ok());
  std::vector<std::uint8_t> bytes = ClaimingKeys();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(ReadBack(bytes), nullptr);
  // One mebibyte is far below the 2.4 GB claimed, yet leaves room for the engine's own blocks,
  // which are counted too.
  EXPECT_LT(memory.largestRequest(), std::size_t{1} << 20);
}

// The same claim from a file: a file stream is not bounded by what it holds,
// so the key count itself is held to what any animation needs.
TEST(AnimationClaimTest, AFileClaimingMoreKeysThanAnyAnimationHoldsIsRefusedUnsized) {
  test_support::TestMemory memory;
  test_support::StartedEngine engine([] { ASSERT_TRUE(AttachAnimationPlugin()); }, 0,
                                     test_support::TestMemory::table());
  ASSERT_TRUE(engine.ok());
  std::vector<std::uint8_t> bytes = ClaimingKeys();
  ASSERT_FALSE(bytes.empty());
  const std::string path = testing::TempDir() + "/claiming_keys.anm";
  {
    // Binary mode, as text mode on Windows would change bytes that look like line ends.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, path.c_str());
  ASSERT_NE(s, nullptr);
  std::uint32_t length = 0;
  Animation* r = FindChunk(s, kAnimationChunkType, &length, nullptr) ? ReadAnimation(s, length) : nullptr;
  CloseStream(s, nullptr);
  // Removed only after the stream is closed, since Windows does not normally delete an open file.
  std::remove(path.c_str());
  EXPECT_EQ(r, nullptr);
  if (r) DestroyAnimation(r);
  // The limit is looser than for the memory stream, because here a fixed cap on one object holds
  // the request down and not the length of the input.
  EXPECT_LE(memory.largestRequest(), kMaxReadObjectBytes);
}

// 5,500 nodes fill 66 KB of a file; at 64 KB a key their three keys each would
// ask for 1 GB. The file backs no key: the hierarchy is refused unsized.
TEST(AnimationClaimTest, AHierarchyWhoseKeysWouldTakeGigabytesIsRefused) {
  test_support::TestMemory memory;
  test_support::StartedEngine engine([] { ASSERT_TRUE(AttachAnimationPlugin()); }, 0,
                                     test_support::TestMemory::table());
  ASSERT_TRUE(engine.ok());
  constexpr std::int32_t kNodes = 5500;
  Frame* f = CreateFrame();
  // Written with a small key size, so the bytes are valid until the size word is replaced below.
  SetFrameHierarchy(f, CreateHierarchy(kNodes, nullptr, nullptr, 0, 40));
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  ASSERT_NE(WritePluginData(&g_framePluginRegistry, s, f), nullptr);
  StreamMemory m{};
  CloseStream(s, &m);
  DestroyHierarchy(GetFrameHierarchy(f));
  DestroyFrame(f);
  std::vector<std::uint8_t> bytes(m.start, m.start + m.length);
  EngineFree(m.start);
  // The extension's header, the sub-chunk's, version, node id, count, flags: then the key size.
  ASSERT_EQ(chunk_detail::LoadLittle32(&bytes[12 + 12 + 8]), static_cast<std::uint32_t>(kNodes));
  // Both asserts pin the layout, so the word replaced in the loop is known to be the key size.
  ASSERT_EQ(chunk_detail::LoadLittle32(&bytes[12 + 12 + 16]), 40u);
  // 5500 nodes with three keys each take 1.08 GB at 0x10000 bytes a key and 82.5 MB at 5000; the
  // second shows that a more modest size is refused too.
  for (std::uint32_t keySize : {0x10000u, 5000u}) {
    PutWord(bytes, 12 + 12 + 16, keySize);
    Frame* g = CreateFrame();
    StreamMemory in{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    s = OpenStream(kStreamMemory, kStreamRead, &in);
    ReadPluginData(&g_framePluginRegistry, s, g);
    CloseStream(s, nullptr);
    // Refusal is judged by the frame having no hierarchy, not by what ReadPluginData returns.
    EXPECT_EQ(GetFrameHierarchy(g), nullptr) << keySize;
    if (GetFrameHierarchy(g)) DestroyHierarchy(GetFrameHierarchy(g));
    DestroyFrame(g);
    EXPECT_LE(memory.largestRequest(), kMaxReadObjectBytes) << keySize;
  }
}

TEST_F(AnimationTest, HierarchyTravelsInTheFrameExtensionAndAnOverdeepStackIsRefused) {
  // Writes a frame's plugin data, reads it into a new frame and tells whether a hierarchy arrived.
  // The result is good only for a null test.
  auto roundTrip = [](const std::vector<std::uint32_t>& flags) -> AnimHierarchy* {
    Frame* f = CreateFrame();
    std::vector<std::int32_t> ids(flags.size(), 7);
    AnimHierarchy* h = CreateHierarchy(static_cast<std::int32_t>(flags.size()), flags.data(), ids.data(), 0x1000, 40);
    SetFrameHierarchy(f, h);
    SetFrameNodeId(f, 42);
    BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
    EXPECT_NE(WritePluginData(&g_framePluginRegistry, s, f), nullptr);
    StreamMemory m{};
    CloseStream(s, &m);
    DestroyFrame(f);
    Frame* g = CreateFrame();
    StreamMemory in{m.start, m.length};
    s = OpenStream(kStreamMemory, kStreamRead, &in);
    const bool ok = ReadPluginData(&g_framePluginRegistry, s, g) != nullptr;
    CloseStream(s, nullptr);
    std::free(m.start);
    AnimHierarchy* read = GetFrameHierarchy(g);
    // Checked before looking at the hierarchy: the node id has to arrive even when the hierarchy
    // beside it is refused.
    EXPECT_EQ(GetFrameNodeId(g), 42);
    if (read) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(read->flags, 0x1000u);
      EXPECT_EQ(read->nodes[read->nodeCount - 1].flags, flags.back());
      EXPECT_EQ(read->parentFrame, g);
      // The frame is about to be destroyed, so a non-null marker replaces the pointer. It must not
      // be dereferenced.
      read = reinterpret_cast<AnimHierarchy*>(1);
    }
    DestroyFrame(g);
    return read;
  };
  // One push and one later pop balance, so the stack is never more than one deep.
  EXPECT_NE(roundTrip({kHierarchyPushParent, 0, kHierarchyPopParent}), nullptr);
  // Forty pushes without a pop would need forty saved matrices at once, more than the stack
  // admits.
  EXPECT_EQ(roundTrip(std::vector<std::uint32_t>(40, kHierarchyPushParent)), nullptr);
}

}  // namespace
