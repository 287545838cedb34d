// An engine with the world plug-in on the fake device for the model and world
// targets: one allocation per object (so that what an input leaves behind
// shows as live blocks) and a texture read callback that finds the given
// names, each read once up front because read textures stay in the current
// dictionary.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/core/image/texture.h"
#include "engine/world/world_plugin.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace fuzz {

class WorldEngine {
 public:
  explicit WorldEngine(std::initializer_list<const char*> textures) {
    names() = textures;
    if (!engine_.ok()) return;
    SetTextureReadCallback(Known);
    for (const char* name : names()) ReleaseTexture(ReadTexture(name, ""));
  }
  bool ok() const { return engine_.ok(); }
  std::size_t liveBlocks() const { return memory_.liveBlocks(); }

 private:
  static std::vector<const char*>& names() {
    static std::vector<const char*> list;
    return list;
  }
  static Texture* Known(const char* name, const char*) {
    for (const char* known : names()) {
      if (std::strcmp(known, name) == 0) {
        Texture* texture = CreateTexture(nullptr);
        if (texture != nullptr) SetTextureName(texture, name);
        return texture;
      }
    }
    return nullptr;
  }
  test_support::TestMemory memory_;
  test_support::StartedEngine engine_{[] { AttachWorldPlugin(); }, kEngineDirectAllocation,
                                      test_support::TestMemory::table()};
};

}  // namespace fuzz
