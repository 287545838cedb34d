/*
 * Runs the registrations from a table, then, in a separate later call, sets what new atomics start
 * with. Registration has to come first, because AtomicUserId takes no default until it is
 * registered.
 */
#include "game/scene/game_extensions.h"

#include "game/scene/animation/rotation_key_frames.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/extensions/atomic_extra_block.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/geometry_quad_list.h"
#include "game/scene/extensions/material_name.h"
#include "game/scene/extensions/tag_list.h"

namespace {
constexpr std::int32_t kDefaultUserId = 0xFFFF;
}

int AttachGameExtensions() {
  using Register = std::int32_t (*)();
  constexpr Register kInOrder[] = {RegisterAtomicUserId,        RegisterAtomicOwner,  RegisterGeometryQuadList,
                                   RegisterDepthSortedDrawList, RegisterDecalBatches, RegisterAtomicExtraBlock,
                                   RegisterMaterialName,        RegisterTagListChunk, RegisterAtomicGroupVectors};
  // Any result of 0 or more counts as success. On a failure the extensions already registered stay
  // so; nothing is rolled back.
  for (Register r : kInOrder)
    if (r() < 0) return -1;
  return 0;
}

void StartGameExtensions() {
  AtomicUserId::setDefault(kDefaultUserId);
  AtomicOwner::setDefault(kAtomicOwnerNone, nullptr);
  RegisterRotationKeyFrames();
}
