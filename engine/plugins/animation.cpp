/*
 * Plays key-frame animations on node hierarchies and turns the result into matrices. A hierarchy
 * holds an interpolated, a start and an end key per node: SetCurrentAnimation loads them,
 * AddAnimationTime and SetAnimationTime move them along the animation's single key array, and
 * UpdateHierarchyMatrices then writes matrices and bound frames. Key layouts are described by
 * schemes in a table in the engine module, and the standard quaternion scheme is implemented here.
 * AttachAnimationPlugin must succeed first, because it supplies the offsets through which module
 * and frame data are found.
 */
#include "engine/plugins/animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/core/frame/frame.h"
#include "engine/core/frame/frame_ring.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"

namespace {

// Animations keep pointers into the schemes array, so entries are only appended while the module
// is open and must not be moved. The first schemeCount entries are in use.
struct AnimationModule {
  FreeList* animations;
  std::int32_t schemeCount;
  KeyFrameScheme schemes[kMaxKeyFrameSchemes];
};

// Both stay at -1 until AttachAnimationPlugin registers the plugin. RequireModule tests the first;
// AnimData adds the second without a test.
std::int32_t g_moduleOffset = -1;
std::int32_t g_frameOffset = -1;

AnimationModule* Module() { return GetEngineModuleData<AnimationModule>(g_moduleOffset); }

// Records the code under this plugin's id, which keeps its error numbers apart from the engine's
// own. The returned Refusal converts to false or to a null pointer, so functions of both kinds can
// return it.
Refusal AnimError(std::uint32_t code) {
  const ErrorRecord record{static_cast<std::int32_t>(kAnimationPluginId), code};
  SetEngineError(&record);
  return {};
}

FrameAnimData* AnimData(Frame* frame) {
  return reinterpret_cast<FrameAnimData*>(reinterpret_cast<std::byte*>(frame) + g_frameOffset);
}

// Three arrays of nodeCount keys lie back to back: interpolated, start, end. The stride is
// maxKeySize, not the current scheme's size, so slots keep their place when a scheme with smaller
// keys is used. With 10 nodes and 48-byte slots, the end key of node 3 is at (2 * 10 + 3) * 48 =
// 1104.
std::byte* KeyAt(AnimHierarchy* h, int array, std::int32_t i) {
  return h->keys + (static_cast<std::size_t>(array) * h->nodeCount + i) * h->maxKeySize;
}
KeyFrameHeader* Interpolated(AnimHierarchy* h, std::int32_t i) {
  return reinterpret_cast<KeyFrameHeader*>(KeyAt(h, 0, i));
}
KeyFrameHeader* StartKey(AnimHierarchy* h, std::int32_t i) { return reinterpret_cast<KeyFrameHeader*>(KeyAt(h, 1, i)); }
KeyFrameHeader* EndKey(AnimHierarchy* h, std::int32_t i) { return reinterpret_cast<KeyFrameHeader*>(KeyAt(h, 2, i)); }

// Steps by the scheme's own key size, unlike the hierarchy's slots. An index equal to keyCount is
// allowed and gives the end of the array.
std::byte* AnimationKey(const Animation* a, std::int32_t i) {
  return static_cast<std::byte*>(a->keys) + static_cast<std::size_t>(i) * a->scheme->keySize;
}
std::byte* AnimationEnd(const Animation* a) { return AnimationKey(a, a->keyCount); }

// Rejects zero and negative values as well as NaN and infinity; WrapTime divides by the duration.
bool UsableDuration(float d) { return std::isfinite(d) && d > 0.0f; }

// Brings a time into [0, duration): a wrap by fmod, so a huge step cannot loop.
float WrapTime(float t, float duration) {
  // The remainder keeps the sign of t: with duration 2, a time of 5 gives 1, and -0.5 gives -0.5
  // and then 1.5 after the correction below.
  float r = std::fmod(t, duration);
  if (r < 0.0f) r += duration;
  // A tiny negative remainder plus the duration can round to the duration itself, which lies
  // outside the half-open range.
  if (r >= duration) r = 0.0f;
  return r;
}

void InterpolateAll(AnimHierarchy* h) {
  // A key that already carries the current time is left alone. This relies on the scheme's
  // interpolate function stamping its output with the time, as the standard one does.
  for (std::int32_t i = 0; i < h->nodeCount; ++i)
    if (Interpolated(h, i)->time != h->currentTime)
      h->interpolate(Interpolated(h, i), StartKey(h, i), EndKey(h, i), h->currentTime);
}

// A callback that returns null or false is removed. The pointer is cleared after the call, so a
// callback that installs a successor must return a true value or the successor is cleared too. The
// time callback runs before the loop callback.
void RunCallbacks(AnimHierarchy* h, bool timeDue, bool wrapped) {
  if (timeDue && h->timeCallback && !h->timeCallback(h, h->timeCallbackData)) h->timeCallback = nullptr;
  if (wrapped && h->loopCallback && !h->loopCallback(h, h->loopCallbackData)) h->loopCallback = nullptr;
}

// Consumes the animation's keys whose predecessors lie before the current time.
void AdvanceKeys(AnimHierarchy* h) {
  // The animation's keys are one stream in order of need: the next key belongs to whichever node
  // runs out first. Nothing in a key names its node, so keys must be consumed in exactly this
  // order.
  const Animation* a = h->currentAnimation;
  std::byte* end = AnimationEnd(a);
  const std::size_t size = static_cast<std::size_t>(a->scheme->keySize);
  for (;;) {
    std::int32_t node = -1;
    // Finds the earliest end key that lies before the current time; on a tie the lower node index
    // wins. With end times 0.5 and 0.3 and current time 0.6, node 1 takes the next key, and the
    // search is then repeated.
    for (std::int32_t i = 0; i < h->nodeCount; ++i) {
      const float t = EndKey(h, i)->time;
      if (t < h->currentTime && (node < 0 || t < EndKey(h, node)->time)) node = i;
    }
    // The last key of every node has been reached: hold them until the loop.
    if (node < 0 || h->nextKey == nullptr || h->nextKey >= end) return;
    // The end key becomes the start key before the next key overwrites it.
    std::memcpy(StartKey(h, node), EndKey(h, node), size);
    std::memcpy(EndKey(h, node), h->nextKey, size);
    h->nextKey += size;
  }
}

AnimationModule* RequireModule() { return g_moduleOffset >= 0 ? Module() : nullptr; }

}  // namespace

