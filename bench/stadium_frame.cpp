// A whole match frame at 1024 x 768 through the engine on the Direct3D 8
// layer: the floodlit clay venue with its shadows, flares, fog and spot, four
// players with their projected shadows, the ball with blob and trail, the
// court effects and the in-game display over it (name plates and their game
// counters, the serve bar and a score call; the score box, asked for too,
// gives way to the serve bar as in a match), with a step of the stadium, the four
// players and the effects each frame, against the same venue's bare court
// world (its .bsp alone, same camera, same size), in one run. Frames are
// presented and end with glFinish. Prints both frame rates and full over
// bare: at least 0.3 (goal 0.4). Then, for each part of the frame, what the
// frame without it saves: the layer's draws, state changes, texture binds
// and buffer uploads, the fragments shaded (an occlusion query), the cost,
// and the least cost of those fragments and of that many draws on this
// driver (bench/fill_floor.h); a part meets its bound at twice its fill
// floor plus its draws' floor.
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/framework/dds_reader.h"
#include "app/pack/pack_file_system.h"
#include "bench/compare.h"
#include "bench/fill_floor.h"
#include "bench/game_session.h"
#include "bench/layer_counts.h"
#include "bench/match_records.h"
#include "bench/sample_pack.h"
#include "bench/ui_text.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/dds.h"
#include "engine/core/image/image.h"
#include "engine/plugins/attach.h"
#include "engine/world/placement.h"
#include "engine/world/world_plugin.h"
#include "game/hud/ig_menu.h"
#include "game/scene/game_extensions.h"
#include "game/sim/match_score.h"
#include "game/sim/match_setup.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/match_frame_scene.h"
#include "tools/makedata/player_scene.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 30;
constexpr int kRepeats = 3;
constexpr float kTarget = 0.3f, kGoal = 0.4f;
constexpr float kStep = 1.0f / 60.0f;

using Scene = makedata::MatchFrameScene;

void Move(Camera* camera, World* from, World* to) {
  RemoveCameraFromWorld(from, camera);
  AddCameraToWorld(to, camera);
}

// The display as a doubles point starts: plates, a score call and the
// server's power bar (the score box is asked for, and stays hidden while the
// power bar shows). Its clock stands still while timed, so nothing fades.
struct MatchDisplay {
  bench::PackDataPath path;
  bench::UiText text;
  bench::SecondSetScore score;
  bench::NoRecords records;
  std::array<WideName, 4> names{};
  std::array<PlayerAttributes, 4> attributes{};
  MatchSetup setup;
  ui::IGMenu menu;

  bool load(Camera* camera) {
    menu.setRecords(&records);
    if (!text.load(path) || menu.load(&path) != 0 || menu.init(camera) != 0) return false;
    bench::NameFourPlayers(setup, names, attributes);
    for (int i = 0; i < 4; ++i) {
      setup.setPlayerType(i, 0);
      setup.setPort(i, i);
    }
    setup.mode = 1;
    setup.setStadium(0);
    setup.setCourtType(1);
    currentMatchScore = &score;
    // where the four players stand on screen
    const float at[4][3] = {{330, 300, 1}, {450, 330, 1}, {640, 520, 1}, {560, 470, 1}};
    menu.beginMatch(&setup);
    for (int f = 0; f < 60; ++f) {
      menu.advanceClock(kStep);
      for (int p = 0; p < 4; ++p) menu.setPlayerScreenPos(p, at[p]);
      menu.drawTree();
    }
    menu.startServe(0);
    menu.setServePower(0, 60.0f);
    menu.announceScore(40, 30);
    menu.showScoreBox(0, 0);
    // The plates fade in once the serve has ended the intro: a second on,
    // they are whole and the score call still shows.
    for (int f = 0; f < 60; ++f) {
      menu.advanceClock(kStep);
      for (int p = 0; p < 4; ++p) menu.setPlayerScreenPos(p, at[p]);
      menu.drawTree();
    }
    draw();
    return true;
  }
  void draw() {
    menu.advanceClock(0.0f);
    menu.drawTree();
  }
  void release() {
    currentMatchScore = nullptr;
    menu.unload();
    menu.releaseCamera();
    text.release();
  }
};

