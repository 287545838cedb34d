// Lights: directional and ambient lights that reach a whole world, and
// point and spot lights with a position, radius and cone that are tied to
// the world sectors they reach.
#pragma once

#include <cstdint>

#include "engine/core/frame/frame.h"
#include "engine/world/world_common.h"

struct BinaryStream;
struct FreeList;

enum LightType : std::uint8_t {
  kLightDirectional = 1,
  kLightAmbient = 2,
  kLightPoint = 0x80,
  kLightSpot = 0x81,
  kLightSoftSpot = 0x82,
};

inline constexpr std::uint8_t kObjectTypeLight = 3;
inline constexpr std::uint8_t kLightLightsAtomics = 0x01;
inline constexpr std::uint8_t kLightLightsSectors = 0x02;
inline constexpr std::uint8_t kLightGrey = 0x01;  // private flag: red = green = blue

struct LightColor {
  float red;
  float green;
  float blue;
  float alpha;
};

struct Light {
  ObjectHeader header;  // sub-type: the LightType
  FrameObjectLink frameLink;
  float radius;
  LightColor color;
  float cone;           // minus the cosine of the cone angle
  ListLink sectorTies;  // the light's ties to world sectors
  ListLink worldLink;   // in one of its world's light lists
  std::uint16_t lastLightStamp;
};

inline bool IsLocalLight(const Light* light) { return light->header.subType >= 0x80; }
inline Frame* GetLightFrame(const Light* light) { return static_cast<Frame*>(light->header.frame); }
// Where a light stands and faces: its frame's world matrix, or the identity
// (the origin, facing +z) for a light without a frame.
const Matrix* GetLightWorldMatrix(const Light* light);

struct LightModuleData {
  FreeList* lights;
  std::int32_t openCount;
};

extern PluginRegistry g_lightPluginRegistry;

void* OpenLightModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseLightModule(void* instance, std::int32_t offset, std::int32_t size);

Light* CreateLight(std::int32_t type);
// Leaves its group and releases its sector ties (through its plug-in data);
// the caller removes it from a world first.
bool DestroyLight(Light* light);
inline Light* SetLightFrame(Light* light, Frame* frame) {
  return static_cast<Light*>(AttachObjectToFrame(light, frame));
}
Light* SetLightRadius(Light* light, float radius);
Light* SetLightColor(Light* light, const LightColor* color);
// Radians, 0 to pi; anything else is refused (null, light unchanged).
Light* SetLightConeAngle(Light* light, float angle);
float GetLightConeAngle(const Light* light);

std::int32_t RegisterLightPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                 PluginDestructor destructor, PluginCopier copier);

// The stream is just after chunk 18's header; limit is its length.
Light* ReadLight(BinaryStream* stream, std::uint32_t* limit);