// --- module and registration -------------------------------------------------

bool AttachAnimationPlugin() {
  g_moduleOffset =
      RegisterEnginePlugin(sizeof(AnimationModule), kAnimationPluginId, OpenAnimationModule, CloseAnimationModule);
  if (g_moduleOffset < 0) return false;
  g_frameOffset = RegisterFramePlugin(
      sizeof(FrameAnimData), kAnimationPluginId,
      [](void* object, std::int32_t offset, std::int32_t) -> void* {
        auto* d = reinterpret_cast<FrameAnimData*>(static_cast<std::byte*>(object) + offset);
        // A new frame belongs to no node and carries no hierarchy.
        d->nodeId = -1;
        d->hierarchy = nullptr;
        return object;
      },
      [](void* object, std::int32_t offset, std::int32_t) -> void* {
        auto* d = reinterpret_cast<FrameAnimData*>(static_cast<std::byte*>(object) + offset);
        if (AnimHierarchy* h = d->hierarchy) {
          // No node may keep a pointer to a frame that is going away. All of the hierarchy's links
          // are cleared, and the hierarchy itself is destroyed only when this frame is its parent
          // frame.
          for (std::int32_t i = 0; i < h->nodeCount; ++i) h->nodes[i].frame = nullptr;
          if (h->parentFrame == object) DestroyHierarchy(h);
        }
        d->hierarchy = nullptr;
        d->nodeId = -1;
        return object;
      },
      [](void* destination, const void* source, std::int32_t offset, std::int32_t) -> void* {
        const auto* s = reinterpret_cast<const FrameAnimData*>(static_cast<const std::byte*>(source) + offset);
        auto* d = reinterpret_cast<FrameAnimData*>(static_cast<std::byte*>(destination) + offset);
        // The node id is copied, but the hierarchy pointer is not: two frames would otherwise
        // claim one hierarchy. Only a full hierarchy owned by the source is cloned; its nodes have
        // no frames until AttachHierarchyToFrames is called for the copy.
        d->nodeId = s->nodeId;
        d->hierarchy = nullptr;
        const AnimHierarchy* h = s->hierarchy;
        if (h && h->parentFrame == source && !(h->flags & kHierarchySubHierarchy)) {
          d->hierarchy = CloneHierarchy(h, h->flags, h->maxKeySize);
          if (d->hierarchy) d->hierarchy->parentFrame = static_cast<Frame*>(destination);
        }
        return destination;
      });
  if (g_frameOffset < 0) return false;
  auto read = [](BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                 std::int32_t) -> BinaryStream* {
    auto* d = reinterpret_cast<FrameAnimData*>(static_cast<std::byte*>(object) + offset);
    // Format version, node id and node count. A count of zero or less means that the frame carries
    // just an id and nothing follows.
    std::int32_t head[3];
    if (length < 12 || !ReadStreamInts(stream, head, sizeof head)) return nullptr;
    if (static_cast<std::uint32_t>(head[0]) != kAnimationFormatVersion) return nullptr;
    d->nodeId = head[1];
    const std::int32_t n = head[2];
    if (n <= 0) return stream;
    // Every node takes 12 bytes of the sub-chunk: no more nodes than it holds.
    if ((length - 20) / 12 < n) return nullptr;
    // Flags and key size. With the 12 bytes above they make the 20-byte fixed part, so 3 nodes
    // need a length of 20 + 36 = 56.
    std::int32_t more[2];
    if (!ReadStreamInts(stream, more, sizeof more)) return nullptr;
    if (more[1] < static_cast<std::int32_t>(sizeof(KeyFrameHeader)) || more[1] > 0x10000) return nullptr;
    // Three keys per node are sized from the key size alone, which the file does not back.
    const std::size_t keySize = (static_cast<std::size_t>(more[1]) + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(n) * (3 * keySize + sizeof(HierarchyNode) + sizeof(Matrix)) > kMaxReadObjectBytes)
      return nullptr;
    // The sub-hierarchy flag is dropped because this hierarchy owns its arrays; with the flag set,
    // DestroyHierarchy would not free them.
    AnimHierarchy* h =
        CreateHierarchy(n, nullptr, nullptr, static_cast<std::uint32_t>(more[0]) & ~kHierarchySubHierarchy, more[1]);
    if (!h) return nullptr;
    for (std::int32_t i = 0; i < n; ++i) {
      std::int32_t node[3];
      if (!ReadStreamInts(stream, node, sizeof node)) {
        DestroyHierarchy(h);
        return nullptr;
      }
      h->nodes[i].nodeId = node[0];
      h->nodes[i].nodeIndex = node[1];
      h->nodes[i].flags = static_cast<std::uint32_t>(node[2]);
    }
    // UpdateHierarchyMatrices uses a stack of fixed size, so the push and pop flags from the
    // stream are checked before the hierarchy can be used.
    if (!IsHierarchyStackBalanced(h->nodes, n)) {
      DestroyHierarchy(h);
      return nullptr;
    }
    // A hierarchy the frame already owns is destroyed while the frame still refers to it, since
    // the pointer is lost with the assignment below.
    if (d->hierarchy && d->hierarchy->parentFrame == object) DestroyHierarchy(d->hierarchy);
    h->parentFrame = static_cast<Frame*>(object);
    d->hierarchy = h;
    return stream;
  };
  // Decides whether a frame writes its hierarchy: only the parent frame does, and only for a full
  // hierarchy. Write and size both ask it, so the announced size and the written bytes agree.
  auto carried = [](const FrameAnimData* d, const void* object) -> const AnimHierarchy* {
    const AnimHierarchy* h = d->hierarchy;
    return h && !(h->flags & kHierarchySubHierarchy) && h->parentFrame == object ? h : nullptr;
  };
  // The write and size callbacks capture nothing, so they reach the shared test through a static
  // variable.
  static decltype(carried) s_carried = carried;
  auto write = [](BinaryStream* stream, std::int32_t, const void* object, std::int32_t offset,
                  std::int32_t) -> BinaryStream* {
    const auto* d = reinterpret_cast<const FrameAnimData*>(static_cast<const std::byte*>(object) + offset);
    const AnimHierarchy* h = s_carried(d, object);
    // A count of 0 tells the reader to stop after these 12 bytes.
    const std::int32_t head[3] = {static_cast<std::int32_t>(kAnimationFormatVersion), d->nodeId, h ? h->nodeCount : 0};
    if (!WriteStreamInts(stream, head, sizeof head)) return nullptr;
    if (!h) return stream;
    const std::int32_t more[2] = {static_cast<std::int32_t>(h->flags), h->maxKeySize};
    if (!WriteStreamInts(stream, more, sizeof more)) return nullptr;
    for (std::int32_t i = 0; i < h->nodeCount; ++i) {
      const std::int32_t node[3] = {h->nodes[i].nodeId, h->nodes[i].nodeIndex,
                                    static_cast<std::int32_t>(h->nodes[i].flags)};
      if (!WriteStreamInts(stream, node, sizeof node)) return nullptr;
    }
    return stream;
  };
  auto size = [](const void* object, std::int32_t offset, std::int32_t) -> std::int32_t {
    const auto* d = reinterpret_cast<const FrameAnimData*>(static_cast<const std::byte*>(object) + offset);
    const AnimHierarchy* h = s_carried(d, object);
    // Must match what write produces: 12 bytes for the id alone, or for 30 nodes 20 + 360 = 380.
    return h ? 20 + 12 * h->nodeCount : 12;
  };
  return SetFramePluginStreamCallbacks(kAnimationPluginId, read, write, size) >= 0;
}

