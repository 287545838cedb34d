/*
 * Turns casters and light sources into ground shadows: a pair of caster and active source gets a
 * texture seen from the light and a quad where that view lands on the court. Preparing fixes the
 * number of slots and makes their rasters, rendering fills them and lays out the draw data, and
 * drawing replays that data, so sources must be set before preparing. The draw data is one ground
 * texture with the shadows multiplied together, an atlas of tiles, or one vertex range per raster;
 * atlas_ holds either of the first two, and null selects the third.
 */
#include "game/scene/shadow/stadium_shadow_projectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/core/frame/raster.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "game/scene/stadium/render_helpers.h"

namespace {

// The atlas's side, doubled up to the largest while the tiles do not fit
// (the net's four large textures); every tile keeps a one-texel border that
// repeats its edge, so that filtering at a tile's edge reads what the
// clamped texture read there.
constexpr int kAtlasSize = 512, kLargestAtlasSize = 1024;

using QuadDrawList = std::array<shadow::QuadDraw, ObjectShadowProjector::kMaxQuads>;

}  // namespace

int StadiumShadowProjector::setSource(int n, float x, float y, float z) {
  if (n < 0 || n >= shadow::kMaxSources) return -1;
  if (!shadow::SourceOrientation(&sources_[n], x, y, z)) return -1;
  // A source starts at full strength, so an intensity set earlier is lost for this slot:
  // setIntensity has to follow setSource.
  intensities_[n] = 255;
  sourceSet_[n] = 1;
  return 0;
}

// Applies to all source slots, set or not. The value reaches the quads through renderCaster, so a
// change shows only after the textures are rendered again.
void StadiumShadowProjector::setIntensity(std::int32_t v) {
  const std::int32_t clamped = std::clamp<std::int32_t>(v, 0, 255);
  std::fill(std::begin(intensities_), std::end(intensities_), clamped);
}

int StadiumShadowProjector::activeSourceCount() const {
  return int(std::count_if(std::begin(sourceSet_), std::end(sourceSet_), [](std::int32_t s) { return s != 0; }));
}

int StadiumShadowProjector::renderedCount() const {
  return int(std::count_if(rendered_, rendered_ + quadCount_, [](std::uint8_t r) { return r != 0; }));
}

const Imm3DVertex* StadiumShadowProjector::quad(int i) const {
  return quads_ != nullptr && i >= 0 && i < quadCount_ ? quads_ + std::size_t(i) * shadow::kQuadVertices : nullptr;
}

int StadiumShadowProjector::createCamera(int width, int height, int blurPasses) {
  if (camera_.create(width, height, true, blurPasses > 0) != 0) return -1;
  // Kept because render needs the count for each texture; the camera itself was only told whether
  // there is any blur.
  blurPasses_ = blurPasses;
  return 0;
}

// Makes all the rasters or none: old ones go first, and a failure part way destroys those already
// made and leaves the quad count at 0.
int StadiumShadowProjector::createRasters(int quadCount) {
  destroyRasters();
  for (int i = 0; i < quadCount; ++i) {
    rasters_[i] = camera_.createRaster();
    rendered_[i] = 0;
    if (rasters_[i] == nullptr) {
      quadCount_ = i;
      destroyRasters();
      return -1;
    }
  }
  quadCount_ = quadCount;
  return 0;
}

void StadiumShadowProjector::destroyRasters() {
  destroyAtlas();
  // Runs over the whole capacity rather than quadCount_, so the outcome doesn't depend on the
  // count, which createRasters sets only at its end.
  for (int i = 0; i < maxQuads_; ++i) {
    camera_.destroyRaster(rasters_[i]);
    rasters_[i] = nullptr;
    rendered_[i] = 0;
  }
  quadCount_ = 0;
}

