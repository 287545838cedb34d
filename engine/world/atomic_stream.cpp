// Reading atomic groups (chunk 16) with their frame list, geometry list,
// atomics (chunk 20), lights and cameras.
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"

namespace {

// Every object in a group takes at least one chunk header in the file.
bool CountFits(std::int32_t count, std::uint32_t left) {
  // The sign is tested before the cast, so a count of -1 fails here instead of turning into a huge
  // unsigned number that would size an array or drive a loop.
  return count >= 0 && static_cast<std::uint32_t>(count) <= left / kChunkHeaderSize;
}

// A rest of zero succeeds without touching the stream. Callers pass what remains of a chunk after
// the part they understood, so longer chunks with extra data at the end still load.
bool SkipRest(BinaryStream* stream, std::uint32_t rest) { return rest == 0 || SkipStream(stream, rest) != nullptr; }

// Gives back the list's own reference on each geometry. Atomics hold references of their own, so
// geometries in use survive. Null slots are passed over, which lets a list that was only partly
// read be dropped in the same way.
void DropGeometryList(GeometryList* list) {
  for (std::int32_t i = 0; list->geometries != nullptr && i < list->count; ++i) {
    if (list->geometries[i] != nullptr) DestroyGeometry(list->geometries[i]);
  }
  if (list->geometries != nullptr) EngineFree(list->geometries);
  *list = GeometryList{nullptr, 0};
}

// On failure the list may be partly filled and is left like that: the caller has to pass it to
// DropGeometryList whatever the result.
bool ReadGeometryList(BinaryStream* stream, GeometryList* list, std::uint32_t* limit) {
  std::uint32_t length = 0;
  if (!FindWorldChunk(stream, kChunkGeometryList, &length, limit)) return false;
  std::uint8_t raw[4];
  std::uint32_t structLength = 0;
  if (!ReadWorldStruct(stream, &length, raw, 4, 4, &structLength) || !SkipRest(stream, structLength - 4)) {
    return false;
  }
  const auto count = static_cast<std::int32_t>(LoadU32(raw));
  if (!CountFits(count, length)) return SetWorldError(ErrBadModelData);
  if (count > 0) {
    // The zeroed array matters: if reading stops at the third of five geometries, slots 2 to 4 are
    // still null and DropGeometryList skips them.
    list->geometries = static_cast<Geometry**>(EngineCalloc(static_cast<std::size_t>(count), sizeof(Geometry*)));
    if (list->geometries == nullptr) return SetWorldError(ErrOutOfMemory);
  }
  // Set before the loop, so that geometries read ahead of a failure are covered by the cleanup.
  list->count = count;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t geometryLength = 0;
    if (!FindWorldChunk(stream, kChunkGeometry, &geometryLength, &length)) return false;
    list->geometries[i] = ReadGeometry(stream, &geometryLength);
    if (list->geometries[i] == nullptr || !SkipRest(stream, geometryLength)) return false;
  }
  return SkipRest(stream, length);
}

// The frame list of a group: at least one frame, and every frame below the
// first, so that the group's hierarchy holds all of them.
bool ReadGroupFrames(BinaryStream* stream, FrameList* frames, std::uint32_t* limit) {
  // On success the frames pass to the caller. If a check or the final skip fails after the frames
  // were read, they are destroyed here, because no group refers to them yet.
  std::uint32_t length = 0;
  if (!FindWorldChunk(stream, kChunkFrameList, &length, limit)) return false;
  if (ReadFrameList(stream, frames, &length) == nullptr) return false;
  bool ok = frames->count > 0;
  for (std::int32_t i = 1; ok && i < frames->count; ++i) ok = GetFrameRoot(frames->frames[i]) == frames->frames[0];
  if (!ok) SetWorldError(ErrBadModelData);
  // The frames are the caller's only once the whole chunk is read.
  ok = ok && SkipRest(stream, length);
  if (!ok) {
    // Only frames without a parent are destroyed, since the rest go with their hierarchy. Walking
    // backwards means a child listed after its parent is examined while it still exists; going
    // forwards, its pointer would already dangle.
    for (std::int32_t i = frames->count - 1; i >= 0; --i) {
      if (GetFrameParent(frames->frames[i]) == nullptr) DestroyFrameHierarchy(frames->frames[i]);
    }
    FreeFrameList(frames);
    return false;
  }
  return true;
}

