#include "tools/makedata/venues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine/plugins/attach.h"
#include "game/scene/game_extensions.h"
#include "game/scene/stadium/packed_venue.h"
#include "game/scene/stadium_table.h"
#include "tools/chunkwriter/matfx_writer.h"
#include "tools/makedata/camera_paths.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/court_dressing.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/game_data_writers.h"
#include "tools/makedata/sample_world.h"
#include "tools/makedata/stadium_model.h"
#include "tools/makedata/venue_looks.h"
#include "tools/makedata/venue_mesh.h"

namespace makedata {

using namespace venue;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

const StadiumInfo& Row(int row) { return *GetStadiumInfo(row); }
bool Practice(int row) { return row >= 24; }

// Court measures, centimetres.
constexpr float kHalfLength = 1188.5f, kHalfWidth = 548.5f, kSingles = 411.5f, kService = 640.0f;
constexpr float kRunX = kHalfLength + 640.0f, kRunZ = kHalfWidth + 350.0f;
constexpr float kPostZ = kHalfWidth + 91.4f;

// Floodlight heads of the night venues: four masts beyond the corners.
constexpr float kMastX = 2600.0f, kMastZ = 2400.0f, kMastHeight = 2800.0f;
// Lamps of the halls, over the court.
constexpr float kLampY = 1300.0f;
constexpr float kLampXs[] = {-1400.0f, 0.0f, 1400.0f};
constexpr float kLampZs[] = {-700.0f, 700.0f};

BakedLight LightFor(VenueLight light) {
  BakedLight l;
  switch (light) {
    case VenueLight::kDay:
      l.ambient = {0.62f, 0.62f, 0.64f};
      l.sun = {0.5f, 0.48f, 0.42f};
      l.toSun = {0.35f, 0.82f, 0.45f};
      break;
    case VenueLight::kDusk:
      l.ambient = {0.68f, 0.58f, 0.58f};
      l.sun = {0.55f, 0.36f, 0.2f};
      l.toSun = {-0.85f, 0.35f, 0.39f};
      break;
    case VenueLight::kNight:
      l.ambient = {0.25f, 0.27f, 0.36f};
      l.sun = {0.05f, 0.06f, 0.1f};
      l.toSun = {0.0f, 1.0f, 0.0f};
      l.pools.push_back({{0, 0, 0}, 4500, {0.95f, 0.95f, 0.9f}});
      for (float x : {-kMastX, kMastX})
        for (float z : {-kMastZ, kMastZ}) l.pools.push_back({{x, kMastHeight, z}, 1500, {0.9f, 0.9f, 0.8f}});
      break;
    case VenueLight::kHall:
      l.ambient = {0.5f, 0.5f, 0.52f};
      l.sun = {0.25f, 0.25f, 0.22f};
      l.toSun = {0.0f, 1.0f, 0.0f};
      for (float x : kLampXs)
        for (float z : kLampZs) l.pools.push_back({{x, 0, z}, 1700, {0.22f, 0.22f, 0.2f}});
      break;
  }
  return l;
}

// Landmarks beyond a night venue are floodlit from below.
BakedLight Floodlit() {
  BakedLight l;
  l.ambient = {0.5f, 0.48f, 0.42f};
  l.sun = {0.3f, 0.28f, 0.22f};
  l.toSun = {0.6f, 0.3f, 0.74f};
  return l;
}

// Lamps and their light glow whatever the light round them.
BakedLight Glowing() {
  BakedLight l;
  l.ambient = {1.0f, 1.0f, 1.0f};
  l.sun = {0, 0, 0};
  return l;
}

// A rectangle from (ix, iz) out to (ox, oz) round the centre, as four strips.
void Ring(MeshBuilder& m, float ix, float iz, float ox, float oz, float y, float cell, std::uint16_t material,
          Colour colour) {
  m.floor(-ox, -oz, -ix, oz, y, cell, material, colour);
  m.floor(ix, -oz, ox, oz, y, cell, material, colour);
  m.floor(-ix, -oz, ix, -iz, y, cell, material, colour);
  m.floor(-ix, iz, ix, oz, y, cell, material, colour);
}

// The court in its default surface's look, its lines in the venue's edge
// colour and the net posts. The court model (".ct") and the dressing's
// lines lie over it at y = 0 in the stadium: the world's own court lies
// kSunkCourt below them, so that the two never share a depth (24-bit depth
// keeps a few centimetres apart across the venue), while the world on its
// own still shows a court (in a shallow pit whose sides are the ground's).
constexpr float kSunkCourt = 4.0f;

// The pit's sides, facing in, from the sunk court up to the ground at -1.
void PitSides(MeshBuilder& m, Colour ground) {
  const float y0 = -kSunkCourt, y1 = -1;
  for (float s : {-1.0f, 1.0f}) {
    m.quad({s * kRunX, y0, -kRunZ}, {s * kRunX, y0, kRunZ}, {s * kRunX, y1, kRunZ}, {s * kRunX, y1, -kRunZ}, {-s, 0, 0},
           kGround, ground);
    m.quad({-kRunX, y0, s * kRunZ}, {kRunX, y0, s * kRunZ}, {kRunX, y1, s * kRunZ}, {-kRunX, y1, s * kRunZ}, {0, 0, -s},
           kGround, ground);
  }
}

void Court(MeshBuilder& m, MeshBuilder& glow, int row, float y0) {
  const StadiumInfo& info = Row(row);
  switch (info.defaultCourt) {
    case kCourtGrass: {
      // Mown in stripes across the court.
      constexpr int kStripes = 18;
      for (int i = 0; i < kStripes; ++i) {
        const float x0 = -kRunX + 2 * kRunX * float(i) / kStripes, x1 = -kRunX + 2 * kRunX * float(i + 1) / kStripes;
        m.floor(x0, -kRunZ, x1, kRunZ, y0, 300, kCourt, i % 2 ? Colour{95, 160, 65, 255} : Colour{80, 140, 55, 255});
      }
      break;
    }
    case kCourtClay:
      m.floor(-kHalfLength, -kHalfWidth, kHalfLength, kHalfWidth, y0, 300, kCourt, {200, 100, 60, 255});
      Ring(m, kHalfLength, kHalfWidth, kRunX, kRunZ, y0, 300, kCourt, {185, 92, 55, 255});
      break;
    case kCourtSynthetic:
      m.floor(-kHalfLength, -kHalfWidth, kHalfLength, kHalfWidth, y0, 300, kCourt, {45, 85, 165, 255});
      Ring(m, kHalfLength, kHalfWidth, kRunX, kRunZ, y0, 300, kCourt, {60, 125, 85, 255});
      break;
    default:  // carpet
      m.floor(-kHalfLength, -kHalfWidth, kHalfLength, kHalfWidth, y0, 300, kCourt, {70, 110, 170, 255});
      Ring(m, kHalfLength, kHalfWidth, kRunX, kRunZ, y0, 300, kCourt, {62, 98, 150, 255});
      break;
  }
  // Painted lines keep their colour in any light.
  const Colour line = Scale({info.edgeColour[0], info.edgeColour[1], info.edgeColour[2], 255}, 0.95f);
  const float y = y0 + 1.5f, w = 4.0f;
  auto strip = [&](float x0, float z0, float x1, float z1) {
    glow.quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, {0, 1, 0}, kLine, line);
  };
  for (float z : {-kHalfWidth, kHalfWidth, -kSingles, kSingles}) strip(-kHalfLength, z - w, kHalfLength, z + w);
  for (float x : {-kHalfLength, kHalfLength}) strip(x - 2 * w, -kHalfWidth, x + 2 * w, kHalfWidth);
  for (float x : {-kService, kService}) strip(x - w, -kSingles, x + w, kSingles);
  strip(-kService, -w, kService, w);
  strip(-kHalfLength, -w, -kHalfLength + 10, w);
  strip(kHalfLength - 10, -w, kHalfLength, w);
  // the posts reach down to the court, sunk or not
  for (float z : {-kPostZ, kPostZ})
    m.box({-5, y0, z - 5}, {5, 107, z + 5}, kPost, {90, 90, 90, 255}, {40, 40, 40, 255});
}

