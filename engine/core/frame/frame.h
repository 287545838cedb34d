// Frames: the nodes of the transform hierarchy. A change to a model matrix
// only marks the frame; its root goes on the engine's ring of dirty
// hierarchies, which SyncDirtyFrames brings up to date (world matrices top
// down, then the sync callback of every object hanging on the hierarchy).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"

struct BinaryStream;
struct Frame;

// The head of every engine object that can hang on a frame.
struct ObjectHeader {
  std::uint8_t type;
  std::uint8_t subType;
  std::uint8_t flags;
  std::uint8_t privateFlags;
  void* frame;  // the Frame the object hangs on (for a frame: its parent)
};

// Called for every object of a synchronised hierarchy; gives the object.
using FrameObjectSync = void* (*)(void* object);

// Follows the ObjectHeader of an object that hangs on a frame.
struct FrameObjectLink {
  ListLink link;  // place in the frame's object ring
  FrameObjectSync sync;
};

// The layout every frame-hung object begins with (atomics, cameras, lights).
struct FrameObject {
  ObjectHeader header;
  FrameObjectLink frameLink;
};

inline constexpr std::uint8_t kObjectTypeFrame = 0;

// Dirty bits of a frame's private flags.
inline constexpr std::uint8_t kFrameHierarchyMatrices = 0x01;  // root: world matrices need updating
inline constexpr std::uint8_t kFrameHierarchyObjects = 0x02;   // root: objects need their sync callbacks
inline constexpr std::uint8_t kFrameModelChanged = 0x04;       // this frame's model matrix changed
inline constexpr std::uint8_t kFrameObjectsDirty = 0x08;       // this frame's objects need syncing
inline constexpr std::uint8_t kFrameRootDirtyBits = kFrameHierarchyMatrices | kFrameHierarchyObjects;
inline constexpr std::uint8_t kFrameDirtyBits = 0x0F;

struct Frame {
  std::uint8_t type;
  std::uint8_t subType;
  std::uint8_t flags;
  std::uint8_t privateFlags;
  Frame* parent;
  ListLink dirtyLink;  // place in the instance's dirtyFrames ring (roots only)
  Matrix model;        // relative to the parent; a root's world placement
  Matrix world;        // model times the parent's world
  ListLink objects;    // ring of the attached objects' FrameObjectLinks
  Frame* firstChild;   // children are kept newest first
  Frame* nextSibling;
  Frame* root;  // topmost ancestor; during a clone, the frame's copy
};

// The result of reading a frame-list chunk. The array comes from the engine's
// memory functions; the frames belong to the caller.
struct FrameList {
  Frame** frames;
  std::int32_t count;
};

inline constexpr std::uint32_t kFrameModuleId = 0x403;

// Bytes of one frame record in a frame-list struct chunk.
inline constexpr std::uint32_t kFrameRecordSize = 56;

struct FrameModuleData {
  FreeList* frames;
};

void* OpenFrameModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseFrameModule(void* instance, std::int32_t offset, std::int32_t size);

// Null when no record is free or a plug-in constructor refused (nothing then
// stays allocated).
Frame* CreateFrame();
// Gives the frame registry, or null when a plug-in constructor refused.
PluginRegistry* InitFrame(Frame* frame);
// Runs the plug-in destructors and unhooks the frame from everything that
// points at it: its parent, the dirty ring, its children (each becomes the
// root of its own hierarchy) and its objects (left without a frame).
Frame* DeinitFrame(Frame* frame);
bool DestroyFrame(Frame* frame);
// Destroys the frame and everything below it; a frame that has a parent is
// first detached from it. True for null.
bool DestroyFrameHierarchy(Frame* frame);

// Makes child the newest child of parent and gives parent; null (nothing
// changed) when child is parent or one of parent's ancestors.
Frame* AddChildFrame(Frame* parent, Frame* child);
Frame* UpdateFrameRoot(Frame* frame);
std::uint32_t IsFrameHierarchyDirty(const Frame* frame);
Frame* MarkFrameDirty(Frame* frame);
// The world matrix, brought up to date on demand (the objects' sync callbacks
// still wait for the next SyncDirtyFrames).
Matrix* GetFrameWorldMatrix(Frame* frame);
inline Matrix* GetFrameModelMatrix(Frame* frame) { return &frame->model; }
inline Frame* GetFrameParent(const Frame* frame) { return frame->parent; }
inline Frame* GetFrameRoot(const Frame* frame) { return frame->root; }

// The Matrix operation on the model matrix, then MarkFrameDirty; null (the
// frame unchanged) when the operation refused its arguments.
Frame* TranslateFrame(Frame* frame, const Vec3* translation, std::int32_t mode);
Frame* ScaleFrame(Frame* frame, const Vec3* scale, std::int32_t mode);
Frame* TransformFrame(Frame* frame, const Matrix* transform, std::int32_t mode);
Frame* RotateFrame(Frame* frame, const Vec3* axis, float degrees, std::int32_t mode);
Frame* ResetFrame(Frame* frame);

using FrameCallback = Frame* (*)(Frame* frame, void* data);
using FrameObjectCallback = void* (*)(void* object, void* data);
// Both take the next element before calling, so the callback may detach the
// element it was given.
Frame* ForEachChildFrame(Frame* frame, FrameCallback callback, void* data);
Frame* ForEachFrameObject(Frame* frame, FrameObjectCallback callback, void* data);

// object begins with an ObjectHeader and a FrameObjectLink. A null frame
// leaves the object without a frame.
void* AttachObjectToFrame(void* object, Frame* frame);
// The frame pointer stays as it is; detaching again does nothing.
void* DetachObjectFromFrame(void* object);
// Prepares an object's link so that it is on no frame's ring.
void InitFrameObjectLink(void* object, FrameObjectSync sync);

// After a successful clone every source frame's root pointer names its copy;
// the caller restores them with UpdateFrameRoot on the source root. A failed
// clone leaves the source as it was.
Frame* CloneFrameHierarchy(Frame* frame);

bool SyncDirtyFrames();

// Reads the body of a frame-list chunk (the stream is just after the chunk's
// header). Every frame read is marked dirty. On failure nothing stays
// allocated and the list is untouched. With limit (the chunk's length, as
// FindChunk gave it) the struct and extension chunks must lie inside it, and
// *limit keeps what is left of it. Matrices must be finite.
FrameList* ReadFrameList(BinaryStream* stream, FrameList* list, std::uint32_t* limit = nullptr);
FrameList* FreeFrameList(FrameList* list);
