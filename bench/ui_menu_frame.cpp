// A full menu page's share of a frame at 640 x 480 on the real device: the
// sample court seen through the view camera (the bare scene) against the same
// frame with a page drawn over it in the menus' five passes (a title, a strip
// of four tabs, a scroll list of eight option rows with icons and arrows, an
// icon card turning "quest", a captioned panel and an open dialog with its
// symbol). Each frame is presented and ends with glFinish. Prints both frame
// rates and the ratio of the bare frame's time to the frame with the page
// (that is, the page's frame rate over the bare one), with no target: on this
// driver a page costs more than its share of so cheap a frame whatever the
// toolkit does, and the menus are held to the bare globe by bench/frontend.
// Then where the time goes: the
// fragments the page shades, the least time the driver takes for as many
// (bench/fill_floor.h) and the ratio that would leave, and each part's cost
// and fragments.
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
#include "bench/sample_pack.h"
#include "bench/ui_bench.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/maths/matrix.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "engine/plugins/animation.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "handles/engine_handles.h"
#include "handles/handle_utils.h"
#include "handles/view_camera.h"
#include "tools/makedata/d3d8_session.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_camera.h"
#include "ui/menu_globals.h"
#include "ui/models/menu_model.h"
#include "ui/models/shared_models.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_input_reader.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/tabs.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFrames = 30;
constexpr int kRepeats = 3;

int InCamera(Camera* camera, const std::function<int()>& pass) {
  if (camera == nullptr || BeginCameraUpdate(camera) == nullptr) return 0;
  const int r = pass();
  EndCameraUpdate(camera);
  return r;
}

// The menus' cameras over the view camera's rasters: the menu camera for the
// backdrop, main and overlay passes, and the preview and model sub-cameras.
struct MenuCameras {
  Camera* menu = nullptr;
  Camera* preview = nullptr;
  Camera* model = nullptr;
  Raster* colour = nullptr;
  Raster* depth = nullptr;
  Raster* sub[4] = {nullptr, nullptr, nullptr, nullptr};

  bool create(Raster* frameBuffer, Raster* zBuffer) {
    colour = frameBuffer;
    depth = zBuffer;
    for (Camera** c : {&menu, &preview, &model}) {
      *c = CreateCamera();
      Frame* f = CreateFrame();
      if (*c == nullptr || f == nullptr) return false;
      SetCameraFrame(*c, f);
      ui::SetupMenuCamera(*c);
    }
    SetCameraFrameBuffer(menu, colour);
    SetCameraZBuffer(menu, depth);
    for (int i = 0; i < 4; ++i) {
      sub[i] = CreateRaster(0, 0, 0, (i % 2 == 0 ? kRasterTypeCamera : kRasterTypeZBuffer) | kRasterDontAllocate);
      if (sub[i] == nullptr) return false;
    }
    return place(preview, sub[0], sub[1], {0, 0, kWidth, kHeight}) &&
           place(model, sub[2], sub[3], {0, 0, kWidth, kHeight});
  }
  bool place(Camera* camera, Raster* c, Raster* d, const ui::IntRect& r) {
    RasterRect rect{r.x, r.y, r.width, r.height};
    if (MakeSubRaster(c, colour, &rect) == nullptr || MakeSubRaster(d, depth, &rect) == nullptr) return false;
    SetCameraFrameBuffer(camera, c);
    SetCameraZBuffer(camera, d);
    if (camera == preview) ui::PlaceMenuSubCamera(camera, r);
    return true;
  }
  void join(World* world) {
    for (Camera* c : {menu, preview, model}) AddCameraToWorld(world, c);
  }
  void leave(World* world) {
    for (Camera* c : {menu, preview, model}) RemoveCameraFromWorld(world, c);
  }
  void destroy() {
    for (Camera* c : {menu, preview, model}) {
      if (c == nullptr) continue;
      SetCameraFrameBuffer(c, nullptr);
      SetCameraZBuffer(c, nullptr);
      Frame* f = GetCameraFrame(c);
      SetCameraFrame(c, nullptr);
      DestroyCamera(c);
      if (f != nullptr) DestroyFrame(f);
    }
    for (Raster* r : sub)
      if (r != nullptr) DestroyRaster(r);
  }

  // The five passes of the front end over what the frame holds; the depth
  // of the scene below does not hide the page's models.
  int draw(ui::MenuWidget& root) {
    const RGBA none{0, 0, 0, 0};
    ClearCamera(menu, &none, 2);
    const ui::IntRect whole{0, 0, kWidth, kHeight};
    ui::previewViewport = whole;
    int first = InCamera(menu, [&] { return root.drawBackdropTree(); });
    ui::previewViewport = whole;
    auto note = [&](int r) {
      if (first == 0) first = r;
    };
    note(InCamera(menu, [&] {
      const int r = root.drawTree();
      SetRenderState(kRenderStateSrcBlend, RenderStateValue(5));
      SetRenderState(kRenderStateDestBlend, RenderStateValue(6));
      return r;
    }));
    if (place(preview, sub[0], sub[1], ui::previewViewport))
      note(InCamera(preview, [&] { return root.drawPreviewTree(); }));
    note(InCamera(model, [&] { return root.drawModelTree(); }));
    ui::previewViewport = whole;
    note(InCamera(menu, [&] { return root.drawOverlayTree(); }));
    return first;
  }
};

