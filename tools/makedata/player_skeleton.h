// The sample players' skeleton: 20 nodes with the ids the game looks up, the
// joints of each body's proportions, and the keys of a pose in the axes the
// files carry. Shared by the animations and the bodies, heads and shadow body.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/maths/matrix.h"
#include "engine/plugins/animation.h"
#include "tools/chunkwriter/model_writer.h"

namespace makedata::player {

using chunkwriter::Vec3f;

// Node indices in depth-first order: the skin's bone numbers and the palette's entries.
enum Node : int {
  kPelvis,
  kSpineLow,
  kSpineMid,
  kChest,
  kLeftUpperArm,
  kLeftForearm,
  kLeftHand,
  kRightUpperArm,
  kRightForearm,
  kRightHand,
  kNeck,
  kHead,
  kHeadLeft,
  kHeadRight,
  kLeftThigh,
  kLeftShin,
  kLeftFoot,
  kRightThigh,
  kRightShin,
  kRightFoot,
  kNodes
};

std::int32_t NodeId(int node);
int ParentOf(int node);

// Where each joint is in the bind pose, in model space (x to the player's
// left, y up, z ahead, centimetres).
using Joints = std::array<Vec3f, kNodes>;
const Joints& ManJoints();

// A body's build against the man's: heights scaled and the whole figure
// raised so that the hips stay at the height the animations put them (the
// model's base height, the lowest point of the body, takes the difference);
// widths and depths scaled below the neck, the head scaled on its own.
struct Proportions {
  float height = 1, width = 1, depth = 1, shoulders = 1, head = 1;
};
// A point of the man's model mapped onto a body of these proportions.
Vec3f Mapped(const Proportions& p, const Vec3f& point);
Joints JointsOf(const Proportions& p);

// Quaternions as the standard keys hold them; (x, y, z) name the art's axes:
// x ahead, y to the left, z up.
struct Q {
  float x = 0, y = 0, z = 0, w = 1;
};
Q Mul(const Q& a, const Q& b);
Q Turn(int axis, float degrees);
inline constexpr int kAhead = 0, kLeft = 1, kUp = 2;
// The turns applied in order, first to last.
Q Turns(std::initializer_list<Q> turns);

// Turns of each node away from its bind rotation, in the art's axes of the
// node, and the root's offset in model space.
struct Pose {
  std::array<Q, kNodes> turn{};
  Vec3f rootOffset{0, 0, 0};
};

// The key of a node in a pose: the rotation and translation from its parent
// in the axes the node carries in the files.
StandardKeyFrame PoseKey(int node, const Pose& pose, const Joints& joints = ManJoints());
std::array<Matrix, kNodes> PoseMatrices(const Pose& pose, const Joints& joints = ManJoints());
std::array<Matrix, kNodes> BindMatrices(const Joints& joints = ManJoints());
// Push before a node that has a later sibling; pop after a leaf.
std::array<std::uint32_t, kNodes> NodeFlags();
std::array<std::int32_t, kNodes> NodeIds();
// Each bone's offset from its parent in the parent's axes (the root's is
// its place): the body's AtomicGroupVectors.
std::vector<Vec3f> BoneOffsets(const Joints& joints);

}  // namespace makedata::player
