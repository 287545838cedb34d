// Seeds of animation_skin: an animation, a frame extension with a hierarchy
// and a geometry skin, each written by the engine's own writers. Bytes 0-2:
// the reader, then the skinned geometry's vertex count.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/world/geometry.h"
#include "engine/world/world_plugin.h"
#include "fuzz/support/seeds.h"
#include "tests/support/engine_fixture.h"

namespace {

// Captures what the callback writes as a plain byte vector. The stream starts without a buffer,
// and m is only filled in by CloseStream, so the copy has to come after the close. The block then
// belongs to this function, which frees it once the bytes are copied.
template <typename Write>
std::vector<std::uint8_t> Written(Write write) {
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  write(s);
  StreamMemory m{};
  CloseStream(s, &m);
  std::vector<std::uint8_t> bytes(m.start, m.start + m.length);
  std::free(m.start);
  return bytes;
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedEngine engine([] {
    AttachWorldPlugin();
    AttachAnimationPlugin();
    AttachSkinPlugin();
  });
  if (!engine.ok()) return;

  // Two nodes, three keys each, the second node's last key late.
  Animation* a = CreateAnimation(kStandardKeyFrameScheme, 6, 0, 2.0f);
  auto* k = static_cast<StandardKeyFrame*>(a->keys);
  const float times[6] = {0, 0, 1, 0.5f, 2, 2};
  // The keys of the two nodes alternate, so the previous key of a node lies two places back: key 5
  // (time 2) links to key 3 (time 0.5) and that to key 1 (time 0). Keys 0 and 1 start their nodes
  // and link to nothing.
  for (int i = 0; i < 6; ++i) {
    k[i].time = times[i];
    k[i].q = {{0, 0, 0.1f * i}, 1};
    k[i].t = {static_cast<float>(i), 0, 0};
    k[i].previous = i >= 2 ? reinterpret_cast<KeyFrameHeader*>(&k[i - 2]) : nullptr;
  }
  seeds.add("animation", {0, 0, 0}, Written([&](BinaryStream* s) { WriteAnimation(a, s); }));
  DestroyAnimation(a);

  Frame* f = CreateFrame();
  const std::int32_t ids[3] = {1, 2, 3};
  const std::uint32_t flags[3] = {kHierarchyPushParent, kHierarchyPopParent, 0};
  SetFrameHierarchy(f, CreateHierarchy(3, flags, ids, 0x1000, sizeof(StandardKeyFrame)));
  SetFrameNodeId(f, 1);
  seeds.add("frame_hierarchy", {1, 0, 0},
            Written([&](BinaryStream* s) { WritePluginData(&g_framePluginRegistry, s, f); }));
  DestroyFrame(f);

  Geometry* g = CreateGeometry(3, 0, kGeometryNormals);
  // Four weights and four indices per vertex. Each row of weights adds up to 1, the last as 0.4 +
  // 0.3 + 0.2 + 0.1, and the highest index, 3, stays below the 4 given to CreateSkin.
  const float w[12] = {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.4f, 0.3f, 0.2f, 0.1f};
  const std::uint8_t b[12] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3};
  SetGeometrySkin(g, CreateSkin(3, 4, w, b, nullptr));
  // The second byte must repeat the 3 vertices given to CreateGeometry.
  seeds.add("skin", {2, 3, 0}, Written([&](BinaryStream* s) { WritePluginData(&g_geometryPluginRegistry, s, g); }));
  DestroyGeometry(g);
}
