// Random frame-list and camera chunks. The first byte chooses the reader;
// the rest is a chunk stream in which the reader's container is found. What
// was read is written again with the project's chunk writers and read back,
// which must give the same frames or camera; then it is used (synchronised,
// cloned, tested) and destroyed, and every engine block allocated for the
// input must be gone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "fuzz/support/check.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/camera_writer.h"
#include "tools/chunkwriter/frame_list_writer.h"

namespace {

using fuzz::Check;

// The seeds write their sub-chunks under this same number; if the two differed, the seeds' plug-in
// bytes would not reach ReadBytes.
constexpr std::uint32_t kPluginId = 0xF00F;
constexpr std::int32_t kPluginBytes = 8;
// The block: the length of the sub-chunk read (a word), then its bytes.
constexpr std::int32_t kPluginSize = 4 + kPluginBytes;

// Starts an object's block with a length word of 0, so that BlockBytes finds no bytes, and
// WriteExtension writes no sub-chunk, for an object that has read none.
void* ZeroBlock(void* object, std::int32_t offset, std::int32_t size) {
  std::memset(static_cast<std::uint8_t*>(object) + offset, 0, static_cast<std::size_t>(size));
  return object;
}

// Takes up to 8 bytes of its sub-chunk; a longer one is refused.
BinaryStream* ReadBytes(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset, std::int32_t) {
  // The length is signed: a negative one must stop here, before the cast below turns it into a
  // huge count. Above 8 the read would run past the 12-byte block.
  if (length < 0 || length > kPluginBytes) return nullptr;
  auto* block = static_cast<std::uint8_t*>(object) + offset;
  std::memcpy(block, &length, 4);
  return ReadStream(stream, block + 4, static_cast<std::uint32_t>(length)) == static_cast<std::uint32_t>(length)
             ? stream
             : nullptr;
}

// Relies on the stored length being 0 to 8, as ZeroBlock and ReadBytes leave it. A length of 3
// returns bytes 4 to 6 of the block.
std::vector<std::uint8_t> BlockBytes(const void* object, std::int32_t offset) {
  const auto* block = static_cast<const std::uint8_t*>(object) + offset;
  std::int32_t length;
  std::memcpy(&length, block, 4);
  return {block + 4, block + 4 + length};
}

// Where the plug-in block lies inside a frame and inside a camera, known only once the
// registrations in Engine have run.
std::int32_t g_frameOffset = 0, g_cameraOffset = 0;

// The memory is declared first so that it is constructed before the engine that starts with its
// table. In the start-up function each plug-in is registered before stream callbacks are attached
// to its id.
struct Engine {
  test_support::TestMemory memory;
  test_support::StartedEngine engine{
      [] {
        g_frameOffset = RegisterFramePlugin(kPluginSize, kPluginId, ZeroBlock, nullptr, nullptr);
        SetFramePluginStreamCallbacks(kPluginId, ReadBytes, nullptr, nullptr);
        g_cameraOffset = RegisterCameraPlugin(kPluginSize, kPluginId, ZeroBlock, nullptr, nullptr);
        SetPluginStreamCallbacks(&g_cameraPluginRegistry, kPluginId, ReadBytes, nullptr, nullptr);
      },
      kEngineDirectAllocation, test_support::TestMemory::table()};
};

// The extension chunk of one object: its sub-chunk when one was read.
void WriteExtension(chunkwriter::ChunkWriter& w, const void* object, std::int32_t offset) {
  const std::vector<std::uint8_t> bytes = BlockBytes(object, offset);
  w.extensionChunk([&](chunkwriter::ChunkWriter& e) {
    if (!bytes.empty()) e.subChunk(kPluginId, bytes);
  });
}

void Store(float* out, const Vec3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// Compares bits, not values: a NaN taken from the input equals itself, while 0 and -0 count as
// different.
bool SameVector(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Searches only the frames before i, since a parent stands ahead of its children in the list. A
// root matches none and gives -1; a root, its child and its grandchild give -1, 0 and 1.
std::int32_t ParentIndex(const FrameList& list, std::int32_t i) {
  for (std::int32_t j = 0; j < i; ++j)
    if (list.frames[j] == list.frames[i]->parent) return j;
  return -1;
}

// Null means either that the stream has no camera chunk or that the reader refused it; callers
// need not tell these apart.
Camera* FindAndReadCamera(BinaryStream* stream) {
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(stream, kChunkCamera, &length, &version)) return nullptr;
  return ReadCamera(stream, &length);
}

FrameList* FindAndReadFrames(BinaryStream* stream, FrameList* list) {
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(stream, kChunkFrameList, &length, &version)) return nullptr;
  return ReadFrameList(stream, list, &length);
}

// Keeps the bytes for as long as the memory stream opened over them. The destructor closes the
// stream before the vector is freed, and stream may be null, so users test it first.
struct Reader {
  std::vector<std::uint8_t> bytes;
  BinaryStream* stream;
  explicit Reader(std::vector<std::uint8_t> data) : bytes(std::move(data)) {
    StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    stream = OpenStream(kStreamMemory, kStreamRead, &memory);
  }
  ~Reader() {
    if (stream) CloseStream(stream, nullptr);
  }
};

// Only reads the list, which stays the caller's for UseFrames; the second list made here is
// destroyed here.
void RoundTripFrames(const FrameList& list) {
  std::vector<chunkwriter::FrameRecord> records(static_cast<std::size_t>(list.count));
  for (std::int32_t i = 0; i < list.count; ++i) {
    const Matrix& m = list.frames[i]->model;
    Store(records[i].right, m.right);
    Store(records[i].up, m.up);
    Store(records[i].at, m.at);
    Store(records[i].position, m.pos);
    records[i].parent = ParentIndex(list, i);
  }
  chunkwriter::ChunkWriter w;
  chunkwriter::frameListChunk(w, records, [&](chunkwriter::ChunkWriter& e, std::size_t i) {
    WriteExtension(e, list.frames[i], g_frameOffset);
  });
  Reader r(w.take());
  FrameList again{};
  Check(r.stream && FindAndReadFrames(r.stream, &again) != nullptr, "a frame list written again does not read");
  Check(again.count == list.count, "frame count read back differs");
  for (std::int32_t i = 0; i < list.count; ++i) {
    const Matrix& a = list.frames[i]->model;
    const Matrix& b = again.frames[i]->model;
    // The records were given no flags, so equal flags mean that the reader arrives at the same
    // ones from the same vectors.
    Check(SameVector(a.right, b.right) && SameVector(a.up, b.up) && SameVector(a.at, b.at) &&
              SameVector(a.pos, b.pos) && a.flags == b.flags,
          "a frame matrix read back differs");
    Check(ParentIndex(again, i) == records[i].parent, "a frame parent read back differs");
    Check(BlockBytes(list.frames[i], g_frameOffset) == BlockBytes(again.frames[i], g_frameOffset),
          "frame plug-in data read back differs");
  }
  // Destroying a root takes its descendants with it. Going backwards, those have already been
  // passed: with root 0 and child 1, frame 1 is skipped, then frame 0 takes both. Going forwards
  // would read the parent of a freed frame. The list itself is freed separately.
  for (std::int32_t i = again.count - 1; i >= 0; --i)
    if (again.frames[i]->parent == nullptr) DestroyFrameHierarchy(again.frames[i]);
  FreeFrameList(&again);
}

// The camera stays the caller's; only the one read back is destroyed here, or its blocks would
// show up in the final count.
void RoundTripCamera(const Camera* camera) {
  chunkwriter::CameraRecord record;
  record.viewWindow[0] = camera->viewWindow.x;
  record.viewWindow[1] = camera->viewWindow.y;
  record.viewOffset[0] = camera->viewOffset.x;
  record.viewOffset[1] = camera->viewOffset.y;
  record.nearPlane = camera->nearPlane;
  record.farPlane = camera->farPlane;
  record.fogDistance = camera->fogPlane;
  record.projection = camera->projection;
  chunkwriter::ChunkWriter w;
  chunkwriter::cameraChunk(w, record, 0,
                           [&](chunkwriter::ChunkWriter& e) { WriteExtension(e, camera, g_cameraOffset); });
  Reader r(w.take());
  Camera* again = r.stream ? FindAndReadCamera(r.stream) : nullptr;
  Check(again != nullptr, "a camera written again does not read");
  Check(std::memcmp(&again->viewWindow, &camera->viewWindow, sizeof camera->viewWindow) == 0 &&
            std::memcmp(&again->viewOffset, &camera->viewOffset, sizeof camera->viewOffset) == 0 &&
            again->nearPlane == camera->nearPlane && again->farPlane == camera->farPlane &&
            again->fogPlane == camera->fogPlane && again->projection == camera->projection,
        "a camera read back differs");
  Check(BlockBytes(camera, g_cameraOffset) == BlockBytes(again, g_cameraOffset),
        "camera plug-in data read back differs");
  DestroyCamera(again);
}

// Uses up the list: its frames and its storage are gone on return, so this comes after
// RoundTripFrames.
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
    // The last frame is moved and its world matrix asked for before the next SyncDirtyFrames, so
    // the matrix is requested while the change is still pending.
    TranslateFrame(list.frames[list.count - 1], &t, kCombinePreConcat);
    GetFrameWorldMatrix(list.frames[list.count - 1]);
  }
  SyncDirtyFrames();
  for (std::int32_t i = list.count - 1; i >= 0; --i) {
    if (list.frames[i]->parent == nullptr) DestroyFrameHierarchy(list.frames[i]);
  }
  FreeFrameList(&list);
}

// Takes over the camera and destroys it. The frame is made here and destroyed last, after both the
// copy and the camera that was attached to it. The sphere test's result is ignored, since a random
// view may give either answer.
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
  // Made on the first input and kept for the whole process, so the plug-ins are registered once.
  // The live count is taken after this, so the engine's own blocks are not held against an input.
  static Engine* engine = new Engine;
  if (!engine->engine.ok() || size < 1) return 0;
  const std::size_t live = engine->memory.liveBlocks();
  {
    // The inner scope closes the stream before the blocks are counted; a stream still open would
    // be able to change the count.
    Reader r(std::vector<std::uint8_t>(data + 1, data + size));
    if (r.stream == nullptr) return 0;
    if ((data[0] & 1) == 0) {
      FrameList list{};
      // When the reader refuses the input nothing is cleaned up here, so it must itself have
      // released whatever it had built, or the count below fails.
      if (FindAndReadFrames(r.stream, &list) != nullptr) {
        RoundTripFrames(list);
        UseFrames(list);
      }
    } else if (Camera* camera = FindAndReadCamera(r.stream)) {
      RoundTripCamera(camera);
      UseCamera(camera);
    }
  }
  Check(engine->memory.liveBlocks() == live, "engine blocks left behind");
  return 0;
}
