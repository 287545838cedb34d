// The effects render path on the Direct3D 8 device: two all-in-one pipelines
// (atomics, world sectors) whose render callback draws each mesh by the
// effects type of its material, in the form the device's caps allow.
#pragma once

#include <cstdint>

#include "engine/plugins/material_effects.h"
#include "engine/plugins/material_effects_forms.h"

struct InstanceHeader;
struct InstancedMesh;
struct Pipeline;

// Made with the module's first open, gone with its last close.
bool OpenMaterialEffectsRenderPath();
void CloseMaterialEffectsRenderPath();

// What the render path read of the caps and the shaders it made.
struct EffectsRenderState {
  Pipeline* atomicPipeline;
  Pipeline* sectorPipeline;
  EffectsDeviceCaps caps;
  DWORD bumpShader;
  DWORD envOverBaseShader;
  DWORD envOnlyShader;
  DWORD bumpEnvShader;
  bool modulate2xChecked;  // the device was asked once whether it draws the MODULATE2X form
};
EffectsRenderState& MaterialEffectsRender();

// One mesh as the forms draw it.
struct EffectsMesh {
  InstancedMesh* mesh;
  Material* material;
  void* object;
  std::int32_t kind;
  std::uint32_t flags;  // geometry (or world) flags
  bool lighting;
  bool textured() const { return (flags & (0x04 | 0x80)) != 0; }
  Texture* base() const;
};

// The pieces the forms share (material_effects_render.cpp).
// The base on stage 0 and blending as a plain mesh has them; then its draw.
void SetEffectsMeshStates(const EffectsMesh& m);
void DrawEffectsMeshDefault(const EffectsMesh& m);
void DrawEnvMapPass(const EffectsMesh& m, const EnvMapSlot& env);
void SetEnvMapStage(std::uint32_t stage, const EnvMapSlot& env);
void ClearEnvMapStage(std::uint32_t stage);
// Both rasters flagged kRasterSeparatePass and different.
bool RastersDrawnApart(const Texture* a, const Texture* b);
bool TextureHasAlpha(const Texture* t);

// The bump map of slot 0 and, for type 3, the environment map of slot 1
// (material_effects_bump.cpp); the dual texture (material_effects_dual.cpp).
void DrawBumpMap(const EffectsMesh& m, const BumpMapSlot& bump, const EnvMapSlot* env);
void DrawDualTexture(const EffectsMesh& m, const DualSlot& dual);
