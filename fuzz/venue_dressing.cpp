// Random bytes in place of one file of a dressed sample venue: the first
// byte picks its crowd (.sea), court (.ct), prop markers (.spw) or one of the
// accessory and npc models its officials layout and props read; the rest is
// the file. The venue is loaded, its crowd filled and set clapping, moved a
// few frames with a ball passing the judges and a net hit, drawn and
// released, twice: the second run must leave no more engine blocks behind
// than the first did. The crowd's quad lists are written again by their
// writer and must read back as they were.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Include/data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/placement.h"
#include "fuzz/support/check.h"
#include "fuzz/support/dressing_venue.h"
#include "fuzz/support/sandbox.h"
#include "game/scene/extensions/extension_ids.h"
#include "game/scene/extensions/geometry_quad_list.h"
#include "game/scene/stadium/stadium.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/game_data_writers.h"

namespace {

using fuzz::Check;

class SandboxPath : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    std::string relative(name);
    for (char& c : relative)
      if (c == '\\') c = '/';
    out = (fuzz::Sandbox() / relative).string();
    return 0;
  }
};

void Write(const std::string& relative, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = fuzz::Sandbox() / relative;
  std::filesystem::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  Check(f != nullptr, "the scratch folder cannot be written");
  if (size > 0) Check(std::fwrite(data, 1, size, f) == size, "the scratch file was cut short");
  std::fclose(f);
}

struct Engine {
  test_support::TestMemory memory;  // before the engine, which allocates through it
  test_support::StartedGameEngine engine{test_support::TestMemory::table(), kEngineDirectAllocation};
  fuzz::DressingVenue venue;

  Engine() {
    if (!engine.ok() || !fuzz::MakeDressingVenue(venue)) return;
    for (const fuzz::DressingVenue::File& f : venue.files) Write(f.path, f.bytes.data(), f.bytes.size());
    made = true;
  }
  bool ok() const { return made; }
  bool made = false;
};

// The quad list of every crowd geometry, written by its writer, reads back
// entry for entry.
void CheckQuadLists(AtomicGroup* crowd) {
  ForEachAtomic(
      crowd,
      [](Atomic* a, void*) {
        const Geometry* g = a->geometry;
        const std::int32_t n = GeometryQuadList::count(g);
        if (g == nullptr || n == 0) return a;
        const QuadEntry* e = GeometryQuadList::entries(g);
        std::vector<std::pair<int, int>> quads;
        for (std::int32_t i = 0; i < n; ++i) quads.push_back({e[i].first, e[i].second});
        const std::vector<chunkwriter::SubChunkRecord> written = makedata::QuadListSubChunks(g->triangleCount, quads);
        Check(written.size() == 1 && written[0].pluginId == kGeometryQuadListPluginId, "the quad list was not written");
        const std::vector<std::uint8_t>& body = written[0].data;
        Check(body.size() == 8 + 4 * std::size_t(n), "the written quad list has another size");
        for (std::int32_t i = 0; i < n; ++i) {
          const std::uint8_t* p = body.data() + 8 + 4 * i;
          Check((p[0] | p[1] << 8) == e[i].first && (p[2] | p[3] << 8) == e[i].second,
                "a written quad names other triangles");
        }
        return a;
      },
      nullptr);
}

void Run() {
  SandboxPath path;
  Stadium stadium;
  stadium.loadCrowdTextures(path);
  StadiumLoadParams params;
  params.menOnly = 1;
  params.courtType = 2;
  Check(stadium.load(path, Stadium::findInfo("stad01"), &params) == 0, "the venue's world did not load");
  StadiumProps& props = stadium.props();
  Check(props.count() >= 0 && props.count() <= StadiumProps::kMaxModels, "more props than holders");
  for (int i = 0; i < props.count(); ++i)
    Check(!props.model(i)->model.isValid() || StadiumProps::kindIndex(props.model(i)->kind) >= 0, "a prop of no kind");
  stadium.setupCrowd(0, 0xDEADBABE, 0.3f, 0.2f);
  if (stadium.crowd().hasModel()) CheckQuadLists(stadium.crowd().model().group());
  for (int g = 0; g < 4; ++g) stadium.setCrowdReaction(g, 1 + g % 2, 0, 30);
  CourtObjects& dressing = stadium.courtObjects();
  dressing.resetForPoint();
  dressing.startCall(false, true, true);
  const Vec3 balls[] = {{1100, 50, 410}, {0, 80, -100}, {-1100, 60, 0}, {500, 200, 300}};
  for (int i = 0; i < 8; ++i) {
    dressing.setBallPosition(balls[i % 4]);
    if (i == 3) stadium.shakeNet(Vec3{0, 60, float(i % 2 ? 50 : -50)});
    if (i == 5) dressing.endCall();
    stadium.update(0.04f);
  }

  Camera* camera = CreateCamera();
  Frame* eye = CreateFrame();
  Check(camera != nullptr && eye != nullptr, "no camera");
  const Vec3 stand{3200, 1025, 0};
  TranslateFrame(eye, &stand, 0);
  SetCameraFrame(camera, eye);
  SetCameraFarClipPlane(camera, 30000);
  AddCameraToWorld(stadium.world(), camera);
  SyncDirtyFrames();
  if (BeginCameraUpdate(camera) != nullptr) {
    Check(stadium.render() == 1, "render gave other than 1");
    EndCameraUpdate(camera);
  }
  RemoveCameraFromWorld(stadium.world(), camera);
  DestroyCamera(camera);
  DestroyFrame(eye);
  stadium.unload();
  Check(!stadium.isLoaded() && stadium.props().count() == 0 && !stadium.crowd().hasModel(), "unload left the venue");
  stadium.releaseCrowdTextures();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine engine;
  if (!engine.ok() || size == 0) return 0;
  const fuzz::DressingVenue& venue = engine.venue;
  const fuzz::DressingVenue::File& replaced = venue.files[1 + data[0] % venue.selectable];
  Write(replaced.path, data + 1, size - 1);
  Run();
  const std::size_t first = engine.memory.liveBlocks();
  Run();
  Check(engine.memory.liveBlocks() == first, "a second load of the same files left engine blocks behind");
  Write(replaced.path, replaced.bytes.data(), replaced.bytes.size());
  return 0;
}
