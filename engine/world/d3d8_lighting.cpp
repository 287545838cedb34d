// Device lights for engine lights: each light keeps one device light index
// for its lifetime, so the device layer's light cache sends a light again
// only when it changed; between objects only the enable states switch.
#include <cmath>
#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/light.h"
#include "engine/world/world.h"

namespace {

// A growing array of device light indices. Setting count to zero empties it but keeps the storage,
// so a new pass allocates nothing until it needs more than any earlier one; CloseD3D8Lighting
// releases it.
struct LightList {
  std::int32_t* indices;
  std::uint32_t count;
  std::uint32_t capacity;
};

// slots has one byte per device light index, nonzero while taken; used counts the taken ones and
// highest is the largest of them, or -1. Of the two lists one collects indices for the next object
// and the other remembers what the last lit object enabled. directional and local are templates
// that are refilled for each light.
struct LightingState {
  std::uint8_t* slots;
  std::uint32_t slotCapacity;
  std::uint32_t used;
  std::int32_t highest;
  LightList lists[2];
  std::int32_t current;  // lists[current] is the pass being set up
  std::uint32_t maxActive;
  D3DLIGHT8 directional;
  D3DLIGHT8 local;
  D3DLIGHT8 last;
};
LightingState s_light{nullptr, 0, 0, -1, {}, 0, 0xFFFFFFFFu, {}, {}, {}};
// Negative until the plugin is registered; GetD3D8LightExtension then returns null and the set-up
// functions skip the light.
std::int32_t s_extensionOffset = -1;

// Ignores an index that is out of range or already free, so a light that never took one can pass
// its -1.
void FreeIndex(std::int32_t index) {
  if (index < 0 || std::uint32_t(index) >= s_light.slotCapacity || !s_light.slots[index]) return;
  s_light.slots[index] = 0;
  --s_light.used;
  if (index == s_light.highest) {
    // highest must stay the largest taken index, because TakeIndex compares it with used to find
    // gaps. With 0, 1 and 4 taken, freeing 4 walks down past 3 and 2 and stops at 1; with nothing
    // left it ends at -1.
    std::int32_t h = index - 1;
    while (h >= 0 && !s_light.slots[h]) --h;
    s_light.highest = h;
  }
}

// Gives the light an index on first use; later calls return at once, which keeps the index stable.
// False means the table could not grow, and then nothing has changed.
bool TakeIndex(D3D8LightExtension* ext) {
  if (ext->index >= 0) return true;
  std::int32_t index;
  // Full table: sixteen more slots, of which the first goes to this light. The new bytes are
  // cleared because a realloc leaves them undefined, and a nonzero byte would count as taken.
  if (s_light.used == s_light.slotCapacity) {
    auto* grown = static_cast<std::uint8_t*>(EngineRealloc(s_light.slots, s_light.slotCapacity + 16));
    if (grown == nullptr) return false;
    std::memset(grown + s_light.slotCapacity, 0, 16);
    s_light.slots = grown;
    index = std::int32_t(s_light.slotCapacity);
    s_light.slotCapacity += 16;
    s_light.highest = index;
  } else if (std::int32_t(s_light.used) - 1 >= s_light.highest) {
    // Here the taken indices run from 0 to highest without a gap, so the next one up is free:
    // three taken and highest 2 gives 3.
    index = ++s_light.highest;
  } else {
    // There is a gap below highest, so the scan ends inside the table. With 0, 1 and 4 taken, used
    // - 1 is 2, less than 4, and the scan returns 2.
    index = 0;
    while (s_light.slots[index]) ++index;
  }
  s_light.slots[index] = 1;
  ++s_light.used;
  ext->index = index;
  return true;
}

// Grows by eight entries when full. On failure the list is unchanged and the index is left out, so
// ApplyD3D8Lights will not enable that light.
bool Append(LightList* list, std::int32_t index) {
  if (list->count == list->capacity) {
    auto* grown = static_cast<std::int32_t*>(EngineRealloc(list->indices, (list->capacity + 8) * sizeof(std::int32_t)));
    if (grown == nullptr) return false;
    std::memset(grown + list->capacity, 0, 8 * sizeof(std::int32_t));
    list->indices = grown;
    list->capacity += 8;
  }
  list->indices[list->count++] = index;
  return true;
}

void* ConstructExtension(void* object, std::int32_t offset, std::int32_t) {
  *PluginBlock<D3D8LightExtension>(object, offset) = D3D8LightExtension{-1, 1.0f, 0.0f, 5.0f};
  // An index of -1 means no device light yet; TakeIndex assigns one when the light is first set
  // up.
  return object;
}

void* DestructExtension(void* object, std::int32_t offset, std::int32_t) {
  D3D8LightExtension* ext = PluginBlock<D3D8LightExtension>(object, offset);
  FreeIndex(ext->index);
  // Back to -1, so that destructing the block again would free nothing.
  ext->index = -1;
  return object;
}

void* CopyExtension(void* to, const void* from, std::int32_t offset, std::int32_t) {
  std::memcpy(PluginBlock<D3D8LightExtension>(to, offset),
              PluginBlock<D3D8LightExtension>(const_cast<void*>(from), offset), sizeof(D3D8LightExtension));
  return to;
}

D3DCOLORVALUE Colour(const Light* light) {
  return D3DCOLORVALUE{light->color.red, light->color.green, light->color.blue, 1.0f};
}

D3DVECTOR Vec(const Vec3& v) { return D3DVECTOR{v.x, v.y, v.z}; }

// Sets the fields that the per-light code does not touch: specular and ambient stay black for
// every light, and the directional type and the local falloff stay fixed.
void ResetTemplates() {
  const D3DCOLORVALUE black{0, 0, 0, 1};
  s_light.directional = D3DLIGHT8{};
  s_light.directional.Type = D3DLIGHT_DIRECTIONAL;
  s_light.directional.Diffuse = s_light.directional.Specular = s_light.directional.Ambient = black;
  s_light.local = D3DLIGHT8{};
  s_light.local.Diffuse = s_light.local.Specular = s_light.local.Ambient = black;
  s_light.local.Falloff = 1.0f;
  float* ambient = DeviceAmbientColour();
  ambient[0] = ambient[1] = ambient[2] = 0.0f;
}

}  // namespace

