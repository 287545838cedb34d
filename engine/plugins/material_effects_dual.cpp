// Dual texture: a second texture blended over the base, in one multi-texture
// pass where the device's stages can express the blend, else in a second
// blended pass.
#include "engine/core/image/texture.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/plugins/material_effects_render.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/material.h"

namespace {

// Direct3D blend factors, as the engine's blend modes number them.
constexpr std::int32_t kZero = 1, kOne = 2, kSrcColour = 3, kSrcAlpha = 5, kInvSrcAlpha = 6, kDestColour = 9;

// Writes only the colour half of a stage. The alpha half keeps what it had, so a caller that needs
// other alpha follows up with AlphaStage.
void Stage(std::uint32_t stage, DWORD op, DWORD arg1, DWORD arg2) {
  SetDeviceTextureStageState(stage, D3DTSS_COLOROP, op);
  SetDeviceTextureStageState(stage, D3DTSS_COLORARG1, arg1);
  SetDeviceTextureStageState(stage, D3DTSS_COLORARG2, arg2);
}
void AlphaStage(std::uint32_t stage, DWORD op, DWORD arg1 = D3DTA_TEXTURE, DWORD arg2 = D3DTA_CURRENT) {
  SetDeviceTextureStageState(stage, D3DTSS_ALPHAOP, op);
  SetDeviceTextureStageState(stage, D3DTSS_ALPHAARG1, arg1);
  SetDeviceTextureStageState(stage, D3DTSS_ALPHAARG2, arg2);
}

// Undoes the stage set-ups of DrawSinglePass: stage 0 goes back to texture times diffuse, which
// the default draw of a mesh relies on, stages 1 and 2 go off, and stage 1 reads coordinate set 1
// again.
void ResetStages() {
  Stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  SetDeviceTexture(nullptr, 1);
  SetDeviceTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  SetDeviceTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  SetDeviceTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  SetDeviceTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  SetDeviceTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  ResendDeviceAlphaStates();
}

// Pixel shader 0 selects the fixed-function stages; with a shader bound, the colour and alpha
// operations set by the callers would be ignored.
void Draw(const EffectsMesh& m) {
  SetDevicePixelShader(0);
  SetDeviceVertexShader(m.mesh->vertexFormat);
  DrawInstancedMesh(m.mesh);
}

// The second pass: the second texture blended onto the frame by the slot's
// modes, without z writes, fog faded to what leaves the frame unchanged.
void DrawTwoPass(const EffectsMesh& m, const DualSlot& dual) {
  // The base has to be drawn first, since the second pass blends with the frame that this draw
  // leaves.
  DrawEffectsMeshDefault(m);
  const std::int32_t src = dual.sourceBlend, dst = dual.destinationBlend;
  // The pairs whose result is the frame multiplied by the texture colour. None of their factors
  // uses source alpha.
  const bool modulating = (src == kDestColour && dst == kZero) || (src == kZero && dst == kSrcColour) ||
                          (src == kDestColour && dst == kSrcColour);
  DWORD fog = 0;
  GetDeviceRenderState(D3DRS_FOGENABLE, &fog);
  const bool zWrite = GetDeviceZWrite();
  const std::uint32_t fogColour = GetDeviceFogColour();
  const D3D8TextureParts parts{dual.texture->raster, dual.texture->filterAddressing};
  SetDeviceTexture(&parts, 0);
  SetDeviceVertexAlpha(true);
  SetDeviceSrcBlend(std::uint32_t(src));
  SetDeviceDestBlend(std::uint32_t(dst));
  // The alpha test would drop texels by an alpha that these factors do not use, and their colour
  // would then be missing from the product.
  if (modulating) SetDeviceRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  SetDeviceZWrite(false);
  // Fog is mixed into the source colour before blending. With a destination factor of one, black
  // fog makes a fully fogged pixel add nothing, so the fog of the first pass stays as it is.
  if (fog && dst == kOne) SetDeviceFogColour(0);
  if (fog && (src == kDestColour || dst == kSrcColour)) SetDeviceFogColour(0xFFFFFFFFu);
  // Flag 0x80 moves the second texture to coordinate set 1. Without it, the texture shares set 0
  // with the base.
  const bool secondSet = (m.flags & 0x80) != 0;
  if (secondSet) SetDeviceTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  Draw(m);
  SetDeviceZWrite(zWrite);
  if (fog) SetDeviceFogColour(fogColour);
  if (secondSet) SetDeviceTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  // Unlike z writes and fog colour, vertex alpha and the blend factors are not saved on entry;
  // they are left at these fixed values.
  SetDeviceVertexAlpha(false);
  SetDeviceSrcBlend(kSrcAlpha);
  SetDeviceDestBlend(kInvSrcAlpha);
  ResendDeviceAlphaStates();
}

// Blend pairs grouped by the stage operation that can stand in for them; kOther has none and takes
// two passes.
enum class Pair { kModulate, kBlendAlpha, kModulate2x, kAdd, kAlphaModulate, kOther };

// With s the second texture and d what lies beneath, kDestColour/kZero gives s x d + 0 and
// kZero/kSrcColour gives 0 + d x s, the same product, so both are kModulate.
// kDestColour/kSrcColour gives s x d + d x s, twice that product, hence kModulate2x.
Pair PairOf(std::int32_t src, std::int32_t dst) {
  if ((src == kDestColour && dst == kZero) || (src == kZero && dst == kSrcColour)) return Pair::kModulate;
  if (src == kSrcAlpha && dst == kInvSrcAlpha) return Pair::kBlendAlpha;
  if (src == kDestColour && dst == kSrcColour) return Pair::kModulate2x;
  if (src == kOne && dst == kOne) return Pair::kAdd;
  if (src == kZero && dst == kSrcAlpha) return Pair::kAlphaModulate;
  return Pair::kOther;
}

// Stage set-ups of the one-pass form; false when the pair needs two passes
// on this device (nothing set then).
bool DrawSinglePass(const EffectsMesh& m, const DualSlot& dual) {
  EffectsRenderState& fx = MaterialEffectsRender();
  Texture* base = m.base();
  const bool hasBase = base != nullptr && base->raster != nullptr;
  const bool three = fx.caps.blendStages == 3;
  const bool baseAlpha = TextureHasAlpha(base), secondAlpha = TextureHasAlpha(dual.texture);
  const Pair pair = PairOf(dual.sourceBlend, dual.destinationBlend);
  switch (pair) {
    case Pair::kOther: return false;
    case Pair::kBlendAlpha:
      // Two stages would light the base in stage 0 and then blend an unlit second texture over it;
      // the third stage lets the light fall on the blended result.
      if (hasBase && !three) return false;
      break;
    case Pair::kModulate2x:
      if (!fx.caps.modulate2x) return false;
      break;
    case Pair::kAdd:
      if (hasBase && !fx.caps.multiplyAdd) return false;
      break;
    default: break;
  }
  const D3D8TextureParts second{dual.texture->raster, dual.texture->filterAddressing};
  // Without a base, the second texture takes stage 0, and the cases below combine it with the
  // diffuse colour alone.
  const std::uint32_t stage = hasBase ? 1 : 0;
  // Must come before the second texture is bound: it writes the texture of stage 0, which is the
  // second texture's place when there is no base.
  SetEffectsMeshStates(m);
  SetDeviceTexture(&second, stage);
  // both with alpha: the alpha drawn is the base's; with two stages a second
  // texture's own alpha is left out
  auto alphaRule = [&] {
    if (baseAlpha && secondAlpha) {
      AlphaStage(1, D3DTOP_SELECTARG2);
      if (three) AlphaStage(2, D3DTOP_SELECTARG2);
    } else if (!three && secondAlpha) {
      AlphaStage(1, D3DTOP_DISABLE);
    }
  };
  // With three stages, stage 0 passes the bare base, stage 1 combines it with the second texture
  // and stage 2 applies the light. Otherwise stage 0 keeps its texture times diffuse set-up and
  // stage 1 combines onto the lit base.
  auto threeStages = [&](DWORD op1, DWORD arg1) {
    if (three) {
      Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
      Stage(1, op1, arg1, D3DTA_CURRENT);
      Stage(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT);
    } else {
      Stage(1, op1, arg1, D3DTA_CURRENT);
    }
  };
  switch (pair) {
    case Pair::kModulate:
      if (!hasBase) {
        AlphaStage(0, D3DTOP_DISABLE);
      } else {
        threeStages(D3DTOP_MODULATE, D3DTA_TEXTURE);
        alphaRule();
      }
      break;
    case Pair::kBlendAlpha:
      if (!hasBase) {
        // White stands in for the missing base. A black texel with alpha 0.25 gives 0 x 0.25 + 1 x
        // 0.75 = 0.75, which stage 1 then multiplies by the diffuse colour.
        SetDeviceRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
        Stage(0, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR);
        AlphaStage(0, D3DTOP_DISABLE);
        Stage(1, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT);
      } else {
        threeStages(D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE);
        // The second texture's alpha also weighs the alphas: 0.5 over a base alpha of 1 gives 0.5
        // x 0.5 + 1 x 0.5 = 0.75. Stage 2 is used without a test because a base reaches this case
        // only with three stages.
        if (secondAlpha) {
          AlphaStage(1, D3DTOP_BLENDTEXTUREALPHA);
          AlphaStage(2, D3DTOP_SELECTARG2);
        }
      }
      break;
    case Pair::kModulate2x:
      if (!hasBase) {
        // In stage 0, D3DTA_CURRENT is the diffuse colour, so this is twice texture times light.
        Stage(0, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_CURRENT);
        AlphaStage(0, D3DTOP_DISABLE);
      } else {
        threeStages(D3DTOP_MODULATE2X, D3DTA_TEXTURE);
        alphaRule();
      }
      // asked once: a device that cannot draw it in one pass never gets it again
      if (!fx.modulate2xChecked) {
        fx.modulate2xChecked = true;
        // ValidateDevice judges the states the device holds, so pending ones are flushed first.
        // This is the one failure that comes after states were set; the stages are put back before
        // the caller falls to two passes.
        FlushDeviceRenderStates();
        DWORD passes = 0;
        if (FAILED(GetD3D8Device()->ValidateDevice(&passes)) || passes > 1) {
          fx.caps.modulate2x = false;
          ResetStages();
          return false;
        }
      }
      break;
    case Pair::kAdd:
      if (!hasBase) {
        AlphaStage(0, D3DTOP_DISABLE);
        // Stage 0 still gives texture times diffuse, and adding diffuse equals a white base under
        // the same light: texture 0.5 and diffuse 0.4 give 0.2 + 0.4 = 0.6.
        Stage(1, D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_CURRENT);
      } else {
        // MULTIPLYADD is arg0 + arg1 x arg2, here the lit base plus the second texture times
        // diffuse. Base 0.5, second 0.25 and diffuse 0.5 give 0.25 + 0.125 = 0.375, so both
        // textures are lit.
        Stage(1, D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        SetDeviceTextureStageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
        if (secondAlpha) AlphaStage(1, baseAlpha ? D3DTOP_SELECTARG2 : D3DTOP_DISABLE);
      }
      break;
    case Pair::kAlphaModulate:
      if (!hasBase) {
        // The pair scales what lies beneath by source alpha alone, so the texel's alpha is copied
        // into the colour channels and its colour is not used.
        Stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE);
        AlphaStage(0, D3DTOP_DISABLE);
      } else {
        threeStages(D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
        if (secondAlpha) {
          AlphaStage(1, D3DTOP_SELECTARG2);
          if (three) AlphaStage(2, D3DTOP_SELECTARG2);
        }
      }
      break;
    case Pair::kOther: break;
  }
  SetDeviceTextureStageState(1, D3DTSS_TEXCOORDINDEX, (m.flags & 0x80) ? 1 : 0);
  Draw(m);
  ResetStages();
  return true;
}

}  // namespace

// Without a usable second texture the mesh gets its default draw. One pass is tried only when two
// textures fit at once and their rasters need not be drawn apart; a false from DrawSinglePass
// means nothing was drawn, so the two-pass form follows.
void DrawDualTexture(const EffectsMesh& m, const DualSlot& dual) {
  if (dual.texture == nullptr || dual.texture->raster == nullptr) return DrawEffectsMeshDefault(m);
  const EffectsRenderState& fx = MaterialEffectsRender();
  const bool single = fx.caps.twoTextures && !RastersDrawnApart(m.base(), dual.texture);
  if (single && DrawSinglePass(m, dual)) return;
  DrawTwoPass(m, dual);
}
