// The shell's attach step: the engine's plug-ins first, then the game's
// extensions in the game's order.
#include <gtest/gtest.h>

#include "app/framework/game_app.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/plugin.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/atomic.h"
#include "game/scene/extensions/extension_ids.h"

TEST(GameAppAttach, EnginePluginsFirstThenTheGamesExtensionsInOrder) {
  GameApp game(nullptr, "", SW_SHOWNORMAL);
  // The attach step runs on an initialised engine. The fatal assert stops the test here, since the
  // offsets read below would mean nothing without one.
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x10000));
  EXPECT_EQ(game.attachPlugins(), 1);
  // blocks are laid out in attach order
  const std::int32_t effects = FindPluginOffset(&g_enginePluginRegistry, kMaterialEffectsPluginId);
  const std::int32_t decals = FindPluginOffset(&g_enginePluginRegistry, kDecalBatchesPluginId);
  const std::int32_t tags = FindPluginOffset(&g_enginePluginRegistry, kTagListPluginId);
  // Being above 0 rules out a zero or negative answer, so the later comparisons start from a real
  // offset.
  EXPECT_GT(effects, 0);
  EXPECT_GT(decals, effects);
  // Equality is accepted only here: these two blocks may share an offset, but the tag list may not
  // come before the decal batches.
  EXPECT_GE(tags, decals);
  const std::int32_t id = FindPluginOffset(&g_atomicPluginRegistry, kAtomicUserIdPluginId);
  const std::int32_t owner = FindPluginOffset(&g_atomicPluginRegistry, kAtomicOwnerPluginId);
  const std::int32_t extra = FindPluginOffset(&g_atomicPluginRegistry, kAtomicExtraBlockPluginId);
  EXPECT_GT(id, 0);
  EXPECT_GT(owner, id);
  EXPECT_GT(extra, owner);
  EXPECT_TRUE(TermEngine());
}