// A stand as MeshBuilder::stand builds it.
struct Stand {
  int axis, sign;
  float start, from, to;
  int rows;
  float depth, rise;
};

// 0 one small stand, 1 one along each side, 2 all four sides, 3 a tall bowl all round.
std::vector<Stand> StandsOf(int stadiumClass) {
  constexpr float kSide = kHalfWidth + 600, kEnd = 2100;
  std::vector<Stand> stands;
  switch (stadiumClass) {
    case 0: stands.push_back({2, -1, kSide, -700, 700, 3, 100, 50}); break;
    case 1:
      for (int s : {-1, 1}) stands.push_back({2, s, kSide, -1500, 1500, 5, 100, 50});
      break;
    case 2:
      for (int s : {-1, 1}) {
        stands.push_back({2, s, kSide, -1800, 1800, 7, 100, 55});
        stands.push_back({0, s, kEnd, -1000, 1000, 4, 100, 50});
      }
      break;
    default:
      for (int s : {-1, 1}) {
        stands.push_back({2, s, kSide, -2900, 2900, 10, 100, 60});
        stands.push_back({0, s, kEnd, -kSide + 1, kSide - 1, 8, 100, 60});
      }
      break;
  }
  return stands;
}

void Stands(MeshBuilder& m, int stadiumClass, const Look& look) {
  for (const Stand& t : StandsOf(stadiumClass))
    m.stand(t.axis, t.sign, t.start, t.from, t.to, t.rows, t.depth, t.rise, kStand, look.seat, look.riser);
}

// Wire fences round a practice court: posts, a top rail and a windscreen.
void Fences(MeshBuilder& m) {
  constexpr float kX = 2000, kZ = 1080, kHigh = 350;
  const Colour screen = {35, 85, 60, 255}, post = {60, 60, 65, 255};
  for (int s : {-1, 1}) {
    m.sheet({s * kX, 0, -kZ}, {s * kX, 0, kZ}, {s * kX, kHigh, kZ}, {s * kX, kHigh, -kZ}, kFence, screen, 6, 1);
    m.sheet({-kX, 0, s * kZ}, {kX, 0, s * kZ}, {kX, kHigh, s * kZ}, {-kX, kHigh, s * kZ}, kFence, screen, 10, 1);
    for (float x = -kX; x <= kX + 1; x += 400)
      m.box({x - 4, 0, s * kZ - 4}, {x + 4, kHigh + 10, s * kZ + 4}, kFence, post);
    for (float z = -kZ; z <= kZ + 1; z += 360)
      m.box({s * kX - 4, 0, z - 4}, {s * kX + 4, kHigh + 10, z + 4}, kFence, post);
  }
}

