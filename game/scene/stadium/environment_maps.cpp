/*
 * Picks the frame each environment-mapped material reflects from and keeps the frames made for
 * single atomics aimed at them. The global and second frames are set first, since that discards
 * earlier own frames and binding reads both pointers. Binding the world then walks its materials
 * and records the own frames, which the update turns each frame.
 */
#include "game/scene/stadium/environment_maps.h"

#include "engine/core/frame/frame.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/world.h"
#include "handles/handle_utils.h"

void EnvironmentMaps::setFrames(Frame* global, Frame* second) {
  release();
  global_ = global;
  second_ = second;
}

Frame* EnvironmentMaps::bindMaterial(Material* material, Frame* atomicFrame) {
  if (material == nullptr || GetMaterialEffectsType(material) != kEffectsEnvMap) return nullptr;
  // A material without its environment texture has no name to choose by.
  const Texture* texture = GetMaterialEnvMapTexture(material);
  if (texture == nullptr) return nullptr;
  const char* name = texture->name;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  // The first three letters match in either case, the fourth only in lower case. A shorter name
  // fails at its terminator before later characters are read.
  if (lower(name[0]) != 'e' || lower(name[1]) != 'n' || lower(name[2]) != 'v') return nullptr;
  Frame* frame = nullptr;
  switch (name[3]) {
    case 'e':
      frame = global_;
      // With all 20 entries used, or no frame created, the material keeps the global frame.
      if (atomicFrame != nullptr && count_ < kMaxOwnFrames) {
        if (Frame* own = CreateFrame()) {
          entries_[std::size_t(count_++)] = Entry{material, atomicFrame, own};
          frame = own;
        }
      }
      break;
    case 'g': frame = global_; break;
    case 's': frame = second_; break;
    default: return nullptr;
  }
  SetMaterialEnvMapFrame(material, frame);
  return frame;
}

void EnvironmentMaps::bindWorld(World* world) {
  if (world == nullptr) return;
  struct Walk {
    EnvironmentMaps* maps;
    Frame* atomicFrame;
  } walk{this, nullptr};
  auto material = [](Material* m, void* data) {
    Walk* w = static_cast<Walk*>(data);
    w->maps->bindMaterial(m, w->atomicFrame);
    return m;
  };
  ForEachWorldMaterial(world, material, &walk);
  // The nested callbacks capture nothing, so they can pass as plain function pointers; this struct
  // brings them the walk and the material callback.
  struct GroupWalk {
    Walk walk;
    MaterialCallback material;
  } groups{walk, material};
  ForEachAtomicGroupInWorld(
      world,
      [](AtomicGroup* group, void* data) {
        ForEachAtomic(
            group,
            [](Atomic* atomic, void* d) {
              GroupWalk* g = static_cast<GroupWalk*>(d);
              if (atomic->geometry == nullptr) return atomic;
              Walk w{g->walk.maps, GetAtomicFrame(atomic)};
              ForEachGeometryMaterial(atomic->geometry, g->material, &w);
              return atomic;
            },
            data);
        return group;
      },
      &groups);
}

void EnvironmentMaps::update() {
  if (global_ == nullptr) return;
  const Vec3 eye = GetFrameWorldMatrix(global_)->pos;
  const Vec3 up{0, 1, 0};
  for (std::int32_t i = 0; i < count_; ++i) {
    Entry& e = entries_[std::size_t(i)];
    if (e.atomicFrame == nullptr) continue;
    const Vec3 target = GetFrameWorldMatrix(e.atomicFrame)->pos;
    // A skipped entry keeps the matrix of its last update.
    const Vec3 d = target - eye;
    // Straight above or on the camera there is no direction to look along.
    if (DotVec3(d, d) <= 0.0f || (d.x == 0.0f && d.z == 0.0f)) continue;
    Matrix look;
    SetMatrixIdentity(&look);
    BuildLookAtMatrix(&look, &eye, &up, &target);
    look.pos = eye;
    TransformFrame(e.own, &look, kCombineReplace);
  }
}

void EnvironmentMaps::release() {
  // Only the own frames are destroyed; the global and second frames are borrowed. With the count
  // at zero, a second release does nothing.
  for (std::int32_t i = 0; i < count_; ++i) DestroyFrame(entries_[std::size_t(i)].own);
  entries_ = {};
  count_ = 0;
}
