// Random frame-list and camera chunk bodies. The first byte chooses the
// reader; whatever is read is then used (synchronised, cloned, tested) and
// destroyed, and every engine block allocated for the input must be gone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/frame.h"
#include "engine/core/stream.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

constexpr std::uint32_t kPluginId = 0xF00F;
constexpr std::int32_t kPluginSize = 8;

// Takes up to 8 bytes of its sub-chunk; a longer one is refused.
BinaryStream* ReadBytes(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                        std::int32_t) {
  if (length < 0 || length > kPluginSize) return nullptr;
  auto* data = static_cast<std::uint8_t*>(object) + offset;
  return ReadStream(stream, data, static_cast<std::uint32_t>(length)) == static_cast<std::uint32_t>(length)
             ? stream
             : nullptr;
}

struct Engine {
  test_support::TestMemory memory;
  test_support::StartedEngine engine{[] {
                                       RegisterFramePlugin(kPluginSize, kPluginId, nullptr, nullptr, nullptr);
                                       SetFramePluginStreamCallbacks(kPluginId, ReadBytes, nullptr, nullptr);
                                       RegisterCameraPlugin(kPluginSize, kPluginId, nullptr, nullptr, nullptr);
                                       SetPluginStreamCallbacks(&g_cameraPluginRegistry, kPluginId, ReadBytes,
                                                                nullptr, nullptr);
                                     },
                                     kEngineDirectAllocation, test_support::TestMemory::table()};
};

void UseFrames(FrameList& list) {
  SyncDirtyFrames();
  for (std::int32_t i = 0; i < list.count; ++i) {
    if (list.frames[i]->parent != nullptr) continue;
    Frame* copy = CloneFrameHierarchy(list.frames[i]);
    UpdateFrameRoot(list.frames[i]);
    if (copy != nullptr) DestroyFrameHierarchy(copy);
  }
  if (list.count > 1) {
    const Vec3 t{1, 2, 3};
    TranslateFrame(list.frames[list.count - 1], &t, kCombinePreConcat);
    GetFrameWorldMatrix(list.frames[list.count - 1]);
  }
  SyncDirtyFrames();
  for (std::int32_t i = list.count - 1; i >= 0; --i) {
    if (list.frames[i]->parent == nullptr) DestroyFrameHierarchy(list.frames[i]);
  }
  FreeFrameList(&list);
}

void UseCamera(Camera* camera) {
  Frame* frame = CreateFrame();
  SetCameraFrame(camera, frame);
  SyncDirtyFrames();
  const BoundingSphere sphere{{0, 0, 1}, 0.5f};
  TestSphereInFrustum(camera, &sphere);
  Camera* copy = CloneCamera(camera);
  if (copy != nullptr) DestroyCamera(copy);
  DestroyCamera(camera);
  DestroyFrame(frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine* engine = new Engine;
  if (!engine->engine.ok() || size < 1) return 0;
  std::vector<std::uint8_t> body(data + 1, data + size);
  const std::size_t live = engine->memory.liveBlocks();
  StreamMemory memory{body.data(), static_cast<std::uint32_t>(body.size())};
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
  if (stream == nullptr) return 0;
  if ((data[0] & 1) == 0) {
    FrameList list{};
    if (ReadFrameList(stream, &list) != nullptr) UseFrames(list);
  } else if (Camera* camera = ReadCamera(stream)) {
    UseCamera(camera);
  }
  CloseStream(stream, nullptr);
  if (engine->memory.liveBlocks() != live) std::abort();
  return 0;
}