// Walls, roof and its trusses; the lamps go on the glowing builder.
void Hall(MeshBuilder& m, MeshBuilder& glow, const Look& look) {
  constexpr float x = kHallHalfLength, z = kHallHalfWidth, h = kHallHeight;
  // Walls of a light grey with a hint of the venue's colour; the band below carries the colour itself.
  Colour wall = look.riser;
  for (int i = 0; i < 3; ++i) wall[i] = std::uint8_t((int(wall[i]) * 3 + 150 * 7) / 10);
  m.room({-x, 0, -z}, {x, h, z}, kWall, wall, {60, 60, 66, 255});
  // A band of the venue's colour round the walls.
  for (int s : {-1, 1}) {
    m.quad({-x, 700, s * (z - 6)}, {x, 700, s * (z - 6)}, {x, 850, s * (z - 6)}, {-x, 850, s * (z - 6)},
           {0, 0, -float(s)}, kWall, look.seat, 8, 1);
    m.quad({s * (x - 6), 700, -z}, {s * (x - 6), 700, z}, {s * (x - 6), 850, z}, {s * (x - 6), 850, -z},
           {-float(s), 0, 0}, kWall, look.seat, 6, 1);
  }
  for (float tx = -3000; tx <= 3001; tx += 1000)
    m.box({tx - 25, h - 90, -z}, {tx + 25, h - 40, z}, kWall, {80, 80, 90, 255});
  for (float lx : kLampXs)
    for (float lz : kLampZs) {
      m.box({lx - 5, kLampY + 30, lz - 5}, {lx + 5, h - 40, lz + 5}, kWall, {80, 80, 90, 255});
      glow.box({lx - 90, kLampY, lz - 60}, {lx + 90, kLampY + 30, lz + 60}, kLamp, {255, 250, 225, 255});
      glow.floor(lx - 90, lz - 60, lx + 90, lz + 60, kLampY - 0.5f, 200, kLamp, {255, 250, 225, 255}, false);
    }
}

// Four floodlight masts with their lamp heads.
void FloodMasts(MeshBuilder& m, MeshBuilder& glow) {
  for (float x : {-kMastX, kMastX})
    for (float z : {-kMastZ, kMastZ}) {
      m.prism(x, z, 0, kMastHeight, 40, 25, 6, kWall, {110, 110, 115, 255});
      const float sx = x > 0 ? -1.0f : 1.0f, sz = z > 0 ? -1.0f : 1.0f;
      const Vec3f c = {x, kMastHeight + 60, z};
      // The head leans towards the court; its face glows.
      m.box({c[0] - 150, c[1] - 90, c[2] - 150}, {c[0] + 150, c[1] + 90, c[2] + 150}, kWall, {70, 70, 75, 255});
      glow.quad({c[0] + sx * 152, c[1] - 80, c[2] - 140}, {c[0] + sx * 152, c[1] - 80, c[2] + 140},
                {c[0] + sx * 152, c[1] + 80, c[2] + 140}, {c[0] + sx * 152, c[1] + 80, c[2] - 140}, {sx, 0, 0}, kLamp,
                {255, 255, 235, 255});
      glow.quad({c[0] - 140, c[1] - 80, c[2] + sz * 152}, {c[0] + 140, c[1] - 80, c[2] + sz * 152},
                {c[0] + 140, c[1] + 80, c[2] + sz * 152}, {c[0] - 140, c[1] + 80, c[2] + sz * 152}, {0, 0, sz}, kLamp,
                {255, 255, 235, 255});
    }
}

// The TV camera's stands, the soft screens, the scoreboard, the glass of the
// commentators' box and the flags: the stadium model.
chunkwriter::MaterialRecord Textured(const char* texture, Colour colour = {255, 255, 255, 255}) {
  chunkwriter::MaterialRecord m;
  m.colour = colour;
  m.texture = texture;
  return m;
}
chunkwriter::MaterialRecord Mirror(const char* texture, const char* env, float coefficient, Colour colour) {
  chunkwriter::MaterialRecord m = Textured(texture, colour);
  m.extensions = {chunkwriter::EnvMapEffects({env, coefficient})};
  return m;
}

}  // namespace

VenueLight LightOf(int row) { return kLooks[row].light; }
bool IsHall(int row) { return kLooks[row].light == VenueLight::kHall; }

std::string VenueBase(int row) { return std::string("stadium\\") + Row(row).folder; }

