// The sample player from the generated pack as the simulation drives it: a
// PlayerModel built from the sample man's files, holding the sample racket,
// behind the adapter the tennis player talks to.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/game_extensions.h"
#include "game/scene/player/player_model.h"
#include "game/sim/player/player_model_adapter.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/sample_player.h"

class PackSource : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

// A started engine with the sample pack mounted, the animations of play
// loaded and the sample player built; open is false without a generated pack.
class SamplePack {
 public:
  bool open(int width, int height) {
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) return false;
    makedata::D3D8SessionOptions options;
    options.width = width;
    options.height = height;
    bool attached = false;
    options.attach = [&attached] { attached = test_support::AttachEngineAndGamePlugins(); };
    options.started = StartGameExtensions;
    session.emplace(options);
    EXPECT_TRUE(session->ok());
    EXPECT_TRUE(attached);
    EXPECT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted = true;
    EXPECT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
    EXPECT_EQ(set.loadGroupPacked(source, "anims1", AnimationSet::kGroupPlay), 0);
    EXPECT_EQ(player.buildFromFiles(source, "maleh", "maleh01", nullptr, -1, true), 0);
    EXPECT_EQ(player.setup(&set), 0);
    EXPECT_EQ(LoadAccessoryModel(racket, source, "rck01", true), 0);
    player.setRacketSlot(0, &racket);
    EXPECT_EQ(player.selectRacket(0, true), 0);
    model.bind(&player);
    return set.isGroupLoaded(AnimationSet::kGroupPlay) && player.hasRacket();
  }
  ~SamplePack() {
    player.destroy();
    racket.model.destroy();
    set.unloadGroup(AnimationSet::kGroupPlay);
    if (mounted) PackFileSystem::unmount();
    session.reset();
  }
  // Draws the player and the racket in his hand.
  bool render() { return player.render(true) == 0 && (!player.hasRacket() || racket.model.render(true, false)); }

  bool mounted = false;
  std::optional<makedata::D3D8Session> session;
  PackSource source;
  AnimationSet set;
  ModelHolder racket;
  PlayerModel player;
  PlayerModelAdapter model;
};
