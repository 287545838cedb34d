// The rotation key-frame scheme: its maths, its keys written and read back
// with their previous-key links, broken links refused, and an animation of it
// played on a hierarchy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/plugins/animation.h"
#include "game/scene/animation/rotation_key_frames.h"
#include "game/scene/extensions/extension_ids.h"
#include "scene_fixture.h"

namespace {

RotationKeyFrame KeyOf(float time, float x, float y, float z, float w) {
  return RotationKeyFrame{nullptr, time, Quaternion{{x, y, z}, w}};
}

void ExpectRotation(const RotationKeyFrame& k, float x, float y, float z, float w, float tolerance = 1e-5f) {
  EXPECT_NEAR(k.q.v.x, x, tolerance);
  EXPECT_NEAR(k.q.v.y, y, tolerance);
  EXPECT_NEAR(k.q.v.z, z, tolerance);
  EXPECT_NEAR(k.q.w, w, tolerance);
}

TEST(RotationKeyMaths, BlendsInterpolatesMultipliesAndMakesMatrices) {
  // a negative dot product takes the short way and flips the second key
  RotationKeyFrame a = KeyOf(0, 0, 0, 0, 1), b = KeyOf(1, 0, 0, -0.6f, -0.8f), out = KeyOf(5, 0, 0, 0, 0);
  SlerpKeys(&out, &a, &b, 0.5f);
  ExpectRotation(b, 0, 0, 0.6f, 0.8f);
  EXPECT_GT(out.q.w, 0.9f);
  EXPECT_EQ(out.time, 5.0f);  // the time of the key written is left alone

  // keys this close are blended linearly
  const float s = std::sqrt(1.0f - 0.9995f * 0.9995f);
  RotationKeyFrame c = KeyOf(0, 0, 0, 0, 1), d = KeyOf(1, s, 0, 0, 0.9995f);
  SlerpKeys(&out, &c, &d, 0.25f);
  ExpectRotation(out, 0.25f * s, 0, 0, 0.75f + 0.25f * 0.9995f);

  // interpolation at either key's time gives that key
  RotationKeyFrame e = KeyOf(2, 0, 0, 0, 1), f = KeyOf(4, 0, 0.7071068f, 0, 0.7071068f);
  RotationKeyFrames::interpolate(&out, &e, &f, 2);
  ExpectRotation(out, 0, 0, 0, 1);
  RotationKeyFrames::interpolate(&out, &e, &f, 4);
  ExpectRotation(out, 0, 0.7071068f, 0, 0.7071068f);
  RotationKeyFrames::interpolate(&out, &e, &f, 3);
  ExpectRotation(out, 0, 0.3826834f, 0, 0.9238795f);
  // two keys at one time: the first holds
  RotationKeyFrame g = KeyOf(2, 0, 0.7071068f, 0, 0.7071068f);
  RotationKeyFrames::interpolate(&out, &e, &g, 2);
  ExpectRotation(out, 0, 0, 0, 1);

  // the unit rotation is the identity, normal and orthogonal
  Matrix m;
  std::memset(&m, 0x55, sizeof m);
  RotationKeyFrames::toMatrix(&m, &a);
  EXPECT_EQ(m.right.x, 1.0f);
  EXPECT_EQ(m.up.y, 1.0f);
  EXPECT_EQ(m.at.z, 1.0f);
  EXPECT_EQ(m.right.y, 0.0f);
  EXPECT_EQ(m.pos.x, 0.0f);
  EXPECT_EQ(m.flags, 3u);

  // a quarter turn about y twice is a half turn; its inverse takes it back
  RotationKeyFrame quarter = KeyOf(0, 0, 0.7071068f, 0, 0.7071068f);
  RotationKeyFrames::add(&out, &quarter, &quarter);
  ExpectRotation(out, 0, 1, 0, 0);
  RotationKeyFrames::multiplyByInverse(&out, &quarter);
  ExpectRotation(out, 0, 0.7071068f, 0, 0.7071068f);
  // a zero rotation has no inverse: the key stays
  RotationKeyFrame zero = KeyOf(0, 0, 0, 0, 0);
  RotationKeyFrames::multiplyByInverse(&out, &zero);
  ExpectRotation(out, 0, 0.7071068f, 0, 0.7071068f);
}

// Each axis of the matrix is the unit axis turned by the key's rotation (the
// turn about axis k by theta, as Rodrigues' formula gives it).
TEST(RotationKeyMaths, MatricesTurnEachAxisAsTheRotationDoes) {
  struct Case {
    const char* what;
    Vec3 axis;
    float degrees;
  } cases[] = {
      {"a quarter turn about x", {1, 0, 0}, 90}, {"a quarter turn about y", {0, 1, 0}, 90},
      {"a quarter turn about z", {0, 0, 1}, 90}, {"a third of a turn about the diagonal", {1, 1, 1}, 120},
      {"an oblique turn", {1, -2, 3}, 50},       {"back the other way", {-2, 0.5f, 1}, -145},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float n = std::sqrt(c.axis.x * c.axis.x + c.axis.y * c.axis.y + c.axis.z * c.axis.z);
    const Vec3 k{c.axis.x / n, c.axis.y / n, c.axis.z / n};
    const float theta = c.degrees * 3.14159265f / 180.0f;
    const float s = std::sin(theta / 2);
    RotationKeyFrame key = KeyOf(0, k.x * s, k.y * s, k.z * s, std::cos(theta / 2));
    Matrix m;
    RotationKeyFrames::toMatrix(&m, &key);
    auto turned = [&](Vec3 e) {
      const float dot = k.x * e.x + k.y * e.y + k.z * e.z;
      const Vec3 cross{k.y * e.z - k.z * e.y, k.z * e.x - k.x * e.z, k.x * e.y - k.y * e.x};
      const float co = std::cos(theta), si = std::sin(theta);
      return Vec3{e.x * co + cross.x * si + k.x * dot * (1 - co), e.y * co + cross.y * si + k.y * dot * (1 - co),
                  e.z * co + cross.z * si + k.z * dot * (1 - co)};
    };
    const struct {
      const char* name;
      Vec3 got, want;
    } axes[] = {
        {"right", m.right, turned({1, 0, 0})}, {"up", m.up, turned({0, 1, 0})}, {"at", m.at, turned({0, 0, 1})}};
    for (const auto& a : axes) {
      EXPECT_NEAR(a.got.x, a.want.x, 1e-5f) << a.name;
      EXPECT_NEAR(a.got.y, a.want.y, 1e-5f) << a.name;
      EXPECT_NEAR(a.got.z, a.want.z, 1e-5f) << a.name;
    }
    EXPECT_EQ(m.flags, 3u);
  }
}

class RotationKeysTest : public scene_test::GameEngineTest {
 protected:
  // Two nodes keyed at 0, 0.5 and 1 s, each key linked to its node's previous one.
  static Animation* MakeAnimation() {
    Animation* a = CreateAnimation(kRotationKeyFramesId, 6, 0, 1.0f);
    if (a == nullptr) return nullptr;
    auto* k = static_cast<RotationKeyFrame*>(a->keys);
    const float turn[3] = {0, 40, 90};
    for (int i = 0; i < 6; ++i) {
      const float half = turn[i / 2] * 3.14159265f / 360.0f * (i % 2 == 0 ? 1.0f : -0.5f);
      k[i] = i % 2 == 0 ? KeyOf(0.5f * float(i / 2), 0, std::sin(half), 0, std::cos(half))
                        : KeyOf(0.5f * float(i / 2), std::sin(half), 0, 0, std::cos(half));
      k[i].previous = i >= 2 ? reinterpret_cast<KeyFrameHeader*>(&k[i - 2]) : nullptr;
    }
    return a;
  }
  static std::vector<std::uint8_t> Bytes(const Animation* a) {
    return scene_test::WrittenBytes([&](BinaryStream* s) { return WriteAnimation(a, s); });
  }
  static Animation* Read(std::vector<std::uint8_t> bytes) {
    return scene_test::ReadChunk(std::move(bytes), kAnimationChunkType,
                                 [](BinaryStream* s, std::uint32_t* length) { return ReadAnimation(s, *length); });
  }
  static std::vector<Matrix> Play(Animation* a, float time) {
    const std::uint32_t flags[2] = {kHierarchyPushParent, kHierarchyPopParent};
    const std::int32_t ids[2] = {1, 2};
    AnimHierarchy* h = CreateHierarchy(2, flags, ids, 0, sizeof(StandardKeyFrame));
    EXPECT_NE(h, nullptr);
    if (h == nullptr) return {};
    EXPECT_TRUE(SetCurrentAnimation(h, a));
    EXPECT_TRUE(AddAnimationTime(h, time));
    EXPECT_TRUE(UpdateHierarchyMatrices(h));
    std::vector<Matrix> out(h->matrices, h->matrices + 2);
    DestroyHierarchy(h);
    return out;
  }
  static void SetDistance(std::vector<std::uint8_t>& bytes, int key, std::int32_t distance) {
    // chunk header, animation header, then 24 bytes a key ending in the distance
    std::memcpy(bytes.data() + 12 + 20 + 24 * key + 20, &distance, 4);
  }
};

TEST_F(RotationKeysTest, KeysWrittenAndReadBackKeepEveryLinkAndPlayTheSame) {
  Animation* made = MakeAnimation();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(RotationKeyFrames::size(made), 144);
  const std::vector<std::uint8_t> bytes = Bytes(made);
  ASSERT_EQ(bytes.size(), 12u + 20u + 144u);
  Animation* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->keyCount, 6);
  const auto* k = static_cast<const RotationKeyFrame*>(read->keys);
  const auto* m = static_cast<const RotationKeyFrame*>(made->keys);
  EXPECT_EQ(k[0].previous, nullptr);
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(k[i].previous, reinterpret_cast<const KeyFrameHeader*>(&k[i - 2])) << i;
    EXPECT_EQ(k[i].time, m[i].time);
    EXPECT_EQ(std::memcmp(&k[i].q, &m[i].q, sizeof(Quaternion)), 0);
  }
  EXPECT_EQ(Bytes(read), bytes);

  for (float t : {0.3f, 0.75f}) {
    SCOPED_TRACE(t);
    const std::vector<Matrix> before = Play(made, t), after = Play(read, t);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    for (int n = 0; n < 2; ++n) EXPECT_EQ(std::memcmp(&before[n], &after[n], sizeof(Matrix)), 0);
    // the first node turns about y, part way to 40 degrees at 0.3 s
    EXPECT_LT(before[0].right.x, 1.0f);
    EXPECT_NE(before[0].at.x, 0.0f);
  }
  DestroyAnimation(read);
  DestroyAnimation(made);
}

