// The heads-up display's share of a frame of play at 640 x 480 on the real
// device: the sample court seen through the view camera (the bare scene)
// against the same frame with the in-game menu's drawTree over it showing the
// most it draws at once (doubles plates and game counters, the markers over
// the players, the score box, a score call, the change of ends, the serve
// speed, the demo prompt, the pause menu and its reconnect prompt). The pause
// menu holds the display's timers, so every element stays up. Each frame is
// presented and ends with glFinish. Prints both frame rates and the ratio of
// the bare frame's time to the frame with the display, with no target of its
// own: the display is judged inside the whole match frame (stadium_frame).
// Then where the time goes: the fragments the display shades, the least time
// the driver takes for as many (bench/fill_floor.h) and the ratio that would
// leave, and each element's cost and fragments.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/pack/pack_file_system.h"
#include "bench/compare.h"
#include "bench/fill_floor.h"
#include "bench/layer_counts.h"
#include "bench/match_records.h"
#include "bench/sample_pack.h"
#include "bench/ui_bench.h"
#include "engine/core/frame/camera.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/maths/matrix.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "engine/plugins/animation.h"
#include "engine/world/light.h"
#include "engine/world/world_plugin.h"
#include "game/hud/ig_menu.h"
#include "game/sim/match_score.h"
#include "game/sim/match_setup.h"
#include "handles/engine_handles.h"
#include "handles/handle_utils.h"
#include "handles/view_camera.h"
#include "tools/makedata/d3d8_session.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFrames = 30;
constexpr int kRepeats = 3;

}  // namespace

int main() {
  makedata::D3D8Session session(bench::UiSessionOptions(kWidth, kHeight));
  if (!bench::MountSamplePack(session, "ui_hud_frame")) return 2;
  int status = 2;
  {
    bench::PackDataPath path;
    bench::UiText text;
    bench::BareCourt bare;
    ViewCamera& view = bare.view;
    WorldHandle& court = bare.court;
    bench::SecondSetScore score;
    bench::NoRecords records;
    std::array<WideName, 4> names{};
    std::array<PlayerAttributes, 4> attributes{};
    MatchSetup setup;
    ui::IGMenu menu;
    // the court through the view camera, from behind a baseline as in play
    bool ready =
        text.load(path) && bare.load(session.window(), kWidth, kHeight, {8000, {-2500, 950, 0}, {300, -150, 0}, 0.5f});
    if (ready) {
      menu.setRecords(&records);
      ready = menu.load(&path) == 0 && menu.init(view.camera()) == 0;
    }
    if (ready) {
      // a doubles attract demo, paused with a controller lost
      bench::NameFourPlayers(setup, names, attributes);
      setup.mode = 1;
      setup.setStadium(0);
      setup.setCourtType(1);
      setup.setAttractDemo(1);
      setup.setPlayerType(0, 0);
      setup.setPort(0, 0);
      currentMatchScore = &score;
      const float at[4][3] = {{250, 380, 1}, {420, 390, 1}, {270, 205, 1}, {380, 200, 1}};
      auto step = [&] {
        ui::IGMenu& m = menu;
        m.advanceClock(1.0f / 60.0f);
        for (int p = 0; p < 4; ++p) m.setPlayerScreenPos(p, at[p]);
        m.drawTree();
      };
      menu.beginMatch(&setup);
      step();
      menu.showPlayerMarkers();
      for (int f = 0; f < 60; ++f) step();
      menu.showServeSpeed(0, 50.0f);
      menu.announceScore(40, 30);
      menu.showScoreBox(0, 0);
      menu.showChangeOfEnds();
      menu.showReconnectPrompt(1);
      menu.showPauseMenu(0);
      menu.menuInput(ui::kKeyDown);

      const RGBA sky{140, 180, 224, 255};
      auto frame = [&](bool withHud) {
        menu.advanceClock(1.0f / 60.0f);
        view.handle().clear(&sky, 3);
        view.handle().beginUpdate();
        court.render();
        view.handle().endUpdate();
        if (withHud) menu.drawTree();
        view.present(0);
        glFinish();
      };
      frame(false);
      frame(true);
      const std::uint32_t drawn = menu.lastDrawn();
      const bench::BestTimes best = bench::BestOfAlternating(
          kRepeats,
          [&] {
            for (int f = 0; f < kFrames; ++f) frame(false);
          },
          [&] {
            for (int f = 0; f < kFrames; ++f) frame(true);
          });
      const double bareFps = kFrames / best.first, hudFps = kFrames / best.second;
      const double ratio = best.first / best.second;
      std::printf("at %dx%d, %d frames, best of %d; elements drawn 0x%05x\n", kWidth, kHeight, kFrames, kRepeats,
                  drawn);
      std::printf("bare_fps %.1f\nhud_fps %.1f\nratio %.3f (bare frame time over the frame with the display)\n",
                  bareFps, hudFps, ratio);
      std::printf("bare_frame_ms %.2f\nhud_frame_ms %.2f\n", best.first / kFrames * 1000.0,
                  best.second / kFrames * 1000.0);
      bench::PrintCounts("bare", bench::CountFrame([&] { frame(false); }));
      bench::PrintCounts("hud", bench::CountFrame([&] { frame(true); }));
      // The least the drawing's fragments, and its text's, cost however they are drawn.
      auto textShown = [&](bool on) { text.show(on); };
      bench::PrintFloors("hud", kWidth, kHeight, kFrames, kRepeats, best.first / kFrames * 1000.0, frame, textShown);
      // Each element's cost, and its fragments: the display against the display without it.
      auto without = [&](const char* part, const std::function<void(bool)>& shown) {
        bench::PrintPartCost(part, kFrames, 2 * kRepeats, frame, shown);
      };
      auto toggle = [](ui::MenuWidget& w) {
        return [&w, was = w.isVisible()](bool on) { on ? (was ? w.show() : void()) : w.hide(false); };
      };
      without("text", textShown);
      without("plates", toggle(menu.plates()));
      without("counters", toggle(menu.leftCounter()));
      without("markers", toggle(menu.markers()));
      without("score_box", toggle(menu.scoreBox()));
      without("score_call", toggle(menu.scoreCall()));
      without("change_of_ends", toggle(menu.changeEnds()));
      without("serve_speed", toggle(menu.serveSpeed()));
      without("demo_prompt", toggle(menu.demoPrompt()));
      without("pause_menu", toggle(menu.pauseMenu()));
      status = 0;
      currentMatchScore = nullptr;
    } else {
      std::fprintf(stderr, "ui_hud_frame: the court, the fonts or the in-game menu could not be loaded\n");
    }
    menu.unload();
    menu.releaseCamera();
    bare.release();
    text.release();
  }
  PackFileSystem::unmount();
  return status;
}