// The page: everything by value, built and loaded through the toolkit's own
// loaders from the sample pack.
struct Page {
  static constexpr ui::IntRect kBar{0, 0, 130, 17};

  ui::MenuPanel root;
  ui::MenuWidget* overflow[20] = {};
  ui::TextLabel title;
  ui::TabContainer tabs;
  ui::TabSelector strip;
  ui::ImageToggleItem tab[4];
  ui::MenuPage pages[4];
  ui::ScrollList list;
  ui::OptionRow rows[8];
  ui::MenuImage up, down, glow, rowOn, rowOff, fill, current, rim;
  ui::IconCard card;
  ui::CaptionedPanel panel;
  ui::DialogBox dialog;

  int build(ui::DataPath& path) {
    root.setRect(0, 0, kWidth, kHeight);
    root.setOverflow(overflow, 20);
    int r = 0;
    auto check = [&](int result) {
      if (r == 0) r = result;
    };
    check(title.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 35, 1));
    title.setScale(0.25f);
    title.setColour(0xFFFFFF);
    title.setAlignment(1);
    title.setRect(587, 36, 0, 0);
    check(root.addChild(&title));

    // the tab strip
    check(fill.load(path, "xoutlt", {0, 0, 237, 24}));
    check(current.load(path, "xoutlt", {0, 0, 237, 24}));
    check(rim.load(path, "xoutlct", {0, 0, 237, 24}));
    fill.setColour(0x4A5E7C);
    current.setColour(0xF0A030);
    tabs.setRect(0, 0, kWidth, kHeight);
    strip.setRect(40, 60, 560, 30);
    const char16_t* captions[4] = {u"Rules", u"Court", u"Players", u"Sound"};
    for (int i = 0; i < 4; ++i) {
      tab[i].setRect(0, 0, 150, 30);
      check(tab[i].setText(&current, &rim, captions[i]));
      tab[i].setTag(&fill);
      tab[i].centreText();
      tab[i].setColour(0xFFFFFF);
      check(strip.addChild(&tab[i]));
    }
    check(tabs.addChild(&strip));
    for (ui::MenuPage& p : pages) {
      p.setRect(0, 90, kWidth, 390);
      check(tabs.addChild(&p));
    }
    check(root.addChild(&tabs));

    // the list: eight option rows with icons, five in view, both arrows
    check(rowOn.load(path, "itopbarr", kBar));
    check(rowOff.load(path, "itopbarb", kBar));
    check(up.load(path, "xbarowu", ui::kArrowSource));
    check(down.load(path, "xbarowd", ui::kArrowSource));
    check(glow.load(path, "blankbut", {0, 0, 165, 30}));
    list.setRect(0, 10, 400, 300);
    list.setWindow(4);
    list.setGap(6);
    list.setArrowImages(&up, &down);
    list.setArrowOffsets({200, 0, 0});
    list.highlight().setImage(&glow);
    list.highlightSelected = true;
    const std::int32_t titles[8] = {21, 22, 23, 26, 27, 65, 71, 79};
    for (int i = 0; i < 8; ++i) {
      check(rows[i].build(&rowOn, &rowOff, titles[i], 0, 9));
      check(rows[i].load("xcircle"));
      rows[i].setRect(20, 0, 380, 28);
      rows[i].setTitleScale(0.2f);
      check(list.addChild(&rows[i]));
    }
    check(pages[0].addChild(&list));

    // the card and the panel beside it
    card.setModelScales(40.0f, 60.0f);
    check(card.build(33, {60, 60, 10, 10}));
    check(card.load("quest", {0, 0, 64, 64}, "blankbut", "blankbut", {0, 0, 165, 30}));
    card.setRect(440, 20, 165, 120);
    check(pages[0].addChild(&card));
    check(panel.build());
    float values[ui::CaptionedPanel::kValues];
    for (int i = 0; i < ui::CaptionedPanel::kValues; ++i) values[i] = float(30 + 4 * i);
    panel.setValues(values);
    panel.setRect(420, 170, 170, 120);
    check(pages[0].addChild(&panel));