// Returning null reports failure to the engine. The standard scheme is installed here, so it is
// present before any other scheme can be registered.
void* OpenAnimationModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* m = GetEngineModuleData<AnimationModule>(instance, offset);
  m->animations = CreateFreeList(sizeof(Animation), 20, 0);
  if (!m->animations) return nullptr;
  m->schemeCount = 0;
  // Filled by position, so the order must follow KeyFrameScheme.
  const KeyFrameScheme standard{kStandardKeyFrameScheme,
                                sizeof(StandardKeyFrame),
                                StandardKeyToMatrix,
                                BlendStandardKeyFrames,
                                InterpolateStandardKeyFrames,
                                AddStandardKeyFrames,
                                MulInverseStandardKeyFrame,
                                ReadStandardKeys,
                                WriteStandardKeys,
                                SizeStandardKeys};
  m->schemes[m->schemeCount++] = standard;
  return instance;
}

void* CloseAnimationModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* m = GetEngineModuleData<AnimationModule>(instance, offset);
  if (m->animations) DestroyFreeList(m->animations);
  m->animations = nullptr;
  // With the count at zero, FindKeyFrameScheme finds nothing.
  m->schemeCount = 0;
  return instance;
}

// The scheme is copied into the module, so the caller's structure need not outlive the call. Ids
// must be unique because lookups stop at the first match.
bool RegisterKeyFrameScheme(const KeyFrameScheme* scheme) {
  AnimationModule* m = RequireModule();
  if (!m || !scheme) return SetError(ErrNullArgument);
  if (FindKeyFrameScheme(scheme->id)) return AnimError(ErrDuplicateScheme);
  if (m->schemeCount >= kMaxKeyFrameSchemes) return AnimError(ErrSchemeRegistryFull);
  m->schemes[m->schemeCount++] = *scheme;
  return true;
}

// The result points into the module's table and is valid while the module is open. Null means an
// unknown id or an unregistered plugin, and no error is set here.
const KeyFrameScheme* FindKeyFrameScheme(std::uint32_t id) {
  AnimationModule* m = RequireModule();
  if (!m) return nullptr;
  for (std::int32_t i = 0; i < m->schemeCount; ++i)
    if (m->schemes[i].id == id) return &m->schemes[i];
  return nullptr;
}

// --- hierarchies ---------------------------------------------------------------

bool IsHierarchyStackBalanced(const HierarchyNode* nodes, std::int32_t count) {
  // A pop with nothing pushed returns to the start matrix (the last leaf of a
  // tree does that); only pushes beyond the stack are unsound.
  std::int32_t depth = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // The push is counted before the pop, as in UpdateHierarchyMatrices, so a node with both flags
    // briefly needs a stack entry. A chain of push-only nodes one longer than kHierarchyStackDepth
    // is refused.
    if ((nodes[i].flags & kHierarchyPushParent) && ++depth > kHierarchyStackDepth) return false;
    if ((nodes[i].flags & kHierarchyPopParent) && depth > 0) --depth;
  }
  return true;
}

