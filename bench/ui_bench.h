// What the two UI frame benchmarks share: the device session with the sample
// pack mounted, the text table and fonts, and the bare court seen through the
// view camera that the menu page and the heads-up display are drawn over.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/pack/pack_file_system.h"
#include "bench/sample_pack.h"
#include "bench/ui_text.h"
#include "engine/core/frame/camera.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/maths/matrix.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "engine/plugins/animation.h"
#include "engine/world/light.h"
#include "engine/world/world_plugin.h"
#include "handles/engine_handles.h"
#include "handles/handle_utils.h"
#include "handles/view_camera.h"
#include "tools/makedata/d3d8_session.h"
#include "ui/menu_globals.h"

namespace bench {

// DDS first (the menu's pictures and the fonts), then the registered readers
// (the court's BMP textures).
inline TextureReadCallback uiDefaultRead = nullptr;
inline Texture* ReadAnyTexture(const char* name, const char* mask) {
  if (Texture* t = ReadDdsTexture(name, mask)) return t;
  return uiDefaultRead != nullptr ? uiDefaultRead(name, mask) : nullptr;
}

inline makedata::D3D8SessionOptions UiSessionOptions(int width, int height) {
  makedata::D3D8SessionOptions options;
  options.width = width;
  options.height = height;
  options.arenaSize = 0x800000;
  options.attach = [] {
    AttachWorldPlugin();
    AttachAnimationPlugin();
  };
  return options;
}

// The sample pack mounted on a started session and the texture readers set;
// false, with a line on stderr under the benchmark's name, when either fails.
inline bool MountSamplePack(const makedata::D3D8Session& session, const char* name) {
  const std::filesystem::path pack = SamplePackPath();
  if (!session.ok() || PackFileSystem::mount(pack.c_str(), "data\\") != 1) {
    std::fprintf(stderr, "%s: no engine, or no sample pack at %s\n", name, pack.c_str());
    return false;
  }
  RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage);
  uiDefaultRead = GetTextureReadCallback();
  SetTextureReadCallback(ReadAnyTexture);
  return true;
}

// The sample court lit by an ambient and a sun, through the view camera from
// `eye` towards `target`.
struct CourtView {
  float farClip;
  Vec3 eye, target;
  float ambient;
};

struct BareCourt {
  ViewCamera view;
  WorldHandle court;
  LightHandle ambient, sun;

  bool load(HWND window, int width, int height, const CourtView& at) {
    if (view.create(window, width, height, true) != 0) return false;
    view.setViewWindow(nullptr, TanHalfAngle(60.0f), 4.0f / 3.0f);
    view.setClipPlanes(at.farClip, 20);
    Matrix look{};
    const Vec3 upAxis{0, 1, 0};
    BuildLookAtMatrix(&look, &at.eye, &upAxis, &at.target);
    look.pos = at.eye;
    TransformFrame(view.handle().frame(), &look, kCombineReplace);
    SetImagePath("data\\effects\\textures\\");
    if (court.readFile("data\\stadium\\stad01.bsp") != 0 || ambient.create(kLightAmbient) != 0 ||
        sun.create(kLightDirectional) != 0)
      return false;
    view.handle().addToWorld(court.world());
    ambient.setColourRgb(at.ambient, at.ambient, at.ambient);
    sun.setColourRgb(0.8f, 0.8f, 0.7f);
    ambient.addToWorld(court.world());
    sun.addToWorld(court.world());
    return true;
  }
  void release() {
    sun.removeFromWorld();
    ambient.removeFromWorld();
    if (court.world() != nullptr) view.handle().removeFromWorld(court.world());
  }
};

}  // namespace bench
