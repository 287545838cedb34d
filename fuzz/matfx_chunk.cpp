// Random bytes as the material-effects sub-chunk of a material (wrapped in an
// extension chunk). A material that reads is written again and read back,
// which must give the same bytes; no engine block may remain afterwards.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/material.h"
#include "engine/world/world_plugin.h"
#include "fuzz/support/check.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using fuzz::Check;

// The input becomes the body behind two real headers, is read into a fresh material through the
// material plug-in registry, then written, read and written again. The two writes are compared
// with each other and not with the input, which need not be in the writer's own form. One engine
// serves the whole process, and its live block count before and after an input shows whether
// materials and stream buffers were released.
struct Engine {
  // Must stay the first member: it has to exist before the engine, which is started on its table.
  test_support::TestMemory memory;
  test_support::StartedEngine engine{[] {
                                       AttachWorldPlugin();
                                       AttachMaterialEffectsPlugin();
                                     },
                                     kEngineDirectAllocation, test_support::TestMemory::table()};
};

std::vector<std::uint8_t> Written(const Material* m);

// The two headers the plug-in's writer puts before its body: an extension
// chunk holding one sub-chunk 0x120.
const std::vector<std::uint8_t>& Headers() {
  static const std::vector<std::uint8_t> headers = [] {
    Material* m = CreateMaterial();
    SetMaterialEffects(m, kEffectsEnvMap);
    std::vector<std::uint8_t> b = Written(m);
    DestroyMaterial(m);
    // Two headers of 12 bytes each stay; the body written after them is cut off.
    b.resize(24);
    return b;
  }();
  return headers;
}

// There is no bounds check: at + 4 must not pass the end of b.
void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

std::vector<std::uint8_t> Wrapped(const std::uint8_t* body, std::size_t size) {
  std::vector<std::uint8_t> b = Headers();
  // The outer length also counts the sub-chunk's 12-byte header: a body of 40 bytes gives 52 at
  // offset 4 and 40 at offset 16.
  Put(b, 4, std::uint32_t(size + 12));
  Put(b, 16, std::uint32_t(size));
  b.insert(b.end(), body, body + size);
  return b;
}

// Returns a material the caller must destroy, or null when none could be made or the data was
// refused. The bytes are a copy of its own, which outlives the stream opened on it.
Material* Read(std::vector<std::uint8_t> bytes) {
  Material* m = CreateMaterial();
  if (m == nullptr) return nullptr;
  BinaryStream stream;
  StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  const bool ok = ReadPluginData(&g_materialPluginRegistry, &stream, m) != nullptr;
  CloseStream(&stream, nullptr);
  if (!ok) {
    DestroyMaterial(m);
    return nullptr;
  }
  return m;
}

std::vector<std::uint8_t> Written(const Material* m) {
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  Check(stream != nullptr, "no write stream");
  Check(WritePluginData(&g_materialPluginRegistry, stream, m) != nullptr, "a material read cannot be written");
  StreamMemory out{};
  // Closing hands the written buffer over in out, so it is copied and then freed with the engine's
  // allocator.
  CloseStream(stream, &out);
  std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine engine;
  if (!engine.engine.ok() || size > (1u << 16)) return 0;
  // Called for its effect: the first call creates, writes and destroys a material, which has to
  // happen before the live blocks are counted.
  Headers();
  const std::size_t live = engine.memory.liveBlocks();
  if (Material* m = Read(Wrapped(data, size))) {
    const std::vector<std::uint8_t> once = Written(m);
    Material* again = Read(once);
    Check(again != nullptr, "a written sub-chunk does not read back");
    Check(GetMaterialEffectsType(again) == GetMaterialEffectsType(m), "the type changed on the round trip");
    Check(Written(again) == once, "a second write differs");
    DestroyMaterial(again);
    DestroyMaterial(m);
  }
  Check(engine.memory.liveBlocks() == live, "engine blocks left behind");
  return 0;
}