AnimHierarchy* CreateHierarchy(std::int32_t nodeCount, const std::uint32_t* nodeFlags, const std::int32_t* nodeIds,
                               std::uint32_t flags, std::int32_t keySize) {
  // The limits on the node count also bound the size computations below. A key must at least hold
  // the common header.
  if (nodeCount <= 0 || nodeCount > 0x10000 || keySize < static_cast<std::int32_t>(sizeof(KeyFrameHeader)))
    return SetError(ErrNullArgument);
  // Rounds up to a multiple of 8: 36 becomes 40 and 40 stays 40.
  keySize = (keySize + 7) & ~7;  // keys hold pointers
  const std::size_t keyBytes = static_cast<std::size_t>(3) * nodeCount * keySize;
  // The keys live in the same allocation, right behind the structure, and go with it when it is
  // freed. Zeroed memory also gives the fields not set below their empty state: no animation, no
  // callbacks, no parent frame.
  auto* h = static_cast<AnimHierarchy*>(EngineCalloc(1, sizeof(AnimHierarchy) + keyBytes));
  if (!h) return SetError(ErrOutOfMemory);
  h->keys = reinterpret_cast<std::byte*>(h + 1);
  h->nodes = static_cast<HierarchyNode*>(EngineCalloc(nodeCount, sizeof(HierarchyNode)));
  if (!h->nodes) {
    EngineFree(h);
    return SetError(ErrOutOfMemory);
  }
  if (!(flags & kHierarchyNoMatrices)) {
    // The 15 spare bytes make room for 16-byte alignment: a block at 0x1008 gives matrices at
    // 0x1010. The unaligned address stays in matrixBlock because that is the one to free.
    h->matrixBlock = EngineCalloc(1, static_cast<std::size_t>(nodeCount) * sizeof(Matrix) + 15);
    if (!h->matrixBlock) {
      EngineFree(h->nodes);
      EngineFree(h);
      return SetError(ErrOutOfMemory);
    }
    h->matrices =
        reinterpret_cast<Matrix*>((reinterpret_cast<std::uintptr_t>(h->matrixBlock) + 15) & ~std::uintptr_t{15});
  }
  for (std::int32_t i = 0; i < nodeCount; ++i) {
    h->nodes[i].nodeId = nodeIds ? nodeIds[i] : 0;
    h->nodes[i].flags = nodeFlags ? nodeFlags[i] : 0;
    h->nodes[i].nodeIndex = i;
  }
  h->flags = flags;
  h->nodeCount = nodeCount;
  // Playback times are not negative, so -1 is a time that never comes due.
  h->callbackTime = -1.0f;
  h->maxKeySize = h->currentKeySize = keySize;
  // A hierarchy that is its own parent has no parent; StartMatrix tests for this.
  h->parentHierarchy = h;
  return h;
}

// Copies structure, not playback: animation, keys, callbacks and parent frame start out empty. The
// clone owns its arrays, hence the sub-hierarchy flag is masked out.
AnimHierarchy* CloneHierarchy(const AnimHierarchy* hierarchy, std::uint32_t flags, std::int32_t keySize) {
  if (!hierarchy) return SetError(ErrNullArgument);
  AnimHierarchy* h = CreateHierarchy(hierarchy->nodeCount, nullptr, nullptr, flags & ~kHierarchySubHierarchy, keySize);
  if (!h) return nullptr;
  for (std::int32_t i = 0; i < h->nodeCount; ++i) {
    h->nodes[i] = hierarchy->nodes[i];
    // The source's frames belong to another tree.
    h->nodes[i].frame = nullptr;
  }
  return h;
}

bool DestroyHierarchy(AnimHierarchy* hierarchy) {
  if (!hierarchy) return false;
  // The back link is cleared only if the frame still refers to this hierarchy; it may have been
  // given another one since.
  if (hierarchy->parentFrame && AnimData(hierarchy->parentFrame)->hierarchy == hierarchy)
    AnimData(hierarchy->parentFrame)->hierarchy = nullptr;
  // A sub-hierarchy uses node and matrix arrays that belong to another hierarchy, so only its own
  // block is freed.
  if (!(hierarchy->flags & kHierarchySubHierarchy)) {
    EngineFree(hierarchy->matrixBlock);
    EngineFree(hierarchy->nodes);
  }
  EngineFree(hierarchy);
  return true;
}

namespace {

void BindFrame(AnimHierarchy* h, Frame* frame) {
  // Each node with the frame's id is bound to it. If two frames carry the same id, the one visited
  // later takes the node.
  const std::int32_t id = AnimData(frame)->nodeId;
  for (std::int32_t i = 0; i < h->nodeCount; ++i)
    if (h->nodes[i].nodeId == id) h->nodes[i].frame = frame;
  MarkFrameDirty(frame);
}

}  // namespace

// Binds the parent frame and its descendants to nodes by id. The parent frame must be set first,
// for example through SetFrameHierarchy.
AnimHierarchy* AttachHierarchyToFrames(AnimHierarchy* hierarchy) {
  if (!hierarchy || !hierarchy->parentFrame) return SetError(ErrNullArgument);
  Frame* top = hierarchy->parentFrame;
  BindFrame(hierarchy, top);
  // Depth-first without recursion: the tree may be deep.
  Frame* f = top->firstChild;
  // For a top frame with children A and B, where A has a child C, the order is top, A, C, B: after
  // C the walk climbs to A, which has a sibling.
  while (f) {
    BindFrame(hierarchy, f);
    if (f->firstChild) {
      f = f->firstChild;
      continue;
    }
    while (f && f != top && !f->nextSibling) f = f->parent;
    // Back at the top the walk ends, so the top frame's own siblings are not visited.
    if (!f || f == top) break;
    f = f->nextSibling;
  }
  return hierarchy;
}

// Links both ways; null detaches. The hierarchy then goes with the frame, because the frame's
// destructor destroys a hierarchy whose parent it is. A hierarchy replaced here is not destroyed
// and remains the caller's concern.
AnimHierarchy* SetFrameHierarchy(Frame* frame, AnimHierarchy* hierarchy) {
  if (!frame) return SetError(ErrNullArgument);
  AnimData(frame)->hierarchy = hierarchy;
  if (hierarchy) hierarchy->parentFrame = frame;
  return hierarchy;
}

Matrix* GetHierarchyMatrices(AnimHierarchy* hierarchy) { return hierarchy ? hierarchy->matrices : nullptr; }
AnimHierarchy* GetFrameHierarchy(Frame* frame) { return frame ? AnimData(frame)->hierarchy : nullptr; }
std::int32_t GetFrameNodeId(Frame* frame) { return frame ? AnimData(frame)->nodeId : -1; }
bool SetFrameNodeId(Frame* frame, std::int32_t id) {
  if (!frame) return false;
  AnimData(frame)->nodeId = id;
  return true;
}

// Returns the first match, or -1. Where ids repeat, the later nodes cannot be found this way,
// although BindFrame does bind them.
std::int32_t GetHierarchyNodeIndex(const AnimHierarchy* hierarchy, std::int32_t id) {
  if (!hierarchy) return -1;
  for (std::int32_t i = 0; i < hierarchy->nodeCount; ++i)
    if (hierarchy->nodes[i].nodeId == id) return i;
  return -1;
}

