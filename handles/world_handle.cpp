// Worlds, lights and the handle operations that place objects in worlds.
#include <cmath>
#include "handles/engine_handles.h"

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"

// A group that is already in a world stays there, even when another world is passed; moving it
// takes removeFromWorld first.
void AtomicGroupHandle::addToWorld(World* world) {
  if (isValid() && world != nullptr && GetGroupWorld(group()) == nullptr) AddGroupToWorld(world, group());
}

void AtomicGroupHandle::removeFromWorld() {
  if (!isValid()) return;
  if (World* world = GetGroupWorld(group())) RemoveGroupFromWorld(world, group());
}

void LightHandle::addToWorld(World* world) {
  if (isValid() && world != nullptr && GetLightWorld(light()) == nullptr) AddLightToWorld(world, light());
}

// The world is looked up from the light itself, so the caller need not remember it, and a light in
// no world is left alone.
void LightHandle::removeFromWorld() {
  if (!isValid()) return;
  if (World* world = GetLightWorld(light())) RemoveLightFromWorld(world, light());
}

// Hands the midpoint of the world's box to the frame as a translation; a box from -100 to 300 on
// an axis gives 100 there.
Frame* CameraHandle::translate(const WorldHandle& world) const {
  if (!isValid() || !world.isValid()) return nullptr;
  const BoundingBox& box = world.world()->box;
  const Vec3 centre{(box.max.x + box.min.x) * 0.5f, (box.max.y + box.min.y) * 0.5f, (box.max.z + box.min.z) * 0.5f};
  return TranslateFrame(frame(), &centre, 0);
}

// Unlike groups and lights, no current world is looked up here, so the caller keeps track of where
// the camera is.
World* CameraHandle::addToWorld(World* world) const {
  return isValid() && world != nullptr ? AddCameraToWorld(world, camera()) : nullptr;
}
World* CameraHandle::removeFromWorld(World* world) const {
  return isValid() && world != nullptr ? RemoveCameraFromWorld(world, camera()) : nullptr;
}

// Each number fills all three coordinates of one corner, so the world is a cube: -500 and 500 give
// edges of 1000.
int WorldHandle::create(float a, float b) {
  if (isValid()) return -1;
  const BoundingBox box{Vec3{a, a, a}, Vec3{b, b, b}};
  object_ = CreateWorld(&box);
  return isValid() ? 0 : -1;
}

int WorldHandle::readFile(const char* path) {
  if (isValid()) return -1;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return -1;
  // The result is held back so that the stream is closed whether or not the world could be read.
  const int result = readStream(stream);
  CloseStream(stream, nullptr);
  return result;
}

// Answers 1 when a world is already held, which leaves the stream unread, and -1 when no world
// chunk with content is found or reading it fails.
int WorldHandle::readStream(BinaryStream* stream) {
  if (isValid()) return 1;
  std::uint32_t length = 0, version = 0;
  if (stream == nullptr || !FindChunk(stream, kChunkWorld, &length, &version) || length == 0) return -1;
  object_ = ReadWorld(stream, &length);
  return isValid() ? 0 : -1;
}

int WorldHandle::destroy() {
  if (isValid()) DestroyWorld(world());
  object_ = nullptr;
  return 0;
}

bool WorldHandle::render() const { return isValid() && RenderWorld(world()) != nullptr; }

// The radius is half the box's diagonal, so the sphere reaches the corners: edges of 2, 3 and 6
// give a diagonal of 7 and a radius of 3.5. Without a world the sphere is left as it was.
void WorldHandle::boundingSphere(BoundingSphere* sphere) const {
  if (!isValid()) return;
  const BoundingBox& box = world()->box;
  const Vec3 d = box.max - box.min;
  sphere->centre = Vec3{(box.max.x + box.min.x) / 2, (box.max.y + box.min.y) / 2, (box.max.z + box.min.z) / 2};
  sphere->radius = std::sqrt(DotVec3(d, d)) / 2;
}

std::uint32_t WorldHandle::flags() const { return isValid() ? world()->flags : 0; }
// Replaces the whole set of flags rather than adding to it, and gives the value back even when
// there is no world.
std::uint32_t WorldHandle::setFlags(std::uint32_t value) const {
  if (isValid()) world()->flags = value;
  return value;
}

// Lights -------------------------------------------------------------------------------------

int LightHandle::create(std::int32_t type) {
  if (isValid()) return 1;
  Frame* frame = CreateFrame();
  if (frame == nullptr) return -1;
  Light* light = CreateLight(type);
  if (light == nullptr) {
    // The frame is not attached to anything yet, so nothing else would free it.
    DestroyFrame(frame);
    return -1;
  }
  SetLightFrame(light, frame);
  object_ = light;
  return 0;
}

// The light leaves its world and lets go of its frame before either is destroyed, so neither the
// world nor the light is left pointing at a freed object.
int LightHandle::destroy() {
  if (!isValid()) return 0;
  removeFromWorld();
  Light* held = light();
  if (Frame* f = GetLightFrame(held)) {
    SetLightFrame(held, nullptr);
    DestroyFrame(f);
  }
  DestroyLight(held);
  object_ = nullptr;
  return 0;
}

void LightHandle::setFlags(std::uint8_t value) const {
  if (isValid()) light()->header.flags = value;
}
Light* LightHandle::setColour(const LightColor& colour) const {
  return isValid() ? SetLightColor(light(), &colour) : nullptr;
}
Light* LightHandle::setColourRgb(float r, float g, float b) const { return setColour(LightColor{r, g, b, 1.0f}); }
Light* LightHandle::setConeAngle(float angle) const { return isValid() ? SetLightConeAngle(light(), angle) : nullptr; }
Light* LightHandle::setRadius(float radius) const { return isValid() ? SetLightRadius(light(), radius) : nullptr; }
