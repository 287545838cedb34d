// The effects pipelines and their render callback: the module's caps and
// shaders, the default draw of a mesh and the environment map's forms.
#include "engine/plugins/material_effects_render.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/world/atomic.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/material.h"
#include "engine/world/mesh.h"
#include "engine/world/world.h"

namespace {

// The module's one shared state, filled by OpenMaterialEffectsRenderPath and zeroed by
// CloseMaterialEffectsRenderPath. MaterialEffectsRender hands it out by reference, and the dual
// texture path writes to it when the device refuses MODULATE2X. A shader handle of 0 means there
// is no shader.
EffectsRenderState s_render{};

// ps.1.0 byte code. t0..t2 the textures of stages 0..2, v0 the diffuse
// colour, c0 the environment coefficient.
constexpr DWORD kVersion = 0xFFFF0100, kEnd = 0x0000FFFF;
constexpr DWORD kAdd = 2, kMad = 4, kMul = 5, kTex = 66;
enum Reg : DWORD { R = 0, V = 1, C = 2, T = 3 };
// A destination token: bit 31 marks a parameter, the register type starts at bit 28, the index is
// in the low bits and 0xF at bit 16 writes all four channels. Dst(T, 1) is 0xB00F0001.
constexpr DWORD Dst(Reg type, DWORD index) { return 0x80000000u | DWORD(type) << 28 | index | 0xFu << 16; }
// A source token has a swizzle where the destination has its write mask: 0xE4 reads the channels
// in order, 0xFF reads alpha into all of them. Modifier 6 at bit 24 takes 1 - x. Src(T, 0, true,
// true), which is 1 - t0.a, is 0xB6FF0000.
constexpr DWORD Src(Reg type, DWORD index, bool alpha = false, bool complement = false) {
  return 0x80000000u | DWORD(type) << 28 | index | (alpha ? 0xFFu : 0xE4u) << 16 | (complement ? 6u : 0u) << 24;
}

// t0 x (1 - t0.a) x d + t1 x t1.a x d: the colour lit where the height rises
// towards the light and shaded where it falls.
constexpr DWORD kBumpCode[] = {kVersion,
                               kTex,
                               Dst(T, 0),
                               kTex,
                               Dst(T, 1),
                               kMul,
                               Dst(R, 0),
                               Src(T, 0),
                               Src(T, 0, true, true),
                               kMul,
                               Dst(R, 1),
                               Src(T, 1),
                               Src(T, 1, true),
                               kAdd,
                               Dst(R, 0),
                               Src(R, 0),
                               Src(R, 1),
                               kMul,
                               Dst(R, 0),
                               Src(R, 0),
                               Src(V, 0),
                               kEnd};
// t0 x d + t1 x t1.a x c0
constexpr DWORD kEnvOverBaseCode[] = {
    kVersion,  kTex,      Dst(T, 0),       kTex, Dst(T, 1), kMul,      Dst(R, 0), Src(T, 0), Src(V, 0), kMul,
    Dst(R, 1), Src(T, 1), Src(T, 1, true), kMad, Dst(R, 0), Src(R, 1), Src(C, 0), Src(R, 0), kEnd};
// t0 x t0.a x c0 + d
constexpr DWORD kEnvOnlyCode[] = {kVersion, kTex,      Dst(T, 0), kMul,      Dst(R, 0), Src(T, 0), Src(T, 0, true),
                                  kMad,     Dst(R, 0), Src(R, 0), Src(C, 0), Src(V, 0), kEnd};
// the bump result + t2 x t2.a x c0
constexpr DWORD kBumpEnvCode[] = {kVersion,
                                  kTex,
                                  Dst(T, 0),
                                  kTex,
                                  Dst(T, 1),
                                  kTex,
                                  Dst(T, 2),
                                  kMul,
                                  Dst(R, 0),
                                  Src(T, 0),
                                  Src(T, 0, true, true),
                                  kMul,
                                  Dst(R, 1),
                                  Src(T, 1),
                                  Src(T, 1, true),
                                  kAdd,
                                  Dst(R, 0),
                                  Src(R, 0),
                                  Src(R, 1),
                                  kMul,
                                  Dst(R, 0),
                                  Src(R, 0),
                                  Src(V, 0),
                                  kMul,
                                  Dst(R, 1),
                                  Src(T, 2),
                                  Src(T, 2, true),
                                  kMad,
                                  Dst(R, 0),
                                  Src(R, 1),
                                  Src(C, 0),
                                  Src(R, 0),
                                  kEnd};
// Skips handles that are 0 and zeroes the rest after deletion, so it also works on a partly
// created set and can be called twice.
void DeleteShaders() {
  for (DWORD* s :
       {&s_render.bumpShader, &s_render.envOverBaseShader, &s_render.envOnlyShader, &s_render.bumpEnvShader}) {
    if (*s != 0) DeleteDevicePixelShader(*s);
    *s = 0;
  }
}

// All four or none: a form is only chosen when its shader exists.
bool CreateShaders() {
  // Reads the device's own answer in caps.pixelShaders, so the caps must be filled in before this
  // call.
  if (GetD3D8Device() == nullptr || !s_render.caps.pixelShaders) return false;
  // The chain stops at the first failure. The handles after it are still 0, and DeleteShaders
  // releases those created before it.
  const bool ok = CreateDevicePixelShader(kBumpCode, &s_render.bumpShader) &&
                  CreateDevicePixelShader(kEnvOverBaseCode, &s_render.envOverBaseShader) &&
                  CreateDevicePixelShader(kEnvOnlyCode, &s_render.envOnlyShader) &&
                  CreateDevicePixelShader(kBumpEnvCode, &s_render.bumpEnvShader);
  if (!ok) DeleteShaders();
  return ok;
}

// Builds a pipeline with the one node of the definition and hooks the render callback to it. The
// caller owns the result; on failure the half-built pipeline is destroyed and null is returned.
Pipeline* MakePipeline(NodeDefinition* definition, AllInOneRenderFn render) {
  Pipeline* pipeline = CreatePipeline();
  if (pipeline == nullptr) return nullptr;
  pipeline->ownerId = kMaterialEffectsPluginId;
  if (LockPipeline(pipeline) == nullptr || AddPipelineFragment(pipeline, nullptr, definition, nullptr) == nullptr ||
      UnlockPipeline(pipeline) == nullptr) {
    DestroyPipeline(pipeline);
    return nullptr;
  }
  PipelineNode* node = FindPipelineNode(pipeline, definition->name, nullptr, nullptr);
  if (node == nullptr) {
    DestroyPipeline(pipeline);
    return nullptr;
  }
  SetAllInOneRenderCallback(node, render);
  return pipeline;
}

// The vectors become rows, with 0, 0, 0, 1 as the fourth column, to suit Direct3D's row-vector
// convention; the position lands in the last row.
D3DMATRIX ToD3D(const Matrix& m) {
  return {{{m.right.x, m.right.y, m.right.z, 0, m.up.x, m.up.y, m.up.z, 0, m.at.x, m.at.y, m.at.z, 0, m.pos.x, m.pos.y,
            m.pos.z, 1}}};
}

// Camera-space normals to the texture: (x, y) to (0.5 x + 0.5, -0.5 y + 0.5),
// first through the environment frame when there is one.
D3DMATRIX EnvMapTransform(Frame* frame) {
  // A normal facing the viewer, (0, 0), lands in the middle of the texture at (0.5, 0.5); (1, 0)
  // lands at (1, 0.5) and (0, 1) at (0.5, 0), since v runs downwards.
  Matrix fixed{};
  fixed.right = {0.5f, 0, 0};
  fixed.up = {0, -0.5f, 0};
  fixed.at = {0, 0, 1};
  fixed.pos = {0.5f, 0.5f, 0};
  Camera* camera = GetEngineInstance()->currentCamera;
  Frame* cameraFrame = camera != nullptr ? GetCameraFrame(camera) : nullptr;
  // With no environment frame, or no current camera to relate it to, the mapping depends on the
  // camera-space normal alone. A frame matrix that cannot be inverted ends the same way.
  if (frame == nullptr || cameraFrame == nullptr) return ToD3D(fixed);
  Matrix inverse{}, m{}, out{};
  if (InvertMatrix(&inverse, GetFrameWorldMatrix(frame)) == nullptr) return ToD3D(fixed);
  MultiplyMatrix(&m, &inverse, GetFrameWorldMatrix(cameraFrame));
  m.right = m.right * -1.0f;
  // Normals are directions. A position left in the matrix would slide the texture as the camera
  // moves away from the frame.
  m.pos = {0, 0, 0};
  m.flags = 0;
  MultiplyMatrix(&out, &m, &fixed);
  return ToD3D(out);
}

// Shader 0 draws with the fixed-function stages. The shader is unbound after the draw because one
// left bound would override the stage states of later draws.
void DrawWithShader(const EffectsMesh& m, DWORD shader) {
  SetDevicePixelShader(shader);
  SetDeviceVertexShader(m.mesh->vertexFormat);
  DrawInstancedMesh(m.mesh);
  SetDevicePixelShader(0);
}

void SetBaseStage(const EffectsMesh& m) {
  Texture* base = m.base();
  if (base != nullptr) {
    const D3D8TextureParts parts{base->raster, base->filterAddressing};
    SetDeviceTexture(&parts, 0);
  } else {
    // An untextured mesh has to unbind stage 0, or it would be drawn with the texture of the mesh
    // before it.
    SetDeviceTexture(nullptr, 0);
  }
}

void SetMeshBlending(const EffectsMesh& m) {
  // Blending is needed when either source of alpha can be below full: the vertex colours or the
  // material's own alpha.
  SetDeviceVertexAlpha(m.mesh->vertexAlpha != 0 || m.material->color.alpha != 255);
  // The material source counts only while the device does the lighting. A mesh with vertex alpha
  // takes its diffuse from the vertices, as the material's single alpha would replace theirs.
  if (m.lighting)
    SetDeviceRenderState(D3DRS_DIFFUSEMATERIALSOURCE, m.mesh->vertexAlpha ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
}

// Environment map of slot 0 (type 2).
void DrawEnvMap(const EffectsMesh& m, const EnvMapSlot& env) {
  const std::int32_t intensity = EnvMapIntensity(env.coefficient);
  // The texture may be null here: RastersDrawnApart and TextureHasAlpha both answer false for
  // null, and the first field then leads to kNone.
  const EnvMapCase c{env.texture != nullptr && env.texture->raster != nullptr, RastersDrawnApart(m.base(), env.texture),
                     TextureHasAlpha(env.texture), intensity, m.textured()};
  switch (ChooseEnvMapForm(s_render.caps, c)) {
    case EnvMapForm::kNone: DrawEffectsMeshDefault(m); return;
    case EnvMapForm::kMultiPass:
      // The base goes first; DrawEnvMapPass adds the environment to the frame it leaves.
      DrawEffectsMeshDefault(m);
      DrawEnvMapPass(m, env);
      return;
    case EnvMapForm::kPixelShader: {
      // The shader gets the coefficient itself, not the rounded intensity. ps.1.0 holds constants
      // to -1..1, so a value above 1 means full intensity here too.
      const float c0[4] = {env.coefficient, env.coefficient, env.coefficient, env.coefficient};
      SetDevicePixelShaderConstant(0, c0, 1);
      SetMeshBlending(m);
      // The stage must match the shader: kEnvOverBaseCode reads the base from t0 and the
      // environment from t1, while kEnvOnlyCode reads the environment from t0.
      const std::uint32_t stage = m.textured() ? 1 : 0;
      if (stage == 1) SetBaseStage(m);
      SetEnvMapStage(stage, env);
      DrawWithShader(m, stage == 1 ? s_render.envOverBaseShader : s_render.envOnlyShader);
      ClearEnvMapStage(stage);
      return;
    }
    case EnvMapForm::kSinglePass: {
      SetMeshBlending(m);
      if (intensity != 255 || m.textured()) {
        SetBaseStage(m);
        SetEnvMapStage(1, env);
        // At full intensity no factor is needed, and a plain add of the environment to the lit
        // base does without MULTIPLYADD.
        if (intensity == 255) {
          SetDeviceTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
        } else {
          // The multiplication copies the intensity into all four bytes: 128 becomes 0x80808080.
          // The stage then gives current + environment x factor, so an environment value of 200
          // adds about 100.
          SetDeviceRenderState(D3DRS_TEXTUREFACTOR, DWORD(intensity) * 0x01010101u);
          SetDeviceTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
          SetDeviceTextureStageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
          SetDeviceTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        }
        SetDeviceTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        if (intensity == 255) SetDeviceTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        // The environment adds colour only; the alpha of stage 0 passes through, so the mesh
        // blends as it would without the effect.
        SetDeviceTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        SetDeviceTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        DrawWithShader(m, 0);
        ClearEnvMapStage(1);
      } else {
        // An untextured mesh at full intensity needs one stage: its arguments are already texture
        // and diffuse, so changing the operation to an add gives environment plus light. This is
        // how a device with a single blend stage can draw it.
        SetEnvMapStage(0, env);
        SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
        DrawWithShader(m, 0);
        ClearEnvMapStage(0);
      }
      return;
    }
  }
}

// Chooses the draw by effect type, but only when the slots hold the kinds that type expects;
// otherwise the mesh falls to the default draw. The slots are null only without effects, and the
// type is then kEffectsNone, which reads none. The combined type keeps the bump map in slot 0 and
// the environment in slot 1.
void RenderMesh(const EffectsMesh& m) {
  const MaterialEffects* e = GetMaterialEffects(m.material);
  const std::int32_t type = e != nullptr ? e->type : kEffectsNone;
  const EffectSlot* s = e != nullptr ? e->slots : nullptr;
  switch (type) {
    case kEffectsBumpMap:
      if (s[0].kind == kSlotBumpMap) return DrawBumpMap(m, s[0].bump, nullptr);
      break;
    case kEffectsEnvMap:
      if (s[0].kind == kSlotEnvMap) return DrawEnvMap(m, s[0].env);
      break;
    case kEffectsBumpEnvMap:
      if (s[0].kind == kSlotBumpMap && s[1].kind == kSlotEnvMap) return DrawBumpMap(m, s[0].bump, &s[1].env);
      break;
    case kEffectsDual:
      if (s[0].kind == kSlotDual) return DrawDualTexture(m, s[0].dual);
      break;
    default: break;
  }
  DrawEffectsMeshDefault(m);
}

// The callback of both pipelines. It sets the states shared by the whole instance once, then sets
// the material and picks the effect for each mesh.
void EffectsRender(InstanceHeader* data, void* object, std::int32_t kind, std::uint32_t flags) {
  DWORD lighting = 0;
  GetDeviceRenderState(D3DRS_LIGHTING, &lighting);
  const bool prelit = (flags & 0x08) != 0;
  // Unlit and without colours everything is drawn black, as plain meshes are.
  if (!lighting && !prelit) return DefaultAllInOneRender(data, object, kind, flags);
  // Prelit colours enter as the emissive term, so they add to the computed light. Without them the
  // vertex colours are switched off and the material supplies that term.
  SetDeviceRenderState(D3DRS_COLORVERTEX, prelit);
  SetDeviceRenderState(D3DRS_EMISSIVEMATERIALSOURCE, prelit ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
  SetAllInOneClipping(object, kind);
  InstancedMesh* meshes = GetInstancedMeshes(data);
  for (std::uint16_t i = 0; i < data->meshCount; ++i) {
    InstancedMesh* im = &meshes[i];
    // A mesh without vertices or material is skipped; the rest of the instance is still drawn.
    if (im->vertexBuffer == nullptr || im->material == nullptr) continue;
    const EffectsMesh m{im, im->material, object, kind, flags, lighting != 0};
    // The device material matters only to device lighting, so unlit draws leave it alone.
    if (m.lighting) SetDeviceMaterial(&im->material->color, &im->material->surface, (flags & 0x40) != 0);
    RenderMesh(m);
  }
}

}  // namespace

EffectsRenderState& MaterialEffectsRender() { return s_render; }

// Null for an untextured mesh even if its material has a texture, so callers take one null test
// for both cases.
Texture* EffectsMesh::base() const { return textured() && material != nullptr ? material->texture : nullptr; }

// True only for two different rasters that both carry the flag; the dual texture and environment
// map paths then give up drawing both in one pass. One raster used twice does not count, and a
// missing one gives false.
bool RastersDrawnApart(const Texture* a, const Texture* b) {
  if (a == nullptr || b == nullptr || a->raster == nullptr || b->raster == nullptr) return false;
  return a->raster != b->raster && (a->raster->privateFlags & kRasterSeparatePass) &&
         (b->raster->privateFlags & kRasterSeparatePass);
}

bool TextureHasAlpha(const Texture* t) { return t != nullptr && t->raster != nullptr && HasRasterAlpha(t->raster); }

void SetEffectsMeshStates(const EffectsMesh& m) {
  SetBaseStage(m);
  SetMeshBlending(m);
}

// Sets no stage operations. It relies on stage 0 being texture times diffuse and the later stages
// being off, which is why the effect paths put the stages back after drawing.
void DrawEffectsMeshDefault(const EffectsMesh& m) {
  SetEffectsMeshStates(m);
  DrawWithShader(m, 0);
}

// Needs a texture that is not null, which the callers here test first. The coordinates come from
// the camera-space normal, so the mesh's own set is not read, and the transform turns them into
// two texture coordinates.
void SetEnvMapStage(std::uint32_t stage, const EnvMapSlot& env) {
  const D3D8TextureParts parts{env.texture->raster, env.texture->filterAddressing};
  SetDeviceTexture(&parts, stage);
  SetDeviceTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  SetDeviceTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  const D3DMATRIX transform = EnvMapTransform(env.frame);
  SetDeviceTransform(D3DTS_TEXTURE0 + stage, &transform);
}

// Stage 0 goes back to texture times diffuse because plain meshes draw with it, while a later
// stage is switched off. Writing the bare stage number as coordinate index also removes the
// generated-normal mode, which shares that state.
void ClearEnvMapStage(std::uint32_t stage) {
  SetDeviceTexture(nullptr, stage);
  SetDeviceTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
  SetDeviceTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  if (stage == 0) {
    SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetDeviceTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetDeviceTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  } else {
    SetDeviceTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SetDeviceTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
}

// The environment added over what is drawn: its own pass, unlit, without z
// writes and with black fog, blended by source alpha onto the frame.
void DrawEnvMapPass(const EffectsMesh& m, const EnvMapSlot& env) {
  const std::int32_t intensity = EnvMapIntensity(env.coefficient);
  if (env.texture == nullptr || env.texture->raster == nullptr || intensity == 0) return;
  DWORD lighting = 0, fog = 0;
  GetDeviceRenderState(D3DRS_LIGHTING, &lighting);
  GetDeviceRenderState(D3DRS_FOGENABLE, &fog);
  const bool zWrite = GetDeviceZWrite(), vertexAlpha = GetDeviceVertexAlpha();
  const std::uint32_t fogColour = GetDeviceFogColour();
  SetEnvMapStage(0, env);
  SetDeviceVertexAlpha(true);
  // Source alpha and one: the result is frame + environment x alpha, so the pass can only
  // brighten.
  SetDeviceSrcBlend(5);
  SetDeviceDestBlend(2);
  SetDeviceTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  if (intensity == 255) {
    SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  } else {
    // Below full intensity the colour is scaled before blending: at intensity 64 an environment
    // value of 200 becomes about 50, and with an alpha of 1 that is what the frame gains.
    SetDeviceRenderState(D3DRS_TEXTUREFACTOR, DWORD(intensity) * 0x01010101u);
    SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetDeviceTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  }
  SetDeviceRenderState(D3DRS_LIGHTING, FALSE);
  SetDeviceZWrite(false);
  // The base pass already carries the fog. Black fog fades the added colour instead: half fogged,
  // a value of 100 adds 50, and fully fogged it adds nothing.
  if (fog) SetDeviceFogColour(0);
  DrawWithShader(m, 0);
  if (fog) SetDeviceFogColour(fogColour);
  SetDeviceZWrite(zWrite);
  SetDeviceRenderState(D3DRS_LIGHTING, lighting);
  ClearEnvMapStage(0);
  // The blend factors return to source alpha and inverse source alpha whatever they were before,
  // while vertex alpha gets back its value from entry.
  SetDeviceSrcBlend(5);
  SetDeviceDestBlend(6);
  SetDeviceVertexAlpha(vertexAlpha);
}

bool OpenMaterialEffectsRenderPath() {
  // Forgets any handles without releasing them, so an open path must be closed before it is opened
  // again.
  s_render = EffectsRenderState{};
  s_render.caps = ReadEffectsDeviceCaps(*GetDeviceCaps());
  // The device's answer is replaced by whether the shaders were really created. If they were not,
  // ChooseEnvMapForm sends environments with alpha to the multi-pass form, and opening still
  // succeeds.
  s_render.caps.pixelShaders = CreateShaders();
  s_render.atomicPipeline = MakePipeline(GetAtomicAllInOneNodeDefinition(), EffectsRender);
  s_render.sectorPipeline = MakePipeline(GetWorldSectorAllInOneNodeDefinition(), EffectsRender);
  // Both pipelines are required; if either is missing, everything made so far is released.
  if (s_render.atomicPipeline == nullptr || s_render.sectorPipeline == nullptr) {
    CloseMaterialEffectsRenderPath();
    return false;
  }
  return true;
}

// Also cleans up after a partly failed open, since each handle is tested on its own.
void CloseMaterialEffectsRenderPath() {
  if (s_render.atomicPipeline != nullptr) DestroyPipeline(s_render.atomicPipeline);
  if (s_render.sectorPipeline != nullptr) DestroyPipeline(s_render.sectorPipeline);
  // With no device there is nothing to delete the shaders from, and the reset below just drops
  // their handles. It also clears modulate2xChecked, so the next open asks the device again.
  if (GetD3D8Device() != nullptr) DeleteShaders();
  s_render = EffectsRenderState{};
}