// Changes the key functions but neither the keys nor the current key size. SetCurrentAnimation
// installs the animation's own scheme over it. The hierarchy must not be null.
bool SetHierarchyKeyFrameScheme(AnimHierarchy* hierarchy, std::uint32_t schemeId) {
  const KeyFrameScheme* s = FindKeyFrameScheme(schemeId);
  if (!s) return AnimError(ErrUnknownScheme);
  hierarchy->toMatrix = s->toMatrix;
  hierarchy->blend = s->blend;
  hierarchy->interpolate = s->interpolate;
  hierarchy->add = s->add;
  return true;
}

// Comes due when playback crosses the given time in either direction; a negative time never does.
void SetHierarchyTimeCallback(AnimHierarchy* hierarchy, HierarchyCallback callback, float time, void* data) {
  hierarchy->timeCallback = callback;
  hierarchy->callbackTime = time;
  hierarchy->timeCallbackData = data;
}

void SetHierarchyLoopCallback(AnimHierarchy* hierarchy, HierarchyCallback callback, void* data) {
  hierarchy->loopCallback = callback;
  hierarchy->loopCallbackData = data;
}

// --- playing -------------------------------------------------------------------

bool SetCurrentAnimation(AnimHierarchy* h, Animation* animation) {
  if (!h || !animation || !animation->scheme) return SetError(ErrNullArgument);
  const KeyFrameScheme* s = animation->scheme;
  // Each node needs a start and an end key, so 10 nodes need 20 keys: 19 / 2 is 9 and is refused.
  // Halving the key count avoids an overflow from doubling the node count. Keys must also fit the
  // slots sized at creation.
  if (animation->keyCount / 2 < h->nodeCount || s->keySize > h->maxKeySize || !UsableDuration(animation->duration))
    return SetError(ErrBadMode);
  h->currentTime = 0.0f;
  h->currentAnimation = animation;
  h->currentKeySize = s->keySize;
  h->toMatrix = s->toMatrix;
  h->blend = s->blend;
  h->interpolate = s->interpolate;
  h->add = s->add;
  const std::size_t size = static_cast<std::size_t>(s->keySize);
  // The array opens with one first key per node in node order, followed by one second key per
  // node. The interpolated key starts as a copy of the first, so the pose at time 0 is ready
  // without interpolation.
  for (std::int32_t i = 0; i < h->nodeCount; ++i) {
    std::memcpy(Interpolated(h, i), AnimationKey(animation, i), size);
    std::memcpy(StartKey(h, i), AnimationKey(animation, i), size);
    StartKey(h, i)->previous = nullptr;  // a first key has nothing before it
    std::memcpy(EndKey(h, i), AnimationKey(animation, h->nodeCount + i), size);
  }
  // With exactly two keys per node this is already the end of the array, and AdvanceKeys has
  // nothing to take.
  h->nextKey = AnimationKey(animation, 2 * h->nodeCount);
  return true;
}

bool AddAnimationTime(AnimHierarchy* h, float dt) {
  if (!h || !h->currentAnimation) return SetError(ErrNullArgument);
  // Written so that NaN fails the comparison too. Zero, negative and non-finite steps change
  // nothing and still count as success; going back is SetAnimationTime's work.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return true;
  const float duration = h->currentAnimation->duration;
  const float old = h->currentTime;
  float t = old + dt;
  // The old time is excluded and the new one included, so a callback at 1.0 fires on the step from
  // 0.9 to 1.1 and is not repeated by the next step.
  bool due = old < h->callbackTime && t >= h->callbackTime;
  bool wrapped = false;
  // A time exactly equal to the duration is not wrapped, so the final pose can be shown.
  if (t > duration) {
    // The reduced times fall from t - duration; the first is the largest.
    if (h->callbackTime >= 0.0f && t - duration >= h->callbackTime) due = true;
    // With duration 2, a step of 1 from 1.5 gives 2.5 and wraps to 0.5. Keys move only forward
    // here, so the wrap reloads the first ones and AdvanceKeys then runs up to 0.5.
    t = WrapTime(t, duration);
    wrapped = true;
    SetCurrentAnimation(h, h->currentAnimation);
  }
  // A null next key marks a hierarchy that SetAnimationTime has moved back: its place in the key
  // stream is lost, so playback reloads the first keys and runs forward again.
  if (!h->nextKey) {
    SetCurrentAnimation(h, h->currentAnimation);
    h->currentTime = 0.0f;
  }
  // Set only now because SetCurrentAnimation resets the time. AdvanceKeys and InterpolateAll both
  // read it, in this order, so that the keys surround the time before they are mixed.
  h->currentTime = t;
  AdvanceKeys(h);
  InterpolateAll(h);
  // Last, so that callbacks see the finished pose and may change the hierarchy.
  RunCallbacks(h, due, wrapped);
  return true;
}

bool SetAnimationTime(AnimHierarchy* h, float t) {
  if (!h || !h->currentAnimation) return SetError(ErrNullArgument);
  if (!std::isfinite(t)) return SetError(ErrBadMode);
  // The place in the stream was lost by an earlier backward move. After the reload the time is 0,
  // so the wanted time itself is the step to add.
  if (!h->nextKey) {
    SetCurrentAnimation(h, h->currentAnimation);
    if (t > 0.0f) return AddAnimationTime(h, t);
    if (t < 0.0f) return AddAnimationTime(h, WrapTime(t, h->currentAnimation->duration));
    return true;
  }
  if (t >= h->currentTime) return AddAnimationTime(h, t - h->currentTime);
  const float old = h->currentTime;
  // Backward crossing: the old time is excluded and the new one included, mirroring
  // AddAnimationTime.
  bool due = old > h->callbackTime && t <= h->callbackTime;
  bool wrapped = false;
  // A negative time counts as a loop backward past the start. With duration 2, -0.5 lands on 1.5,
  // reached by running forward from the first keys.
  if (t < 0.0f) {
    SetCurrentAnimation(h, h->currentAnimation);
    AddAnimationTime(h, WrapTime(t, h->currentAnimation->duration));
    wrapped = true;
    // Going backward from the end to the new time passes each later callback time: landing on 1.5,
    // a callback at 1.8 is due.
    due = h->currentTime < h->callbackTime;
  } else {
    h->currentTime = t;
    const std::size_t size = static_cast<std::size_t>(h->currentKeySize);
    for (std::int32_t i = 0; i < h->nodeCount; ++i) {
      // Steps back along the previous links: the start key becomes the end key and its predecessor
      // the start key. The walk ends at a first key, whose link is null.
      while (h->currentTime < StartKey(h, i)->time && StartKey(h, i)->previous) {
        KeyFrameHeader* previous = StartKey(h, i)->previous;
        std::memcpy(EndKey(h, i), StartKey(h, i), size);
        std::memcpy(StartKey(h, i), previous, size);
      }
    }
    InterpolateAll(h);
  }
  // The next-key position still belongs to the later time. Null makes the next forward move
  // rebuild it from the start.
  h->nextKey = nullptr;
  RunCallbacks(h, due, wrapped);
  return true;
}

