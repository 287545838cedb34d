#include "game/scene/stadium/cloud_layer.h"

#include <string>

#include "data_path_source.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_api.h"
#include "game/scene/stadium/render_helpers.h"
#include "handles/handle_utils.h"

namespace {

Atomic* DrawNothing(Atomic* atomic) { return atomic; }

}  // namespace

int CloudLayer::loadModel(DataPathSource& app, const char* name) {
  if (model_.isValid()) return 1;
  std::string path;
  if (name == nullptr || BuildDataPath(path, app, "stadium", name, ".dff") != 0) return -1;
  if (model_.readFile(path.c_str(), false) != 0) return -1;
  showFirstAtomic(false);
  return 0;
}

void CloudLayer::releaseModel() {
  releaseTexture();
  model_.release();
  shown_ = false;
}

int CloudLayer::setTexture(DataPathSource& app, const char* name) {
  releaseTexture();
  std::string folder;
  if (name == nullptr || app.dataPath(folder, "stadium\\textures\\") != 0) return -1;
  if (texture_.readFromPath(folder.c_str(), name, nullptr) != 0) return -1;
  texture_.setFilter(2);
  model_.setTexture(texture_.texture());
  return 0;
}

void CloudLayer::releaseTexture() {
  model_.setTexture(nullptr);
  texture_.release();
}

void CloudLayer::showFirstAtomic(bool show) {
  shown_ = show;
  // The group walks its atomics newest first: the file's first atomic is the
  // group's last.
  if (Atomic* first = model_.atomic(model_.atomicCount() - 1))
    SetAtomicRenderCallback(first, show ? nullptr : DrawNothing);
}

int CloudLayer::render(const Vec3& cameraPosition) {
  if (!model_.isValid()) return -1;
  // upright around the eye
  Frame* frame = GetGroupFrame(model_.group());
  if (frame != nullptr) {
    const Vec3 xAxis{1, 0, 0};
    RotateFrame(frame, &xAxis, -90.0f, kCombineReplace);
    TranslateFrame(frame, &cameraPosition, kCombinePostConcat);
  }
  D3DMATRIX saved{}, sky{};
  GetProjectionTransform(&saved);
  sky = saved;
  SetProjectionDepthRange(&sky, kNear, kFar);
  SetProjectionTransform(&sky);
  // Every point of the dome at the far end of the depth buffer, tested but not
  // written: drawn after the world, it shades only where nothing was drawn,
  // and it still draws wherever the world leaves the cleared depth.
  IDirect3DDevice8* device = GetD3D8Device();
  D3DVIEWPORT8 viewport{};
  const bool farDepth = device != nullptr && SUCCEEDED(device->GetViewport(&viewport));
  if (farDepth) {
    D3DVIEWPORT8 atFar = viewport;
    atFar.MinZ = atFar.MaxZ = 1.0f;
    device->SetViewport(&atFar);
  }
  DWORD zFunc = D3DCMP_LESSEQUAL;
  GetDeviceRenderState(D3DRS_ZFUNC, &zFunc);
  SetDeviceRenderState(D3DRS_ZFUNC, farDepth ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(0));
  model_.render(true, false);
  SetProjectionTransform(&saved);
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
  SetDeviceRenderState(D3DRS_ZFUNC, zFunc);
  if (farDepth) device->SetViewport(&viewport);
  return 0;
}
