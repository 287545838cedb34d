// Atomics and atomic groups: an atomic is one renderable use of a geometry
// placed on a frame; a group is a model, the atomics, lights and cameras
// that share one frame hierarchy and are read, cloned and rendered together.
#pragma once

#include <cstdint>

#include "engine/core/frame/frame.h"
#include "engine/core/maths/bbox.h"
#include "engine/world/world_common.h"

struct Atomic;
struct AtomicGroup;
struct BinaryStream;
struct Camera;
struct FrameList;
struct FreeList;
struct Geometry;
struct Light;
struct Pipeline;

inline constexpr std::uint8_t kObjectTypeAtomic = 1;
inline constexpr std::uint8_t kObjectTypeAtomicGroup = 2;
inline constexpr std::uint8_t kAtomicCollisionTest = 0x01;
inline constexpr std::uint8_t kAtomicRender = 0x04;
inline constexpr std::uint8_t kAtomicWorldSphereStale = 0x01;  // private flag
inline constexpr std::uint32_t kInterpolatorInstanceStale = 0x01;
inline constexpr std::uint32_t kInterpolatorSphereStale = 0x02;

using AtomicRenderCallback = Atomic* (*)(Atomic* atomic);
using AtomicGroupCallback = AtomicGroup* (*)(AtomicGroup* group, void* data);

struct Interpolator {
  std::uint32_t flags;
  std::int16_t startTarget;
  std::int16_t endTarget;
  float time;
  float recipTime;
  float position;
};

struct Atomic {
  ObjectHeader header;
  FrameObjectLink frameLink;
  void* resourceEntry;
  Geometry* geometry;          // one reference held
  BoundingSphere sphere;       // model space
  BoundingSphere worldSphere;  // valid while the private stale bit is clear
  AtomicGroup* group;
  ListLink groupLink;
  AtomicRenderCallback render;
  Interpolator interpolator;
  std::uint16_t lastRenderStamp;
  ListLink sectorTies;
  Pipeline* pipeline;
};

struct AtomicGroup {
  ObjectHeader header;  // frame: the group's root frame
  ListLink atomics;     // newest first
  ListLink lights;
  ListLink cameras;
  ListLink worldLink;
  AtomicGroupCallback callback;
};

// Plug-in data of every light and camera: the group it belongs to.
struct GroupLink {
  AtomicGroup* group;
  ListLink link;
};

struct AtomicModuleData {
  FreeList* atomics;
  FreeList* groups;
  std::int32_t openCount;
};

extern PluginRegistry g_atomicPluginRegistry;
extern PluginRegistry g_atomicGroupPluginRegistry;

void* OpenAtomicModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseAtomicModule(void* instance, std::int32_t offset, std::int32_t size);
// Registers the group link on cameras and lights.
bool AttachAtomicGroupLinks();
GroupLink* GetGroupLink(void* lightOrCamera, bool camera);

inline Frame* GetAtomicFrame(const Atomic* atomic) { return static_cast<Frame*>(atomic->header.frame); }
inline Frame* GetGroupFrame(const AtomicGroup* group) { return static_cast<Frame*>(group->header.frame); }

Atomic* CreateAtomic();
Atomic* CloneAtomic(Atomic* atomic);
// Leaves its group first; its geometry loses the atomic's reference.
bool DestroyAtomic(Atomic* atomic);
// flags bit 0 keeps the atomic's bounding sphere.
Atomic* SetAtomicGeometry(Atomic* atomic, Geometry* geometry, std::uint32_t flags);
Atomic* SetAtomicFrame(Atomic* atomic, Frame* frame);
Atomic* UpdateAtomicBoundingSphere(Atomic* atomic);
// The atomic has a frame.
BoundingSphere* GetAtomicWorldBoundingSphere(Atomic* atomic);
Atomic* DefaultAtomicRender(Atomic* atomic);
void* AtomicFrameSync(void* atomic);

AtomicGroup* CreateAtomicGroup();
AtomicGroup* AddAtomicToGroup(AtomicGroup* group, Atomic* atomic);
AtomicGroup* RemoveAtomicFromGroup(AtomicGroup* group, Atomic* atomic);
AtomicGroup* AddLightToGroup(AtomicGroup* group, Light* light);
AtomicGroup* AddCameraToGroup(AtomicGroup* group, Camera* camera);
Light* RemoveLightFromGroup(Light* light);
Camera* RemoveCameraFromGroup(Camera* camera);
inline AtomicGroup* SetGroupFrame(AtomicGroup* group, Frame* frame) {
  group->header.frame = frame;
  return group;
}
std::int32_t CountAtomicsInGroup(const AtomicGroup* group);

using AtomicCallback = Atomic* (*)(Atomic* atomic, void* data);
using LightCallback = Light* (*)(Light* light, void* data);
using CameraCallback = Camera* (*)(Camera* camera, void* data);
// Each takes the next link before the call, so the callback may remove or
// destroy the object it was given.
AtomicGroup* ForEachAtomic(AtomicGroup* group, AtomicCallback callback, void* data);
AtomicGroup* ForEachLightInGroup(AtomicGroup* group, LightCallback callback, void* data);
AtomicGroup* ForEachCameraInGroup(AtomicGroup* group, CameraCallback callback, void* data);

AtomicGroup* RenderAtomicGroup(AtomicGroup* group);
// Shares the geometries, copies the frame hierarchy; lights and cameras stay behind.
AtomicGroup* CloneAtomicGroup(AtomicGroup* group);
bool DestroyAtomicGroup(AtomicGroup* group);

std::int32_t RegisterAtomicPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                  PluginDestructor destructor, PluginCopier copier);
std::int32_t RegisterAtomicGroupPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                       PluginDestructor destructor, PluginCopier copier);
std::int32_t RegisterAtomicPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                        PluginStreamGetSize getSize);
std::int32_t RegisterAtomicGroupPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                             PluginStreamGetSize getSize);
std::int32_t SetAtomicStreamAlwaysCallback(std::uint32_t pluginId, PluginStreamAlways callback);
std::int32_t SetAtomicStreamRightsCallback(std::uint32_t pluginId, PluginStreamRights callback);
std::int32_t GetAtomicGroupPluginOffset(std::uint32_t pluginId);

// Render rights of atomics (extension 0x1F).
BinaryStream* ReadAtomicRights(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                               std::int32_t size);
BinaryStream* WriteAtomicRights(BinaryStream* stream, std::int32_t length, const void* object, std::int32_t offset,
                                std::int32_t size);
std::int32_t SizeAtomicRights(const void* object, std::int32_t offset, std::int32_t size);
// The id and data word the last rights extension read named, then cleared.
void ClearRenderRights();
bool TakeRenderRights(std::uint32_t* pluginId, std::uint32_t* data);
// The same module variables, filled by the world and sector rights readers.
void StoreRenderRights(std::uint32_t pluginId, std::uint32_t data);

struct GeometryList {
  Geometry** geometries;
  std::int32_t count;
};

// The stream is just after the chunk's header (16 or 20); limit is the
// chunk's length and keeps what is left of it.
AtomicGroup* ReadAtomicGroup(BinaryStream* stream, std::uint32_t* limit);
Atomic* ReadAtomic(BinaryStream* stream, const FrameList* frames, const GeometryList* geometries, std::uint32_t* limit);