bool RegisterD3D8LightExtension() {
  s_extensionOffset = RegisterLightPlugin(sizeof(D3D8LightExtension), kD3D8LightPluginId, ConstructExtension,
                                          DestructExtension, CopyExtension);
  return s_extensionOffset >= 0;
}

D3D8LightExtension* GetD3D8LightExtension(Light* light) {
  return s_extensionOffset < 0 ? nullptr : PluginBlock<D3D8LightExtension>(light, s_extensionOffset);
}

bool OpenD3D8Lighting() {
  // Closing first releases the tables of an earlier open, so opening twice does not leak.
  CloseD3D8Lighting();
  const DWORD most = GetD3D8Device() != nullptr ? GetDeviceCaps()->MaxActiveLights : 0;
  // Without a device, or when the caps report zero, the limit becomes the largest unsigned value
  // and ApplyD3D8Lights cuts nothing.
  s_light.maxActive = most == 0 ? 0xFFFFFFFFu : most;
  ResetTemplates();
  return true;
}

void CloseD3D8Lighting() {
  EngineFree(s_light.slots);
  s_light.slots = nullptr;
  s_light.slotCapacity = s_light.used = 0;
  s_light.highest = -1;
  for (LightList& list : s_light.lists) {
    EngineFree(list.indices);
    list = LightList{};
  }
  s_light.current = 0;
}

const D3DLIGHT8* GetLastD3D8Light() { return &s_light.last; }

// Starts the light set-up of a pass: clears the ambient sum, then walks the world's global lights
// whose flags share a bit with mask. The result is true as soon as one matches, even if it is a
// directional light that got no index.
bool SetGlobalD3D8Lights(std::uint32_t mask) {
  float* ambient = DeviceAmbientColour();
  ambient[0] = ambient[1] = ambient[2] = 0.0f;
  World* world = GetEngineInstance()->currentWorld;
  bool any = false;
  if (world != nullptr) {
    for (ListLink* l = world->globalLights.next; l != &world->globalLights; l = l->next) {
      Light* light = FromLink<Light>(l, offsetof(Light, worldLink));
      if ((light->header.flags & mask) == 0) continue;
      any = true;
      if (light->header.subType == kLightDirectional) {
        D3D8LightExtension* ext = GetD3D8LightExtension(light);
        if (ext == nullptr || !TakeIndex(ext)) continue;
        s_light.directional.Diffuse = Colour(light);
        s_light.directional.Direction = Vec(GetLightWorldMatrix(light)->at);
        // Kept for GetLastD3D8Light, whether or not the device accepts the light below.
        s_light.last = s_light.directional;
        if (SetDeviceLight(std::uint32_t(ext->index), &s_light.directional))
          Append(&s_light.lists[s_light.current], ext->index);
      } else {
        // Global lights that are not directional take no device light; their colours add up
        // without a clamp, so two reds of 0.6 give 1.2.
        ambient[0] += light->color.red;
        ambient[1] += light->color.green;
        ambient[2] += light->color.blue;
      }
    }
  }
  // The render state is plain white or zero; the summed colour itself stays in the array from
  // DeviceAmbientColour.
  SetDeviceRenderState(D3DRS_AMBIENT, any ? 0xFFFFFFFFu : 0u);
  return any;
}