namespace {

chunkwriter::WorldRecord BuildVenueWorld(int row, bool sunk) {
  const Look& look = kLooks[row];
  chunkwriter::WorldRecord world;
  for (const char* t : kWorldTextures) {
    chunkwriter::MaterialRecord m;
    m.texture = t;
    world.materials.push_back(m);
  }
  const BakedLight light = LightFor(look.light), glowing = Glowing();
  if (row == 0) {
    // The sample court, as the physics tests and benchmarks know it, inside its hall.
    chunkwriter::WorldRecord court = CourtWorld();
    for (std::size_t m = 0; m < court.materials.size(); ++m) world.materials[m] = court.materials[m];
    world.sectorExtension = court.sectorExtension;
    world.triangles = court.triangles;
    if (sunk)
      for (chunkwriter::WorldTriangle& t : world.triangles)
        for (auto& v : t.vertices)
          if (t.material == kCourt || t.material == kLine || (t.material == kPost && v.position[1] < 0.5f))
            v.position[1] -= kSunkCourt;
  }
  WorldMesh m(world.triangles, light), glow(world.triangles, glowing);
  const bool hall = IsHall(row);
  if (sunk) PitSides(m, row == 0 ? Colour{60, 120, 50, 255} : look.ground);
  if (row != 0) {
    Court(m, glow, row, sunk ? -kSunkCourt : 0.0f);
    Stands(m, Row(row).stadiumClass, look);
    if (hall) {
      Ring(m, kRunX, kRunZ, kHallHalfLength, kHallHalfWidth, -1, 400, kGround, look.ground);
    } else {
      Ring(m, kRunX, kRunZ, 4600, 4000, -1, 500, kGround, look.ground);
      Ring(m, 4600, 4000, 16000, 16000, -1, 4000, kGround, Scale(look.ground, 0.9f));
    }
    // The stands mirror the sky; the sectors that hold them take the effects pipeline.
    world.materials[kStand].extensions = {chunkwriter::EnvMapEffects({kCourtEnvTexture, 0.35f})};
    world.sectorExtension = [](chunkwriter::ChunkWriter& w, const chunkwriter::SectorRecord& sector) {
      for (const auto& t : sector.triangles) {
        if (sector.materialBase + t[0] == kStand) {
          const chunkwriter::SubChunkRecord flag = chunkwriter::EffectsFlag();
          w.subChunk(flag.pluginId, flag.data);
          return;
        }
      }
    };
  } else {
    // Round the sample court's ground, up to the walls.
    Ring(m, 3000, 2500, kHallHalfLength, kHallHalfWidth, -1, 400, kGround, look.ground);
  }
  if (hall) Hall(m, glow, look);
  if (look.light == VenueLight::kNight) FloodMasts(m, glow);
  if (Practice(row)) Fences(m);
  if (look.light == VenueLight::kNight) {
    const BakedLight floodlit = Floodlit();
    WorldMesh landmark(world.triangles, floodlit);
    AddFeature(landmark, glow, look);
  } else {
    AddFeature(m, glow, look);
  }
  world.maxTrianglesPerSector = 64;
  return world;
}

}  // namespace

chunkwriter::WorldRecord VenueWorld(int row) { return BuildVenueWorld(row, true); }

chunkwriter::WorldRecord VenueCollisionWorld(int row) {
  if (row == 0) return CourtCollisionWorld();
  // the ball bounces on the court where the court model lies
  const chunkwriter::WorldRecord visible = BuildVenueWorld(row, false);
  chunkwriter::WorldRecord world;
  world.materials = {chunkwriter::MaterialRecord{}};
  world.maxTrianglesPerSector = visible.maxTrianglesPerSector;
  for (const chunkwriter::WorldTriangle& t : visible.triangles) {
    if (!Solid(t.material)) continue;
    chunkwriter::WorldTriangle copy = t;
    copy.material = 0;
    world.triangles.push_back(copy);
  }
  return world;
}