    // the open question
    check(dialog.setTextIds(137, 157, 158, -1));
    check(dialog.load());
    dialog.setLineScale(0.15f);
    return r;
  }

  void start() {
    tabs.activate();
    tabs.handleInput(*confirm());  // opens the first tab's page
    list.activate();
    list.focusChild(nullptr);
    list.focusChild(&rows[5]);  // rows 2..5 in view: both arrows
    card.select();
    dialog.open(&root);
  }

  // A confirm press for the container.
  static ui::MenuInput* confirm() {
    struct Confirm : ui::MenuInput {
      bool rightPressed() const override { return false; }
      bool leftPressed() const override { return false; }
      bool upPressed() const override { return false; }
      bool downPressed() const override { return false; }
      bool rightHeld() const override { return false; }
      bool leftHeld() const override { return false; }
      bool upHeld() const override { return false; }
      bool downHeld() const override { return false; }
      bool confirmPressed() const override { return true; }
      bool backPressed() const override { return false; }
      bool curveHeld() const override { return false; }
      bool spinHeld() const override { return false; }
      bool extraPressed() const override { return false; }
      void setTag(std::int32_t) override {}
    };
    static Confirm c;
    return &c;
  }

  void release() {
    dialog.release();
    card.release();
    for (ui::OptionRow& row : rows) row.release();
    for (ui::MenuImage* image : {&up, &down, &glow, &rowOn, &rowOff, &fill, &current, &rim}) image->release();
  }
};

}  // namespace

int main() {
  makedata::D3D8Session session(bench::UiSessionOptions(kWidth, kHeight));
  if (!bench::MountSamplePack(session, "ui_menu_frame")) return 2;
  int status = 2;
  {
    bench::PackDataPath path;
    bench::UiText text;
    bench::BareCourt bare;
    ViewCamera& view = bare.view;
    WorldHandle& court = bare.court;
    ui::MenuScene scene;
    MenuCameras cameras;
    Page page;
    // the court through the view camera
    bool ready = text.load(path) &&
                 bare.load(session.window(), kWidth, kHeight, {6000, {-1700, 400, -150}, {-400, 0, 0}, 0.45f});
    if (ready) {
      // the menus: their scene, cameras, shared symbols and the page
      ready = scene.create() == 0 && cameras.create(view.raster(), view.camera()->zBuffer) &&
              ui::questModel.load(path, "quest", true) == 0 && ui::expoModel.load(path, "expo", true) == 0 &&
              page.build(path) == 0;
    }
    if (ready) {
      cameras.join(scene.world());
      page.start();
      const RGBA sky{140, 180, 224, 255};
      auto frame = [&](bool withPage) {
        ui::uiFrameTime = 1.0f / 60.0f;
        ui::uiClock += ui::uiFrameTime;
        view.handle().clear(&sky, 3);
        view.handle().beginUpdate();
        court.render();
        view.handle().endUpdate();
        if (withPage) cameras.draw(page.root);
        view.present(0);
        glFinish();
      };
      // Everything instanced and uploaded once before timing.
      frame(false);
      frame(true);
      const bench::BestTimes best = bench::BestOfAlternating(
          kRepeats,
          [&] {
            for (int f = 0; f < kFrames; ++f) frame(false);
          },
          [&] {
            for (int f = 0; f < kFrames; ++f) frame(true);
          });
      const double bareFps = kFrames / best.first, pageFps = kFrames / best.second;
      const double ratio = best.first / best.second;
      std::printf("at %dx%d, %d frames, best of %d\n", kWidth, kHeight, kFrames, kRepeats);
      std::printf("bare_fps %.1f\npage_fps %.1f\nratio %.3f (bare frame time over the frame with the page)\n", bareFps,
                  pageFps, ratio);
      // The least the drawing's fragments, and its text's, cost however they are drawn.
      auto textShown = [&](bool on) { text.show(on); };
      bench::PrintFloors("page", kWidth, kHeight, kFrames, kRepeats, best.first / kFrames * 1000.0, frame, textShown);
      // Where the page's time goes: the frame without each part in turn.
      bench::PrintCounts("bare", bench::CountFrame([&] { frame(false); }));
      bench::PrintCounts("page", bench::CountFrame([&] { frame(true); }));
      // Each part's cost: the page against the page without it, in alternation.
      auto without = [&](const char* part, const std::function<void(bool)>& shown) {
        bench::PrintPartCost(part, kFrames, 2 * kRepeats, frame, shown);
      };
      auto toggle = [](ui::MenuWidget& w) { return [&w](bool on) { on ? w.show() : w.hide(false); }; };
      std::printf("bare_frame_ms %.2f\npage_frame_ms %.2f\n", best.first / kFrames * 1000.0,
                  best.second / kFrames * 1000.0);
      without("text", textShown);
      without("dialog", toggle(page.dialog));
      without("dialog_symbol", toggle(page.dialog.symbol()));
      without("list", toggle(page.list));
      without("card", toggle(page.card));
      without("card_model", toggle(page.card.view()));
      without("panel", toggle(page.panel));
      without("tab_strip", toggle(page.strip));
      status = 0;
      cameras.leave(scene.world());
    } else {
      std::fprintf(stderr, "ui_menu_frame: the court, the fonts or the page could not be loaded\n");
    }
    page.release();
    ui::questModel.release();
    ui::expoModel.release();
    cameras.destroy();
    scene.release();
    bare.release();
    text.release();
  }
  PackFileSystem::unmount();
  return status;
}
