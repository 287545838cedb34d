// Random bytes in place of one file of a sample venue in a scratch data
// folder: the first byte picks the world (.bsp), the stadium model (.dff),
// the collision world (.col), the script (.sct), the shared sky (sky.dff) or
// a camera path (.spl); the rest is the file. The venue is loaded, drawn
// through a camera and released, twice: the second run must leave no more
// engine blocks behind than the first did.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Include/data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/world/placement.h"
#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"
#include "fuzz/support/stadium_venue.h"
#include "game/scene/stadium/stadium.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"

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
  const std::string path = (fuzz::Sandbox() / relative).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "the scratch folder cannot be written");
  if (size > 0) Check(std::fwrite(data, 1, size, f) == size, "the scratch file was cut short");
  std::fclose(f);
}

struct Engine {
  test_support::TestMemory memory;  // before the engine, which allocates through it
  test_support::StartedGameEngine engine{test_support::TestMemory::table(), kEngineDirectAllocation};
  fuzz::StadiumVenue venue;

  Engine() {
    if (!engine.ok() || !fuzz::MakeStadiumVenue(venue)) return;
    std::filesystem::create_directories(fuzz::Sandbox() / "stadium" / "textures");
    std::filesystem::create_directories(fuzz::Sandbox() / "effects" / "textures");
    for (const fuzz::StadiumVenue::File& f : venue.files) Write(f.path, f.bytes.data(), f.bytes.size());
    made = true;
  }
  bool ok() const { return made; }
  bool made = false;
};

void Run(const StadiumInfo* info) {
  SandboxPath path;
  Stadium stadium;
  stadium.loadSky(path);
  if (stadium.load(path, info) == 0) {
    Check(stadium.isLoaded(), "a load that succeeded holds no world");
    Check(stadium.lightCount() <= Stadium::kMaxLights, "more lights than the stadium holds");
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
      if (stadium.flares().hasFlares()) stadium.flares().render();
      if (stadium.spotEffect().hasTexture()) stadium.spotEffect().render();
      EndCameraUpdate(camera);
    }
    RemoveCameraFromWorld(stadium.world(), camera);
    DestroyCamera(camera);
    DestroyFrame(eye);
  } else {
    Check(!stadium.isLoaded(), "a failed load holds a world");
  }
  stadium.unload();
  Check(!stadium.isLoaded() && stadium.lightCount() == 0, "unload left the venue");
  stadium.unloadSky();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine engine;
  if (!engine.ok() || size == 0) return 0;
  const fuzz::StadiumVenue& venue = engine.venue;
  const fuzz::StadiumVenue::File& replaced = venue.files[data[0] % venue.files.size()];
  Write(replaced.path, data + 1, size - 1);
  Run(venue.info);
  const std::size_t first = engine.memory.liveBlocks();
  Run(venue.info);
  Check(engine.memory.liveBlocks() == first, "a second load of the same files left engine blocks behind");
  Write(replaced.path, replaced.bytes.data(), replaced.bytes.size());
  return 0;
}
