#include "tools/makedata/sample_world.h"

#include <algorithm>
#include <utility>

#include "tools/chunkwriter/matfx_writer.h"

namespace makedata {

namespace {

using chunkwriter::Colour;
using chunkwriter::Vec3f;
using chunkwriter::WorldTriangle;
using chunkwriter::WorldVertex;

enum Material : std::uint16_t { kCourt, kGround, kLine, kPost, kStand };

// A quad a, b, c, d (clockwise seen from the front, as the models' faces),
// its texture repeated once every `tile` metres along its first edge.
void Quad(std::vector<WorldTriangle>& out, const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d,
          std::uint16_t material, Colour colour, float tileU = 1, float tileV = 1) {
  const WorldVertex va{a, {0, 0}, colour}, vb{b, {tileU, 0}, colour}, vc{c, {tileU, tileV}, colour},
      vd{d, {0, tileV}, colour};
  out.push_back({{va, vb, vc}, material});
  out.push_back({{va, vc, vd}, material});
}

// A horizontal rectangle at height y, cut into cells of about `cell` metres.
void Floor(std::vector<WorldTriangle>& out, float x0, float z0, float x1, float z1, float y, float cell,
           std::uint16_t material, Colour colour) {
  const int nx = std::max(1, static_cast<int>((x1 - x0) / cell + 0.5f));
  const int nz = std::max(1, static_cast<int>((z1 - z0) / cell + 0.5f));
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < nz; ++j) {
      const float a = x0 + (x1 - x0) * i / nx, b = x0 + (x1 - x0) * (i + 1) / nx;
      const float c = z0 + (z1 - z0) * j / nz, d = z0 + (z1 - z0) * (j + 1) / nz;
      // Wound to face up, as the models' tops do.
      Quad(out, {a, y, c}, {a, y, d}, {b, y, d}, {b, y, c}, material, colour, (d - c) / 2, (b - a) / 2);
    }
  }
}

void Box(std::vector<WorldTriangle>& out, const Vec3f& lo, const Vec3f& hi, std::uint16_t material, Colour top,
         Colour side) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  Quad(out, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, material, top);
  Quad(out, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, material, side);
  Quad(out, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, material, side);
  Quad(out, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, material, side);
  Quad(out, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, material, side);
}

chunkwriter::MaterialRecord Textured(const char* texture) {
  chunkwriter::MaterialRecord m;
  m.texture = texture;
  return m;
}

// The stands' metal seats mirror the sky ("g": through the camera's frame) and
// the ground carries a detail texture; the sectors that hold either take the
// effects pipeline.
void AddCourtEffects(chunkwriter::WorldRecord& world) {
  world.materials[kStand].extensions = {chunkwriter::EnvMapEffects({kCourtEnvTexture, 0.45f})};
  world.materials[kGround].extensions = {chunkwriter::DualEffects({kCourtDetailTexture, 9, 3})};
  world.sectorExtension = [](chunkwriter::ChunkWriter& w, const chunkwriter::SectorRecord& sector) {
    for (const auto& t : sector.triangles) {
      const std::uint32_t m = sector.materialBase + t[0];
      if (m == kStand || m == kGround) {
        const chunkwriter::SubChunkRecord flag = chunkwriter::EffectsFlag();
        w.subChunk(flag.pluginId, flag.data);
        return;
      }
    }
  };
}

}  // namespace

chunkwriter::WorldRecord CourtWorld() {
  chunkwriter::WorldRecord world;
  world.materials = {Textured("court01"), Textured("grass01"), Textured("line01"), Textured("post01"),
                     Textured("stand01")};
  AddCourtEffects(world);
  world.maxTrianglesPerSector = 48;
  auto& t = world.triangles;
  // Laid out in metres with the length along z, then turned into the game's frame below.
  const float halfW = kCourtWidth / 200, halfL = kCourtLength / 200;
  // The playing surface with 3.5 m of run-off at the sides and 6.4 m behind the baselines.
  Floor(t, -halfW - 3.5f, -halfL - 6.4f, halfW + 3.5f, halfL + 6.4f, 0.0f, 3.0f, kCourt, {70, 110, 170, 255});
  // Ground around it, up to the stands.
  const Colour grass{60, 120, 50, 255};
  Floor(t, -25, -30, -halfW - 3.5f, 30, -0.01f, 5.0f, kGround, grass);
  Floor(t, halfW + 3.5f, -30, 25, 30, -0.01f, 5.0f, kGround, grass);
  Floor(t, -halfW - 3.5f, -30, halfW + 3.5f, -halfL - 6.4f, -0.01f, 5.0f, kGround, grass);
  Floor(t, -halfW - 3.5f, halfL + 6.4f, halfW + 3.5f, 30, -0.01f, 5.0f, kGround, grass);
  // Lines, 5 cm wide (the baselines 10 cm), just above the surface.
  const Colour white{245, 245, 245, 255};
  const float y = 0.005f, w = 0.025f;
  auto line = [&](float x0, float z0, float x1, float z1) {
    Quad(t, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, kLine, white, 1, 1);
  };
  const float singles = 8.23f / 2, service = 6.40f;
  for (float x : {-halfW, halfW, -singles, singles}) line(x - w, -halfL, x + w, halfL);
  for (float z : {-halfL, halfL}) line(-halfW, z - 2 * w, halfW, z + 2 * w);
  for (float z : {-service, service}) line(-singles, z - w, singles, z + w);
  line(-w, -service, w, service);
  // Centre marks, 10 cm into the court from each baseline.
  line(-w, -halfL, w, -halfL + 0.1f);
  line(-w, halfL - 0.1f, w, halfL);
  // Net posts 0.914 m outside the doubles sidelines, 1.07 m high.
  const Colour post{40, 40, 40, 255}, postTop{90, 90, 90, 255};
  for (float x : {-halfW - 0.914f, halfW + 0.914f})
    Box(t, {x - 0.05f, 0, -0.05f}, {x + 0.05f, 1.07f, 0.05f}, kPost, postTop, post);
  // Two stands along the sides: five rows stepping up and away from the court.
  const Colour seat{150, 150, 160, 255}, riser{110, 110, 120, 255};
  for (int side : {-1, 1}) {
    for (int row = 0; row < 5; ++row) {
      const float inner = halfW + 6.0f + row * 1.0f, outer = inner + 1.0f;
      const float x0 = side < 0 ? -outer : inner, x1 = side < 0 ? -inner : outer;
      Box(t, {x0, 0, -15}, {x1, 0.5f * (row + 1), 15}, kStand, seat, riser);
    }
  }
  // Centimetres with the length along x. Swapping x and z mirrors, so each
  // triangle's winding is turned back to keep its front where it was.
  for (WorldTriangle& triangle : t) {
    for (WorldVertex& v : triangle.vertices) {
      const Vec3f p = v.position;
      v.position = {p[2] * 100, p[1] * 100, p[0] * 100};
    }
    std::swap(triangle.vertices[1], triangle.vertices[2]);
  }
  return world;
}

}  // namespace makedata