chunkwriter::AtomicGroupRecord VenueModel(int row) {
  const Look& look = kLooks[row];
  const BakedLight light = LightFor(look.light);
  chunkwriter::AtomicGroupRecord group;
  auto add = [&](ModelMesh& mesh, std::vector<chunkwriter::MaterialRecord> materials, int userId, bool effects,
                 std::uint32_t extraFlags = 0) {
    chunkwriter::GeometryRecord g = std::move(mesh.geometry());
    g.materials = std::move(materials);
    if (extraFlags != 0) g.flags = chunkwriter::GeometryFlags(g) | extraFlags;
    group.geometries.push_back(std::move(g));
    chunkwriter::AtomicRecord a{0, std::int32_t(group.geometries.size() - 1), 5};
    if (effects) a.extensions.push_back(chunkwriter::EffectsFlag());
    if (userId != 0)
      for (chunkwriter::SubChunkRecord& r : AtomicUserIdSubChunks(userId)) a.extensions.push_back(std::move(r));
    group.atomics.push_back(std::move(a));
  };
  const Colour grey = {120, 120, 128, 255};
  // The scoreboard across the court, its face mirroring a frame of its own.
  {
    ModelMesh m(light);
    constexpr float z = -2450, x = 450, y0 = 650, y1 = 1050;
    m.quad({-x, y0, z + 41}, {x, y0, z + 41}, {x, y1, z + 41}, {-x, y1, z + 41}, {0, 0, 1}, 0, {235, 235, 240, 255});
    m.box({-x - 20, y0 - 20, z}, {x + 20, y1 + 20, z + 40}, 1, grey);
    for (float px : {-x + 60, x - 60}) m.box({px - 12, 0, z + 8}, {px + 12, y0 - 20, z + 32}, 1, grey);
    add(m, {Mirror(kScoreboardTexture, kScoreboardEnvTexture, 0.5f, {255, 255, 255, 255}), Textured("stand01")}, 0,
        true);
  }
  // The TV camera's stands: a platform on legs at each end, its rail of steel.
  for (float sx : {-kTvStandX, kTvStandX}) {
    ModelMesh m(light);
    constexpr float top = kTvStandY - 35;
    m.box({sx - 150, top - 50, -150}, {sx + 150, top, 150}, 0, grey);
    for (float dx : {-130.0f, 130.0f})
      for (float dz : {-130.0f, 130.0f}) m.box({sx + dx - 8, 0, dz - 8}, {sx + dx + 8, top - 50, dz + 8}, 0, grey);
    const float back = sx + (sx > 0 ? 150.0f : -150.0f);
    m.box({back - 3, top, -150}, {back + 3, top + 80, 150}, 1, {200, 200, 205, 255});
    add(m, {Textured("stand01"), Mirror("stand01", kCourtEnvTexture, 0.4f, {255, 255, 255, 255})}, kTvStandUserId,
        true);
  }
  // Soft screens behind the baselines.
  for (float sx : {-1950.0f, 1950.0f}) {
    ModelMesh m(light);
    m.sheet({sx, 0, -900}, {sx, 0, 900}, {sx, 200, 900}, {sx, 200, -900}, 0, {30, 75, 55, 255}, 6, 1);
    add(m, {Textured("fence01")}, kSoftScreenUserId, false);
  }
  // The commentators' box on legs across from the scoreboard, and its glass.
  {
    ModelMesh box(light), glass(light);
    constexpr float z = 2300, x = 400, y0 = 700, y1 = 950;
    box.box({-x, y0, z}, {x, y1, z + 200}, 0, look.riser);
    for (float px : {-x + 30, x - 30}) box.box({px - 10, 0, z + 90}, {px + 10, y0, z + 110}, 0, grey);
    add(box, {Textured("stand01")}, 0, false);
    glass.quad({-x + 20, y0 + 30, z - 2}, {x - 20, y0 + 30, z - 2}, {x - 20, y1 - 20, z - 2}, {-x + 20, y1 - 20, z - 2},
               {0, 0, -1}, 0, {200, 220, 235, 120});
    add(glass, {Mirror("glass01", "envsglass", 0.6f, {255, 255, 255, 120})}, kGlassUserId, true, 0x40);
  }
  // Flags of the venue's colours on poles at the far end.
  {
    ModelMesh poles(light);
    const Colour colours[3] = {look.seat, kWhite, look.riser};
    for (int i = 0; i < 3; ++i) {
      const float z = -800 + 800 * float(i);
      poles.box({-3008, 0, z - 8}, {-2992, 1200, z + 8}, 0, grey);
      ModelMesh flag(light);
      flag.sheet({-3000, 950, z + 8}, {-3000, 950, z + 300}, {-3000, 1150, z + 300}, {-3000, 1150, z + 8}, 0,
                 colours[i]);
      add(flag, {Textured("stand01")}, kFlagUserId, false);
    }
    add(poles, {Textured("stand01")}, 0, false);
  }
  return group;
}

chunkwriter::AtomicGroupRecord SkyModel() {
  BakedLight flat;
  flat.ambient = {1, 1, 1};
  flat.sun = {0, 0, 0};
  chunkwriter::AtomicGroupRecord group;
  auto add = [&](ModelMesh& mesh) {
    chunkwriter::GeometryRecord g = std::move(mesh.geometry());
    g.materials = {chunkwriter::MaterialRecord{}};
    group.geometries.push_back(std::move(g));
    group.atomics.push_back({0, std::int32_t(group.geometries.size() - 1), 5});
  };
  // First the skyline: blocks of a city round the horizon, seen from inside.
  {
    ModelMesh m(flat);
    // Close together, of uneven heights, a few towers among them: a dark
    // silhouette from a few degrees below the horizon to at most five above.
    constexpr int kBlocks = 90;
    for (int i = 0; i < kBlocks; ++i) {
      const float t = 2 * kPi * (float(i) + 0.5f) / kBlocks, r = kSkyRadius - 30;
      const float h = 6 + float((i * 37) % 11) * 1.6f + ((i * 7) % 13 == 0 ? 16.0f : 0.0f);
      const float w = 2 * kPi * r / kBlocks * (0.8f + 0.05f * float((i * 13) % 5));
      const float cx = r * std::cos(t), cz = r * std::sin(t);
      m.box({cx - w / 2, -30, cz - w / 2}, {cx + w / 2, h, cz + w / 2}, 0, {38, 40, 52, 255});
    }
    add(m);
  }
  // The dome and a skirt below the horizon, facing in.
  {
    ModelMesh m(flat);
    constexpr int kSectors = 16, kRings = 7;
    constexpr float kLowest = -20.0f;  // degrees
    for (int i = 0; i < kRings; ++i) {
      const float p0 = (kLowest + (90 - kLowest) * float(i) / kRings) * kPi / 180;
      const float p1 = (kLowest + (90 - kLowest) * float(i + 1) / kRings) * kPi / 180;
      for (int j = 0; j < kSectors; ++j) {
        const float t0 = 2 * kPi * float(j) / kSectors, t1 = 2 * kPi * float(j + 1) / kSectors;
        auto at = [](float p, float t) {
          return Vec3f{kSkyRadius * std::cos(p) * std::cos(t), kSkyRadius * std::sin(p),
                       kSkyRadius * std::cos(p) * std::sin(t)};
        };
        const Vec3f mid = at((p0 + p1) / 2, (t0 + t1) / 2);
        // Paler towards the horizon.
        const auto shade = std::uint8_t(std::clamp(255.0f - 40.0f * std::cos((p0 + p1) / 2), 0.0f, 255.0f));
        const Colour c = p1 <= 0 ? Colour{150, 150, 160, 255} : Colour{shade, shade, 255, 255};
        if (i == kRings - 1) {
          m.triangle(at(p0, t0), at(p0, t1), at(p1, t0), {-mid[0], -mid[1], -mid[2]}, 0, c);
        } else {
          m.quad(at(p0, t0), at(p0, t1), at(p1, t1), at(p1, t0), {-mid[0], -mid[1], -mid[2]}, 0, c, 0.5f, 0.5f);
        }
      }
    }
    // Clouds repeat four times round the dome and twice up to its top; each
    // triangle's turn is unwrapped from its first corner, so none spans the seam.
    auto& uv = m.geometry().texCoords[0];
    const auto& p = m.geometry().targets[0].positions;
    for (std::size_t k = 0; k + 2 < uv.size(); k += 3) {
      float first = 0;
      for (std::size_t c = k; c < k + 3; ++c) {
        const float up = std::asin(std::clamp(p[c][2] / kSkyRadius, -1.0f, 1.0f));
        float turn = std::atan2(p[c][1], p[c][0]);
        if (c == k) first = turn;
        if (turn - first > kPi) turn -= 2 * kPi;
        if (first - turn > kPi) turn += 2 * kPi;
        // At the top every turn meets: the corner takes its neighbours' turn.
        if (std::abs(p[c][2]) > kSkyRadius * 0.999f) turn = first;
        uv[c] = {turn / (2 * kPi) * 4, up / (kPi / 2) * 2};
      }
    }
    add(m);
  }
  return group;
}

