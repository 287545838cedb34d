/*
 * Builds the landmark of one venue out of boxes, prisms, quads and sheets, chosen by the feature
 * in its look. Ordinary surfaces go to the builder m and the kLamp pieces go to glow; a builder
 * shades with the light it was made with, so the caller decides how each group is lit. The
 * materials used are kWall, kLeaf, kWater and kLamp, none of which Solid accepts, so a landmark is
 * scenery that the ball does not meet. Coordinates are y up with the ground near 0, and the small
 * helpers build the shapes that several landmarks share.
 */
#include <cmath>
#include <numbers>

#include "tools/makedata/venue_looks.h"

namespace makedata::venue {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The crown starts at a quarter of the height and the trunk ends at 0.35 of it, so the two overlap
// and no gap shows. For a height of 1200 the trunk ends at 420 and the crown runs from 300 to 1200
// with a radius of 336 at its base.
void Tree(MeshBuilder& m, float x, float z, float height, Colour leaf) {
  m.prism(x, z, 0, height * 0.35f, 25, 18, 5, kWall, {100, 70, 45, 255});
  m.prism(x, z, height * 0.25f, height, height * 0.28f, 0, 7, kLeaf, leaf);
}

void Palm(MeshBuilder& m, float x, float z, float height) {
  m.prism(x, z, 0, height, 22, 14, 5, kWall, {140, 110, 70, 255});
  // Six fronds, 60 degrees apart, each 380 long and drooping 120 from the top of the trunk.
  for (int i = 0; i < 6; ++i) {
    const float t = 2 * kPi * float(i) / 6;
    const float dx = std::cos(t), dz = std::sin(t);
    const Vec3f top = {x, height, z}, tip = {x + dx * 380, height - 120, z + dz * 380};
    // At right angles to the frond in the ground plane. The tip lies midway between the two outer
    // corners, so the four points form a triangle 140 wide at its outer end.
    const Vec3f side = {-dz * 70, 0, dx * 70};
    // A sheet, not a quad, because fronds are seen from below as well as from above.
    m.sheet(top, {tip[0] + side[0], tip[1], tip[2] + side[2]}, tip, {tip[0] - side[0], tip[1], tip[2] - side[2]}, kLeaf,
            {60, 140, 50, 255});
  }
}

// A tower with battlements.
void Tower(MeshBuilder& m, float x, float z, float half, float height, Colour stone) {
  m.box({x - half, 0, z - half}, {x + half, height, z + half}, kWall, stone);
  // The merlons are half a step wide with half a step between them, and the quarter step below
  // centres the row. For half = 350 the step is 175, and the four start at x - 306.25, x - 131.25,
  // x + 43.75 and x + 218.75, each 87.5 wide.
  const float step = half / 2;
  for (int i = 0; i < 4; ++i) {
    const float a = x - half + step * float(i) * 1.0f + step * 0.25f;
    // Rows stand on the two edges that run along x; the second one starts half a step inside the
    // edge so that it stays flush with the wall.
    for (float zz : {z - half, z + half - step * 0.5f})
      m.box({a, height, zz}, {a + step * 0.5f, height + step, zz + step * 0.5f}, kWall, stone);
  }
}

// The surface lies at -5, just below the ground's level, so shapes that rise out of the water
// start at -5 too. Cells of 2000 give the baked light corners to vary over: a sea of 10000 by
// 32000 becomes 5 by 16 cells.
void Water(MeshBuilder& m, float x0, float z0, float x1, float z1) {
  m.floor(x0, z0, x1, z1, -5, 2000, kWater, {60, 120, 175, 255});
}

// The width is measured from the centre to each side, so 180 gives a banner 360 wide. With alongX
// false it hangs in a plane of constant x and is seen along the court's length.
void Banner(MeshBuilder& m, float x, float z, float top, float bottom, float width, Colour c, bool alongX) {
  if (alongX)
    m.sheet({x - width, bottom, z}, {x + width, bottom, z}, {x + width, top, z}, {x - width, top, z}, kWall, c);
  else
    m.sheet({x, bottom, z - width}, {x, bottom, z + width}, {x, top, z + width}, {x, top, z - width}, kWall, c);
}

}  // namespace

