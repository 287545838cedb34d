// The material-effects plug-in: emboss bump maps, environment maps, both, or
// a second texture blended over the base, kept as a record on materials and
// streamed with them; and a flag on atomics and world sectors that asks for
// the effects pipeline.
#pragma once

#include <cstdint>

struct Atomic;
struct Pipeline;
struct Frame;
struct Material;
struct Texture;
struct WorldSector;

inline constexpr std::uint32_t kMaterialEffectsPluginId = 0x120;

enum MaterialEffectsType : std::int32_t {
  kEffectsNone = 0,
  kEffectsBumpMap = 1,
  kEffectsEnvMap = 2,
  kEffectsBumpEnvMap = 3,
  kEffectsDual = 4,
};

enum EffectSlotKind : std::int32_t { kSlotNone = 0, kSlotBumpMap = 1, kSlotEnvMap = 2, kSlotDual = 4 };

struct BumpMapSlot {
  Frame* frame;        // null: the current camera's frame
  Texture* texture;    // the combined texture drawn (owned reference)
  Texture* source;     // the bump source (owned reference)
  float coefficient;   // stored negated
  float inverseWidth;  // 1 / width of the bump texture's raster, or of the material's texture
};

struct EnvMapSlot {
  Frame* frame;  // null: fixed mapping
  Texture* texture;
  float coefficient;
  std::int32_t frameBufferAlpha;
};

struct DualSlot {
  Texture* texture;
  std::int32_t sourceBlend, destinationBlend;
};

struct EffectSlot {
  union {
    BumpMapSlot bump;
    EnvMapSlot env;
    DualSlot dual;
  };
  EffectSlotKind kind;
};

struct MaterialEffects {
  EffectSlot slots[2];
  std::int32_t type;
};

// Registers the module, the material extension and its stream, the atomic
// extension and its stream, the world-sector extension and its stream; 1, or
// 0 at the first failure.
int AttachMaterialEffectsPlugin();

Material* SetMaterialEffects(Material* material, std::int32_t type);
std::int32_t GetMaterialEffectsType(const Material* material);
const MaterialEffects* GetMaterialEffects(const Material* material);

Frame* GetMaterialBumpMapFrame(const Material* material);
Material* SetMaterialBumpMapFrame(Material* material, Frame* frame);
float GetMaterialBumpMapCoefficient(const Material* material);
Material* SetMaterialBumpMapCoefficient(Material* material, float coefficient);
// Builds the bump texture from the material's texture and t (null: none) and
// keeps t as the bump source. A bump texture that cannot be made leaves the
// slot without one; the inverse width then comes from the material's texture,
// or is 0.
Material* SetMaterialBumpMapTexture(Material* material, Texture* texture);
// The combined texture of a bump map: the base's colour (opaque white without
// a base) with the bump picture's brightness as its alpha; null on failure.
Texture* CreateBumpMapTexture(Texture* base, Texture* bump);

Texture* GetMaterialEnvMapTexture(const Material* material);
Material* SetMaterialEnvMapTexture(Material* material, Texture* texture);
Frame* GetMaterialEnvMapFrame(const Material* material);
Material* SetMaterialEnvMapFrame(Material* material, Frame* frame);
float GetMaterialEnvMapCoefficient(const Material* material);
Material* SetMaterialEnvMapCoefficient(Material* material, float coefficient);
std::int32_t GetMaterialEnvMapFrameBufferAlpha(const Material* material);
Material* SetMaterialEnvMapFrameBufferAlpha(Material* material, std::int32_t flag);

Texture* GetMaterialDualTexture(const Material* material);
Material* SetMaterialDualTexture(Material* material, Texture* texture);
const Material* GetMaterialDualBlendModes(const Material* material, std::int32_t* source, std::int32_t* destination);
Material* SetMaterialDualBlendModes(Material* material, std::int32_t source, std::int32_t destination);

// The effects pipelines, from the first engine start to the last stop.
Pipeline* GetMaterialEffectsAtomicPipeline();
Pipeline* GetMaterialEffectsWorldSectorPipeline();

Atomic* EnableAtomicMaterialEffects(Atomic* atomic);
bool AtomicHasMaterialEffects(const Atomic* atomic);
WorldSector* EnableWorldSectorMaterialEffects(WorldSector* sector);
bool WorldSectorHasMaterialEffects(const WorldSector* sector);
