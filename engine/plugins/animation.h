// Hierarchical animation: key-framed animations played on a depth-first list
// of frame-tree nodes, turned into matrices in one pass with a parent stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/maths/quat.h"

struct Animation;
struct AnimHierarchy;
struct BinaryStream;
struct Frame;

inline constexpr std::uint32_t kAnimationPluginId = 0x11E;
inline constexpr std::uint32_t kAnimationChunkType = 27;
inline constexpr std::uint32_t kAnimationFormatVersion = 0x100;
inline constexpr std::uint32_t kStandardKeyFrameScheme = 1;
inline constexpr std::int32_t kMaxKeyFrameSchemes = 16;
inline constexpr std::int32_t kHierarchyStackDepth = 32;
// Bytes of one standard key on file.
inline constexpr std::uint32_t kStandardKeyStreamSize = 36;

// Error codes (source kAnimationPluginId).
inline constexpr std::uint32_t ErrDuplicateScheme = 0;
inline constexpr std::uint32_t ErrSchemeRegistryFull = 1;
inline constexpr std::uint32_t ErrUnknownScheme = 2;

// Hierarchy flags.
inline constexpr std::uint32_t kHierarchySubHierarchy = 0x1;
inline constexpr std::uint32_t kHierarchyNoMatrices = 0x2;
inline constexpr std::uint32_t kHierarchyUpdateModelMatrices = 0x1000;
inline constexpr std::uint32_t kHierarchyUpdateWorldMatrices = 0x2000;
inline constexpr std::uint32_t kHierarchyLocalSpace = 0x4000;
// Node flags.
inline constexpr std::uint32_t kHierarchyPopParent = 0x1;
inline constexpr std::uint32_t kHierarchyPushParent = 0x2;

// Every scheme's keys begin with this: the previous key of the same node
// (null for a node's first key) and the key's time.
struct KeyFrameHeader {
  KeyFrameHeader* previous;
  float time;
};

struct StandardKeyFrame {
  KeyFrameHeader* previous;
  float time;
  Quaternion q;
  Vec3 t;
};

using KeyToMatrixCallback = void (*)(Matrix* matrix, void* key);
using KeyBlendCallback = void (*)(void* out, void* a, void* b, float factor);
using KeyInterpolateCallback = void (*)(void* out, void* start, void* end, float time);
using KeyAddCallback = void (*)(void* out, void* a, void* b);
using KeyMulInverseCallback = void (*)(void* key, void* other);
// Reads animation->keyCount keys into animation->keys; `length` is what the
// chunk has left for them.
using KeyStreamRead = Animation* (*)(BinaryStream* stream, Animation* animation, std::uint32_t length);
using KeyStreamWrite = const Animation* (*)(const Animation* animation, BinaryStream* stream);
using KeyStreamSize = std::int32_t (*)(const Animation* animation);

struct KeyFrameScheme {
  std::uint32_t id;
  std::int32_t keySize;  // bytes of one key in memory
  KeyToMatrixCallback toMatrix;
  KeyBlendCallback blend;
  KeyInterpolateCallback interpolate;
  KeyAddCallback add;
  KeyMulInverseCallback mulInverse;
  KeyStreamRead readKeys;
  KeyStreamWrite writeKeys;
  KeyStreamSize sizeKeys;
};

struct Animation {
  KeyFrameScheme* scheme;
  std::int32_t keyCount;
  std::uint32_t flags;
  float duration;
  void* keys;
};

struct HierarchyNode {
  std::int32_t nodeId;
  std::int32_t nodeIndex;
  std::uint32_t flags;
  Frame* frame;
};

// A non-null result keeps the callback; null removes it.
using HierarchyCallback = AnimHierarchy* (*)(AnimHierarchy* hierarchy, void* data);