namespace {

// The matrix the hierarchy's root nodes hang from.
Matrix StartMatrix(const AnimHierarchy* h) {
  Matrix parent;
  SetMatrixIdentity(&parent);
  const AnimHierarchy* ph = h->parentHierarchy;
  if ((h->flags & kHierarchySubHierarchy) && ph && ph != h && ph->matrices && h->rootParentIndex >= 0 &&
      h->rootParentIndex < ph->nodeCount) {
    // A sub-hierarchy hangs from a node of its parent hierarchy, so the parent's matrices must be
    // updated before it.
    parent = ph->matrices[h->rootParentIndex];
  } else if (h->parentFrame && h->parentFrame->parent && !(h->flags & kHierarchyLocalSpace)) {
    // Starts above the parent frame and multiplies model matrices up to the root. Stored world
    // matrices are not used, so this does not depend on a sync having run. In local space the
    // start stays the identity.
    Frame* f = h->parentFrame->parent;
    parent = f->model;
    for (f = f->parent; f; f = f->parent) MultiplyMatrix(&parent, &parent, &f->model);
  }
  return parent;
}

// World matrices written straight into the frames: the objects on them
// (bounding spheres, sector ties) follow at the next sync, which must not
// recompute those matrices from the model matrices.
void QueueObjectSync(Frame* frame) {
  // A root with a dirty bit set is in the ring already, and linking it a second time would break
  // the ring. The bit is therefore added after the test.
  Frame* root = frame->root;
  if ((root->privateFlags & kFrameRootDirtyBits) == 0)
    RingInsertFront(&GetEngineInstance()->dirtyFrames, &root->dirtyLink);
  root->privateFlags |= kFrameHierarchyObjects;
}

}  // namespace

// Turns the interpolated keys into matrices in one pass over the nodes, which must be listed
// parent before child. Run it after the time has been set.
bool UpdateHierarchyMatrices(AnimHierarchy* h) {
  if (!h || !h->toMatrix) return SetError(ErrNullArgument);
  if ((h->flags & kHierarchyUpdateWorldMatrices) && h->parentFrame) QueueObjectSync(h->parentFrame);
  const Matrix start = StartMatrix(h);
  Matrix parent = start;
  Matrix stack[kHierarchyStackDepth + 1];
  std::int32_t depth = 0;
  for (std::int32_t i = 0; i < h->nodeCount; ++i) {
    HierarchyNode& node = h->nodes[i];
    // Saves the matrix that this node hangs from, so that a later sibling can return to it.
    if ((node.flags & kHierarchyPushParent) && depth < kHierarchyStackDepth) stack[depth++] = parent;
    Matrix m;
    h->toMatrix(&m, Interpolated(h, i));
    if ((h->flags & kHierarchyUpdateModelMatrices) && node.frame) {
      node.frame->model = m;
      // Marking a frame dirty makes the next sync compute its world matrix. When world matrices
      // are written here directly, that would be repeated work, so the frame is not marked.
      if (!(h->flags & kHierarchyUpdateWorldMatrices)) MarkFrameDirty(node.frame);
    }
    Matrix w;
    MultiplyMatrix(&w, &m, &parent);
    if ((h->flags & kHierarchyUpdateWorldMatrices) && node.frame) {
      node.frame->world = w;
      node.frame->privateFlags |= kFrameObjectsDirty;
    }
    if (h->matrices) h->matrices[i] = w;
    // If node 1 pushes and node 2 pops, node 2 hangs from node 1, and node 3 hangs from node 0
    // again as a sibling of node 1. Without a pop, the next node is this node's child.
    if (node.flags & kHierarchyPopParent) {
      // Nothing pushed: back to the start matrix.
      parent = depth > 0 ? stack[--depth] : start;
    } else {
      parent = w;
    }
  }
  return true;
}

// --- animations ------------------------------------------------------------------

Animation* CreateAnimation(std::uint32_t schemeId, std::int32_t keyCount, std::uint32_t flags, float duration) {
  AnimationModule* m = RequireModule();
  if (!m) return SetError(ErrEngineNotStarted);
  const KeyFrameScheme* s = FindKeyFrameScheme(schemeId);
  if (!s) return AnimError(ErrUnknownScheme);
  if (keyCount < 0) return SetError(ErrBadMode);
  auto* a = static_cast<Animation*>(EngineAllocEntry(m->animations));
  if (!a) return SetError(ErrOutOfMemory);
  // Points into the module's scheme table, so an animation must not be used after the module has
  // closed.
  a->scheme = const_cast<KeyFrameScheme*>(s);
  a->keyCount = keyCount;
  a->flags = flags;
  a->duration = duration;
  // Room for at least one key, so that an empty animation still has an array and null can only
  // mean a failed allocation. The duration is not checked here but in SetCurrentAnimation.
  a->keys = EngineCalloc(keyCount > 0 ? keyCount : 1, static_cast<std::size_t>(s->keySize));
  if (!a->keys) {
    EngineFreeEntry(m->animations, a);
    return SetError(ErrOutOfMemory);
  }
  return a;
}

