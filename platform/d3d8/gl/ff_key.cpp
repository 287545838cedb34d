/*
 * Turns a Direct3D vertex format and the current states into the compact key that selects a
 * generated shader program. DecodeFvf walks the format's fields in memory order and yields their
 * offsets and the stride. BuildKey takes that layout, the states and the texture kinds, and asks
 * ActiveStages where the chain of texture stages ends. What belongs to a switched-off feature
 * stays zero in the key, so draws that differ only there share a program. The functions keep no
 * state between calls.
 */
#include "platform/d3d8/gl/ff_key.h"

namespace d3d8::gl {

VertexLayout DecodeFvf(DWORD fvf) {
  VertexLayout l;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW:
      offset = 16;
      l.rhw = true;
      break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
      // The blended formats are two apart: XYZB2 gives 2 / 2 + 1 = 2 weights, and the next field
      // starts at byte 12 + 8 = 20.
      l.blendWeights = int(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1);
      offset = 12 + 4 * UINT(l.blendWeights);
      break;
    default: return l;  // no position: not a format we draw
  }
  if (fvf & D3DFVF_NORMAL) {
    l.normal = int(offset);
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    l.pointSize = int(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = int(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = int(offset);
    offset += 4;
  }
  l.texCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // More than eight sets would run past texSize and texOffset; leaving here keeps valid false.
  if (l.texCount > 8) return l;
  for (int i = 0; i < l.texCount; ++i) {
    static const int kSizes[4] = {2, 3, 4, 1};
    // Each set has two bits from bit 16 up, and 0 means two floats, not none. A value of 1 for set
    // 0 means three floats, 12 bytes.
    l.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
    l.texOffset[i] = int(offset);
    offset += 4 * UINT(l.texSize[i]);
  }
  l.stride = offset;
  l.valid = true;
  return l;
}

int ActiveStages(const FixedFunctionState& s) {
  if (s.pixelProgram) return s.pixelProgram->stages;
  int n = 0;
  while (n < kStages) {
    const DWORD op = s.stageStates[n][D3DTSS_COLOROP];
    // The first gap ends the chain: with stage 1 disabled, an operation in stage 2 has no effect.
    if (op == 0 || op == D3DTOP_DISABLE || op > D3DTOP_LERP) break;
    ++n;
  }
  return n;
}

ProgramKey BuildKey(const FixedFunctionState& s, const VertexLayout& l,
                    const std::array<TextureKind, kStages>& textures) {
  // The zeroing covers the pad fields too, which matters because equality and hash run over the
  // raw bytes.
  ProgramKey k{};
  const auto& rs = s.renderStates;
  k.rhw = l.rhw;
  k.normal = l.normal >= 0;
  k.diffuse = l.diffuse >= 0;
  k.specular = l.specular >= 0;
  k.texCount = std::uint8_t(l.texCount);
  k.pointSize = l.pointSize >= 0;
  for (int i = 0; i < l.texCount; ++i) k.texSize[i] = std::uint8_t(l.texSize[i]);

  k.lighting = rs[D3DRS_LIGHTING] && !l.rhw;
  if (k.lighting) {
    k.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    k.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    k.colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    // A source naming a colour the vertices lack falls back to the material.
    auto source = [&](DWORD v) -> std::uint8_t {
      if (!k.colorVertex) return 0;
      if (v == D3DMCS_COLOR1) return k.diffuse ? 1 : 0;
      if (v == D3DMCS_COLOR2) return k.specular ? 2 : 0;
      return 0;
    };
    k.diffuseSource = source(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    k.ambientSource = source(rs[D3DRS_AMBIENTMATERIALSOURCE]);
    k.specularSource = source(rs[D3DRS_SPECULARMATERIALSOURCE]);
    k.emissiveSource = source(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    for (const LightSlot& light : s.lights) {
      if (!light.enabled) continue;
      // uploadUniforms skips and caps lights in the same way, so lightTypes[n] and entry n of the
      // light uniforms describe the same light.
      if (k.lightCount == kMaxLights) break;
      k.lightTypes[k.lightCount++] = std::uint8_t(light.light.Type);
    }
  }
  k.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;

  if (rs[D3DRS_FOGENABLE]) {
    k.fog = 1;
    // Table fog takes precedence: the vertex mode counts only without a table mode and for
    // untransformed vertices. An unknown mode becomes none.
    k.fogTable = std::uint8_t(rs[D3DRS_FOGTABLEMODE] <= 3 ? rs[D3DRS_FOGTABLEMODE] : 0);
    if (k.fogTable == D3DFOG_NONE && !l.rhw)
      k.fogVertex = std::uint8_t(rs[D3DRS_FOGVERTEXMODE] <= 3 ? rs[D3DRS_FOGVERTEXMODE] : 0);
    k.fogRange = k.fogVertex && rs[D3DRS_RANGEFOGENABLE];
    k.fogW = k.fogTable != D3DFOG_NONE && !l.rhw;
  }
  // ALWAYS rejects nothing, so it shares the program of a disabled test.
  k.alphaTest = rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS;
  if (k.alphaTest) k.alphaFunc = std::uint8_t(rs[D3DRS_ALPHAFUNC]);
  k.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;

  if (s.pixelProgram)
    for (int i = 0; i < 4; ++i) k.pixelShader[i] = std::uint8_t(s.pixelProgram->id >> (8 * i));
  const int active = ActiveStages(s);
  for (int i = 0; i < kStages; ++i) {
    const auto& ts = s.stageStates[i];
    StageKey& st = k.stages[i];
    // With all four stages active the loop ends without this marker. Stages after it stay zero, so
    // leftover states there do not split the key.
    if (i == active) {
      st.colorOp = D3DTOP_DISABLE;
      break;  // this stage and the ones after it are off
    }
    // Under a pixel shader a stage only supplies its coordinates and texture.
    st.colorOp = std::uint8_t(s.pixelProgram ? DWORD(D3DTOP_SELECTARG1) : ts[D3DTSS_COLOROP]);
    st.colorArg0 = std::uint8_t(ts[D3DTSS_COLORARG0] & 0x3F);
    st.colorArg1 = std::uint8_t(ts[D3DTSS_COLORARG1] & 0x3F);
    st.colorArg2 = std::uint8_t(ts[D3DTSS_COLORARG2] & 0x3F);
    st.alphaOp = std::uint8_t(ts[D3DTSS_ALPHAOP] <= D3DTOP_LERP ? ts[D3DTSS_ALPHAOP] : D3DTOP_DISABLE);
    st.alphaArg0 = std::uint8_t(ts[D3DTSS_ALPHAARG0] & 0x3F);
    st.alphaArg1 = std::uint8_t(ts[D3DTSS_ALPHAARG1] & 0x3F);
    st.alphaArg2 = std::uint8_t(ts[D3DTSS_ALPHAARG2] & 0x3F);
    // The low bits name the coordinate set and the high half the generation mode: 0x20001 gives
    // set 1, mode 2.
    st.coordSet = std::uint8_t(ts[D3DTSS_TEXCOORDINDEX] & 7);
    st.coordGen = std::uint8_t((ts[D3DTSS_TEXCOORDINDEX] >> 16) & 3);
    if (!l.rhw) {
      st.transformCount = std::uint8_t(ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 7);
      st.projected = (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0;
    } else {
      st.coordGen = 0;
    }
    st.texture = std::uint8_t(textures[i]);
  }
  return k;
}

}  // namespace d3d8::gl
