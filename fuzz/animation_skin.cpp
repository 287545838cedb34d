// Random animation chunks, frame animation extensions (hierarchies) and
// geometry skin extensions. Byte 0 picks the reader (0 animation, 1 frame
// extension, 2 skin; bytes 1-2 the skinned geometry's vertex count). What was
// read is written again and read back, which must give the same bytes; then
// it is used (played on a hierarchy, matrices updated, vertices blended).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/world/geometry.h"
#include "engine/world/world_plugin.h"
#include "fuzz/support/check.h"
#include "fuzz/support/memory_reader.h"
#include "tests/support/engine_fixture.h"

namespace {

using fuzz::Check;

struct Engine {
  // The plugin attach calls go in as a callback, because the fixture decides at which point of its
  // start they run.
  test_support::StartedEngine engine{[] {
    AttachWorldPlugin();
    AttachAnimationPlugin();
    AttachSkinPlugin();
  }};
};

// Runs one writer on a growing memory stream and returns a copy of its bytes; the result is empty
// if the stream does not open.
template <typename Write>
std::vector<std::uint8_t> Written(Write write) {
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  if (!s) return {};
  const bool ok = write(s);
  StreamMemory m{};
  // Closing hands the stream's buffer over in m, so it has to be copied and then freed here. The
  // writer's result is checked only after that.
  CloseStream(s, &m);
  std::vector<std::uint8_t> bytes(m.start, m.start + m.length);
  std::free(m.start);
  Check(ok, "what was read does not write");
  return bytes;
}

// Null when no animation chunk is found or its body does not read. Otherwise the caller owns the
// animation and must destroy it.
Animation* ReadOne(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryReader r(data, size);
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(&r.stream, kAnimationChunkType, &length, &version)) return nullptr;
  return ReadAnimation(&r.stream, length);
}

void FuzzAnimation(const std::uint8_t* data, std::size_t size) {
  Animation* a = ReadOne(data, size);
  if (!a) return;
  // The input is not what the second writing is compared with: the first writing is the reference,
  // and an animation read from it must write the same bytes.
  const std::vector<std::uint8_t> first = Written([&](BinaryStream* s) { return WriteAnimation(a, s); });
  Animation* b = ReadOne(first.data(), first.size());
  Check(b != nullptr, "a written animation does not read");
  Check(Written([&](BinaryStream* s) { return WriteAnimation(b, s); }) == first, "animation read back differs");
  DestroyAnimation(b);
  // Play it on hierarchies of a few sizes.
  for (std::int32_t nodes : {1, 2, 5}) {
    // Asks for two keys per node, enough for a pair to blend between. With 4 keys the sizes 1 and
    // 2 are played and 5, which needs 10, ends the loop; the sizes rise, so no later one could
    // fit.
    if (a->keyCount < 2 * nodes) break;
    AnimHierarchy* h = CreateHierarchy(nodes, nullptr, nullptr, 0, sizeof(StandardKeyFrame));
    if (!h) break;
    if (SetCurrentAnimation(h, a)) {
      // For a duration of 2 s the steps are 0.01, 0.74, 3 and 0, so the third runs past the end
      // and the last adds no time.
      const float steps[] = {0.01f, a->duration * 0.37f, a->duration * 1.5f, 0.0f};
      for (float dt : steps) {
        AddAnimationTime(h, dt);
        UpdateHierarchyMatrices(h);
      }
      // Jumps forward, then to a time before the start, then adds again: with 2 s these are 0.4,
      // -0.6 and +1.2.
      SetAnimationTime(h, a->duration * 0.2f);
      SetAnimationTime(h, -a->duration * 0.3f);
      AddAnimationTime(h, a->duration * 0.6f);
      UpdateHierarchyMatrices(h);
    }
    // The hierarchy goes first, as it may still have the animation set as its current one; the
    // animation serves all the sizes and is destroyed after the loop.
    DestroyHierarchy(h);
  }
  DestroyAnimation(a);
}

bool ReadFrameExtension(const std::vector<std::uint8_t>& bytes, Frame* f) {
  fuzz::MemoryReader r(bytes.data(), bytes.size());
  return ReadPluginData(&g_framePluginRegistry, &r.stream, f) != nullptr;
}

