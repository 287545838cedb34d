// Seeds of menu_model: the generated menu models, each as its length, the
// model and the animation the loaders find beside it ("quest" and "expo"
// have none).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/plugins/animation.h"
#include "engine/world/world_plugin.h"
#include "fuzz/support/seeds.h"
#include "tests/support/engine_fixture.h"
#include "tools/makedata/menu_models.h"

// The model files are generated in memory, looked up by name and joined into the single input the
// target splits again: length, model, animation. The engine with its two plug-ins is started
// before the generator runs, and no seeds are added if either fails.
void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedEngine engine([] {
    AttachWorldPlugin();
    AttachAnimationPlugin();
  });
  if (!engine.ok()) return;
  makedata::PackFiles files;
  if (!makedata::MenuModelFiles(files)) return;
  // The pointers lead into files, which must not change while they are in use.
  auto find = [&](const std::string& name) -> const std::vector<std::uint8_t>* {
    for (const auto& f : files)
      if (f.name == name) return &f.data;
    return nullptr;
  };
  for (const char* name : {"quest", "expo", "logokey1", "logokey2", "logokey3"}) {
    const std::vector<std::uint8_t>* model = find(std::string("menu\\") + name + ".dff");
    if (model == nullptr) continue;
    const std::vector<std::uint8_t>* animation = find(std::string("menu\\") + name + ".anm");
    const auto n = static_cast<std::uint32_t>(model->size());
    // Low byte first, as the target reads it: 0x1234 becomes 34 12 00 00.
    std::vector<std::uint8_t> body = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16),
                                      std::uint8_t(n >> 24)};
    body.insert(body.end(), model->begin(), model->end());
    // Without an animation the length covers the whole rest, so the target writes an empty
    // animation file.
    if (animation != nullptr) body.insert(body.end(), animation->begin(), animation->end());
    seeds.add(name, body);
  }
}
