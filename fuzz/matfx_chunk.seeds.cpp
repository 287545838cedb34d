// Seeds of matfx_chunk: the sub-chunk bodies the plug-in's writer makes for
// each effects type.
#include <cstdint>
#include <vector>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/material.h"
#include "engine/world/world_plugin.h"
#include "fuzz/support/seeds.h"
#include "tests/support/engine_fixture.h"

// For each type from 1 to 4 a fresh material gets the type and the same set of parameters, is
// written through the material registry to a memory stream, and gives up the bytes behind the
// headers as a seed. The headers are left out because the target puts its own in front of the
// input.
void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedEngine engine([] {
    AttachWorldPlugin();
    AttachMaterialEffectsPlugin();
  });
  if (!engine.ok()) return;
  // Indexed by the type itself; the empty entry stands for type 0, which the loop skips.
  const char* names[] = {"", "bump", "env", "bump_env", "dual"};
  for (std::int32_t type = 1; type <= 4; ++type) {
    Material* m = CreateMaterial();
    SetMaterialEffects(m, type);
    SetMaterialBumpMapCoefficient(m, 0.5f);
    SetMaterialEnvMapCoefficient(m, 0.75f);
    SetMaterialEnvMapFrameBufferAlpha(m, 1);
    SetMaterialDualBlendModes(m, 2, 1);
    BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
    WritePluginData(&g_materialPluginRegistry, stream, m);
    StreamMemory out{};
    CloseStream(stream, &out);
    // The body without the extension chunk's and the sub-chunk's headers.
    if (out.length > 24) seeds.add(names[type], std::vector<std::uint8_t>(out.start + 24, out.start + out.length));
    // The buffer came from CloseStream and is released here; the seed was given its own copy.
    EngineFree(out.start);
    DestroyMaterial(m);
  }
}