TEST_F(RotationKeysTest, BrokenKeyStreamsFailAndLeaveNothing) {
  Animation* made = MakeAnimation();
  ASSERT_NE(made, nullptr);
  const std::vector<std::uint8_t> good = Bytes(made);
  DestroyAnimation(made);
  struct Case {
    const char* what;
    int key;
    std::int32_t distance;
  };
  for (const Case& c :
       {Case{"not a whole key", 3, 25}, Case{"past the last key", 4, 6 * 24}, Case{"far past the keys", 5, 0x7FFFFFF8},
        Case{"negative", 2, -24}, Case{"to itself", 2, 48}, Case{"to a later key", 3, 5 * 24}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = good;
    SetDistance(bytes, c.key, c.distance);
    const std::size_t before = live();
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_EQ(live(), before);
  }
  // a key count whose keys the chunk cannot hold, and one cut short
  for (std::int32_t count : {7, 0x0AAAAAAB, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    std::vector<std::uint8_t> bytes = good;
    std::memcpy(bytes.data() + 12 + 8, &count, 4);
    const std::size_t before = live();
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_EQ(live(), before);
    EXPECT_LT(memory().largestRequest(), std::size_t(1) << 20);
  }
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 10);
  EXPECT_EQ(Read(cut), nullptr);
}

}  // namespace
