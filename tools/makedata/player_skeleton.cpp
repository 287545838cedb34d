#include "tools/makedata/player_skeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/makedata/sample_player.h"

namespace makedata::player {

namespace {

struct Bone {
  std::int32_t id;
  int parent;
  Vec3f joint;  // model space of the man's bind pose
};

// Ids the game does not look up are numbered from 257.
constexpr Bone kBones[kNodes] = {
    {257, -1, {0, 95, 0}},
    {kBoneSpineLow, kPelvis, {0, 105, 0}},
    {kBoneSpineMid, kSpineLow, {0, 120, 0}},
    {kBoneChest, kSpineMid, {0, 135, 0}},
    {260, kChest, {19, 145, 0}},
    {261, kLeftUpperArm, {21, 117, 0}},
    {kBoneLeftHand, kLeftForearm, {22, 88, 0}},
    {262, kChest, {-19, 145, 0}},
    {263, kRightUpperArm, {-21, 117, 0}},
    {kBoneRightHand, kRightForearm, {-22, 88, 0}},
    {kBoneNeck, kChest, {0, 150, 0}},
    {kBoneHead, kNeck, {0, 158, 0}},
    {3, kHead, {3.5f, 171, 9}},
    {4, kHead, {-3.5f, 171, 9}},
    {264, kPelvis, {9, 92, 0}},
    {265, kLeftThigh, {9, 50, 1}},
    {kBoneLeftFoot, kLeftShin, {9, 8, 0}},
    {266, kPelvis, {-9, 92, 0}},
    {267, kRightThigh, {-9, 50, 1}},
    {kBoneRightFoot, kRightShin, {-9, 8, 0}},
};

// The hands' quarter turn, signed so that their z takes the place of their y.
constexpr float kHandQuarterTurn = -90;

// The root's rest rotation takes the art's (ahead, left, up) to (z, x, y); the
// hands carry the same turn and a quarter turn about their own x, so that a
// held racket, modelled along its z, points ahead along their z.
constexpr Q kRootRest{0.5f, 0.5f, 0.5f, -0.5f};

// The spine, neck and head (and the eyes on it) carry their axes along the
// spine: x up, y ahead, z to the left, as the torso twist turns them about x,
// the look at a target builds them and the ponytail hangs from them. This is
// the turn from the art's axes to those (a third of a turn about (1, 1, 1)).
constexpr Q kSpineAxes{-0.5f, -0.5f, -0.5f, 0.5f};

bool AlongSpine(int i) {
  return i == kSpineLow || i == kSpineMid || i == kChest || i == kNeck || i == kHead || i == kHeadLeft ||
         i == kHeadRight;
}
Q AxesOf(int i) { return i >= 0 && AlongSpine(i) ? kSpineAxes : Q{}; }
Q Inverse(const Q& q) { return {-q.x, -q.y, -q.z, q.w}; }

Vec3f Rotated(const Q& q, const Vec3f& v) {
  const Q p{v[0], v[1], v[2], 0};
  const Q r = Mul(Mul(q, p), Inverse(q));
  return {r.x, r.y, r.z};
}

// The art's rotation of a node in its parent: the rest turn at the root and
// at the hands, nothing elsewhere.
Q ArtBindRotation(int i) {
  if (i == kPelvis) return kRootRest;
  if (i == kLeftHand || i == kRightHand) return Mul(kRootRest, Turn(kAhead, kHandQuarterTurn));
  return Q{};
}
// In the art's axes every parent is turned by the rest rotation alone: model
// (x, y, z) is art (z, x, y).
Vec3f ArtBindTranslation(int i, const Joints& j) {
  const int parent = kBones[i].parent;
  if (parent < 0) return j[std::size_t(i)];
  const Vec3f& a = j[std::size_t(i)];
  const Vec3f& p = j[std::size_t(parent)];
  return {a[2] - p[2], a[0] - p[0], a[1] - p[1]};
}

float Smooth(float f) {
  f = std::clamp(f, 0.0f, 1.0f);
  return f * f * (3 - 2 * f);
}

}  // namespace

std::int32_t NodeId(int node) { return kBones[node].id; }
int ParentOf(int node) { return kBones[node].parent; }

const Joints& ManJoints() {
  static const Joints joints = [] {
    Joints j{};
    for (int i = 0; i < kNodes; ++i) j[std::size_t(i)] = kBones[i].joint;
    return j;
  }();
  return joints;
}

Vec3f Mapped(const Proportions& p, const Vec3f& point) {
  const float hips = kBones[kPelvis].joint[1];
  auto body = [&](const Vec3f& v) -> Vec3f {
    return {v[0] * p.width, v[1] * p.height + hips * (1 - p.height), v[2] * p.depth};
  };
  const Vec3f head = kBones[kHead].joint;
  const Vec3f headAt = body(head);
  const Vec3f onBody = body(point);
  const Vec3f onHead{headAt[0] + (point[0] - head[0]) * p.head, headAt[1] + (point[1] - head[1]) * p.head,
                     headAt[2] + (point[2] - head[2]) * p.head};
  const float s = Smooth((point[1] - 148) / 10);
  return {onBody[0] + (onHead[0] - onBody[0]) * s, onBody[1] + (onHead[1] - onBody[1]) * s,
          onBody[2] + (onHead[2] - onBody[2]) * s};
}

Joints JointsOf(const Proportions& p) {
  Joints j{};
  for (int i = 0; i < kNodes; ++i) j[std::size_t(i)] = Mapped(p, kBones[i].joint);
  return j;
}

Q Mul(const Q& a, const Q& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Q Turn(int axis, float degrees) {
  const float h = degrees * std::numbers::pi_v<float> / 360.0f;
  Q q;
  (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(h);
  q.w = std::cos(h);
  return q;
}

Q Turns(std::initializer_list<Q> turns) {
  Q q;
  for (const Q& t : turns) q = Mul(t, q);
  return q;
}

StandardKeyFrame PoseKey(int i, const Pose& pose, const Joints& joints) {
  // The pose in the art's axes, then each node's axes turned to its own: the
  // world matrices of the other nodes stay as the art has them.
  Q q = Mul(ArtBindRotation(i), pose.turn[std::size_t(i)]);
  Vec3f t = ArtBindTranslation(i, joints);
  if (i == kPelvis)
    for (int a = 0; a < 3; ++a) t[std::size_t(a)] += pose.rootOffset[std::size_t(a)];
  const Q parentAxes = Inverse(AxesOf(kBones[i].parent));
  q = Mul(Mul(parentAxes, q), AxesOf(i));
  t = Rotated(parentAxes, t);
  StandardKeyFrame k{};
  k.q = {{q.x, q.y, q.z}, q.w};
  k.t = {t[0], t[1], t[2]};
  return k;
}

std::array<Matrix, kNodes> PoseMatrices(const Pose& pose, const Joints& joints) {
  std::array<Matrix, kNodes> world{};
  for (int i = 0; i < kNodes; ++i) {
    StandardKeyFrame k = PoseKey(i, pose, joints);
    Matrix local;
    StandardKeyToMatrix(&local, &k);
    if (kBones[i].parent < 0) {
      world[std::size_t(i)] = local;
    } else {
      MultiplyMatrix(&world[std::size_t(i)], &local, &world[std::size_t(kBones[i].parent)]);
    }
  }
  return world;
}

std::array<Matrix, kNodes> BindMatrices(const Joints& joints) { return PoseMatrices(Pose{}, joints); }

std::array<std::uint32_t, kNodes> NodeFlags() {
  std::array<std::uint32_t, kNodes> flags{};
  for (int i = 0; i < kNodes; ++i) {
    bool leaf = true;
    for (int j = i + 1; j < kNodes; ++j) leaf = leaf && kBones[j].parent != i;
    for (int j = i + 1; j < kNodes; ++j)
      if (kBones[j].parent == kBones[i].parent) flags[std::size_t(i)] |= kHierarchyPushParent;
    if (leaf) flags[std::size_t(i)] |= kHierarchyPopParent;
  }
  return flags;
}

std::array<std::int32_t, kNodes> NodeIds() {
  std::array<std::int32_t, kNodes> ids{};
  for (int i = 0; i < kNodes; ++i) ids[std::size_t(i)] = kBones[i].id;
  return ids;
}

std::vector<Vec3f> BoneOffsets(const Joints& joints) {
  std::vector<Vec3f> out;
  for (int i = 0; i < kNodes; ++i) {
    const StandardKeyFrame k = PoseKey(i, Pose{}, joints);
    out.push_back({k.t.x, k.t.y, k.t.z});
  }
  return out;
}

}  // namespace makedata::player