chunkwriter::AtomicGroupRecord VenueCourt(int row) {
  const BakedLight light = LightFor(kLooks[row].light);
  return CourtSurfaceModel({kHalfLength, kHalfWidth, kRunX, kRunZ},
                           light.shade({255, 255, 255, 255}, {0, 0, 0}, {0, 1, 0}));
}

chunkwriter::AtomicGroupRecord VenueCrowd(int row) {
  const BakedLight light = LightFor(kLooks[row].light);
  // a spectator every 62 cm on each step, as tall as a seated person
  constexpr float kWidth = 62, kHeight = 93;
  std::vector<std::vector<SeatQuad>> stands;
  for (const Stand& t : StandsOf(Row(row).stadiumClass)) {
    std::vector<SeatQuad> seats;
    const float s = float(t.sign);
    for (int r = 0; r < t.rows; ++r) {
      const float out = s * (t.start + t.depth * (float(r) + 0.45f)), y0 = t.rise * float(r + 1) - 4, y1 = y0 + kHeight;
      const int count = int((t.to - t.from) / kWidth);
      const float first = (t.from + t.to) / 2 - kWidth * float(count) / 2;
      for (int i = 0; i < count; ++i) {
        const float a = first + kWidth * float(i), b = a + kWidth;
        SeatQuad q;
        if (t.axis == 2) {
          q.corners[0] = {a, y1, out};
          q.corners[1] = {b, y1, out};
          q.corners[2] = {b, y0, out};
          q.corners[3] = {a, y0, out};
          q.facing = {0, 0, -s};
        } else {
          q.corners[0] = {out, y1, b};
          q.corners[1] = {out, y1, a};
          q.corners[2] = {out, y0, a};
          q.corners[3] = {out, y0, b};
          q.facing = {-s, 0, 0};
        }
        const Vec3f centre = {(q.corners[0][0] + q.corners[2][0]) / 2, (y0 + y1) / 2,
                              (q.corners[0][2] + q.corners[2][2]) / 2};
        q.light = light.shade({255, 255, 255, 255}, centre, q.facing);
        seats.push_back(q);
      }
    }
    stands.push_back(std::move(seats));
  }
  return CrowdModel(stands);
}

chunkwriter::AtomicGroupRecord VenueMarkers(int row) {
  // kind ids of the props
  enum : std::int32_t {
    kChair1 = 2,
    kChair2 = 4,
    kChair3 = 6,
    kChair7 = 8,
    kBench = 10,
    kUmpireChair = 12,
    kBallMachine = 14,
    kUmbrella = 16,
    kParasol = 18,
    kShelter = 20,
    kBallBox = 22,
    kBottle = 24,
    kBoy = 28,
    kGirl = 30,
    kUmpire = 32,
    kBag = 34,
    kHoldall = 36,
    kLines = 1002,
    kRandom = 1
  };
  const Look& look = kLooks[row];
  const bool outdoor = look.light != VenueLight::kHall;
  std::vector<PropMarker> m;
  const std::int32_t chairs[4] = {kChair1, kChair2, kChair3, kChair7};
  const std::int32_t chair = chairs[row % 4];
  if (!Practice(row)) {
    // the players' benches beside the umpire, their chairs, ball boxes,
    // bottles and bags, under shades outdoors; facing the court
    for (float s : {-1.0f, 1.0f}) {
      m.push_back({kBench, {s * 340, 0, -1010}});
      m.push_back({chair, {s * 480, 0, -1000}});
      m.push_back({chair, {s * 545, 0, -1000}});
      m.push_back({kBallBox, {s * 200, 0, -1000}});
      m.push_back({kBottle | kRandom, {s * 300, 0, -975}, 0, 60});
      m.push_back({kBottle | kRandom, {s * 380, 0, -975}, 0, 60});
      m.push_back({(row % 2 ? kBag : kHoldall) | kRandom, {s * 420, 0, -950}, s * 10, 50});
      if (outdoor) m.push_back({row % 3 ? kUmbrella : kParasol, {s * 340, 0, -1060}});
    }
    return MarkerModel(m);
  }
  // the training courts: their lines, a bench and its things, and what the
  // training needs
  m.push_back({kLines, {0, 0, 0}});
  m.push_back({kBench, {0, 0, -1050}});
  m.push_back({kBallBox, {-180, 0, -1040}});
  m.push_back({kBottle | kRandom, {150, 0, -1020}, 0, 60});
  m.push_back({kHoldall | kRandom, {260, 0, -1000}, -15, 50});
  m.push_back({chair, {-300, 0, -1040}});
  if (outdoor) m.push_back({row % 2 ? kShelter : kUmbrella, {0, 0, -1100}});
  const int layout = Row(row).layoutMen;
  if (layout < 0) {
    // no officials: a chair for the umpire and a standing one, two kids at the net
    m.push_back({kUmpireChair, {0, 0, -850}});
    m.push_back({kUmpire, {120, 0, -850}});
    m.push_back({kBoy, {80, 0, -700}});
    m.push_back({kGirl, {-80, 0, 700}, 180});
    m.push_back({kBag | kRandom, {-260, 0, -1000}, 20, 50});
  }
  if (row == 31) {
    // the collect training's ball machines behind the far baseline, facing
    // the trainee's end (the trainee plays from positive x)
    for (float z : {-300.0f, 0.0f, 300.0f}) m.push_back({kBallMachine, {-1700, 0, z}, 90});
  } else if (row % 2 == 0) {
    m.push_back({kBallMachine, {1700, 0, 0}, 270});
  }
  return MarkerModel(m);
}

