// The core modules in their registration order: they open in this order at
// StartEngine and close in reverse at StopEngine.
#include "engine/core/kernel/core_modules.h"

#include <cstdint>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/arena.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/core/pipeline/pipeline.h"

namespace {

// One row holds what AttachPluginData needs for a module. The size is the number of bytes the
// module gets inside the engine instance; the open counter asks for 0 because its count lives in a
// plain static variable.
struct CoreModule {
  std::uint32_t id;
  std::int32_t size;
  PluginConstructor open;
  PluginDestructor close;
};

// clang-format off
const CoreModule kCoreModules[] = {
    {kErrorModuleId,       sizeof(ErrorRecord),        OpenErrorModule,    CloseErrorModule},     // error recording
    {kVectorModuleId,      kVectorModuleDataSize,      OpenVectorModule,   CloseVectorModule},    // vectors
    {kOpenCounterModuleId, 0,                          IncrementCounter,   DecrementCounter},     // open counter
    {kMatrixModuleId,      kMatrixModuleDataSize,      OpenMatrixModule,   CloseMatrixModule},    // matrices
    {kFrameModuleId,       sizeof(FrameModuleData),    OpenFrameModule,    CloseFrameModule},     // frames
    {kStreamModuleId,      kStreamModuleDataSize,      OpenStreamModule,   CloseStreamModule},    // binary streams
    {kCameraModuleId,      sizeof(CameraModuleData),   OpenCameraModule,   CloseCameraModule},    // cameras
    {kImageModuleId,       sizeof(ImageModuleData),    OpenImageModule,    CloseImageModule},     // images
    {kRasterModuleId,      sizeof(RasterModuleData),   OpenRasterModule,   CloseRasterModule},    // rasters
    {kTextureModuleId,     sizeof(TextureModuleData),  OpenTextureModule,  CloseTextureModule},   // textures
    {kPipelineModuleId,    sizeof(PipelineModuleData), OpenPipelineModule, ClosePipelineModule},  // pipelines
    {kImm3DModuleId,       sizeof(Imm3DModuleData),    OpenImm3DModule,    CloseImm3DModule},     // immediate-mode 3D
    {kArenaModuleId,       sizeof(ResourceArena),      OpenResourceArena,  CloseResourceArena},   // resource arena (memory of InitEngine's arena size)
};
// clang-format on
static_assert(sizeof(kCoreModules) / sizeof(kCoreModules[0]) == 13);

}  // namespace

bool RegisterCoreModules() {
  bool ok = true;
  // Row order matters. With the error module first, errors raised while later modules open already
  // have a slot to land in, and closing in reverse keeps that slot until last.
  for (const CoreModule& module : kCoreModules) {
    // A negative answer means the attachment failed. The loop still goes on to the remaining rows,
    // so a false result can leave some modules attached; InitEngine then closes the registry and
    // restores its record.
    if (AttachPluginData(&g_enginePluginRegistry, module.size, module.id, module.open, module.close, nullptr) < 0) {
      ok = false;
    }
  }
  return ok;
}

// StartEngine calls this after ConstructPlugins has succeeded, so the image module is already open
// when the gamma from the device record reaches it.
void ApplyStartGamma(float gamma) { SetImageGamma(gamma); }