// Hierarchies are not told. None may still play this animation, since they keep pointers to it and
// into its keys.
bool DestroyAnimation(Animation* animation) {
  if (!animation) return false;
  EngineFree(animation->keys);
  animation->keys = nullptr;
  EngineFreeEntry(Module()->animations, animation);
  return true;
}

Animation* ReadAnimation(BinaryStream* stream, std::uint32_t length) {
  std::int32_t head[2];
  // Limits the claimed length to what the stream can hold, before anything is derived from it. The
  // fixed part takes 20 bytes: version, scheme, key count, flags and duration.
  ClampLimitToStream(stream, &length);
  if (length < 20 || !ReadStreamInts(stream, head, sizeof head)) return nullptr;
  if (static_cast<std::uint32_t>(head[0]) != kAnimationFormatVersion) return nullptr;
  const KeyFrameScheme* s = FindKeyFrameScheme(static_cast<std::uint32_t>(head[1]));
  if (!s) return AnimError(ErrUnknownScheme);
  std::int32_t fields[2];
  float duration = 0.0f;
  if (!ReadStreamInts(stream, fields, sizeof fields) || !ReadStreamReals(stream, &duration, sizeof duration))
    return nullptr;
  // A duration that is not positive would make the playback loop for ever.
  if (fields[0] < 0 || !UsableDuration(duration)) return SetError(ErrBadMode);
  // A file stream's claimed length is not bounded by its data: a small file
  // claiming more keys than any animation holds is refused before they are
  // sized.
  if (static_cast<std::size_t>(fields[0]) * static_cast<std::size_t>(s->keySize) > kMaxReadObjectBytes)
    return SetError(ErrBadMode);
  // Created with no keys because the scheme's reader makes the array itself. The count is set
  // afterwards, as that reader takes it from the animation.
  Animation* a = CreateAnimation(s->id, 0, static_cast<std::uint32_t>(fields[1]), duration);
  if (!a) return nullptr;
  a->keyCount = fields[0];
  if (!s->readKeys || !s->readKeys(stream, a, length - 20)) {
    a->keyCount = 0;
    DestroyAnimation(a);
    return nullptr;
  }
  return a;
}

Animation* ReadAnimationFile(const char* name) {
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, name);
  if (!stream) return nullptr;
  Animation* a = nullptr;
  std::uint32_t length = 0;
  // A file without an animation chunk gives null; the stream is closed either way.
  if (FindChunk(stream, kAnimationChunkType, &length, nullptr)) a = ReadAnimation(stream, length);
  CloseStream(stream, nullptr);
  return a;
}

// The fixed 20 bytes plus the scheme's key data. -1 means the animation is null or its scheme
// cannot tell a size.
std::int32_t GetAnimationStreamSize(const Animation* animation) {
  if (!animation || !animation->scheme || !animation->scheme->sizeKeys) return -1;
  return 20 + animation->scheme->sizeKeys(animation);
}

bool WriteAnimation(const Animation* animation, BinaryStream* stream) {
  // The chunk header carries the size, so it has to be known before anything is written. The
  // negative result also covers a null animation.
  const std::int32_t size = GetAnimationStreamSize(animation);
  if (size < 0 || !stream) return SetError(ErrNullArgument);
  if (!WriteChunkHeader(stream, kAnimationChunkType, static_cast<std::uint32_t>(size), kChunkWriteVersion,
                        kChunkWriteBuild))
    return false;
  // Same order as ReadAnimation expects, with the duration following as a real.
  const std::int32_t head[4] = {static_cast<std::int32_t>(kAnimationFormatVersion),
                                static_cast<std::int32_t>(animation->scheme->id), animation->keyCount,
                                static_cast<std::int32_t>(animation->flags)};
  if (!WriteStreamInts(stream, head, sizeof head) || !WriteStreamReals(stream, &animation->duration, sizeof(float)))
    return false;
  return animation->scheme->writeKeys && animation->scheme->writeKeys(animation, stream) != nullptr;
}

// --- the standard scheme -----------------------------------------------------------

void StandardKeyToMatrix(Matrix* m, void* key) {
  const auto* k = static_cast<const StandardKeyFrame*>(key);
  // Expects a unit quaternion. For a quarter turn about z, where z and w are both about 0.7071,
  // right becomes (0, 1, 0) and up (-1, 0, 0).
  const float x = k->q.v.x, y = k->q.v.y, z = k->q.v.z, w = k->q.w;
  m->right = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)};
  m->up = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)};
  m->at = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
  m->pos = k->t;
  // The identity flag is left out even for a zero rotation, so code that trusts that flag will not
  // skip the translation.
  m->flags = kMatrixNormal | kMatrixOrthogonal;
  m->pad1 = m->pad2 = m->pad3 = 0;
}

namespace {

void SlerpInto(StandardKeyFrame* out, const StandardKeyFrame* a, StandardKeyFrame* b, float f) {
  out->t = a->t + (b->t - a->t) * f;
  float d = a->q.v.x * b->q.v.x + a->q.v.y * b->q.v.y + a->q.v.z * b->q.v.z + a->q.w * b->q.w;
  // A quaternion and its negative are the same rotation, and a positive dot product gives the
  // shorter arc. The sign is changed in b itself, so b must be writable; during playback it is the
  // hierarchy's copy, not the animation's key.
  if (d < 0.0f) {
    b->q.v = b->q.v * -1.0f;
    b->q.w = -b->q.w;
    d = -d;
  }
  float wa = 1.0f - f, wb = f;
  // Near-parallel rotations keep the linear weights, since sin(theta) approaches zero there.
  // Otherwise, at 60 degrees and factor 0.5, both weights are sin 30 / sin 60, about 0.577.
  if (d < 0.999f) {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    wa = std::sin((1.0f - f) * theta) / s;
    wb = std::sin(f * theta) / s;
  }
  out->q.v = a->q.v * wa + b->q.v * wb;
  out->q.w = a->q.w * wa + b->q.w * wb;
}

}  // namespace

// Leaves the output's time alone, unlike InterpolateStandardKeyFrames. Key b may have its rotation
// negated in place.
void BlendStandardKeyFrames(void* out, void* a, void* b, float factor) {
  SlerpInto(static_cast<StandardKeyFrame*>(out), static_cast<StandardKeyFrame*>(a), static_cast<StandardKeyFrame*>(b),
            factor);
}

