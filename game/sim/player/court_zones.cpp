/*
 * Sorts court points into nine zones and tracks how a player stands against the edges of its own
 * half. setCourt turns the player's role into a box in metres for the edge tests and a rectangle
 * in centimetres for the clamp, so the body's side and court data must be set before it. Each
 * update then moves the cylinders to the player, derives the edge bits and partner overlap, and
 * finally shifts the model back into bounds and away from the partner.
 */
#include "game/sim/player/court_zones.h"

#include <cmath>

#include "game/sim/controller_context.h"
#include "game/sim/player/player_body.h"

// Column tests swap with the sign of x, so a half turn of the court keeps the zone: (900, -200)
// and (-900, 200) in x and z both give 0. Limits are strict: 800 cm exactly is row 1.
int CourtZones::zoneOf(const Vec3& p) {
  const float ax = std::fabs(p.x);
  const int row = ax > 800 ? 0 : ax > 400 ? 1 : 2;
  int column = 1;
  if (p.x > 0) {
    column = p.z < -140 ? 0 : p.z > 140 ? 2 : 1;
  } else {
    column = p.z > 140 ? 0 : p.z < -140 ? 2 : 1;
  }
  return 3 * row + column;
}

void CourtZoneTracker::setupReach() {
  inner.set({0, 0, 0}, 1, 0.8, 2.0);
  outer.set({0, 0, 0}, 1, 1.2, 2.0);
  partner.set({0, 0, 0}, 1, 1.2, 2.0);
  clearMemory();
}

void CourtZoneTracker::clearMemory() {
  innerBits = previousInnerBits = outerBits = previousOuterBits = 0;
  atEdgeMemory = 0;
  partnerOverlaps = 0;
}

void CourtZoneTracker::setCourt(const PlayerBody& body) {
  // The court data: max x, _, max z, min x, _, min z (centimetres).
  const float* c = body.courtData;
  const float maxX = c != nullptr ? c[0] : 1800, maxZ = c != nullptr ? c[2] : 900;
  const float minX = c != nullptr ? c[3] : -1800, minZ = c != nullptr ? c[5] : -900;
  const float x0 = body.side == 1 ? 0 : minX, x1 = body.side == 1 ? maxX : 0;
  // Dividing by 200 halves and converts centimetres to metres at once: x from 0 to 1800 gives
  // centre 9 and half size 9.
  courtBox.set({(x0 + x1) / 200.0, 0, (minZ + maxZ) / 200.0}, (x1 - x0) / 200.0, 4.0, (maxZ - minZ) / 200.0);
  allowedMax[0] = x1;
  allowedMax[1] = 400;
  allowedMax[2] = maxZ;
  allowedMin[0] = x0;
  allowedMin[1] = -400;
  allowedMin[2] = minZ;
  if (body.side == 1) {
    allowedMin[0] = 50;
  } else {
    allowedMax[0] = -50;
  }
  clearMemory();
}

// Works in metres. Swapping the names by side lets a caller's mask mean the same edge from either
// end; exact contact sets no bit.
int CourtZoneTracker::boundaryBits(const CylinderShape& c, int side) const {
  const double maxX = courtBox.centre.x + courtBox.halfSize[0], minX = courtBox.centre.x - courtBox.halfSize[0];
  const double maxZ = courtBox.centre.z + courtBox.halfSize[2], minZ = courtBox.centre.z - courtBox.halfSize[2];
  const double r = c.radius;
  const bool overMaxZ = c.centre.z + r > maxZ, underMinZ = c.centre.z - r < minZ;
  const bool overMaxX = c.centre.x + r > maxX, underMinX = c.centre.x - r < minX;
  int bits = 0;
  if (side == 1) {
    bits |= overMaxZ ? kLeftLine : 0;
    bits |= underMinZ ? kRightLine : 0;
    bits |= overMaxX ? kBackEdge : 0;
    bits |= underMinX ? kNetEdge : 0;
  } else {
    bits |= overMaxZ ? kRightLine : 0;
    bits |= underMinZ ? kLeftLine : 0;
    bits |= overMaxX ? kNetEdge : 0;
    bits |= underMinX ? kBackEdge : 0;
  }
  return bits;
}

void CourtZoneTracker::update(PlayerBody& body, const ControllerContext& context) {
  const Vec3 p = body.position();
  const Vec3d at{p.x / 100.0, p.y / 100.0, p.z / 100.0};
  inner.centre = at;
  outer.centre = at;
  const float* mate = context.partnerPosition();
  if (mate != nullptr) partner.centre = {mate[0] / 100.0, mate[1] / 100.0, mate[2] / 100.0};
  previousInnerBits = innerBits;
  previousOuterBits = outerBits;
  innerBits = boundaryBits(inner, body.side);
  outerBits = boundaryBits(outer, body.side);
  partnerOverlaps = mate != nullptr && CylindersOverlap(outer, partner) ? 1 : 0;
  // Hysteresis: an inner bit sets the memory, and only a step with no outer bits clears it.
  if (atEdgeMemory != 0) {
    if (outerBits == 0) atEdgeMemory = 0;
  } else if (innerBits != 0) {
    atEdgeMemory = 1;
  }
  if (body.model == nullptr) return;

  // Keep inside the allowed rectangle.
  Vec3 back{0, 0, 0};
  if (p.x > allowedMax[0]) back.x = allowedMax[0] - p.x;
  if (p.x < allowedMin[0]) back.x = allowedMin[0] - p.x;
  if (p.z > allowedMax[2]) back.z = allowedMax[2] - p.z;
  if (p.z < allowedMin[2]) back.z = allowedMin[2] - p.z;
  if (back.x != 0 || back.z != 0) body.model->shiftBy(back);

  // Partner spacing, from the partner's position of the step's snapshot.
  if (mate == nullptr) return;
  // Measures from the clamped position, since p was read before the shift. At 60 cm apart, this
  // player alone moves the missing 40.
  const float dx = p.x + back.x - mate[0], dz = p.z + back.z - mate[2];
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d >= 100) return;
  // Two players on one point have no direction between them: part along +z.
  const float ux = d > 1e-4f ? dx / d : 0, uz = d > 1e-4f ? dz / d : 1;
  body.model->shiftBy({ux * (100 - d), 0, uz * (100 - d)});
}