// Fills one slot per active source from `first` on and returns the slot after the last, which the
// caller passes in for its next caster. With two active sources, caster 3 gets slots 6 and 7.
int StadiumShadowProjector::renderCaster(AtomicGroup* group, const BoundingSphere& sphere, int first) {
  int q = first;
  for (int s = 0; s < shadow::kMaxSources && q < quadCount_; ++s) {
    if (sourceSet_[s] == 0) continue;
    // Cleared first, so a slot whose caster is empty or whose camera fails is left out of the draw
    // instead of showing its previous texture.
    rendered_[q] = 0;
    if (group != nullptr && sphere.radius > 0) {
      shadow::AimCamera(camera_, sources_[s], sphere);
      camera_.setTarget(rasters_[q]);
      if (camera_.clear() != 0) {
        camera_.drawCaster(group);
        rendered_[q] = camera_.render(blurPasses_) != 0 ? 1 : 0;
      } else {
        camera_.setTarget(nullptr);
      }
      shadow::Footprint footprint;
      // Has to be the window AimCamera sets, radius x 1.01; otherwise the quad on the ground would
      // not match the area the texture shows.
      const float w = sphere.radius * 1.01f;
      // Reads the frame AimCamera has just placed, so it must come after that call and before the
      // camera moves on to the next source.
      shadow::GroundFootprint(*GetFrameModelMatrix(camera_.frame()), w, w, float(intensities_[s]), &footprint);
      shadow::BuildQuad(footprint, quads_ + std::size_t(q) * shadow::kQuadVertices);
    }
    // Advances for a skipped caster as well, which keeps the slot numbers of later casters fixed.
    ++q;
  }
  return q;
}

void StadiumShadowProjector::drawQuads(const Matrix* matrix) const {
  if (quads_ == nullptr) return;
  // A fragment the alpha test could drop has a vertex colour of 0 (each
  // quad's alpha is its strength, as its colour is) and shades nothing: the
  // test changes no pixel and only costs the rasteriser.
  const std::uint32_t alphaTest = GetAlphaTestEnable();
  SetAlphaTestEnable(0);
  drawQuadLists(matrix);
  SetAlphaTestEnable(alphaTest);
}

void StadiumShadowProjector::drawQuadLists(const Matrix* matrix) const {
  // The device path takes the vertices as writable but only reads them.
  Imm3DVertex* drawn = const_cast<Imm3DVertex*>(drawn_.data());
  if (atlas_ != nullptr) {
    // A ground texture on which nothing shades has no vertices, yet atlas_ is set: there is
    // nothing to draw.
    if (drawn_.empty()) return;
    const shadow::QuadDraw all{atlas_, drawn, 0, int(drawn_.size()), &resident_, 0};
    shadow::DrawQuads(&all, 1, matrix);
    return;
  }
  // The offsets hold one entry more than there are quads. Another size means prepareDraws has not
  // laid out the current set, so nothing is drawn.
  if (drawnStart_.size() != std::size_t(quadCount_) + 1) return;
  QuadDrawList list{};
  int n = 0;
  for (int i = 0; i < quadCount_ && n < int(list.size()); ++i) {
    // Quad i owns the vertices from its own offset up to the next one. Offsets 0, 6, 6, 15 give
    // quad 0 six vertices, quad 1 none and quad 2 nine.
    const int first = drawnStart_[std::size_t(i)], count = drawnStart_[std::size_t(i) + 1] - first;
    if (rendered_[i] != 0 && count > 0)
      list[std::size_t(n++)] = {rasters_[i], drawn + first, 0, count, &resident_, first};
  }
  shadow::DrawQuads(list.data(), n, matrix);
}

// Appends quad i as a triangle list, cut to its shaded part or whole. A cut quad may add any
// number of vertices, even none, so callers read the new size of the list instead of counting on
// six.
void StadiumShadowProjector::appendQuad(int i, std::vector<Imm3DVertex>* out) const {
  const Imm3DVertex* whole = quads_ + std::size_t(i) * shadow::kQuadVertices;
  if (cut_)
    shadow::CutQuadToShade(whole, rasters_[i], out);
  else
    out->insert(out->end(), whole, whole + shadow::kQuadVertices);
}

// Tries the forms from fewest draws to most: ground texture, atlas, then separate rasters. Each
// builder leaves atlas_ null and the lists empty when it fails, so the next starts afresh.
void StadiumShadowProjector::prepareDraws(bool combined) {
  if (combined && batched_ && buildGround()) {
    resident_.assign(drawn_.data(), int(drawn_.size()));
    return;
  }
  buildAtlas();
  if (atlas_ == nullptr && quads_ != nullptr) {
    drawn_.clear();
    drawnStart_.assign(std::size_t(quadCount_) + 1, 0);
    for (int i = 0; i < quadCount_; ++i) {
      if (rendered_[i] != 0) appendQuad(i, &drawn_);
      drawnStart_[std::size_t(i) + 1] = int(drawn_.size());
    }
  }
  // The resident copy must be refreshed after the last change to drawn_, since draws refer to it
  // by the same vertex offsets.
  resident_.assign(drawn_.data(), int(drawn_.size()));
}

