// Placement: atomic groups, lights and cameras put into a world and kept tied
// to its sectors (atomics by their world bounding sphere, local lights by
// their radius, cameras by their frustum), rebuilt whenever their frames move.
#pragma once

#include <cstdint>

struct Atomic;
struct AtomicGroup;
struct Camera;
struct Light;
struct World;
struct WorldSector;

// Called by AttachWorldPlugin: the placement module and data, and the stream
// extensions of geometries, sectors, atomics and worlds.
bool AttachPlacementPlugins();

World* AddGroupToWorld(World* world, AtomicGroup* group);
World* RemoveGroupFromWorld(World* world, AtomicGroup* group);
// A light already in a world is refused.
World* AddLightToWorld(World* world, Light* light);
World* RemoveLightFromWorld(World* world, Light* light);
World* AddCameraToWorld(World* world, Camera* camera);
World* RemoveCameraFromWorld(World* world, Camera* camera);
World* GetGroupWorld(const AtomicGroup* group);
World* GetLightWorld(const Light* light);
World* GetAtomicWorld(const Atomic* atomic);
World* GetCameraWorld(const Camera* camera);

using SectorCallback = WorldSector* (*)(WorldSector* sector, void* data);
using SectorAtomicCallback = Atomic* (*)(Atomic* atomic, void* data);
Atomic* ForEachSectorOfAtomic(Atomic* atomic, SectorCallback callback, void* data);
Light* ForEachSectorOfLight(Light* light, SectorCallback callback, void* data);
WorldSector* ForEachAtomicInSector(WorldSector* sector, SectorAtomicCallback callback, void* data);
Camera* ForEachSectorInFrustum(Camera* camera, SectorCallback callback, void* data);