namespace {

// Script lines, each ended by CR LF.
struct ScriptText {
  std::string text;
  void line(const std::string& s) { text += s + "\r\n"; }
  template <class... A>
  void command(const char* format, A... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    line(buffer);
  }
};

const char* CloudTexture(VenueLight light) {
  switch (light) {
    case VenueLight::kDusk: return "clouds02";
    case VenueLight::kNight: return "clouds03";
    default: return "clouds01";
  }
}

}  // namespace

std::string VenueScript(int row) {
  const StadiumInfo& info = Row(row);
  const Look& look = kLooks[row];
  ScriptText s;
  std::string name;
  for (const char16_t* c = info.displayName; *c; ++c) name += *c < 128 ? char(*c) : '?';
  s.line("// " + name + " (" + info.folder + "): lights, cameras, shadows and effects");
  s.line("[lights]");
  switch (look.light) {
    case VenueLight::kDay:
    case VenueLight::kDusk: {
      const bool dusk = look.light == VenueLight::kDusk;
      s.command("#AddLight ambient %d %d %d %.2f", dusk ? 200 : 230, dusk ? 170 : 230, dusk ? 170 : 235,
                dusk ? 0.45 : 0.55);
      // The direction towards the sun: the light's at-axis, the way its light
      // travels, is the negated direction.
      const Vec3f to = LightFor(look.light).toSun;
      s.command("#AddLight directional %d %d %d %.2f %.3f %.3f %.3f", 255, dusk ? 190 : 245, dusk ? 130 : 225, 0.8,
                to[0], to[1], to[2]);
      break;
    }
    case VenueLight::kNight:
      s.line("#AddLight ambient 90 100 140 0.3");
      for (float x : {-kMastX, kMastX})
        for (float z : {-kMastZ, kMastZ})
          s.command("#AddLight spot 255 250 230 1.0 %.1f %.1f %.1f %.3f %.3f %.3f 6000.0 35.0 0.0 0.0 0.0 0.0", x,
                    kMastHeight, z, -x / 4000, -kMastHeight / 4000, -z / 4000);
      s.line("#AddLight point 255 240 210 0.6 0.0 1800.0 0.0 3000.0 0.0 0.0 0.0");
      s.line("#AddLight spotsoft 255 255 240 0.5 0.0 2500.0 0.0 0.0 -1.0 0.0 4000.0 50.0 0.0 0.0 0.0");
      break;
    case VenueLight::kHall:
      s.line("#AddLight ambient 255 250 240 0.5");
      for (float x : {-1400.0f, 1400.0f})
        s.command("#AddLight point 255 245 220 0.7 %.1f %.1f 0.0 2600.0 0.0 0.0 0.0", x, kLampY);
      s.command("#AddLight spot 255 255 245 0.9 0.0 %.1f -700.0 0.0 -1.0 0.3 3000.0 40.0 0.0 0.0 0.0 0.0", kLampY);
      s.command("#AddLight spotsoft 255 255 245 0.6 0.0 %.1f 700.0 0.0 -1.0 -0.3 3000.0 55.0 0.0 0.0 0.0", kLampY);
      break;
  }
  s.line("");
  s.line("[cameras]");
  // Two to four paths; one of them flown straight.
  const int paths = 2 + row % 3;
  s.command("#CamSpline \"intro\" \"introt\" %d %.1f smooth", 40 + row % 5, 6.0 + row % 3);
  s.line("#CamSpline \"low\" \"lowt\" 30 3.5 linear");
  if (paths > 2) s.line("#CamSpline \"sweep\" \"sweept\" 45 5.0");
  if (paths > 3) s.line("#CamSpline \"high\" \"hight\" 35 4.5 smooth");
  s.command("#CamRadius %.1f", 1000.0 + 100.0 * (row % 5));
  s.command("#CamPoint 0.0 %.1f -1700.0 100.0 30.0", 600.0 + 20.0 * (row % 4));
  s.line("#CamPoint 2500.0 350.0 1000.0 120.0 22.0");
  s.line("");
  s.line("[shadows]");
  if (look.light == VenueLight::kHall) {
    s.line("#AddShadowSource 0.0 1400.0 0.0");
    s.line("#AddShadowSource 1400.0 1300.0 700.0");
  } else if (look.light == VenueLight::kNight) {
    for (float x : {-kMastX, kMastX})
      for (float z : {-kMastZ, kMastZ}) s.command("#AddShadowSource %.1f %.1f %.1f", x, kMastHeight, z);
  } else {
    const Vec3f to = LightFor(look.light).toSun;
    s.command("#AddShadowSource %.1f %.1f %.1f", to[0] * 8000, to[1] * 8000, to[2] * 8000);
  }
  s.command("#ShadowParms %d", look.light == VenueLight::kNight ? 90 : 140);
  s.line("");
  s.line("[court]");
  s.command("#SetCourts %d %d %d %d", row % 3, (row + 1) % 3, (row + 2) % 3, row % 2);
  if (Practice(row))
    s.line("#Playfield -1900.0 -1000.0 1900.0 1000.0");
  else
    s.line("#Playfield -1600.0 -900.0 1600.0 900.0");
  s.line("");
  s.line("[effects]");
  if (!IsHall(row)) s.command("#CloudTexture \"%s\"", CloudTexture(look.light));
  // Fog of each kind in a few venues.
  switch (row) {
    case 6: s.line("#FogParms exponential 200 150 140 4000.0 0.00012 0.0"); break;
    case 7: s.line("#FogParms linear 20 25 45 9000.0 0.0002 0.0"); break;
    case 10: s.line("#FogParms none 0 0 0 0.0 0.0 0.0"); break;
    case 21: s.line("#FogParms exponential2 25 30 50 6000.0 0.0001 0.00008"); break;
    case 30: s.line("#FogParms linear 30 30 40 7000.0 0.0002 0.0"); break;
    default: break;
  }
  if (look.light == VenueLight::kNight || look.light == VenueLight::kHall)
    s.line("#SpotEffect \"spot01\" 0.25 800.0 3.0 0.0 0.0");
  if (look.light == VenueLight::kNight) {
    for (float x : {-kMastX, kMastX})
      for (float z : {-kMastZ, kMastZ})
        s.command("#Flare \"flare01\" %.1f %.1f %.1f 0.0 0.0 0.0 200.0 260.0 fade 1.0", x, kMastHeight + 60, z);
  } else if (look.light == VenueLight::kHall) {
    for (float x : kLampXs)
      s.command("#Flare \"flare01\" %.1f %.1f -700.0 %.1f 0.0 -700.0 10.0 90.0 const 0.6", x, kLampY - 5, x);
  }
  return s.text;
}