// There is no default case, so a new Feature needs a case of its own here or its venue gets no
// landmark.
void AddFeature(MeshBuilder& m, MeshBuilder& glow, const Look& look) {
  switch (look.feature) {
    case F::kBanners:  // from the roof, in the venue's colours
      for (int i = 0; i < 7; ++i) {
        // Seven pairs from z = -1800 to 1800. Both ends share the index, so facing banners have
        // the same colour; those at +x end at 1100 and hang 250 deep, against 550 at the far end.
        const float z = -1800 + 600 * float(i);
        Banner(m, -3550, z, 1350, 800, 180, i % 2 ? look.seat : look.riser, false);
        Banner(m, 3550, z, 1350, 1100, 180, i % 2 ? look.seat : look.riser, false);
      }
      break;
    case F::kColumns:  // a temple front
      // The parts stack by height: base to 150, columns to 1350, beam to 1550 and gable to 2300.
      // Moving one level means moving the part that rests on it.
      m.box({-6200, 0, -2600}, {-5600, 150, 2600}, kWall, kWhite);
      for (int i = 0; i < 9; ++i) m.prism(-5900, -2400 + 600 * float(i), 150, 1350, 110, 95, 10, kWall, kWhite);
      m.box({-6250, 1350, -2650}, {-5550, 1550, 2650}, kWall, kWhite);
      // The gable is two triangles mirrored about z = 0, flush with the beam's front at x = -5550
      // and facing only the court.
      for (float z : {-2650.0f, 2650.0f})
        m.triangle({-5550, 1550, 0}, {-5550, 1550, z}, {-5550, 2300, 0}, {1, 0, 0}, kWall, kWhite);
      break;
    case F::kPalms:
      for (int i = 0; i < 8; ++i)
        Palm(m, -3700 - 300 * float(i % 2), -2800 + 800 * float(i), 1100 + 120 * float(i % 3));
      // A second row runs along the side z = -3300, the one group of palms here that is not behind
      // the far end.
      for (int i = 0; i < 4; ++i) Palm(m, -1500 + 1000 * float(i), -3300, 1000 + 100 * float(i % 2));
      break;
    case F::kClubhouse:  // a clubhouse with a pitched roof and trees round it
      m.box({-5200, 0, -1400}, {-4200, 450, 1400}, kWall, {235, 225, 200, 255}, {210, 195, 165, 255});
      // Four sides turned by 45 degrees put the edges of the pyramid parallel to the axes. The
      // radius reaches the corners, so the half side is 1600 * 0.707, about 1131.
      m.prism(-4700, 0, 450, 850, 1600, 0, 4, kWall, {150, 60, 50, 255}, kPi / 4);
      for (int i = 0; i < 6; ++i)
        Tree(m, -4000 - 800 * float(i % 2), -3400 + 1300 * float(i), 1200, {50, 110, 50, 255});
      break;
    case F::kRoofArches:  // ribs of a vault over the court
      // The limit lies just past 3000 so that the last of the seven ribs is included.
      for (float x = -3000; x <= 3001; x += 1000) {
        constexpr int kSteps = 10;
        for (int i = 0; i < kSteps; ++i) {
          // Each rib is a half ellipse in ten flat pieces, from y = 600 at z = -2550 up to 1450
          // over the middle and down again. Even the steep end pieces lean inwards, so a downward
          // facing picks the side seen from the court.
          const float a0 = kPi * float(i) / kSteps, a1 = kPi * float(i + 1) / kSteps;
          const float z0 = -2550 * std::cos(a0), z1 = -2550 * std::cos(a1);
          const float y0 = 600 + 850 * std::sin(a0), y1 = 600 + 850 * std::sin(a1);
          m.quad({x - 30, y0, z0}, {x + 30, y0, z0}, {x + 30, y1, z1}, {x - 30, y1, z1}, {0, -1, 0}, kWall, look.riser);
        }
      }
      break;
    case F::kStarRing:  // a ring of stars on the far wall
      for (int i = 0; i < 12; ++i) {
        const float t = 2 * kPi * float(i) / 12;
        const float y = 950 + 320 * std::sin(t), z = 320 * std::cos(t);
        // The stars stand from x = -3590, five in front of the panel drawn below at -3595, so the
        // two surfaces do not coincide. The outermost star edge is 360 from the centre and stays
        // within the panel's 400 above and below.
        glow.box({-3590, y - 40, z - 40}, {-3560, y + 40, z + 40}, kLamp, {250, 215, 40, 255});
      }
      m.quad({-3595, 550, -500}, {-3595, 550, 500}, {-3595, 1350, 500}, {-3595, 1350, -500}, {1, 0, 0}, kWall,
             look.seat);
      break;
    case F::kMountains:  // peaks over the bay
      // The peaks have their bases at the water's level and lie wholly beyond its near edge at
      // -6000. The middle one has a top radius of 600 and so ends in a flat cap.
      Water(m, -16000, -16000, -6000, 16000);
      m.prism(-9000, -2500, -5, 3800, 2400, 0, 7, kWall, {70, 95, 70, 255});
      m.prism(-8000, 1800, -5, 2600, 1600, 600, 7, kWall, {80, 105, 75, 255});
      m.prism(-11000, 5000, -5, 3000, 3000, 0, 6, kWall, {90, 105, 95, 255});
      break;
    case F::kLightRing:  // a ring of light towers
      for (int i = 0; i < 10; ++i) {
        const float t = 2 * kPi * float(i) / 10, x = 4200 * std::cos(t), z = 4200 * std::sin(t);
        // At steps of 36 degrees this drops i = 0 and i = 5, at x = 4200 and -4200 with z near 0,
        // and leaves eight towers. The band of 600 also absorbs the rounding in the sine of pi.
        if (std::abs(x) > 2800 && std::abs(z) < 600) continue;  // the TV stands
        m.prism(x, z, 0, 1800, 45, 30, 6, kWall, {120, 120, 125, 255});
        glow.prism(x, z, 1800, 1900, 90, 90, 8, kLamp, {255, 240, 200, 255});
      }
      break;
    case F::kSeaside:
      Water(m, -16000, -16000, -4600, 16000);
      // The palms stand 300 on the land side of the water's edge.
      for (int i = 0; i < 5; ++i) Palm(m, -4300, -3200 + 1600 * float(i), 1200);
      break;
    case F::kGlassWall:  // the far wall's glass is in the model; mullions here
      for (float z = -2400; z <= 2401; z += 600)
        m.box({-3590, 0, z - 15}, {-3560, kHallHeight, z + 15}, kWall, look.seat);
      break;
    case F::kBeachHuts:
      Water(m, -16000, -16000, -5000, 16000);
      for (int i = 0; i < 5; ++i) {
        const float z = -3000 + 1500 * float(i);
        m.box({-4600, 0, z - 200}, {-4200, 260, z + 200}, kWall, {230, 210, 170, 255});
        m.prism(-4400, z, 260, 480, 320, 0, 6, kLeaf, {190, 160, 90, 255});
        // Each palm stands 700 further along than its hut, close to the middle of the 1500 between
        // neighbours.
        Palm(m, -4000, z + 700, 1000);
      }
      break;
    case F::kGlobe: {  // a globe hanging over the court
      constexpr int kRings = 8, kSectors = 12;
      constexpr float r = 260, cy = 1050;
      for (int i = 0; i < kRings; ++i) {
        // p is the latitude, from -90 to 90 degrees in eight steps of 22.5; t below is the
        // longitude in steps of 30.
        const float p0 = kPi * float(i) / kRings - kPi / 2, p1 = kPi * float(i + 1) / kRings - kPi / 2;
        for (int j = 0; j < kSectors; ++j) {
          const float t0 = 2 * kPi * float(j) / kSectors, t1 = 2 * kPi * float(j + 1) / kSectors;
          auto at = [&](float p, float t) {
            return Vec3f{r * std::cos(p) * std::cos(t), cy + r * std::sin(p), r * std::cos(p) * std::sin(t)};
          };
          // The middle of the cell less the globe's centre points outwards, which is what the quad
          // needs to turn its front away from the inside.
          const Vec3f mid = at((p0 + p1) / 2, (t0 + t1) / 2);
          // A fixed pattern stands in for continents, so each run gives the same globe. In ring 0
          // the sectors 0 to 3 give 0, 5, 3 and 1, so the first and the fourth are land.
          const bool land = (i * 3 + j * 5) % 7 < 3;
          m.quad(at(p0, t0), at(p0, t1), at(p1, t1), at(p1, t0), {mid[0], mid[1] - cy, mid[2]}, kWall,
                 land ? Colour{70, 150, 70, 255} : Colour{50, 90, 190, 255});
        }
      }
      // The rod starts at the top of the globe, y = 1310.
      m.box({-5, cy + r, -5}, {5, kHallHeight - 40, 5}, kWall, {80, 80, 90, 255});
      break;
    }
    case F::kSpires:  // a cathedral front with its spires
      m.box({-6400, 0, -1600}, {-5600, 1400, 1600}, kWall, {225, 215, 200, 255});
      for (int i = 0; i < 9; ++i) {
        const float z = -1500 + 375 * float(i);
        // Nine spires alternate between 2100 and 2350 in height, and the taller one in the middle,
        // added after them, reaches 3200.
        m.prism(-5700, z, 1400, 2100 + 250 * float(i % 2), 70, 0, 6, kWall, {230, 220, 205, 255});
      }
      m.prism(-6000, 0, 1400, 3200, 160, 0, 8, kWall, {230, 220, 205, 255});
      break;
    case F::kBannerPoles:
      for (int i = 0; i < 8; ++i) {
        const float z = -2800 + 800 * float(i);
        m.box({-3405, 0, z - 5}, {-3395, 1300, z + 5}, kWall, {120, 120, 120, 255});
        // Centred 110 from the pole with a half width of 100, the banner starts 10 from the pole's
        // axis and clears its edge at 5.
        Banner(m, -3400, z + 110, 1250, 700, 100, i % 2 ? look.seat : look.riser, false);
      }
      break;
    case F::kLampRig:  // a grid of lamp bars under the roof
      for (float z = -1800; z <= 1801; z += 600) {
        m.box({-3000, 1380, z - 20}, {3000, 1420, z + 20}, kWall, look.riser);
        // Seven lamps hang under each of the seven bars, their tops meeting the bar's underside at
        // 1380.
        for (float x = -2700; x <= 2701; x += 900)
          glow.box({x - 40, 1350, z - 30}, {x + 40, 1380, z + 30}, kLamp, {255, 245, 215, 255});
      }
      break;
    case F::kHedges:
      for (float z : {-3000.0f, 3000.0f}) m.box({-3600, 0, z - 150}, {3600, 180, z + 150}, kLeaf, {45, 110, 50, 255});
      // This hedge closes the far end and runs into both side hedges, so the corners have no gap.
      m.box({-3600, 0, -3000}, {-3300, 180, 3000}, kLeaf, {45, 110, 50, 255});
      for (int i = 0; i < 7; ++i)
        Tree(m, -4200, -3000 + 1000 * float(i), 1500 + 200 * float(i % 2), {55, 120, 50, 255});
      break;
    case F::kCastle:
      m.box({-6000, 0, -2500}, {-5400, 900, 2500}, kWall, kStone);
      // The towers share the wall's centre line and are 700 deep against its 600, so they stand
      // out 50 on each face.
      for (float z : {-2500.0f, -800.0f, 800.0f, 2500.0f}) Tower(m, -5700, z, 350, 1500, kStone);
      Tower(m, -6300, 0, 500, 2200, Scale(kStone, 0.9f));
      break;
    case F::kTentMasts:  // masts holding a tent roof of sheets
      for (int i = 0; i < 4; ++i) {
        const float z = -2400 + 1600 * float(i);
        m.prism(-4200, z, 0, 3000, 35, 20, 6, kWall, {200, 200, 205, 255});
        // The roof slopes from the mast tops at 3000 down to 1400 at x = -2500, in sheets as wide
        // as the mast spacing, so neighbours share an edge.
        m.sheet({-4200, 3000, z}, {-4200, 3000, z + 1600}, {-2500, 1400, z + 1600}, {-2500, 1400, z}, kWall,
                {180, 200, 215, 255});
      }
      break;
    case F::kPyramids:
      m.prism(-9000, -2500, 0, 3400, 3600, 0, 4, kWall, {215, 185, 120, 255}, kPi / 4);
      m.prism(-7500, 3000, 0, 2400, 2500, 0, 4, kWall, {205, 175, 115, 255}, kPi / 4);
      m.prism(-12000, 6000, 0, 1600, 1700, 0, 4, kWall, {200, 170, 110, 255}, kPi / 4);
      break;
    case F::kArena: {  // an oval wall of arches round the bowl
      constexpr int kBays = 32;
      for (int i = 0; i < kBays; ++i) {
        const float t0 = 2 * kPi * float(i) / kBays, t1 = 2 * kPi * float(i + 1) / kBays;
        const Vec3f a = {5200 * std::cos(t0), 0, 4200 * std::sin(t0)},
                    b = {5200 * std::cos(t1), 0, 4200 * std::sin(t1)};
        // The sum of the two ends points from the centre to the bay; negated, it faces the court.
        // Only its direction matters, so it is not scaled to unit length.
        const Vec3f in = {-(a[0] + b[0]), 0, -(a[2] + b[2])};
        const Colour c = look.riser, dark = Scale(look.riser, 0.55f);
        m.quad({a[0], 0, a[2]}, {b[0], 0, b[2]}, {b[0], 300, b[2]}, {a[0], 300, a[2]}, in, kWall, dark);
        m.quad({a[0], 300, a[2]}, {b[0], 300, b[2]}, {b[0], 1800, b[2]}, {a[0], 1800, a[2]}, in, kWall, c);
      }
      break;
    }
    case F::kClockTower:
      m.box({-6200, 0, -2200}, {-5600, 1100, 2200}, kWall, {200, 180, 130, 255});
      m.box({-6100, 0, 1300}, {-5500, 3300, 1900}, kWall, {210, 190, 140, 255});
      // The clock face lies 5 in front of the tower's wall at -5500, so that it is not lost in it.
      glow.quad({-5495, 2700, 1400}, {-5495, 2700, 1800}, {-5495, 3100, 1800}, {-5495, 3100, 1400}, {1, 0, 0}, kLamp,
                {250, 240, 200, 255});
      m.prism(-5800, 1600, 3300, 4100, 420, 0, 4, kWall, {90, 110, 100, 255}, kPi / 4);
      break;
    case F::kLatticeTower: {  // four legs meeting high over the far end, lit
      const float x = -8000, base = 1300;
      for (int i = 0; i < 4; ++i) {
        // The bits of i walk the four corners: 0 and 1 take -x, 2 and 3 take +x, and odd ones take
        // -z.
        const float sx = i < 2 ? -1.0f : 1.0f, sz = i % 2 ? -1.0f : 1.0f;
        // Each leg is two strips crossing at right angles, so it has width from either direction.
        // They taper from 160 at the base to 40 at a height of 3800, where the legs are 120 from
        // the axis instead of 1300.
        m.quad({x + sx * base, 0, sz * base - 80}, {x + sx * base, 0, sz * base + 80},
               {x + sx * 120, 3800, sz * 120 + 20}, {x + sx * 120, 3800, sz * 120 - 20}, {sx, 0, sz}, kWall,
               {140, 100, 60, 255});
        m.quad({x + sx * base - 80, 0, sz * base}, {x + sx * base + 80, 0, sz * base},
               {x + sx * 120 + 20, 3800, sz * 120}, {x + sx * 120 - 20, 3800, sz * 120}, {sx, 0, sz}, kWall,
               {140, 100, 60, 255});
      }
      m.box({x - 900, 600, -900}, {x + 900, 680, 900}, kWall, {150, 110, 70, 255});
      m.prism(x, 0, 3800, 6000, 130, 0, 4, kWall, {150, 110, 70, 255}, kPi / 4);
      glow.prism(x, 0, 6000, 6150, 30, 0, 4, kLamp, {255, 240, 190, 255});
      break;
    }
    case F::kShells:  // sail-like shells over the water
      Water(m, -16000, -16000, -4000, 16000);
      for (int i = 0; i < 4; ++i) {
        const float z = -1800 + 1200 * float(i), x = -6500 + 250 * float(i % 2), h = 1600 + 300 * float(i % 2);
        // Two sheets lean together and meet along a ridge at x + 400; the second is slightly
        // darker so that the halves can be told apart.
        m.sheet({x, 300, z - 500}, {x, 300, z + 500}, {x + 400, h, z + 50}, {x + 400, h, z - 50}, kWall, kWhite);
        m.sheet({x + 900, 300, z - 500}, {x + 900, 300, z + 500}, {x + 400, h, z + 50}, {x + 400, h, z - 50}, kWall,
                Scale(kWhite, 0.9f));
      }
      m.box({-7200, -5, -2600}, {-5600, 300, 2400}, kWall, {170, 120, 90, 255});
      break;
    case F::kStatue:  // a statue on its pedestal, out in the bay
      Water(m, -16000, -16000, -4200, 16000);
      m.box({-8300, -5, -700}, {-7100, 900, 700}, kWall, {170, 160, 140, 255});
      m.prism(-7700, 0, 900, 2400, 260, 180, 8, kWall, look.seat);
      m.prism(-7700, 0, 2400, 2750, 120, 60, 8, kWall, look.seat);
      m.box({-7760, 2300, 180}, {-7640, 3200, 300}, kWall, look.seat);
      // The glowing cone is centred on the upright box before it, whose z range of 180 to 300 has
      // its middle at 240.
      glow.prism(-7700, 240, 3200, 3420, 60, 0, 6, kLamp, {255, 220, 120, 255});
      break;
    case F::kTrees:
      for (int i = 0; i < 10; ++i)
        Tree(m, -3800 - 500 * float(i % 2), -3600 + 800 * float(i), 1300 + 250 * float(i % 3), {60, 125, 55, 255});
      break;
    case F::kWaterTower:
      for (float dx : {-250.0f, 250.0f})
        for (float dz : {-250.0f, 250.0f})
          m.box({-5000 + dx - 15, 0, 1800 + dz - 15}, {-5000 + dx + 15, 1800, 1800 + dz + 15}, kWall,
                {120, 120, 125, 255});
      m.prism(-5000, 1800, 1800, 2500, 420, 420, 10, kWall, look.seat);
      // The roof is 20 wider than the tank and darker, which marks the edge between them.
      m.prism(-5000, 1800, 2500, 2800, 440, 0, 10, kWall, Scale(look.seat, 0.7f));
      break;
    case F::kHills:
      // The hills have a radius of 3000 and stand 3500 apart along z, so neighbours overlap into
      // one ridge.
      for (int i = 0; i < 5; ++i)
        m.prism(-9000 - 1500 * float(i % 2), -7000 + 3500 * float(i), -5, 1500 + 500 * float(i % 3), 3000, 0, 9, kLeaf,
                {std::uint8_t(80 + 10 * (i % 2)), 130, 70, 255});
      break;
  }
}

}  // namespace makedata::venue
