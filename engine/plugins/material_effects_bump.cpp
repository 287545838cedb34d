// Emboss bump maps: the combined texture (the base's colour with the bump
// picture's brightness as alpha), the shifted second coordinates written per
// draw into a dynamic vertex buffer, and the draw in one shaded pass or two
// blended ones.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/image.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/plugins/material_effects_render.h"
#include "engine/world/atomic.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/material.h"
#include "engine/world/mesh.h"
#include "engine/world/world.h"

namespace {

// The bits are the Direct3D 8 vertex format flags: 0x002 position, 0x010 normal, 0x040 diffuse and
// 0x200 for two coordinate sets, together 0x252. The stride is 12 + 12 + 4 + 16 = 44 bytes.
constexpr DWORD kBumpVertexFormat = 0x252;  // position, normal, diffuse, two coordinate sets
constexpr UINT kBumpVertexStride = 44;

// The fields must stay in the order the vertex format dictates. The first coordinate set holds the
// mesh's own coordinates, the second the ones shifted towards or away from the light.
struct BumpVertex {
  Vec3 position;
  Vec3 normal;
  std::uint32_t colour;
  float u, v, u1, v1;
};
static_assert(sizeof(BumpVertex) == kBumpVertexStride);

// ---- the combined texture

Image* NewImage(std::int32_t width, std::int32_t height) {
  // Always 32 bits deep, which the white fill in CreateBumpMapTexture relies on when it counts 4
  // bytes per pixel.
  Image* image = CreateImage(width, height, 32);
  if (image != nullptr && AllocateImagePixels(image) == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  return image;
}

Image* ImageOfRaster(Raster* raster) {
  Image* image = NewImage(raster->width, raster->height);
  if (image != nullptr && CopyRasterToImage(image, raster) == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  return image;
}

// Owns both pictures, so every early return in CreateBumpMapTexture frees them. Code that replaces
// one must destroy the old picture first, since only the pointers held at the end are released.
struct Images {
  Image* bump = nullptr;
  Image* colour = nullptr;
  ~Images() {
    if (bump) DestroyImage(bump);
    if (colour) DestroyImage(colour);
  }
};

// The base's name and the bump's, a character from each in turn.
void InterleaveNames(const char* a, const char* b, char* out) {
  // "ab" and "xyz" give "axbyz"; when one name runs out the rest of the other follows. The length
  // is tested again before the second character because the first may have taken the last free
  // place, and the terminator needs one more.
  std::size_t n = 0;
  while (n < kTextureNameLength - 1 && (*a != 0 || *b != 0)) {
    if (*a != 0) out[n++] = *a++;
    if (n < kTextureNameLength - 1 && *b != 0) out[n++] = *b++;
  }
  out[n] = 0;
}

// ---- the shifted coordinates

Vec3 Normalised(Vec3 v) {
  // A vector of length zero stays zero instead of dividing by zero, so a degenerate triangle or a
  // light exactly at the vertex yields no shift.
  const float l = DotVec3(v, v);
  return l > 0 ? v * (1.0f / std::sqrt(l)) : Vec3{0, 0, 0};
}

struct LightAt {
  bool directional;
  Vec3 value;  // a point, or the direction towards the light
};

// Stores a light only if it has a direction; other light kinds leave the caller's pointer null,
// and their frame then counts as a position.
void* FindDirectedLight(void* object, void* data) {
  auto* header = static_cast<ObjectHeader*>(object);
  if (header->type != kObjectTypeLight) return object;
  if (header->subType == kLightDirectional || header->subType == kLightSpot || header->subType == kLightSoftSpot) {
    *static_cast<Light**>(data) = static_cast<Light*>(object);
    return nullptr;
  }
  return object;
}

// The light in the mesh's object space: the light frame's position, or the
// way a directional or spot light on it shines from.
bool LightInObjectSpace(const EffectsMesh& m, Frame* frame, LightAt* out) {
  if (frame == nullptr) {
    // With no frame on the slot the current camera acts as the light. If there is no camera
    // either, the fill fails and the mesh is drawn plain.
    Camera* camera = GetEngineInstance()->currentCamera;
    frame = camera != nullptr ? GetCameraFrame(camera) : nullptr;
  }
  if (frame == nullptr) return false;
  const Matrix* lightWorld = GetFrameWorldMatrix(frame);
  Matrix toObject{};
  // The identity stays in place for anything but an atomic, so a world sector's light is used in
  // world space unchanged.
  SetMatrixIdentity(&toObject);
  if (m.kind == kObjectKindAtomic) {
    Frame* af = GetAtomicFrame(static_cast<Atomic*>(m.object));
    if (af != nullptr && InvertMatrix(&toObject, GetFrameWorldMatrix(af)) == nullptr) return false;
  }
  Light* light = nullptr;
  ForEachFrameObject(frame, FindDirectedLight, &light);
  out->directional = light != nullptr;
  if (light != nullptr) {
    // The frame's at axis is the way the light shines, so it is negated to point back to the
    // source: at (0, 0, 1) gives (0, 0, -1). It is transformed as a vector, without translation,
    // and normalised afterwards because the inverse matrix may carry a scale.
    const Vec3 from = lightWorld->at * -1.0f;
    TransformVectors(&out->value, &from, 1, &toObject);
    out->value = Normalised(out->value);
  } else {
    // Kept as a point; WriteBumpVertex subtracts each vertex position from it and normalises the
    // result there.
    TransformPoints(&out->value, &lightWorld->pos, 1, &toObject);
  }
  return true;
}

// What the fill reads of the owner's vertices.
struct BumpSource {
  const Vec3* positions = nullptr;
  const Vec3* normals = nullptr;
  const std::uint32_t* packedNormals = nullptr;
  const RGBA* colours = nullptr;
  const TexCoord* uvs = nullptr;
  std::uint32_t count = 0;

  Vec3 normal(std::uint32_t v) const {
    if (normals != nullptr) return normals[v];
    if (packedNormals != nullptr) {
      const std::uint32_t p = packedNormals[v];
      // Each of the low three bytes is a signed component: 0x40 becomes 64 / 128 = 0.5 and 0x80
      // becomes -1. The cast to a signed byte is what keeps negative components negative.
      return {float(std::int8_t(p & 0xFF)) / 128.0f, float(std::int8_t((p >> 8) & 0xFF)) / 128.0f,
              float(std::int8_t((p >> 16) & 0xFF)) / 128.0f};
    }
    return {0, 0, 1};
  }
};

// Borrows pointers into the owner's arrays, nothing is copied. Positions are required; normals,
// colours and coordinates may stay null and get defaults later. An atomic is read from its first
// morph target only, and any other kind is taken to be a world sector.
bool SourceOf(const EffectsMesh& m, BumpSource* s) {
  if (m.kind == kObjectKindAtomic) {
    const Geometry* g = static_cast<Atomic*>(m.object)->geometry;
    if (g == nullptr || g->morphTargets == nullptr || g->morphTargets[0].positions == nullptr) return false;
    s->positions = g->morphTargets[0].positions;
    if (g->flags & kGeometryNormals) s->normals = g->morphTargets[0].normals;
    if (g->flags & kGeometryPrelit) s->colours = g->prelight;
    s->uvs = g->texCoordSetCount > 0 ? g->texCoords[0] : nullptr;
    // A negative count would turn into a huge unsigned one and defeat the range check in
    // FillBumpVertices.
    s->count = std::uint32_t(std::max(g->vertexCount, 0));
  } else {
    const auto* sector = static_cast<const WorldSector*>(m.object);
    if (sector->positions == nullptr) return false;
    s->positions = sector->positions;
    if (m.flags & kWorldNormals) s->packedNormals = sector->normals;
    if (m.flags & kWorldPrelit) s->colours = sector->prelight;
    s->uvs = sector->texCoords[0];
    s->count = sector->vertexCount;
  }
  return true;
}

// Direct3D's diffuse order, alpha in the top byte: red 16, green 32, blue 48, alpha 255 pack to
// 0xFF102030.
std::uint32_t PackColour(const RGBA& c) {
  return std::uint32_t(c.alpha) << 24 | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

// The owner's vertex behind vertex i of an instanced mesh.
std::uint32_t SourceVertex(const InstancedMesh* im, std::uint32_t i) {
  // With firstVertex 100 and a remap of {4, 7}, vertex 1 is the owner's vertex 107; without a
  // remap it is 101.
  return im->firstVertex + (im->remap != nullptr ? std::uint32_t(im->remap[i]) : i);
}

// Writes vertex a of the mesh's buffer from the triangle (a, b, c).
void WriteBumpVertex(const BumpSource& s, const InstancedMesh* im, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                     float k, const LightAt& light, BumpVertex* out) {
  // Indices a, b and c are local to the instanced mesh, while the source arrays need the owner's
  // numbering. Only out[a] is written; b and c merely supply the triangle's edges.
  const std::uint32_t ga = SourceVertex(im, a), gb = SourceVertex(im, b), gc = SourceVertex(im, c);
  BumpVertex& o = out[a];
  o.position = s.positions[ga];
  o.normal = s.normal(ga);
  o.colour = s.colours != nullptr ? PackColour(s.colours[ga]) : 0xFFFFFFFFu;
  // Without coordinates all three corners share (0, 0), which makes the tangent below zero and
  // leaves the second set equal to the first.
  const TexCoord ta = s.uvs ? s.uvs[ga] : TexCoord{0, 0}, tb = s.uvs ? s.uvs[gb] : ta, tc = s.uvs ? s.uvs[gc] : ta;
  o.u = ta.u;
  o.v = ta.v;
  const Vec3 pa = s.positions[ga];
  // The edges are weighted so that v cancels, leaving a direction in the triangle along which only
  // u changes. For corners (0,0,0), (1,0,0), (0,1,0) with matching coordinates (0,0), (1,0), (0,1)
  // it is (-1, 0, 0). Swapping b and c reverses it, so callers must keep the winding consistent.
  const Vec3 t = Normalised((s.positions[gc] - pa) * (tb.v - ta.v) - (s.positions[gb] - pa) * (tc.v - ta.v));
  const Vec3 l = light.directional ? light.value : Normalised(light.value - pa);
  // The light's part along the tangent moves u, its part along the tangent crossed with the normal
  // moves v. With a stored coefficient of -1 and a width of 128, k is -1/128, so a light fully
  // along the tangent moves u by +1/128, one texel.
  o.u1 = ta.u - k * DotVec3(t, l);
  o.v1 = ta.v - k * DotVec3(CrossVec3(t, o.normal), l);
}

// Each vertex once, through the first triangle of the mesh's own indices that
// reaches it; vertices no triangle reaches keep their own coordinates.
bool FillBumpVertices(const EffectsMesh& m, const BumpMapSlot& bump, BumpVertex* out) {
  BumpSource s;
  LightAt light{};
  if (!SourceOf(m, &s) || !LightInObjectSpace(m, bump.frame, &light)) return false;
  const InstancedMesh* im = m.mesh;
  // Every vertex is checked against the owner's count before anything is written, so a single one
  // out of range rejects the whole mesh.
  const auto count = std::uint32_t(im->vertexCount);
  for (std::uint32_t i = 0; i < count; ++i)
    if (SourceVertex(im, i) >= s.count) return false;
  const std::uint16_t* indices = nullptr;
  BYTE* locked = nullptr;
  if (im->indexBuffer != nullptr) {
    // Indices are 16 bits wide, hence two bytes each. From here on each way out has to unlock the
    // buffer again.
    if (FAILED(im->indexBuffer->Lock(0, UINT(im->indexCount) * 2, &locked, D3DLOCK_READONLY))) return false;
    indices = reinterpret_cast<const std::uint16_t*>(locked);
  }
  auto* seen = static_cast<std::uint8_t*>(EngineCalloc(count, 1));
  if (seen == nullptr) {
    if (locked != nullptr) im->indexBuffer->Unlock();
    return false;
  }
  const float k = bump.coefficient * bump.inverseWidth;
  // A mesh without an index buffer is walked in vertex order, so index i is simply vertex i.
  const std::uint32_t n = indices != nullptr ? std::uint32_t(im->indexCount) : count;
  auto local = [&](std::uint32_t i) -> std::uint32_t { return indices != nullptr ? indices[i] : i; };
  auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Guards both the seen array and the output buffer, since the indices come straight from the
    // mesh.
    if (a >= count || b >= count || c >= count) return;
    const std::uint32_t v[3] = {a, b, c};
    for (int j = 0; j < 3; ++j) {
      if (seen[v[j]]) continue;
      seen[v[j]] = 1;
      // The corners are rotated, not swapped: (a, b, c), (b, c, a), (c, a, b). This keeps the
      // winding, and so the tangent's sign, the same whichever corner is being written.
      WriteBumpVertex(s, im, v[j], v[(j + 1) % 3], v[(j + 2) % 3], k, light, out);
    }
  };
  if (im->primitiveType == D3DPT_TRIANGLESTRIP) {
    for (std::uint32_t i = 0; i + 2 < n; ++i) {
      // Every second triangle of a strip winds the other way, so its first two corners are
      // exchanged: indices 0 to 3 give (0, 1, 2) and then (2, 1, 3).
      if (i & 1)
        triangle(local(i + 1), local(i), local(i + 2));
      else
        triangle(local(i), local(i + 1), local(i + 2));
    }
  } else if (im->primitiveType == D3DPT_TRIANGLELIST) {
    for (std::uint32_t i = 0; i + 2 < n; i += 3) triangle(local(i), local(i + 1), local(i + 2));
  }
  // Passing the same vertex three times with a zero factor copies its data with no shift.
  // Primitive types other than strips and lists have all their vertices filled this way.
  for (std::uint32_t i = 0; i < count; ++i)
    if (!seen[i]) WriteBumpVertex(s, im, i, i, i, 0.0f, light, out);
  EngineFree(seen);
  if (locked != nullptr) im->indexBuffer->Unlock();
  return true;
}

}  // namespace

// Works on images in memory and builds a raster only at the end. The base may be null or lack a
// raster, but the bump must have one.
Texture* CreateBumpMapTexture(Texture* base, Texture* bump) {
  if (bump == nullptr || bump->raster == nullptr) return SetError(ErrNullArgument);
  Raster* baseRaster = base != nullptr ? base->raster : nullptr;
  Images images;
  // the bump picture and the colour picture
  images.bump = ImageOfRaster(bump->raster);
  if (images.bump == nullptr) return nullptr;
  if (baseRaster != nullptr) {
    images.colour = ImageOfRaster(baseRaster);
  } else {
    // White with full alpha at the bump's own size, so only the bump's brightness shapes the
    // result. Rows are filled one by one because the stride may be longer than the pixels in a
    // row.
    images.colour = NewImage(images.bump->width, images.bump->height);
    if (images.colour != nullptr)
      for (std::int32_t y = 0; y < images.colour->height; ++y)
        std::memset(images.colour->pixels + std::size_t(y) * std::size_t(images.colour->stride), 255,
                    std::size_t(images.colour->width) * 4);
  }
  if (images.colour == nullptr) return nullptr;
  // the bump's brightness as the colour's alpha
  if (images.bump->width != images.colour->width || images.bump->height != images.colour->height) {
    // The bump is fitted to the colour picture, never the reverse, so the base keeps its
    // resolution: a 64 x 64 bump over a 128 x 128 base is enlarged to 128 x 128.
    Image* resized = NewImage(images.colour->width, images.colour->height);
    if (resized == nullptr || ResampleImageInto(resized, images.bump) == nullptr) {
      if (resized) DestroyImage(resized);
      return nullptr;
    }
    DestroyImage(images.bump);
    images.bump = resized;
  }
  // The order matters: the bump's alpha has to be derived from its colour before it can serve as
  // the mask for the colour picture.
  if (SetImageAlphaFromColour(images.bump) == nullptr || ApplyImageMask(images.colour, images.bump) == nullptr)
    return nullptr;
  // a raster as the device wants it, with the source's mip-map flags
  const Texture* source = base != nullptr && baseRaster != nullptr ? base : bump;
  const std::uint32_t mip = GetRasterFormat(source->raster) & (kRasterFormatMipmap | kRasterFormatAutoMipmap);
  std::int32_t width = 0, height = 0, depth = 0;
  std::uint32_t flags = 0;
  if (GetImageRasterFormat(images.colour, kRasterTypeTexture | mip, &width, &height, &depth, &flags) == nullptr)
    return nullptr;
  // The device may want other dimensions than the picture has. Resampling after the merge scales
  // colour and height together.
  if (width != images.colour->width || height != images.colour->height) {
    Image* resized = ResampleImage(images.colour, width, height);
    if (resized == nullptr) return nullptr;
    DestroyImage(images.colour);
    images.colour = resized;
  }
  Raster* raster = CreateRaster(width, height, depth, flags | mip);
  if (raster == nullptr) return nullptr;
  if (CopyImageToRaster(raster, images.colour) == nullptr) {
    DestroyRaster(raster);
    return nullptr;
  }
  Texture* texture = CreateTexture(raster);
  // Until a texture exists to hold it, the raster belongs to this function and must be destroyed
  // by hand.
  if (texture == nullptr) {
    DestroyRaster(raster);
    return nullptr;
  }
  // The low byte is the filter, the next four bits u addressing, the four after that v addressing.
  // Addressing is kept only if both agree: 0x1106 stays 0x1106, while 0x2106 becomes 0x0006.
  const std::uint32_t word = source->filterAddressing, u = (word >> 8) & 0xF, v = (word >> 12) & 0xF;
  texture->filterAddressing = (word & 0xFF) | (u == v ? (u << 8 | v << 12) : 0);
  char name[kTextureNameLength];
  // With a null base the bump's name is interleaved with itself, so "ab" becomes "aabb".
  InterleaveNames(base != nullptr ? base->name : bump->name, bump->name, name);
  SetTextureName(texture, name);
  return texture;
}

// The environment map, if given, is either merged into the single shaded pass or drawn afterwards
// as its own pass, never both; envDrawn records which.
void DrawBumpMap(const EffectsMesh& m, const BumpMapSlot& bump, const EnvMapSlot* env) {
  const EffectsRenderState& fx = MaterialEffectsRender();
  const InstancedMesh* im = m.mesh;
  bool envDrawn = false;
  IDirect3DVertexBuffer8* buffer = nullptr;
  void* bits = nullptr;
  UINT base = 0;
  // Without its texture, or without room for its vertices, the mesh is drawn plain.
  if (bump.texture == nullptr || bump.texture->raster == nullptr ||
      !LockDynamicVertexBuffer(kBumpVertexStride, UINT(im->vertexCount), &buffer, &bits, &base)) {
    DrawEffectsMeshDefault(m);
  } else {
    const bool filled = FillBumpVertices(m, bump, static_cast<BumpVertex*>(bits));
    // Unlocked before the result is looked at, so the buffer is released on the failing path too
    // and before any draw reads it.
    UnlockVertexBuffer(buffer);
    if (!filled) {
      DrawEffectsMeshDefault(m);
    } else {
      const D3D8TextureParts parts{bump.texture->raster, bump.texture->filterAddressing};
      SetDeviceTexture(&parts, 0);
      SetDeviceVertexShader(kBumpVertexFormat);
      SetDeviceStreamSource(0, buffer, kBumpVertexStride);
      auto draw = [&] {
        if (im->indexBuffer != nullptr) {
          // The mesh's indices start at 0, but its vertices lie at base in the shared dynamic
          // buffer; the base vertex passed here bridges the two. The branch without indices starts
          // at base directly.
          SetDeviceIndices(im->indexBuffer, base);
          DrawDeviceIndexedPrimitive(im->primitiveType, 0, UINT(im->vertexCount), 0, UINT(im->indexCount));
        } else {
          DrawDevicePrimitive(im->primitiveType, base, UINT(im->vertexCount));
        }
      };
      if (fx.caps.pixelShaders) {
        // one pass: the height at both coordinates read in the shader
        SetDeviceTexture(&parts, 1);
        // The texture's alpha is a height here, not an opacity, so it must neither blend nor
        // reject pixels.
        SetDeviceRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        SetDeviceRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        // If any of these fails, the shader without the environment map runs and envDrawn stays
        // false, leaving the map to DrawEnvMapPass at the end.
        const bool withEnv = env != nullptr && env->texture != nullptr && env->texture->raster != nullptr &&
                             EnvMapIntensity(env->coefficient) != 0;
        if (withEnv) {
          const float c0[4] = {env->coefficient, env->coefficient, env->coefficient, env->coefficient};
          SetDevicePixelShaderConstant(0, c0, 1);
          SetEnvMapStage(2, *env);
          SetDevicePixelShader(fx.bumpEnvShader);
        } else {
          SetDevicePixelShader(fx.bumpShader);
        }
        draw();
        SetDevicePixelShader(0);
        if (withEnv) ClearEnvMapStage(2);
        SetDeviceTexture(nullptr, 1);
        envDrawn = withEnv;
      } else {
        // colour x (1 - height), then colour x height at the shifted coordinates added
        const bool vertexAlpha = GetDeviceVertexAlpha(), zWrite = GetDeviceZWrite();
        // For one colour C, the two passes add up to C x (1 - height + shifted height). Equal
        // heights give back C, while 0.75 and a shifted 0.25 give half of C, which is the shading
        // of the relief.
        SetDevicePixelShader(0);
        SetDeviceVertexAlpha(true);
        SetDeviceRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        SetDeviceRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        SetDeviceSrcBlend(6);
        SetDeviceDestBlend(1);
        draw();
        SetDeviceRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        SetDeviceSrcBlend(5);
        SetDeviceDestBlend(2);
        // The second pass covers the same triangles as the first, so it has no new depth to
        // record.
        SetDeviceZWrite(false);
        SetDeviceTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
        draw();
        // Stage 0 must go back to the first coordinate set, or later draws would sample with the
        // second.
        SetDeviceTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        SetDeviceZWrite(zWrite);
        // The blend factors return to a fixed pair, whereas z-write and vertex alpha return to the
        // values read on entry.
        SetDeviceSrcBlend(5);
        SetDeviceDestBlend(6);
        SetDeviceVertexAlpha(vertexAlpha);
      }
      // Both branches set the alpha blend and alpha test states directly, so this follows either
      // of them.
      ResendDeviceAlphaStates();
    }
  }
  // Also reached after a plain draw, so a mesh whose bump map could not be used still gets its
  // environment map.
  if (env != nullptr && !envDrawn) DrawEnvMapPass(m, *env);
}