long long Diff(unsigned long long a, unsigned long long b) { return static_cast<long long>(a - b); }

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
    Scene scene;
    MatchDisplay display;
    const bool ready = view.open(kWidth, kHeight, "data\\stadium\\stad08.bsp") && scene.build(view.camera()) &&
                       display.load(view.camera());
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
      unsigned parts = Scene::kAll;
      bool hud = true;
      auto full = [&] {
        scene.update(kStep);
        scene.renderShadowTextures(parts);
        const RGBA black{0, 0, 0, 255};
        ClearCamera(camera, &black, 3);
        BeginCameraUpdate(camera);
        scene.render(parts);
        EndCameraUpdate(camera);
        if (hud) display.draw();
        ShowCameraRaster(camera, session.window(), 0);
        glFinish();
      };
      // Everything instanced and uploaded once before timing.
      bare();
      full();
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
      std::printf("at %dx%d, %d frames, best of %d; display elements drawn 0x%05x\n", kWidth, kHeight, kFrames,
                  kRepeats, display.menu.lastDrawn());
      std::printf(
          "full_fps %.1f\nbare_fps %.1f\nratio %.3f (full with the display over bare; target >= %.2f, goal %.2f)\n",
          fullFps, bareFps, ratio, kTarget, kGoal);
      std::printf("full_frame_ms %.2f\nbare_frame_ms %.2f\n", best.first / kFrames * 1000.0,
                  best.second / kFrames * 1000.0);
      bench::PrintCounts("bare", bench::CountFrame(bare));
      bench::PrintCounts("full", bench::CountFrame(full));
      std::printf("full_fragments %llu\nbare_fragments %llu\n",
                  static_cast<unsigned long long>(bench::CountFragments(full)),
                  static_cast<unsigned long long>(bench::CountFragments(bare)));

      // Each part: the whole frame against the frame without it.
      struct Row {
        const char* name;
        unsigned part;  // 0: the display
      };
      const Row rows[] = {{"sky", Scene::kSky},
                          {"stands", Scene::kStands},
                          {"crowd", Scene::kCrowd},
                          {"dressing_officials", Scene::kDressing},
                          {"flares", Scene::kFlares},
                          {"fog_spot", Scene::kFogSpot},
                          {"venue_shadows", Scene::kVenueShadows},
                          {"players", Scene::kPlayers},
                          {"shadow_casters_blur", Scene::kCasters},
                          {"shadow_projection", Scene::kProjection},
                          {"blobs", Scene::kBlobs},
                          {"effects", Scene::kEffects},
                          {"display", 0}};
      auto frames = [&] {
        for (int f = 0; f < kFrames; ++f) full();
      };
      std::printf(
          "part: draws state_changes texture_binds buffer_uploads upload_bytes fragments cost_ms fill_floor_ms "
          "draws_floor_ms bound_ms (2 x fill + draws) within\n");
      int within = 0, measured = 0;
      for (const Row& r : rows) {
        auto without = [&](bool off) {
          if (r.part == 0)
            hud = !off;
          else
            parts = off ? Scene::kAll & ~r.part : Scene::kAll;
        };
        const d3d8test::CallCounts all = bench::CountFrame(full);
        const std::uint64_t allFragments = bench::CountFragments(full);
        without(true);
        const d3d8test::CallCounts rest = bench::CountFrame(full);
        const std::uint64_t restFragments = bench::CountFragments(full);
        without(false);
        const bench::BestTimes t = bench::BestOfAlternating(kRepeats, frames, [&] {
          without(true);
          frames();
          without(false);
        });
        const long long draws = Diff(all.draws, rest.draws);
        const long long fragments = static_cast<long long>(allFragments) - static_cast<long long>(restFragments);
        const double cost = (t.first - t.second) / kFrames * 1000.0;
        const double fill =
            fragments > 0
                ? bench::FillFloorSeconds(kWidth, kHeight, std::uint64_t(fragments), kFrames, kRepeats) * 1000.0
                : 0.0;
        const double drawFloor =
            draws > 0 ? bench::FillFloorSeconds(kWidth, kHeight, 0, kFrames, kRepeats, 0, std::uint64_t(draws)) * 1000.0
                      : 0.0;
        const double bound = 2.0 * std::max(fill, 0.0) + std::max(drawFloor, 0.0);
        const bool ok = cost <= bound;
        within += ok ? 1 : 0;
        ++measured;
        std::printf("part %s: %lld %lld %lld %lld %lld %lld %.2f %.2f %.2f %.2f %d\n", r.name, draws,
                    Diff(all.stateChanges, rest.stateChanges), Diff(all.textureBinds, rest.textureBinds),
                    Diff(all.bufferUploads, rest.bufferUploads), Diff(all.bufferUploadBytes, rest.bufferUploadBytes),
                    fragments, cost, fill, drawFloor, bound, ok ? 1 : 0);
      }
      std::printf("parts_within_bound %d of %d\n", within, measured);
      std::printf("goal_met %d\n", ratio >= kGoal ? 1 : 0);
      status = bench::ReportTarget(ratio >= kTarget);
    } else {
      std::fprintf(stderr, "stadium_frame: the floodlit venue, its players or the display could not be read\n");
    }
    display.release();
    scene.release();
  }
  UninstallDdsReader();
  PackFileSystem::unmount();
  return status;
}