void InterpolateStandardKeyFrames(void* out, void* a, void* b, float time) {
  auto* ka = static_cast<StandardKeyFrame*>(a);
  auto* kb = static_cast<StandardKeyFrame*>(b);
  // Keys at one time (a node held still) would divide by zero: the start key holds.
  const float span = kb->time - ka->time;
  // Between keys at 1.0 and 1.5, a time of 1.2 gives 0.4.
  float f = span > 0.0f ? (time - ka->time) / span : 0.0f;
  auto* o = static_cast<StandardKeyFrame*>(out);
  SlerpInto(o, ka, kb, f);
  // The stamp that InterpolateAll tests to skip keys that are up to date.
  o->time = time;
}

void AddStandardKeyFrames(void* out, void* a, void* b) {
  const auto* ka = static_cast<const StandardKeyFrame*>(a);
  const auto* kb = static_cast<const StandardKeyFrame*>(b);
  auto* o = static_cast<StandardKeyFrame*>(out);
  // Copied first, so that the output may be one of the inputs. The result is the quaternion
  // product a times b and the sum of the translations.
  const Quaternion qa = ka->q, qb = kb->q;
  o->q.w = qa.w * qb.w - DotVec3(qa.v, qb.v);
  o->q.v = qb.v * qa.w + qa.v * qb.w + CrossVec3(qa.v, qb.v);
  o->t = ka->t + kb->t;
}

// Turns a key into its difference from another: inverse(other) times key, and the translations
// subtracted. Adding the result to the other key with AddStandardKeyFrames gives the original
// rotation and translation back.
void MulInverseStandardKeyFrame(void* key, void* other) {
  auto* k = static_cast<StandardKeyFrame*>(key);
  const auto* o = static_cast<const StandardKeyFrame*>(other);
  // Dividing by the squared length makes the inverse right for non-unit quaternions too: w = 2
  // gives 2 / 4 = 0.5. A zero quaternion has no inverse and yields a zero rotation.
  const float len2 = DotVec3(o->q.v, o->q.v) + o->q.w * o->q.w;
  StandardKeyFrame inverse{};
  if (len2 > 0.0f) {
    inverse.q.v = o->q.v * (-1.0f / len2);
    inverse.q.w = o->q.w / len2;
  }
  StandardKeyFrame keyCopy = *k;
  StandardKeyFrame product{};
  AddStandardKeyFrames(&product, &inverse, &keyCopy);
  k->q = product.q;
  k->t = k->t - o->t;
}

Animation* ReadStandardKeys(BinaryStream* stream, Animation* a, std::uint32_t length) {
  const std::int32_t n = a->keyCount;
  // The product is formed in 64 bits so that a large count cannot wrap and pass the test.
  if (n < 0 || static_cast<std::uint64_t>(n) * kStandardKeyStreamSize > length) return nullptr;
  void* keys = EngineCalloc(n > 0 ? n : 1, sizeof(StandardKeyFrame));
  if (!keys) return SetError(ErrOutOfMemory);
  // The new array replaces the old one before any key is read. On a later failure it already
  // belongs to the animation and is freed with it.
  EngineFree(a->keys);
  a->keys = keys;
  auto* k = static_cast<StandardKeyFrame*>(keys);
  for (std::int32_t i = 0; i < n; ++i) {
    float r[8];
    std::int32_t previous = 0;
    if (!ReadStreamReals(stream, r, sizeof r) || !ReadStreamInts(stream, &previous, sizeof previous)) return nullptr;
    // Stream order: time, rotation x, y, z, w, then translation.
    k[i].time = r[0];
    k[i].q = {{r[1], r[2], r[3]}, r[4]};
    k[i].t = {r[5], r[6], r[7]};
    // Time, rotation and translation all become matrices: no NaN or infinity gets in.
    if (!std::all_of(std::begin(r), std::end(r), [](float f) { return std::isfinite(f); })) return nullptr;
    // The offset becomes a pointer: it must name a whole key earlier in the
    // array, which also ends every walk back through previous keys.
    const std::uint32_t offset = static_cast<std::uint32_t>(previous);
    const std::uint32_t index = offset / kStandardKeyStreamSize;
    // The first key has no predecessor whatever its stored offset says.
    if (i == 0) {
      k[i].previous = nullptr;
      continue;
    }
    // Offsets count in stream-sized keys, so twice kStandardKeyStreamSize names key 2, which only
    // keys 3 and later may refer to.
    if (offset % kStandardKeyStreamSize != 0 || index >= static_cast<std::uint32_t>(i)) return nullptr;
    k[i].previous = reinterpret_cast<KeyFrameHeader*>(&k[index]);
  }
  return a;
}

const Animation* WriteStandardKeys(const Animation* a, BinaryStream* stream) {
  const auto* k = static_cast<const StandardKeyFrame*>(a->keys);
  for (std::int32_t i = 0; i < a->keyCount; ++i) {
    const float r[8] = {k[i].time, k[i].q.v.x, k[i].q.v.y, k[i].q.v.z, k[i].q.w, k[i].t.x, k[i].t.y, k[i].t.z};
    // Links are written as offsets in stream keys, not memory keys, so the file does not depend on
    // the size of a pointer. Null is written as 0, which for a key after the first reads back as a
    // link to key 0; SetCurrentAnimation clears it on the start keys.
    const std::int32_t previous =
        k[i].previous ? static_cast<std::int32_t>(reinterpret_cast<const StandardKeyFrame*>(k[i].previous) - k) *
                            static_cast<std::int32_t>(kStandardKeyStreamSize)
                      : 0;
    if (!WriteStreamReals(stream, r, sizeof r) || !WriteStreamInts(stream, &previous, sizeof previous)) return nullptr;
  }
  return a;
}

// Must agree with what WriteStandardKeys emits per key, since the chunk length is built from it.
std::int32_t SizeStandardKeys(const Animation* a) {
  return a->keyCount * static_cast<std::int32_t>(kStandardKeyStreamSize);
}
