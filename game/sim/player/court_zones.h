// The nine court zones seen from a point's own end, and the tracker of a
// player's part of the court: the reach cylinders, the boundary bits that stop
// a run into a wall, keeping the player inside and apart from a partner.
#pragma once

#include "game/sim/physics/shapes.h"

class ControllerContext;
class PlayerBody;

struct CourtZones {
  // Row 0 beyond 800 cm from the net, row 1 beyond 400, row 2 nearest the
  // net; column 0 on the point's left seen from its end, 2 on its right.
  static int zoneOf(const Vec3& point);
};

class CourtZoneTracker {
 public:
  enum Bit { kLeftLine = 1, kRightLine = 2, kNetEdge = 4, kBackEdge = 8 };

  CylinderShape inner, outer, partner;
  BoxShape courtBox;
  float allowedMax[3] = {0, 0, 0};
  float allowedMin[3] = {0, 0, 0};
  int innerBits = 0, previousInnerBits = 0;
  int outerBits = 0, previousOuterBits = 0;
  int atEdgeMemory = 0;
  int partnerOverlaps = 0;

  void setupReach();
  void setCourt(const PlayerBody& body);
  void update(PlayerBody& body, const ControllerContext& context);
  void clearMemory();
  int atEdge() const { return innerBits != 0; }
  int blocked(int mask) const { return mask & outerBits; }
  int partnerOverlap() const { return partnerOverlaps; }

  // The bits of a cylinder against the court box, named from that end's view.
  int boundaryBits(const CylinderShape& c, int side) const;
};