bool AddVenues(PackFiles& files) {
  D3D8SessionOptions options;
  // The engine as the game attaches it, so that the user ids are written by the game's extension.
  bool attached = false;
  options.attach = [&attached] { attached = AttachEnginePlugins() == 1 && AttachGameExtensions() == 0; };
  options.started = StartGameExtensions;
  D3D8Session session(options);
  if (!session.ok() || !attached) {
    std::fprintf(stderr, "makedata: the engine for the venues cannot be started\n");
    return false;
  }
  for (int row = 0; row < kStadiumCount; ++row) {
    const std::string base = VenueBase(row);
    const std::size_t first = files.size();
    std::vector<std::uint8_t> world, collision;
    if (!WorldWithTrees(VenueWorld(row), &world) || !WorldWithTrees(VenueCollisionWorld(row), &collision)) {
      std::fprintf(stderr, "makedata: a collision tree of %s could not be built\n", base.c_str());
      return false;
    }
    files.push_back({base + ".bsp", std::move(world)});
    files.push_back({base + ".col", std::move(collision)});
    chunkwriter::ChunkWriter model;
    chunkwriter::atomicGroupChunk(model, VenueModel(row));
    files.push_back({base + ".dff", model.take()});
    files.push_back({base + ".sct", packwriter::Bytes(VenueScript(row))});
    for (const auto& [extension, record] : {std::pair{".ct", VenueCourt(row)}, std::pair{".sea", VenueCrowd(row)},
                                            std::pair{".spw", VenueMarkers(row)}}) {
      chunkwriter::ChunkWriter w;
      chunkwriter::atomicGroupChunk(w, record);
      files.push_back({base + extension, w.take()});
    }
    // The developer's idle state reads this venue from its packed form too.
    if (row == packed_venue::kPackedStadium) {
      std::vector<packed_venue::Entry> entries;
      for (std::size_t i = first; i < files.size(); ++i)
        entries.push_back({files[i].name.substr(base.size()), files[i].data});
      files.push_back({base + packed_venue::kExtension, packed_venue::Pack(entries)});
    }
  }
  if (!AddCourtDressing(files)) {
    std::fprintf(stderr, "makedata: a picture of the court dressing could not be made\n");
    return false;
  }
  chunkwriter::ChunkWriter sky;
  chunkwriter::atomicGroupChunk(sky, SkyModel());
  files.push_back({kSkyModelPath, sky.take()});
  return true;
}

}  // namespace makedata