// The struct before each light and camera: the index of its frame.
Frame* ReadFrameIndex(BinaryStream* stream, const FrameList* frames, std::uint32_t* limit) {
  // Reads the index and turns it into a frame of the list. Null means either a failed read or an
  // index out of range; 0xFFFFFFFF becomes -1 and is refused as well.
  std::uint8_t raw[4];
  std::uint32_t length = 0;
  if (!ReadWorldStruct(stream, limit, raw, 4, 4, &length) || !SkipRest(stream, length - 4)) return nullptr;
  const auto index = static_cast<std::int32_t>(LoadU32(raw));
  if (index < 0 || index >= frames->count) return SetWorldError(ErrBadModelData);
  return frames->frames[index];
}

// Each light is stored as a frame index struct followed by its light chunk, and both are taken off
// the same limit.
bool ReadGroupLights(BinaryStream* stream, AtomicGroup* group, const FrameList* frames, std::int32_t count,
                     std::uint32_t* limit) {
  for (std::int32_t i = 0; i < count; ++i) {
    Frame* frame = ReadFrameIndex(stream, frames, limit);
    std::uint32_t length = 0;
    if (frame == nullptr || !FindWorldChunk(stream, kChunkLight, &length, limit)) return false;
    Light* light = ReadLight(stream, &length);
    if (light == nullptr) return false;
    SetLightFrame(light, frame);
    // The light joins the group before the rest of its chunk is skipped. If that skip fails, the
    // light is already in the group that the caller destroys, so it needs no cleanup here.
    AddLightToGroup(group, light);
    if (!SkipRest(stream, length)) return false;
  }
  return true;
}

// Follows the same order as the lights: frame index, camera chunk, frame, group, and only then the
// skip that may fail.
bool ReadGroupCameras(BinaryStream* stream, AtomicGroup* group, const FrameList* frames, std::int32_t count,
                      std::uint32_t* limit) {
  for (std::int32_t i = 0; i < count; ++i) {
    Frame* frame = ReadFrameIndex(stream, frames, limit);
    std::uint32_t length = 0;
    if (frame == nullptr || !FindWorldChunk(stream, kChunkCamera, &length, limit)) return false;
    Camera* camera = ReadCamera(stream, &length);
    if (camera == nullptr) return false;
    SetCameraFrame(camera, frame);
    AddCameraToGroup(group, camera);
    if (!SkipRest(stream, length)) return false;
  }
  return true;
}

}  // namespace

Atomic* ReadAtomic(BinaryStream* stream, const FrameList* frames, const GeometryList* geometries,
                   std::uint32_t* limit) {
  // Of these 16 bytes, the frame index is at 0, the geometry index at 4 and the flags at 8; the
  // last four are read but not used.
  std::uint8_t raw[16];
  std::uint32_t length = 0;
  if (!ReadWorldStruct(stream, limit, raw, 16, 16, &length) || !SkipRest(stream, length - 16)) return nullptr;
  const auto frameIndex = static_cast<std::int32_t>(LoadU32(raw));
  const auto geometryIndex = static_cast<std::int32_t>(LoadU32(raw + 4));
  // An atomic needs a frame of the list, and a geometry of the list when there is one.
  if (frameIndex < 0 || frameIndex >= frames->count ||
      (geometries->count > 0 && (geometryIndex < 0 || geometryIndex >= geometries->count))) {
    return SetWorldError(ErrBadModelData);
  }
  Atomic* atomic = CreateAtomic();
  if (atomic == nullptr) return nullptr;
  // Replaces the flags CreateAtomic set with the low byte of the stored word, so the file decides
  // whether kAtomicRender and kAtomicCollisionTest are on.
  atomic->header.flags = raw[8];
  SetAtomicFrame(atomic, frames->frames[frameIndex]);
  bool ok = true;
  // With an empty geometry list the geometry follows inside the atomic's own chunk, and the stored
  // geometry index is ignored.
  if (geometries->count > 0) {
    SetAtomicGeometry(atomic, geometries->geometries[geometryIndex], 0);
  } else {
    std::uint32_t geometryLength = 0;
    ok = FindWorldChunk(stream, kChunkGeometry, &geometryLength, limit);
    Geometry* geometry = ok ? ReadGeometry(stream, &geometryLength) : nullptr;
    ok = geometry != nullptr;
    if (ok) {
      SetAtomicGeometry(atomic, geometry, 0);
      DestroyGeometry(geometry);  // the atomic holds it now
      ok = SkipRest(stream, geometryLength);
    }
  }
  // The rights live in module variables shared by all atomics. Without this, an atomic that has no
  // rights extension would pick up those of the one read before it.
  ClearRenderRights();
  ok = ok && ReadPluginData(&g_atomicPluginRegistry, stream, atomic, limit) != nullptr;
  if (!ok) {
    SetWorldError(ErrShortRead);
    DestroyAtomic(atomic);
    return nullptr;
  }
  std::uint32_t rightsId = 0, rightsData = 0;
  // Done after all plug-in data is read, so the plug-in named by the rights has already had its
  // own data loaded, whatever the order of the extensions.
  if (TakeRenderRights(&rightsId, &rightsData)) {
    InvokePluginRights(&g_atomicPluginRegistry, rightsId, atomic, rightsData);
  }
  return atomic;
}

