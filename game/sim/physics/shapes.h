// Small double-precision shapes and the proximity tests between them. Units are
// the caller's: the physics passes metres for boxes, spheres and planes and
// centimetres for the triangle and segment tests of the stadium queries.
#pragma once

#include "game/sim/physics/vec3d.h"

struct SphereShape {
  Vec3d centre;
  double radius = 1, radiusSquared = 1;
  void set(const Vec3d& c, double r) {
    centre = c;
    radius = r;
    radiusSquared = r * r;
  }
};

struct BoxShape {
  Vec3d centre;
  double halfSize[3] = {0.5, 0.5, 0.5};
  void set(const Vec3d& c, double hx, double hy, double hz) {
    centre = c;
    halfSize[0] = hx;
    halfSize[1] = hy;
    halfSize[2] = hz;
  }
};

struct OrientedBoxShape {
  Vec3d centre;
  Vec3d axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double halfSize[3] = {0.5, 0.5, 0.5};
  void set(const Vec3d& c, const Vec3d& a0, const Vec3d& a1, const Vec3d& a2, double h0, double h1, double h2) {
    centre = c;
    axis[0] = a0;
    axis[1] = a1;
    axis[2] = a2;
    halfSize[0] = h0;
    halfSize[1] = h1;
    halfSize[2] = h2;
  }
};

struct CylinderShape {
  Vec3d centre;
  int axis = 1;  // 0 x, 1 y, 2 z
  double radius = 1, radiusSquared = 1, halfLength = 0.5;
  void set(const Vec3d& c, int a, double r, double h) {
    centre = c;
    axis = a;
    radius = r;
    radiusSquared = r * r;
    halfLength = h;
  }
};

// The plane's meaning of distance differs between the two plane tests (see them).
struct PlaneShape {
  Vec3d normal{0, 0, 1};
  double distance = 0;
  void set(const Vec3d& n, double d) {
    normal = n;
    distance = d;
  }
};

// As a segment: origin (u = 0) to origin + direction (u = 1).
struct RayShape {
  Vec3d origin;
  Vec3d direction{0, 0, 1};
  void set(const Vec3d& o, const Vec3d& d) {
    origin = o;
    direction = d;
  }
};

// origin + s edge0 + t edge1, s >= 0, t >= 0, s + t <= 1.
struct TriangleShape {
  Vec3d origin;
  Vec3d edge0{1, 0, 0}, edge1{1, 1, 0};
  void set(const Vec3d& o, const Vec3d& e0, const Vec3d& e1) {
    origin = o;
    edge0 = e0;
    edge1 = e1;
  }
};

bool SpheresOverlap(const SphereShape& a, const SphereShape& b);
bool CylindersOverlap(const CylinderShape& a, const CylinderShape& b);
// Plane n.x = distance; t is untouched on false (direction parallel to the plane).
bool IntersectRayPlane(const RayShape& ray, const PlaneShape& plane, double* t);
// Plane n.x + distance = 0; d is the signed distance of the sphere's surface, given when it is below radius.
bool SpherePlaneDistance(const SphereShape& sphere, const PlaneShape& plane, double* d);
// depth > 0 when the sphere reaches into the box.
bool SphereBoxContact(const SphereShape& sphere, const OrientedBoxShape& box, double* depth, Vec3d* normal,
                      Vec3d* point);
// Squared distance; s, t of the closest point (may be null).
double PointTriangleDistance(const TriangleShape& tri, const Vec3d& point, Vec3d* closest, double* s = nullptr,
                             double* t = nullptr);
double SegmentSegmentDistance(const RayShape& a, const RayShape& b, double* s, double* t);
double SegmentTriangleDistance(const TriangleShape& tri, const RayShape& segment, double* s, double* t, double* u);