void StadiumShadowProjector::destroyAtlas() {
  if (atlas_ != nullptr) DestroyRaster(atlas_);
  atlas_ = nullptr;
  drawn_.clear();
  drawnStart_.clear();
  // Empties the resident copy together with drawn_, so neither outlives the texture its
  // coordinates belong to.
  resident_.assign(nullptr, 0);
}

void StadiumShadowProjector::buildAtlas() {
  destroyAtlas();
  if (!batched_ || quads_ == nullptr) return;
  Raster* first = nullptr;
  int rendered = 0;
  for (int i = 0; i < quadCount_; ++i) {
    if (rendered_[i] == 0) continue;
    // The first rendered raster sets the size, depth and format for the atlas; one of another size
    // or depth makes the build fail further down.
    if (first == nullptr) first = rasters_[i];
    ++rendered;
  }
  if (first == nullptr) return;
  const int w = GetRasterWidth(first), h = GetRasterHeight(first), depth = GetRasterDepth(first);
  const int bytes = (depth + 7) / 8;
  // With 128 x 128 rasters a tile is 130 wide, so a side of 512 holds 3 x 3 = 9 tiles and 1024
  // holds 7 x 7 = 49. Ten shadows therefore take the larger side.
  int side = kAtlasSize;
  while (side < kLargestAtlasSize && (side / (w + 2)) * (side / (h + 2)) < rendered) side *= 2;
  const int across = side / (w + 2), down = side / (h + 2);
  // Too many tiles even at the largest side: atlas_ stays null and prepareDraws falls back to
  // separate rasters.
  if (bytes <= 0 || across * down < rendered) return;
  atlas_ = CreateRaster(side, side, depth, kRasterTypeTexture | GetRasterFormat(first));
  std::uint8_t* to = atlas_ != nullptr ? LockRaster(atlas_, 0, kRasterLockWrite) : nullptr;
  if (to == nullptr) {
    destroyAtlas();
    return;
  }
  const std::size_t toRow = std::size_t(GetRasterStride(atlas_)), pixel = std::size_t(bytes);
  bool ok = true;
  int tile = 0;
  for (int i = 0; i < quadCount_ && ok; ++i) {
    if (rendered_[i] == 0) continue;
    Raster* from = rasters_[i];
    std::uint8_t* source = nullptr;
    // The lock comes last in the chain, so a raster that fails any of these tests is not left
    // locked when the loop breaks.
    ok = GetRasterWidth(from) == w && GetRasterHeight(from) == h && GetRasterDepth(from) == depth &&
         (source = LockRaster(from, 0, kRasterLockRead)) != nullptr;
    if (!ok) break;
    const std::size_t fromRow = std::size_t(GetRasterStride(from));
    const int tileX = (tile % across) * (w + 2), tileY = (tile / across) * (h + 2);
    // rows -1..h and columns -1..w of the tile, the border repeating the edge
    for (int y = -1; y <= h; ++y) {
      // Clamping the row makes y = -1 repeat row 0 and y = h repeat row h - 1; the first and last
      // memcpy below do the same for the columns.
      const std::uint8_t* row = source + std::size_t(std::clamp(y, 0, h - 1)) * fromRow;
      std::uint8_t* out = to + std::size_t(tileY + 1 + y) * toRow + std::size_t(tileX) * pixel;
      std::memcpy(out, row, pixel);
      std::memcpy(out + pixel, row, std::size_t(w) * pixel);
      std::memcpy(out + std::size_t(w + 1) * pixel, row + std::size_t(w - 1) * pixel, pixel);
    }
    // Unlocked before appendQuad, because cutting the quad reads this same raster through a lock
    // of its own.
    UnlockRaster(from);
    const std::size_t start = drawn_.size();
    appendQuad(i, &drawn_);
    // the quad's coordinates into its tile: the same texel positions
    for (std::size_t v = start; v < drawn_.size(); ++v) {
      // The 1 skips the tile's border. For w = 128, side = 512 and the second tile (tileX = 130),
      // u = 0 becomes 131 / 512 and u = 1 becomes 259 / 512.
      drawn_[v].u = (float(tileX + 1) + drawn_[v].u * float(w)) / float(side);
      drawn_[v].v = (float(tileY + 1) + drawn_[v].v * float(h)) / float(side);
    }
    ++tile;
  }
  UnlockRaster(atlas_);
  // Vertices of the tiles copied so far are already in drawn_; destroyAtlas clears them with the
  // half-filled raster.
  if (!ok) destroyAtlas();
}