// A null limit means the caller sets no bound; the limit then starts at the largest value and is
// cut down to what the stream holds.
AtomicGroup* ReadAtomicGroup(BinaryStream* stream, std::uint32_t* limit) {
  std::uint32_t unlimited = 0xFFFFFFFFu;
  if (limit == nullptr) limit = &unlimited;
  ClampLimitToStream(stream, limit);
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(stream, kChunkStruct, &length, &version, limit)) return nullptr;
  *limit -= length;
  // Up to version 0x33000 the struct holds only the atomic count. The zeroed buffer then yields 0
  // lights and 0 cameras, so their loops do nothing.
  const std::uint32_t wanted = version > 0x33000 ? 12 : 4;
  std::uint8_t raw[12] = {};
  // This test has to come before the subtraction below: a length of 8 with 12 wanted would wrap
  // round to a skip of almost 4 GB.
  if (length < wanted) return SetWorldError(ErrShortRead);
  if (ReadStream(stream, raw, wanted) != wanted || !SkipRest(stream, length - wanted)) {
    return SetWorldError(ErrShortRead);
  }
  const auto atomics = static_cast<std::int32_t>(LoadU32(raw));
  const auto lights = static_cast<std::int32_t>(LoadU32(raw + 4));
  const auto cameras = static_cast<std::int32_t>(LoadU32(raw + 8));
  if (!CountFits(atomics, *limit) || !CountFits(lights, *limit) || !CountFits(cameras, *limit)) {
    return SetWorldError(ErrBadModelData);
  }
  AtomicGroup* group = CreateAtomicGroup();
  if (group == nullptr) return nullptr;
  FrameList frames{nullptr, 0};
  GeometryList geometries{nullptr, 0};
  bool ok = ReadGroupFrames(stream, &frames, limit);
  if (ok) SetGroupFrame(group, frames.frames[0]);  // the group owns the hierarchy from here
  ok = ok && ReadGeometryList(stream, &geometries, limit);
  for (std::int32_t i = 0; ok && i < atomics; ++i) {
    std::uint32_t atomicLength = 0;
    ok = FindWorldChunk(stream, kChunkAtomic, &atomicLength, limit);
    Atomic* atomic = ok ? ReadAtomic(stream, &frames, &geometries, &atomicLength) : nullptr;
    ok = atomic != nullptr;
    if (ok) {
      // From here the atomic is destroyed with the group, so a failing skip needs no cleanup of
      // its own.
      AddAtomicToGroup(group, atomic);
      ok = SkipRest(stream, atomicLength);
    }
  }
  ok = ok && ReadGroupLights(stream, group, &frames, lights, limit);
  ok = ok && ReadGroupCameras(stream, group, &frames, cameras, limit);
  // Runs on success and failure alike. The lists only served to resolve indices: the atomics keep
  // their geometry references, and the frames belong to the group.
  DropGeometryList(&geometries);
  FreeFrameList(&frames);
  // Comes last, so the readers of group extensions find a group with its frames, atomics, lights
  // and cameras in place.
  ok = ok && ReadPluginData(&g_atomicGroupPluginRegistry, stream, group, limit) != nullptr;
  if (!ok) {
    SetWorldError(ErrShortRead);
    DestroyAtomicGroup(group);
    return nullptr;
  }
  return group;
}