// Fills the shared local template from the light, sends it to the device and adds its index to the
// current list. True means the device took the light; callers merge that into the flag that says
// whether there is any lighting.
bool SetLocalD3D8Light(Light* light) {
  D3D8LightExtension* ext = GetD3D8LightExtension(light);
  if (ext == nullptr || !TakeIndex(ext)) return false;
  const float radius = light->radius;
  // Must come before the attenuation terms, which divide by the radius.
  if (radius == 0.0f) return false;
  const Matrix* m = GetLightWorldMatrix(light);
  D3DLIGHT8& t = s_light.local;
  t.Diffuse = Colour(light);
  t.Position = Vec(m->pos);
  t.Range = radius;
  t.Attenuation0 = ext->constant;
  t.Attenuation1 = ext->linear / radius;
  // Scaling by the radius gives every light the same fade relative to its size. With constant 1,
  // linear 0, quadratic 5 and radius 10 this is 0.05, and at distance 10 the divisor is 1 + 0.05 *
  // 100 = 6, as it is at the edge of any other radius.
  t.Attenuation2 = ext->quadratic / (radius * radius);
  constexpr float kPi = 3.1415927f;
  switch (light->header.subType) {
    case kLightPoint:
      t.Type = D3DLIGHT_POINT;
      // The template may still hold the direction and angles of an earlier spot light.
      t.Direction = D3DVECTOR{0, 0, 0};
      t.Theta = t.Phi = 0;
      break;
    case kLightSpot: {
      t.Type = D3DLIGHT_SPOT;
      t.Direction = Vec(m->at);
      // A cone wider than a half turn would ask the device for more than
      // the whole sphere: keep phi at pi.
      t.Phi = std::fmin(2.0f * GetLightConeAngle(light), kPi);
      // An inner cone as wide as the outer one gives full light up to a hard edge. At the clamp,
      // theta is kept just below phi: a cone angle of 2 doubles to 4, phi becomes pi and theta pi
      // - 0.001.
      t.Theta = t.Phi < kPi ? t.Phi : t.Phi - 0.001f;
      break;
    }
    case kLightSoftSpot:
      t.Type = D3DLIGHT_SPOT;
      t.Direction = Vec(m->at);
      // No inner cone, so the light fades all the way from the axis to the edge.
      t.Theta = 0;
      t.Phi = std::fmin(2.0f * GetLightConeAngle(light), kPi);
      break;
    default: return false;
  }
  s_light.last = t;
  if (!SetDeviceLight(std::uint32_t(ext->index), &t)) return false;
  Append(&s_light.lists[s_light.current], ext->index);
  return true;
}

// Call this last, after the global and local lights of the object were collected; it turns the
// current list into device enable states and then swaps the lists.
void ApplyD3D8Lights(bool any) {
  LightList& now = s_light.lists[s_light.current];
  LightList& before = s_light.lists[1 - s_light.current];
  if (!any) {
    // Lighting off makes the enabled lights irrelevant: they stay as they are
    // (and stay the previous list), so that lit and unlit objects in turn do
    // not switch the same lights off and on again. The next lit object
    // switches off what it does not use.
    now.count = 0;
    SetDeviceRenderState(D3DRS_LIGHTING, FALSE);
    return;
  }
  // Lights beyond the device limit are dropped from the end, so those collected first win.
  if (now.count > s_light.maxActive) now.count = s_light.maxActive;
  // Unused lights go off before new ones come on, so that the switch does not pass the active
  // limit halfway. With 0 and 3 before and 3 and 5 now, 0 is disabled, then 3 and 5 are enabled.
  for (std::uint32_t i = 0; i < before.count; ++i) {
    bool kept = false;
    for (std::uint32_t j = 0; j < now.count && !kept; ++j) kept = now.indices[j] == before.indices[i];
    if (!kept) EnableDeviceLight(std::uint32_t(before.indices[i]), false);
  }
  for (std::uint32_t j = 0; j < now.count; ++j) EnableDeviceLight(std::uint32_t(now.indices[j]), true);
  // The old list becomes the one to fill after the swap, so it has to start empty; the list just
  // enabled becomes the one to compare with.
  before.count = 0;
  s_light.current = 1 - s_light.current;
  SetDeviceRenderState(D3DRS_LIGHTING, TRUE);
}