struct AnimHierarchy {
  std::uint32_t flags;
  std::int32_t nodeCount;
  Animation* currentAnimation;
  float currentTime;
  std::byte* nextKey;  // in the current animation's keys; null: re-seek
  HierarchyCallback timeCallback;
  void* timeCallbackData;
  float callbackTime;
  HierarchyCallback loopCallback;
  void* loopCallbackData;
  Matrix* matrices;
  void* matrixBlock;
  HierarchyNode* nodes;
  Frame* parentFrame;  // the carrying frame
  std::int32_t maxKeySize;
  std::int32_t currentKeySize;
  KeyToMatrixCallback toMatrix;
  KeyBlendCallback blend;
  KeyInterpolateCallback interpolate;
  KeyAddCallback add;
  AnimHierarchy* parentHierarchy;
  std::int32_t offset;
  std::int32_t rootParentIndex;
  std::byte* keys;  // interpolated, start and end keys: 3 x nodeCount of maxKeySize
};

struct FrameAnimData {
  std::int32_t nodeId;
  AnimHierarchy* hierarchy;
};

bool AttachAnimationPlugin();
void* OpenAnimationModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseAnimationModule(void* instance, std::int32_t offset, std::int32_t size);

bool RegisterKeyFrameScheme(const KeyFrameScheme* scheme);
const KeyFrameScheme* FindKeyFrameScheme(std::uint32_t id);

AnimHierarchy* CreateHierarchy(std::int32_t nodeCount, const std::uint32_t* nodeFlags, const std::int32_t* nodeIds,
                               std::uint32_t flags, std::int32_t keySize);
AnimHierarchy* CloneHierarchy(const AnimHierarchy* hierarchy, std::uint32_t flags, std::int32_t keySize);
bool DestroyHierarchy(AnimHierarchy* hierarchy);
AnimHierarchy* AttachHierarchyToFrames(AnimHierarchy* hierarchy);
// Sets the frame that carries the hierarchy (and the frame's data names it).
AnimHierarchy* SetFrameHierarchy(Frame* frame, AnimHierarchy* hierarchy);
Matrix* GetHierarchyMatrices(AnimHierarchy* hierarchy);
AnimHierarchy* GetFrameHierarchy(Frame* frame);
std::int32_t GetFrameNodeId(Frame* frame);
bool SetFrameNodeId(Frame* frame, std::int32_t id);
std::int32_t GetHierarchyNodeIndex(const AnimHierarchy* hierarchy, std::int32_t id);
bool SetHierarchyKeyFrameScheme(AnimHierarchy* hierarchy, std::uint32_t schemeId);
// True when the node flags never push more than the stack holds.
bool IsHierarchyStackBalanced(const HierarchyNode* nodes, std::int32_t count);

// Refused (false) for an animation that has fewer than two keys per node,
// keys larger than the hierarchy's, or a duration that is not positive.
bool SetCurrentAnimation(AnimHierarchy* hierarchy, Animation* animation);
// False when no animation is current.
bool AddAnimationTime(AnimHierarchy* hierarchy, float seconds);
bool SetAnimationTime(AnimHierarchy* hierarchy, float time);
bool UpdateHierarchyMatrices(AnimHierarchy* hierarchy);
void SetHierarchyTimeCallback(AnimHierarchy* hierarchy, HierarchyCallback callback, float time, void* data);
void SetHierarchyLoopCallback(AnimHierarchy* hierarchy, HierarchyCallback callback, void* data);

Animation* CreateAnimation(std::uint32_t schemeId, std::int32_t keyCount, std::uint32_t flags, float duration);
// `length` is the chunk's body length (bytes available after its header).
Animation* ReadAnimation(BinaryStream* stream, std::uint32_t length);
Animation* ReadAnimationFile(const char* name);
bool WriteAnimation(const Animation* animation, BinaryStream* stream);
std::int32_t GetAnimationStreamSize(const Animation* animation);
bool DestroyAnimation(Animation* animation);

void StandardKeyToMatrix(Matrix* matrix, void* key);
void BlendStandardKeyFrames(void* out, void* a, void* b, float factor);
void InterpolateStandardKeyFrames(void* out, void* a, void* b, float time);
void AddStandardKeyFrames(void* out, void* a, void* b);
void MulInverseStandardKeyFrame(void* key, void* other);
Animation* ReadStandardKeys(BinaryStream* stream, Animation* animation, std::uint32_t length);
const Animation* WriteStandardKeys(const Animation* animation, BinaryStream* stream);
std::int32_t SizeStandardKeys(const Animation* animation);