// Bakes the rendered shadows into one texture lying on the court, then covers its shaded parts
// with a few quads. On false, atlas_ is null and drawn_ empty, ready for the atlas to be tried.
bool StadiumShadowProjector::buildGround() {
  destroyAtlas();
  if (quads_ == nullptr) return false;
  // Ground texels as fine as the finest quad's texels, up to kLargestGround a side.
  constexpr int kLargestGround = 1024, kTile = 16;
  float minX = HUGE_VALF, minZ = HUGE_VALF, maxX = -HUGE_VALF, maxZ = -HUGE_VALF, finest = HUGE_VALF;
  int used = 0;
  for (int i = 0; i < quadCount_; ++i) {
    if (rendered_[i] == 0) continue;
    const Imm3DVertex* q = quads_ + std::size_t(i) * shadow::kQuadVertices;
    Raster* r = rasters_[i];
    if (!shadow::IsGroundParallelogram(q) || r == nullptr || GetRasterDepth(r) != 32) return false;
    // BuildQuad's six vertices repeat two corners; 0, 1, 2 and 5 are the four distinct ones.
    for (const int k : {0, 1, 2, 5}) {
      minX = std::min(minX, q[k].x), maxX = std::max(maxX, q[k].x);
      minZ = std::min(minZ, q[k].z), maxZ = std::max(maxZ, q[k].z);
    }
    // World length of a quad's side divided by the raster's texels along it, that is, the size of
    // one shadow texel on the ground.
    const float across = std::hypot(q[1].x - q[0].x, q[1].z - q[0].z) / float(GetRasterWidth(r));
    const float down = std::hypot(q[2].x - q[0].x, q[2].z - q[0].z) / float(GetRasterHeight(r));
    finest = std::min({finest, across, down});
    ++used;
  }
  if (used == 0 || !(finest > 0) || !std::isfinite(maxX - minX) || !std::isfinite(maxZ - minZ)) return false;
  // Coarsens the texel where the finest one would need more than 1024 a side: an extent of 40 with
  // a finest texel of 0.02 gives 40 / 1024, about 0.039.
  const float texel = std::max({finest, (maxX - minX) / kLargestGround, (maxZ - minZ) / kLargestGround});
  // Rounded up to whole tiles, since the tile search below divides by kTile: 200 texels become
  // 208. The limit of 1024 is itself a multiple of 16.
  const int w = std::min(kLargestGround, (int(std::ceil((maxX - minX) / texel)) + kTile - 1) / kTile * kTile);
  const int h = std::min(kLargestGround, (int(std::ceil((maxZ - minZ) / texel)) + kTile - 1) / kTile * kTile);
  if (w <= 0 || h <= 0) return false;
  // What each texel keeps of the court, colour by colour: the product of one
  // minus every shadow there, as the blend of the quads one over another.
  std::vector<float> keep(std::size_t(w) * std::size_t(h) * 3, 1.0f);
  for (int i = 0; i < quadCount_; ++i) {
    if (rendered_[i] == 0) continue;
    if (!shadow::LayShadow(quads_ + std::size_t(i) * shadow::kQuadVertices, rasters_[i], minX, minZ, texel, w, h,
                           keep.data()))
      return false;
  }
  // Made only after every shadow was laid, so the earlier failures have no raster to give back.
  Raster* ground = CreateRaster(w, h, 32, kRasterTypeTexture | kRasterFormat8888);
  std::uint8_t* texels = ground != nullptr ? LockRaster(ground, 0, kRasterLockWrite) : nullptr;
  if (texels == nullptr) {
    if (ground != nullptr) DestroyRaster(ground);
    return false;
  }
  const std::size_t stride = std::size_t(GetRasterStride(ground));
  std::vector<std::uint8_t> shades(std::size_t(w) * std::size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* k = &keep[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
      std::uint8_t* t = texels + std::size_t(y) * stride + std::size_t(x) * 4;
      std::uint8_t darkest = 0;
      // blue, green, red as the rasters hold them; k holds red, green, blue
      for (int c = 0; c < 3; ++c) {
        // The texture stores what is taken away, not what is kept, to suit the multiplying draw.
        // Two shadows keeping 0.5 and 0.8 leave 0.4, stored as 0.6 x 255 = 153.
        const auto shade = std::uint8_t(std::lround(std::clamp(1.0f - k[c], 0.0f, 1.0f) * 255.0f));
        t[2 - c] = shade;
        darkest = std::max(darkest, shade);
      }
      t[3] = 0xFF;
      shades[std::size_t(y) * std::size_t(w) + std::size_t(x)] = darkest;
    }
  UnlockRaster(ground);
  // From here drawQuadLists draws the ground as it would an atlas, and destroyAtlas owns its
  // release.
  atlas_ = ground;
  // A tile is drawn where a texel in it, or beside it for the filter, takes
  // a step off the court. A row's neighbouring tiles go as one quad, and the
  // quads of rows below that span the same tiles join it: fewer and larger
  // quads leave the rasteriser fewer part-covered blocks along their edges.
  const int across = w / kTile, down = h / kTile;
  auto shades_tile = [&](int tx, int ty) {
    // The range reaches one texel past the tile on each side, cut off at the texture's edge,
    // because the filter can carry a neighbour's shade into this tile.
    for (int y = std::max(0, ty * kTile - 1); y < std::min(h, ty * kTile + kTile + 1); ++y)
      for (int x = std::max(0, tx * kTile - 1); x < std::min(w, tx * kTile + kTile + 1); ++x)
        if (shades[std::size_t(y) * std::size_t(w) + std::size_t(x)] != 0) return true;
    return false;
  };
  struct Span {
    int first, end, top, bottom;  // tiles [first, end) of rows [top, bottom)
  };
  // `open` holds the spans that end at the row just above and may still grow; `spans` holds the
  // finished ones.
  std::vector<Span> spans, open;
  for (int ty = 0; ty < down; ++ty) {
    std::vector<Span> row;
    int tx = 0;
    while (tx < across) {
      if (!shades_tile(tx, ty)) {
        ++tx;
        continue;
      }
      const int first = tx;
      while (tx < across && shades_tile(tx, ty)) ++tx;
      // Only a span with exactly the same first and end tiles is extended, which keeps each result
      // a rectangle. Tiles [2, 5) in rows 3 and 4 become one span with top 3 and bottom 5.
      const auto above =
          std::find_if(open.begin(), open.end(), [&](const Span& o) { return o.first == first && o.end == tx; });
      row.push_back(above != open.end() ? Span{first, tx, above->top, ty + 1} : Span{first, tx, ty, ty + 1});
      // Erased only after its top was read, as erasing invalidates the iterator. What remains in
      // `open` has no continuation in this row and is finished.
      if (above != open.end()) open.erase(above);
    }
    spans.insert(spans.end(), open.begin(), open.end());
    open = std::move(row);
  }
  spans.insert(spans.end(), open.begin(), open.end());
  for (const Span& span : spans) {
    const float u0 = float(span.first * kTile) / float(w), u1 = float(span.end * kTile) / float(w);
    const float v0 = float(span.top * kTile) / float(h), v1 = float(span.bottom * kTile) / float(h);
    auto at = [&](float u, float v) {
      // White vertices: the strengths of the quads are already in the texture, so applying them
      // here would count them twice.
      return Imm3DVertex{minX + u * float(w) * texel, 0, minZ + v * float(h) * texel, 0, 1, 0, 0xFFFFFFFFu, u, v};
    };
    const Imm3DVertex a = at(u0, v0), b = at(u1, v0), c = at(u0, v1), d = at(u1, v1);
    drawn_.insert(drawn_.end(), {a, b, c, c, b, d});
  }
  return true;
}

void StadiumShadowProjector::clearSources() { std::fill(std::begin(sourceSet_), std::end(sourceSet_), 0); }

// ---- ObjectShadowProjector ------------------------------------------------------------------

int ObjectShadowProjector::create(int width, int height, int blurPasses) {
  // Refuses a second create, which would otherwise replace the quads without freeing them.
  if (prepared_ != 0 || camera_.isCreated()) return -1;
  if (createCamera(width, height, blurPasses) != 0) return -1;
  quads_ = shadow::AllocateQuads(kMaxQuads);
  if (quads_ == nullptr) {
    camera_.release();
    return -1;
  }
  return 0;
}

void ObjectShadowProjector::destroy() {
  // The rasters are destroyed through the camera, so they go before it is released.
  releaseBuffers();
  shadow::FreeQuads(quads_);
  quads_ = nullptr;
  camera_.release();
}

int ObjectShadowProjector::addCaster(AtomicGroup* group) {
  if (group == nullptr || casterCount_ >= kMaxCasters) return -1;
  casters_[casterCount_++] = group;
  return 0;
}

int ObjectShadowProjector::prepare() {
  const int sources = activeSourceCount();
  // One slot per caster and source, so casters and sources must all be in place by now; later ones
  // get no slots until prepare runs again.
  const int quads = casterCount_ * sources;
  if (!camera_.isCreated() || quads_ == nullptr || sources == 0 || quads >= kMaxQuads) return -1;
  if (createRasters(quads) != 0) {
    prepared_ = 0;
    return -1;
  }
  prepared_ = 1;
  return 0;
}

int ObjectShadowProjector::renderTextures() {
  if (prepared_ == 0) return -1;
  int q = 0;
  for (int c = 0; c < casterCount_; ++c) {
    BoundingSphere sphere{};
    // A radius of 0 makes renderCaster skip the drawing but still use up this caster's slots.
    if (!shadow::GroupSphere(casters_[c], &sphere)) sphere.radius = 0;
    q = renderCaster(casters_[c], sphere, q);
  }
  prepareDraws(true);
  return 0;
}

void ObjectShadowProjector::draw() const {
  if (prepared_ == 0) return;
  // The quads already lie in world space, so the matrix leaves them where they are.
  Matrix identity;
  SetMatrixIdentity(&identity);
  drawQuads(&identity);
}

// Keeps the camera and the quad memory, so new sources and casters can be added and prepared
// without another create.
void ObjectShadowProjector::releaseBuffers() {
  // Sources and casters go even when preparing failed or never ran: the
  // casters are the venue's models, gone once it is unloaded, and the next
  // venue's script sets its own sources.
  destroyRasters();
  clearSources();
  prepared_ = 0;
  std::fill(std::begin(casters_), std::end(casters_), nullptr);
  casterCount_ = 0;
}

// ---- WorldShadowProjector -------------------------------------------------------------------

int WorldShadowProjector::create(int width, int height, int blurPasses) {
  if (camera_.isCreated()) return -1;
  return createCamera(width, height, blurPasses);
}

void WorldShadowProjector::destroy() {
  releaseBuffers();
  camera_.release();
}

int WorldShadowProjector::prepare() {
  if (!camera_.isCreated()) return -1;
  // Prepared again (the venue's shadows rendered a second time): the same
  // sources, fresh rasters.
  destroyRasters();
  shadow::FreeQuads(quads_);
  prepared_ = 0;
  // Assigned even on failure, so quads_ never keeps the pointer freed just above.
  quads_ = shadow::AllocateQuads(kMaxQuads);
  if (quads_ == nullptr) return -1;
  if (createRasters(activeSourceCount()) != 0) {
    shadow::FreeQuads(quads_);
    quads_ = nullptr;
    return -1;
  }
  prepared_ = 1;
  return 0;
}

int WorldShadowProjector::renderTextures(AtomicGroup* caster) {
  if (prepared_ == 0) return -1;
  // Without a caster the textures and draw data of the last rendering stay in use.
  if (caster == nullptr) return 0;
  // A fixed sphere around the origin stands for the caster, whatever its own bounds are, so the
  // light's view is the same at each rendering.
  const BoundingSphere sphere{{0, 0, 0}, kCasterRadius};
  renderCaster(caster, sphere, 0);
  prepareDraws();
  return 0;
}

void WorldShadowProjector::draw() const {
  if (prepared_ != 0) drawQuads(nullptr);
}

// Frees the quads too, unlike the object projector, because prepare here allocates them anew each
// time. Sources must be set again afterwards.
void WorldShadowProjector::releaseBuffers() {
  destroyRasters();
  clearSources();
  prepared_ = 0;
  shadow::FreeQuads(quads_);
  quads_ = nullptr;
}
