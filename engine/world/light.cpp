/*
 * Creates, changes, reads and frees lights, which come from a free list kept in the engine's
 * module data. OpenLightModule has to run before CreateLight, and lights have to be destroyed
 * before CloseLightModule, since DestroyLight returns their memory to that list. The cone is held
 * as minus the cosine of its angle, and a private flag that tells whether the colour is grey is
 * refreshed wherever the colour is set.
 */
#include "engine/world/light.h"

#include <cmath>
#include <numbers>

#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/core/maths/matrix.h"

PluginRegistry g_lightPluginRegistry = MakePluginRegistry(sizeof(Light));

namespace {

std::int32_t s_lightOffset = -1;

// Null while the module is closed. CreateLight turns that into an error; DestroyLight uses the
// result directly and needs the module open.
LightModuleData* ModuleData() {
  return s_lightOffset < 0 ? nullptr : GetEngineModuleData<LightModuleData>(s_lightOffset);
}

// A light has nothing of its own to bring up to date when its frame moves.
void* KeepLight(void* light) { return light; }

bool IsGrey(const LightColor& c) { return c.red == c.green && c.red == c.blue; }

}  // namespace

void* OpenLightModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<LightModuleData>(instance, offset);
  // The entry size is fixed here, so plug-in sizes have to be registered before the module opens.
  data->lights = CreateFreeList(g_lightPluginRegistry.size, 20, 0);
  if (data->lights == nullptr) return nullptr;
  ++data->openCount;
  s_lightOffset = offset;
  return instance;
}

void* CloseLightModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<LightModuleData>(instance, offset);
  if (data->lights != nullptr) DestroyFreeList(data->lights);
  data->lights = nullptr;
  --data->openCount;
  s_lightOffset = -1;
  return instance;
}

Light* CreateLight(std::int32_t type) {
  LightModuleData* data = ModuleData();
  if (data == nullptr) return SetWorldError(ErrEngineNotStarted);
  auto* light = static_cast<Light*>(EngineAllocEntry(data->lights));
  if (light == nullptr) return SetWorldError(ErrOutOfMemory);
  light->header = ObjectHeader{kObjectTypeLight, static_cast<std::uint8_t>(type),
                               kLightLightsAtomics | kLightLightsSectors, kLightGrey, nullptr};
  InitFrameObjectLink(light, KeepLight);
  light->radius = 0.0f;
  light->color = LightColor{1.0f, 1.0f, 1.0f, 1.0f};
  light->cone = 1.0f;
  RingInit(&light->sectorTies);
  RingInit(&light->worldLink);
  // One less than the current stamp, so a new light differs from it; a stamp of 0 gives 65535.
  light->lastLightStamp = static_cast<std::uint16_t>(GetEngineInstance()->lightFrameStamp - 1);
  if (ConstructPlugins(&g_lightPluginRegistry, light) == nullptr) {
    EngineFreeEntry(data->lights, light);
    return nullptr;
  }
  return light;
}

bool DestroyLight(Light* light) {
  if (light == nullptr) return SetWorldError(ErrNullArgument);
  // Plug-in destructors run first, while the light still has its frame.
  DestructPlugins(&g_lightPluginRegistry, light);
  DetachObjectFromFrame(light);
  EngineFreeEntry(ModuleData()->lights, light);
  return true;
}

const Matrix* GetLightWorldMatrix(const Light* light) {
  static const Matrix identity = [] {
    Matrix m{};
    SetMatrixIdentity(&m);
    return m;
  }();
  Frame* frame = GetLightFrame(light);
  return frame != nullptr ? GetFrameWorldMatrix(frame) : &identity;
}

Light* SetLightRadius(Light* light, float radius) {
  light->radius = radius;
  // A new radius changes what the light reaches without moving it, so the frame is marked as if it
  // had moved.
  if (Frame* frame = GetLightFrame(light)) MarkFrameDirty(frame);
  return light;
}

Light* SetLightColor(Light* light, const LightColor* color) {
  light->color = *color;
  light->header.privateFlags = IsGrey(*color) ? kLightGrey : 0;
  return light;
}

// The negated range test also refuses NaN, which fails both comparisons. Angles 0 and pi are
// stored as -1 and 1.
Light* SetLightConeAngle(Light* light, float angle) {
  // The angle is in radians: a bound of 180 would let every angle up to
  // 180 radians through and wrap the cone round.
  // A refused angle is the caller's to handle: nothing is recorded.
  if (!(angle >= 0.0f && angle <= std::numbers::pi_v<float>)) return nullptr;
  light->cone = -std::cos(angle);
  return light;
}

float GetLightConeAngle(const Light* light) {
  const float c = -light->cone;
  // The clamps keep acos inside its domain, as ReadLight stores the file's cone value without a
  // range check. A new light's cone of 1 gives pi.
  if (c >= 1.0f) return 0.0f;
  if (c <= -1.0f) return std::numbers::pi_v<float>;
  return std::acos(c);
}

std::int32_t RegisterLightPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                 PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_lightPluginRegistry, size, pluginId, constructor, destructor, copier);
}

Light* ReadLight(BinaryStream* stream, std::uint32_t* limit) {
  std::uint8_t raw[24];
  std::uint32_t length = 0;
  if (!ReadWorldStruct(stream, limit, raw, 24, 24, &length)) return nullptr;
  // Surplus bytes are skipped before the light exists, so this failure has nothing to release.
  if (length > 24 && SkipStream(stream, length - 24) == nullptr) return nullptr;
  Light* light = CreateLight(raw[22]);
  if (light == nullptr) return nullptr;
  light->radius = LoadF32(raw);
  light->color = LightColor{LoadF32(raw + 4), LoadF32(raw + 8), LoadF32(raw + 12), 1.0f};
  // The file holds the cone in its stored form, so no cosine is taken.
  light->cone = LoadF32(raw + 16);
  light->header.flags = raw[20];
  light->header.privateFlags = IsGrey(light->color) ? kLightGrey : 0;
  // A failed extension read gives the light back rather than dropping it.
  if (ReadPluginData(&g_lightPluginRegistry, stream, light, limit) == nullptr) {
    DestroyLight(light);
    return nullptr;
  }
  return light;
}
