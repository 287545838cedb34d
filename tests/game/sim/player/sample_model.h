// The sample player from the generated pack standing in for the player model:
// the fake model's animation player and placement, with the poses, racket,
// hands, lengths and contact tags of the real skeleton and animations.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/pack/pack_file_system.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/frame.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/random.h"
#include "engine/plugins/skin.h"
#include "engine/world/atomic.h"
#include "engine/world/world_plugin.h"
#include "fake_model.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/sample_player.h"

class SampleModel : public FakeModel {
 public:
  makedata::PosedPlayer* player = nullptr;
  std::vector<Animation*>* animations = nullptr;
  std::vector<std::vector<std::pair<float, std::int32_t>>>* tags = nullptr;

  Animation* animation(int id) const {
    return animations != nullptr && id >= 0 && id < int(animations->size()) ? (*animations)[std::size_t(id)] : nullptr;
  }
  float animationLength(int id) const override {
    const Animation* a = animation(id < 0 ? this->id : id);
    return a != nullptr ? a->duration - 0.04f : 0;
  }
  int tagTime(int id, int key, float* time) const override {
    if (tags == nullptr || id < 0 || id >= int(tags->size())) return -1;
    for (const auto& [t, k] : (*tags)[std::size_t(id)])
      if (k == key) {
        *time = t;
        return 0;
      }
    return -1;
  }
  bool hasRacket() const override { return player != nullptr && player->racket() != nullptr; }
  bool racketMatrix(Matrix* out) const override {
    if (!hasRacket()) return false;
    *out = *GetFrameWorldMatrix(GetGroupFrame(player->racket()));
    return true;
  }
  int poseAtOrigin(int id, float time) override {
    Animation* a = animation(id);
    if (a == nullptr) return -1;
    player->place({0, 0, 0}, 0);
    if (!player->play(a, time + 0.04f)) return -1;
    const Matrix& root = player->hierarchy()->matrices[0];
    posedRoot = {root.pos.x, root.pos.y - 95.0f, root.pos.z};
    rootOffset = posedRoot;
    pos = {0, 0, 0};
    return 0;
  }

  Vec3 posedRoot{0, 0, 0};
};

// A started engine with the sample pack mounted, the animation set and its
// tags read and the sample player built; skipped without a generated pack.
class SamplePack {
 public:
  bool open(int width, int height) {
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) return false;
    makedata::D3D8SessionOptions options;
    options.width = width;
    options.height = height;
    options.attach = [] {
      AttachWorldPlugin();
      AttachAnimationPlugin();
      AttachSkinPlugin();
      AttachRandomPlugin();
    };
    session.emplace(options);
    EXPECT_TRUE(session->ok());
    EXPECT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted = true;
    EXPECT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
    SetImagePath("data\\effects\\textures\\");
    animations = makedata::ReadAnimationSet("data\\anim\\anims1.anl");
    readTags();
    EXPECT_TRUE(player.read());
    model.player = &player;
    model.animations = &animations;
    model.tags = &tags;
    for (int i = 0; i < int(animations.size()); ++i)
      model.clips[i].length = animations[std::size_t(i)]->duration - 0.04f;
    return animations.size() == 61 && tags.size() == 61;
  }
  ~SamplePack() {
    makedata::DestroyAnimations(animations);
    player.destroy();
    if (mounted) PackFileSystem::unmount();
    session.reset();
  }

  void readTags() {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, "data\\anim\\anims1.anl");
    if (s == nullptr) return;
    std::uint32_t length = 0;
    while (FindChunk(s, kAnimationChunkType, &length, nullptr) && SkipStream(s, length) &&
           FindChunk(s, makedata::kTagListChunk, &length, nullptr)) {
      tags.emplace_back();
      std::int32_t head[2] = {0, 0};
      if (length == 0 || !ReadStreamInts(s, head, sizeof head)) continue;
      for (std::int32_t i = 0; i < head[0]; ++i) {
        float time = 0;
        std::int32_t key = 0;
        if (!ReadStreamReals(s, &time, 4) || !ReadStreamInts(s, &key, 4)) break;
        tags.back().push_back({time, key});
      }
    }
    CloseStream(s, nullptr);
  }

  bool mounted = false;
  std::optional<makedata::D3D8Session> session;
  std::vector<Animation*> animations;
  std::vector<std::vector<std::pair<float, std::int32_t>>> tags;
  makedata::PosedPlayer player;
  SampleModel model;
};
