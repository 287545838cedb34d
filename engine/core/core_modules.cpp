// The core modules in their registration order: they open in this order at
// StartEngine and close in reverse at StopEngine. A module not built yet has
// no data and no-op hooks; its owner fills in its row (data size, open,
// close) and includes its header here.
#include "engine/core/core_modules.h"

#include <cstdint>

#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/core/image.h"
#include "engine/core/imm3d.h"
#include "engine/core/matrix.h"
#include "engine/core/pipeline.h"
#include "engine/core/raster.h"
#include "engine/core/stream.h"
#include "engine/core/texture.h"
#include "engine/core/vector.h"

namespace {

struct CoreModule {
  std::uint32_t id;
  std::int32_t size;
  PluginConstructor open;
  PluginDestructor close;
};

const CoreModule kCoreModules[] = {
    {0x40F, sizeof(ErrorRecord), OpenErrorModule, CloseErrorModule},  // error recording
    {0x401, kVectorModuleDataSize, OpenVectorModule, CloseVectorModule},  // vectors
    {0x40D, 0, IncrementCounter, DecrementCounter},                  // open counter
    {0x402, kMatrixModuleDataSize, OpenMatrixModule, CloseMatrixModule},  // matrices
    {0x403, sizeof(FrameModuleData), OpenFrameModule, CloseFrameModule},  // frames
    {0x404, kStreamModuleDataSize, OpenStreamModule, CloseStreamModule},  // binary streams
    {0x405, sizeof(CameraModuleData), OpenCameraModule, CloseCameraModule},  // cameras
    {0x406, sizeof(ImageModuleData), OpenImageModule, CloseImageModule},  // images
    {0x407, sizeof(RasterModuleData), OpenRasterModule, CloseRasterModule},  // rasters
    {0x408, sizeof(TextureModuleData), OpenTextureModule, CloseTextureModule},  // textures
    {0x409, sizeof(PipelineModuleData), OpenPipelineModule, ClosePipelineModule},  // pipelines
    {0x40A, sizeof(Imm3DModuleData), OpenImm3DModule, CloseImm3DModule},  // immediate-mode 3D
    {0x40B, 0, nullptr, nullptr},                                    // resource arena (size from arenaSize)
};
static_assert(sizeof(kCoreModules) / sizeof(kCoreModules[0]) == 13);

}  // namespace

bool RegisterCoreModules() {
  bool ok = true;
  for (const CoreModule& module : kCoreModules) {
    if (AttachPluginData(&g_enginePluginRegistry, module.size, module.id, module.open, module.close, nullptr) < 0) {
      ok = false;
    }
  }
  return ok;
}

void ApplyStartGamma(float gamma) { SetImageGamma(gamma); }