void FuzzFrame(const std::uint8_t* data, std::size_t size) {
  Frame* f = CreateFrame();
  if (!f) return;
  if (ReadFrameExtension(std::vector<std::uint8_t>(data, data + size), f)) {
    // As with animations, the first writing is the reference for the frame read back from it.
    const std::vector<std::uint8_t> first =
        Written([&](BinaryStream* s) { return WritePluginData(&g_framePluginRegistry, s, f) != nullptr; });
    Frame* g = CreateFrame();
    Check(g && ReadFrameExtension(first, g), "a written frame extension does not read");
    Check(Written([&](BinaryStream* s) { return WritePluginData(&g_framePluginRegistry, s, g) != nullptr; }) == first,
          "frame extension read back differs");
    DestroyFrame(g);
    if (AnimHierarchy* h = GetFrameHierarchy(f)) {
      Frame* child = CreateFrame();
      AddChildFrame(f, child);
      // The child takes the last node's id, so that attaching has a frame below f to match with
      // that node.
      SetFrameNodeId(child, h->nodes[h->nodeCount - 1].nodeId);
      AttachHierarchyToFrames(h);
      if (SetHierarchyKeyFrameScheme(h, kStandardKeyFrameScheme)) UpdateHierarchyMatrices(h);
      // Takes f and its child together, so the return must skip the DestroyFrame below, which
      // would free f a second time.
      DestroyFrameHierarchy(f);
      return;
    }
  }
  DestroyFrame(f);
}

bool ReadSkinExtension(const std::vector<std::uint8_t>& bytes, Geometry* g) {
  fuzz::MemoryReader r(bytes.data(), bytes.size());
  return ReadPluginData(&g_geometryPluginRegistry, &r.stream, g) != nullptr;
}

void FuzzSkin(std::int32_t vertices, const std::uint8_t* data, std::size_t size) {
  Geometry* g = CreateGeometry(vertices, 0, kGeometryNormals);
  if (!g) return;
  // A read can succeed without giving the geometry a skin, and then there is nothing to write or
  // blend.
  if (ReadSkinExtension(std::vector<std::uint8_t>(data, data + size), g) && GetGeometrySkin(g)) {
    const std::vector<std::uint8_t> first =
        Written([&](BinaryStream* s) { return WritePluginData(&g_geometryPluginRegistry, s, g) != nullptr; });
    // Made with the same vertex count and flags as g, so the skin is read back under the same
    // conditions.
    Geometry* h = CreateGeometry(vertices, 0, kGeometryNormals);
    Check(h && ReadSkinExtension(first, h), "a written skin does not read");
    Check(
        Written([&](BinaryStream* s) { return WritePluginData(&g_geometryPluginRegistry, s, h) != nullptr; }) == first,
        "skin read back differs");
    DestroyGeometry(h);
    SkinData* skin = GetGeometrySkin(g);
    // One node more than the skin has bones: 3 bones give 4 nodes.
    const std::int32_t nodes = static_cast<std::int32_t>(skin->boneCount) + 1;
    AnimHierarchy* hier = CreateHierarchy(nodes, nullptr, nullptr, 0, sizeof(StandardKeyFrame));
    if (hier) {
      // No animation is set on this hierarchy, so its matrices are filled by hand before the
      // palette is built from them.
      for (std::int32_t i = 0; i < nodes; ++i) SetMatrixIdentity(&hier->matrices[i]);
      const std::int32_t entries = GetSkinPaletteEntryCount(skin, hier);
      // 24 bytes per vertex, the stride given to the blend target below. The extra byte keeps the
      // buffer from being empty when there are 0 vertices.
      std::vector<std::uint8_t> out(static_cast<std::size_t>(vertices) * 24 + 1);
      const MorphTarget& m = g->morphTargets[0];
      const SkinBlendTarget t{m.positions, m.normals, out.data(), 24, vertices};
      // Blends the same vertices with both palette forms, the second pass writing over the first.
      for (bool matrixForm : {false, true}) {
        SkinPaletteEntry* p = GetSkinPalette(nullptr, skin, hier, matrixForm);
        BlendSkin(t, skin, p, matrixForm, entries);
      }
      DestroyHierarchy(hier);
    }
  }
  DestroyGeometry(g);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Started on the first input and kept for the whole run, so each input has to destroy what it
  // creates.
  static Engine* engine = new Engine;
  if (!engine->engine.ok() || size < 3) return 0;
  // Little-endian and kept within 0 to 2047: bytes 0x10 and 0x09 make 2320, which becomes 272.
  // Only the skin reader uses it.
  const std::int32_t vertices = (data[1] | (data[2] << 8)) % 2048;
  // The remainder gives every first byte a reader: 5 leaves 2, the skin.
  switch (data[0] % 3) {
    case 0: FuzzAnimation(data + 3, size - 3); break;
    case 1: FuzzFrame(data + 3, size - 3); break;
    default: FuzzSkin(vertices, data + 3, size - 3); break;
  }
  return 0;
}
