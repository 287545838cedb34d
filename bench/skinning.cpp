// Four sample players on the sample court at 960x720 through the Direct3D 8
// layer: skinned and animated (their vertices blended on the processor every
// frame), against the same models drawn rigid in their bind pose, in one run.
// Skinning must keep at least 0.7 of the rigid frame rate.
#include <epoxy/gl.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "bench/compare.h"
#include "bench/game_session.h"
#include "bench/sample_pack.h"
#include "engine/core/frame/camera.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/attach.h"
#include "engine/plugins/skin.h"
#include "engine/world/world_plugin.h"
#include "game/scene/game_extensions.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/sample_player.h"

namespace {

constexpr int kWidth = 960, kHeight = 720;
constexpr int kPlayers = 4;
constexpr int kFrames = 40;
constexpr int kRepeats = 3;
constexpr float kTarget = 0.7f;

}  // namespace

int main() {
  makedata::D3D8Session session(bench::GameSessionOptions(kWidth, kHeight, 0x400000));
  if (!bench::MountSamplePack(session, "skinning")) return 2;
  RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage);
  // The court's textures are the stadium's; the players' and the effects' are beside them.
  SetImagePath("data\\stadium\\textures\\;data\\effects\\textures\\");
  int status = 2;
  {
    makedata::CourtView view;
    std::array<makedata::PosedPlayer, kPlayers> skinned, rigid;
    bool ready = view.open(kWidth, kHeight);
    // Two players at each end, seen from high behind one baseline.
    const Vec3 places[kPlayers] = {{-900, 0, -250}, {-900, 0, 250}, {700, 0, -300}, {700, 0, 300}};
    const int plays[kPlayers] = {makedata::kAnimForehand, makedata::kAnimRun, makedata::kAnimIdle,
                                 makedata::kAnimForehand};
    for (int i = 0; ready && i < kPlayers; ++i) {
      ready = skinned[i].read() && rigid[i].read();
      if (!ready) break;
      const float heading = places[i].x < 0 ? 90.0f : 270.0f;
      skinned[i].place(places[i], heading);
      rigid[i].place(places[i], heading);
      ready = skinned[i].play(plays[i], 0.1f * float(i));
      rigid[i].setSkinned(false);
    }
    if (ready) {
      view.look({-1700, 420, 0}, {-100, 60, 0}, 2400);
      auto frame = [&](std::array<makedata::PosedPlayer, kPlayers>& players, bool animate) {
        for (makedata::PosedPlayer& p : players)
          if (animate) p.advance(1.0f / 60.0f);
        view.begin();
        for (makedata::PosedPlayer& p : players) p.render();
        view.end();
        ShowCameraRaster(view.camera(), session.window(), 0);
        glFinish();
      };
      // Instance everything once before timing.
      frame(skinned, true);
      frame(rigid, false);
      const bench::BestTimes best = bench::BestOfAlternating(
          kRepeats,
          [&] {
            for (int f = 0; f < kFrames; ++f) frame(skinned, true);
          },
          [&] {
            for (int f = 0; f < kFrames; ++f) frame(rigid, false);
          });
      const double skinnedFps = kFrames / best.first, rigidFps = kFrames / best.second;
      const double ratio = skinnedFps / rigidFps;
      std::printf("players %d at %dx%d, %d frames, best of %d\n", kPlayers, kWidth, kHeight, kFrames, kRepeats);
      std::printf("skinned_fps %.1f\nrigid_fps %.1f\nratio %.3f (target >= %.1f)\n", skinnedFps, rigidFps, ratio,
                  kTarget);
      status = bench::ReportTarget(ratio >= kTarget);
    } else {
      std::fprintf(stderr, "skinning: the sample court or player could not be read\n");
    }
    for (auto& p : skinned) p.destroy();
    for (auto& p : rigid) p.destroy();
  }
  PackFileSystem::unmount();
  return status;
}
