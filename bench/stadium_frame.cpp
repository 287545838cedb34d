// A whole match frame at 1024 x 768 through the engine on the Direct3D 8
// layer: the floodlit clay venue with its shadows, flares, fog and spot, four
// players with their projected shadows, the ball with blob and trail, and the
// court effects, with a step of the stadium, the four players and the effects
// each frame, against the same venue's bare court world (its .bsp alone,
// same camera, same size), in one run. Frames are presented and end with
// glFinish. Prints both frame rates and full over bare: at least 0.4.
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/framework/dds_reader.h"
#include "app/pack/pack_file_system.h"
#include "bench/compare.h"
#include "bench/game_session.h"
#include "bench/sample_pack.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/dds.h"
#include "engine/core/image/image.h"
#include "engine/plugins/attach.h"
#include "engine/world/placement.h"
#include "engine/world/world_plugin.h"
#include "game/scene/game_extensions.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/match_frame_scene.h"
#include "tools/makedata/player_scene.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 30;
constexpr int kRepeats = 3;
constexpr float kTarget = 0.4f;
constexpr float kStep = 1.0f / 60.0f;

void Move(Camera* camera, World* from, World* to) {
  RemoveCameraFromWorld(from, camera);
  AddCameraToWorld(to, camera);
}

}  // namespace

int main() {
  makedata::D3D8Session session(bench::GameSessionOptions(kWidth, kHeight, 0x800000));
  if (!bench::MountSamplePack(session, "stadium_frame")) return 2;
  RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage);
  // The effects' pictures are DDS files, read as the game reads them.
  if (InstallDdsReader() != 0) RegisterImageFormat("dds", SoftwareDdsReader::read, nullptr);
  int status = 2;
  {
    // The bare court: the venue's world alone in the view's own world.
    makedata::CourtView view;
    makedata::MatchFrameScene scene;
    const bool ready = view.open(kWidth, kHeight, "data\\stadium\\stad08.bsp") && scene.build(view.camera());
    if (ready) {
      Camera* camera = view.camera();
      view.look({-2600, 900, 1500}, {100, 60, 0}, 2900);
      // the camera stays in the venue's world; the bare frame borrows it
      auto bare = [&] {
        Move(camera, scene.world(), view.world());
        view.begin();
        view.end();
        ShowCameraRaster(camera, session.window(), 0);
        glFinish();
        Move(camera, view.world(), scene.world());
      };
      unsigned parts = makedata::MatchFrameScene::kAll;
      auto full = [&] {
        scene.update(kStep);
        scene.renderShadowTextures(parts);
        const RGBA black{0, 0, 0, 255};
        ClearCamera(camera, &black, 3);
        BeginCameraUpdate(camera);
        scene.render(parts);
        EndCameraUpdate(camera);
        ShowCameraRaster(camera, session.window(), 0);
        glFinish();
      };
      // Everything instanced and uploaded once before timing.
      bare();
      full();
      const bench::BestTimes best = bench::BestOfAlternating(
          kRepeats,
          [&] {
            for (int f = 0; f < kFrames; ++f) full();
          },
          [&] {
            for (int f = 0; f < kFrames; ++f) bare();
          });
      const double fullFps = kFrames / best.first, bareFps = kFrames / best.second;
      const double ratio = fullFps / bareFps;
      std::printf("at %dx%d, %d frames, best of %d\n", kWidth, kHeight, kFrames, kRepeats);
      std::printf("full_fps %.1f\nbare_fps %.1f\nratio %.3f (full over bare; target >= %.2f)\n", fullFps, bareFps,
                  ratio, kTarget);
      std::printf("full_frame_ms %.2f\nbare_frame_ms %.2f\n", best.first / kFrames * 1000.0,
                  best.second / kFrames * 1000.0);
      // Each part's cost: the whole frame against the frame without it.
      auto frames = [&] {
        for (int f = 0; f < kFrames; ++f) full();
      };
      const struct {
        const char* name;
        unsigned part;
      } costs[] = {{"venue", makedata::MatchFrameScene::kVenue},
                   {"players", makedata::MatchFrameScene::kPlayers},
                   {"shadows", makedata::MatchFrameScene::kShadows},
                   {"effects", makedata::MatchFrameScene::kEffects}};
      for (const auto& c : costs) {
        const bench::BestTimes t = bench::BestOfAlternating(kRepeats, frames, [&] {
          parts = makedata::MatchFrameScene::kAll & ~c.part;
          frames();
          parts = makedata::MatchFrameScene::kAll;
        });
        std::printf("cost_%s_ms %.2f\n", c.name, (t.first - t.second) / kFrames * 1000.0);
      }
      status = bench::ReportTarget(ratio >= kTarget);
    } else {
      std::fprintf(stderr, "stadium_frame: the floodlit venue or its players could not be read\n");
    }
    scene.release();
  }
  UninstallDdsReader();
  PackFileSystem::unmount();
  return status;
}
