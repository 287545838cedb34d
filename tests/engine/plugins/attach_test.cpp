/*
 * Checks the order in which AttachEnginePlugins fills the engine registry and what it returns when
 * it is repeated, called too late or stopped by a failure. The attach calls run in the callback
 * given to StartedEngine, because an open engine refuses them. The callback copies the ids out, so
 * the assertions can compare the registry's states afterwards as plain vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/kernel/error.h"
#include "engine/core/kernel/plugin.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/attach.h"
#include "engine/plugins/collision.h"
#include "engine/plugins/material_effects.h"
#include "engine/plugins/random.h"
#include "engine/plugins/skin.h"
#include "engine/plugins/spline.h"
#include "engine/world/world_common.h"
#include "tests/support/engine_fixture.h"

namespace {

// The engine registry's plug-in ids in attach order (the order their
// constructors run in when the engine starts).
std::vector<std::uint32_t> EngineIds() {
  std::vector<std::uint32_t> ids;
  for (const PluginEntry* e = g_enginePluginRegistry.firstEntry; e; e = e->next) ids.push_back(e->pluginId);
  return ids;
}

// Gives -1 for an id that is absent, so a result of 0 or more means attached.
std::ptrdiff_t At(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  return it == ids.end() ? -1 : it - ids.begin();
}

TEST(EnginePluginAttach, AttachesEveryPlugInInOrderAgainWithoutChangeAndNeverOnceOpen) {
  std::vector<std::uint32_t> first, second;
  std::int32_t size = 0, sizeAgain = 0;
  int again = -1;
  test_support::StartedEngine engine([&] {
    ASSERT_EQ(AttachEnginePlugins(), 1);
    first = EngineIds();
    size = g_enginePluginRegistry.size;
    again = AttachEnginePlugins();
    second = EngineIds();
    sizeAgain = g_enginePluginRegistry.size;
  });
  ASSERT_TRUE(engine.ok()) << "every plug-in opens on engine start";
  const std::uint32_t order[] = {kMaterialModuleId, kWorldModuleId,  kSkinPluginId,      kAnimationPluginId,
                                 kSplinePluginId,   kRandomPluginId, kCollisionPluginId, kMaterialEffectsPluginId};
  // Compares relative order, so other ids may sit between two of these. Presence is asserted
  // first, since a missing predecessor's -1 would count as earlier than any real position.
  for (std::size_t i = 0; i < std::size(order); ++i) {
    ASSERT_GE(At(first, order[i]), 0) << std::hex << order[i];
    if (i > 0) {
      EXPECT_LT(At(first, order[i - 1]), At(first, order[i])) << std::hex << order[i];
    }
  }
  EXPECT_EQ(again, 1) << "a plug-in already attached keeps its data";
  EXPECT_EQ(second, first);
  EXPECT_EQ(sizeAgain, size);
  // The engine is open by now. Clearing the error first ties the code read below to this call.
  test_support::ClearError();
  EXPECT_EQ(AttachEnginePlugins(), 0);
  EXPECT_EQ(test_support::ErrorCode(), ErrPluginAttachWhileOpen);
  EXPECT_EQ(EngineIds(), first);
}

TEST(EnginePluginAttach, StopsAtTheFirstAttachThatFails) {
  int result = -1;
  std::vector<std::uint32_t> ids;
  test_support::StartedEngine engine([&] {
    // The random generator's id already holds a smaller block, so its attach fails.
    RegisterEnginePlugin(0, kRandomPluginId, nullptr, nullptr);
    result = AttachEnginePlugins();
    ids = EngineIds();
  });
  // The failed attach undoes nothing: plug-ins attached before it stay registered.
  EXPECT_EQ(result, 0);
  EXPECT_GE(At(ids, kSplinePluginId), 0) << "attached before it";
  EXPECT_EQ(At(ids, kCollisionPluginId), -1) << "nothing after it";
  EXPECT_EQ(At(ids, kMaterialEffectsPluginId), -1);
}

}  // namespace
