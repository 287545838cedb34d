/*
 * Moves a rigid body under gravity and damping, computes contact impulses, and joins both into a
 * box that can hit the stadium. Forces are computed first and then integrated, with angular
 * momentum as the lasting state from which angular velocity is derived. Contacts are found by
 * placing the model's vertices in the world and testing them against nearby triangles; the list is
 * then handed back to the box, which applies an impulse per approaching vertex. The physics works
 * in metres from its own origin, while frames, vertices and triangles are in centimetres of the
 * world, so positions are converted at that border.
 */
#include "game/sim/physics/rigid_body.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"

namespace {
// Copies through memcpy because the target is a plain byte block. Reader has to take the values in
// the same order.
struct Writer {
  std::uint8_t* p;
  void put(double v) {
    std::memcpy(p, &v, 8);
    p += 8;
  }
  void put(const Vec3d& v) {
    put(v.x);
    put(v.y);
    put(v.z);
  }
  void put(const Mat3d& m) {
    for (auto& row : m.m)
      for (double v : row) put(v);
  }
};
struct Reader {
  const std::uint8_t* p;
  void get(double& v) {
    std::memcpy(&v, p, 8);
    p += 8;
  }
  void get(Vec3d& v) {
    get(v.x);
    get(v.y);
    get(v.z);
  }
  void get(Mat3d& m) {
    for (auto& row : m.m)
      for (double& v : row) get(v);
  }
};
}  // namespace

void RigidBody::reset() {
  mass = inverseMass = 1;
  restitution = 0.7;
  gravity = -9.82;
  linearDamping = angularDamping = 0.03;
  position.clear();
  velocity.clear();
  force.clear();
  torque.clear();
  angularMomentum.clear();
  angularVelocity.clear();
  orientation = Mat3d::identity();
  // The cube's inertia without the mass: a heavier box turns like a unit one.
  const double i = 2.0 / 3.0 * (size / 2) * (size / 2);
  bodyInertia = Mat3d::diagonal(i, i, i);
  inverseBodyInertia = Mat3d::diagonal(1 / i, 1 / i, 1 / i);
  inverseWorldInertia = inverseBodyInertia;
}

// Has to run before integrate(), which uses the stored force and torque. A unit mass falling at 10
// m/s gets -9.82 + 0.3 = -9.52.
void RigidBody::computeForces() {
  force = SubVec3d(Vec3d(0, mass * gravity, 0), ScaleVec3d(velocity, linearDamping));
  torque = ScaleVec3d(angularVelocity, -angularDamping);
}

void RigidBody::integrate(double dt) {
  // Position moves with the velocity from before this step, and the orientation below likewise
  // turns with the old angular velocity.
  position.add(ScaleVec3d(velocity, dt));
  velocity.add(ScaleVec3d(force, dt * inverseMass));
  angularMomentum.add(ScaleVec3d(torque, dt));
  orientation = orientation.add(CrossMatrix(angularVelocity).multiply(orientation).scale(dt));
  // Adding a small turn to a matrix leaves it slightly off a pure rotation; without this the error
  // would build up and distort the box.
  orientation.orthonormalize();
  inverseWorldInertia = orientation.multiply(inverseBodyInertia).multiply(orientation.transpose());
  // Derived anew from the momentum, so an angular velocity set on its own lasts for just one step.
  // The inertia must already belong to the new orientation.
  angularVelocity = MulMat3dVec3d(inverseWorldInertia, angularMomentum);
}

// Four vectors and four matrices make 4 * 24 + 4 * 72 = 384 bytes, and the 16 zero bytes fill the
// block to kSavedSize. Mass, size, damping, force and torque are not included, so a restore leaves
// them as they are.
void RigidBody::save(std::uint8_t* out) const {
  Writer w{out};
  w.put(position);
  w.put(velocity);
  w.put(orientation);
  w.put(bodyInertia);
  w.put(inverseBodyInertia);
  w.put(inverseWorldInertia);
  w.put(angularMomentum);
  w.put(angularVelocity);
  std::memset(w.p, 0, 16);
}

void RigidBody::restore(const std::uint8_t* in) {
  Reader r{in};
  r.get(position);
  r.get(velocity);
  r.get(orientation);
  r.get(bodyInertia);
  r.get(inverseBodyInertia);
  r.get(inverseWorldInertia);
  r.get(angularMomentum);
  r.get(angularVelocity);
}

RigidBody StaticBody() {
  RigidBody s;
  s.mass = kStaticMass;
  s.inverseMass = 1 / kStaticMass;
  // It does not turn: no inertia term of its own in the response.
  s.inverseBodyInertia = Mat3d();
  s.inverseWorldInertia = Mat3d();
  return s;
}

namespace {
// Divides by mass, whereas integrate() multiplies by inverseMass, so the two fields have to be
// changed together.
void ApplyImpulse(RigidBody& body, const Vec3d& r, const Vec3d& impulse) {
  body.velocity.add(ScaleVec3d(impulse, 1 / body.mass));
  body.angularMomentum.add(CrossVec3d(r, impulse));
  body.angularVelocity = MulMat3dVec3d(body.inverseWorldInertia, body.angularMomentum);
}
}  // namespace

// Solves for the one impulse along n that turns the closing speed into restitution times that
// speed. Two unit masses closing at 2 m/s through their centres with restitution 0.6 get j = 1.6 *
// 2 / 2 = 1.6, and part at 1.2 m/s.
void ApplyCollisionImpulse(const Vec3d& velocityA, const Vec3d& velocityB, const Vec3d& point, const Vec3d& n,
                           RigidBody& a, RigidBody& b, double restitution, double factor) {
  const Vec3d rA = SubVec3d(point, a.position), rB = SubVec3d(point, b.position);
  // Read before the impulses are applied, because velocityA may refer to a.velocity itself.
  const Vec3d vrel = SubVec3d(velocityA, velocityB);
  // The share of the impulse that goes into turning the body; it is zero when n passes through the
  // centre.
  const double termA = DotVec3d(n, CrossVec3d(MulMat3dVec3d(a.inverseWorldInertia, CrossVec3d(rA, n)), rA));
  const double termB = DotVec3d(n, CrossVec3d(MulMat3dVec3d(b.inverseWorldInertia, CrossVec3d(rB, n)), rB));
  const double j = -(1 + restitution) * DotVec3d(vrel, n) / (1 / a.mass + 1 / b.mass + termA + termB);
  const Vec3d J = ScaleVec3d(n, j * factor);
  ApplyImpulse(a, rA, J);
  ApplyImpulse(b, rB, ScaleVec3d(J, -1));
}

// Builds the impulse from small steps so that friction can follow a sliding direction that changes
// during the hit. The velocities are those at the contact point, spin included where it matters.
// Depth is ignored: bodies are not pushed apart.
int ResolveContact(const Vec3d& velocityA, const Vec3d& velocityB, double /*depth*/, const Vec3d& point, const Vec3d& n,
                   RigidBody& a, RigidBody& b, double restitution, double friction, double factor) {
  // contact frame: rows t1, t2, n (tangents as built, not normalised)
  Vec3d t1 = CrossVec3d(n, AddVec3d(n, Vec3d(0, 0, 1)));
  // n x (n + z) vanishes when n lies along z, so y is used there. A zero tangent would make the
  // matrix below singular and its Cholesky factorisation fail. For n = (0, 1, 0) the first choice
  // holds and gives t1 = (1, 0, 0).
  if (t1.lengthSquared() < 0.001) t1 = CrossVec3d(n, AddVec3d(n, Vec3d(0, 1, 0)));
  const Vec3d t2 = CrossVec3d(n, t1);
  Mat3d frame;
  frame.m[0][0] = t1.x, frame.m[0][1] = t1.y, frame.m[0][2] = t1.z;
  frame.m[1][0] = t2.x, frame.m[1][1] = t2.y, frame.m[1][2] = t2.z;
  frame.m[2][0] = n.x, frame.m[2][1] = n.y, frame.m[2][2] = n.z;

  Vec3d u = MulMat3dVec3d(frame, SubVec3d(velocityA, velocityB));
  // The third component is the speed along n, so a positive value means the bodies are already
  // parting.
  if (u.z > 0) return 0;

  // collision matrix in contact coordinates
  const Vec3d rA = SubVec3d(point, a.position), rB = SubVec3d(point, b.position);
  const Mat3d crossA = CrossMatrix(rA), crossB = CrossMatrix(rB);
  const double invMass = 1 / a.mass + 1 / b.mass;
  // Maps an impulse at the point to the change it causes in the relative velocity there, from both
  // masses and both inertias.
  Mat3d kWorld = Mat3d::diagonal(invMass, invMass, invMass)
                     .add(crossA.multiply(a.inverseWorldInertia).multiply(crossA).scale(-1))
                     .add(crossB.multiply(b.inverseWorldInertia).multiply(crossB).scale(-1));
  const Mat3d k = frame.multiply(kWorld).multiply(frame.transpose());

  // One step is 0.01 of normal impulse plus friction against the sliding: with friction 0.57 and
  // sliding along +t1 it is (-0.0057, 0, 0.01). Below about 1 mm/s friction is left out, which
  // also avoids dividing by zero.
  auto stepOf = [&](const Vec3d& vel) {
    const double w = std::sqrt(vel.x * vel.x + vel.y * vel.y);
    if (w <= 0.0010000000474974513) return Vec3d(0, 0, 0.01);
    return Vec3d(-0.01 * friction * vel.x / w, -0.01 * friction * vel.y / w, 0.01);
  };

  // compression
  const Vec3d u0 = u;
  Vec3d p;
  int steps = 0;
  // Runs until the point stops approaching. A unit mass hitting the stadium centrally at 2 m/s
  // takes about 200 steps; the cap limits the normal impulse of this phase to 10000 * 0.01 = 100.
  while (u.z < 0 && steps < kMaxCompressionSteps) {
    const Vec3d dp = stepOf(u);
    u.add(MulMat3dVec3d(k, dp));
    p.add(dp);
    ++steps;
  }

  // the compression impulse from the change of velocity, through K^-1 = L^-T L^-1
  Mat3d chol = k, lower, upper;
  Cholesky3(chol);
  SplitTriangles(chol, lower, upper);
  InvertLowerTriangular(lower);
  p = MulMat3dVec3d(lower.transpose().multiply(lower), SubVec3d(u, u0));
  // With restitution 0.7 a compression impulse of 2 gives a target of 3.4, so the loop below adds
  // about 140 steps.
  const double target = (1 + restitution) * p.z;

  // restitution: bounded like the compression, since past about 1e14 a step
  // no longer moves the impulse
  for (int rebound = 0; p.z < target && rebound < kMaxCompressionSteps; ++rebound) {
    const Vec3d dp = stepOf(u);
    u.add(MulMat3dVec3d(k, dp));
    p.add(dp);
  }

  p.scale(factor);
  const Vec3d impulse = AddVec3d(AddVec3d(ScaleVec3d(t1, p.x), ScaleVec3d(t2, p.y)), ScaleVec3d(n, p.z));
  ApplyImpulse(a, rA, impulse);
  ApplyImpulse(b, rB, ScaleVec3d(impulse, -1));
  return steps;
}

void BoxBody::CubeVertices(double h, Vec3d out[8]) {
  // The bits of i pick the signs of x, y and z: i = 5 gives (h, -h, h).
  for (int i = 0; i < 8; ++i) out[i] = Vec3d(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
}

int BoxBody::setup(World* world, World* collisionWorld, AtomicGroup* visualModel, AtomicGroup* collisionModel) {
  engineStadium.setup(world, collisionWorld);
  visualAtomic = FirstAtomicOf(visualModel);
  collisionAtomic = FirstAtomicOf(collisionModel);
  if (visualModel && world) AddGroupToWorld(world, visualModel);
  // Without a collision world the collision model stays out of every world
  // (it would be drawn over the visual one) and is found by its sphere.
  if (collisionModel && collisionWorld) AddGroupToWorld(collisionWorld, collisionModel);
  ClearGroupAtomicFlags(visualModel, kAtomicCollisionTest);
  ClearGroupAtomicFlags(collisionModel, kAtomicCollisionTest);
  std::vector<Vec3d> corners;
  const Geometry* g = collisionAtomic ? collisionAtomic->geometry : nullptr;
  if (g && g->morphTargetCount > 0 && g->morphTargets[0].positions)
    for (std::int32_t i = 0; i < g->vertexCount; ++i) corners.push_back(Vec3dFromVec3(g->morphTargets[0].positions[i]));
  // The box now points to its own engineStadium member, so a copy of it would still refer to this
  // object.
  return setup(&engineStadium, corners.data(), static_cast<int>(corners.size()),
               visualModel ? GetGroupFrame(visualModel) : nullptr,
               collisionModel ? GetGroupFrame(collisionModel) : nullptr, world ? world->origin : Vec3{0, 0, 0});
}

int BoxBody::setup(StadiumCollision* s, const Vec3d* v, int count, Frame* visual, Frame* collision,
                   const Vec3& origin) {
  stadium = s;
  // The vertices are copied, so the caller's array may go afterwards; a negative count gives an
  // empty list. The stadium and the frames are kept as pointers and have to outlive their use.
  vertices.assign(v, v + std::max(count, 0));
  placedVertices_.resize(vertices.size());
  visualFrame = visual;
  collisionFrame = collision;
  worldOrigin = origin;
  // makes the derived state (world inertia, angular velocity) consistent
  preStep();
  integrate(1e-8);
  return 0;
}

// Writes the pose to both frames, also during the trial steps of a bisection. A height of 0.92 m
// over a zero origin becomes 92.
void BoxBody::postStep() {
  for (Frame* frame : {visualFrame, collisionFrame}) {
    if (!frame) continue;
    Matrix* m = GetFrameModelMatrix(frame);
    m->right = Vec3FromVec3d(body.orientation.column(0));
    m->up = Vec3FromVec3d(body.orientation.column(1));
    m->at = Vec3FromVec3d(body.orientation.column(2));
    m->pos = Vec3FromVec3d(AddVec3d(ScaleVec3d(body.position, 100), Vec3dFromVec3(worldOrigin)));
    m->flags = 0x3;  // an orthonormal rotation
    MarkFrameDirty(frame);
  }
}

Vec3d BoxBody::velocityAt(const Vec3d& point) const {
  return AddVec3d(body.velocity, CrossVec3d(body.angularVelocity, SubVec3d(point, body.position)));
}

// The ball meets this cube built from size, while the stadium is tested against the model's
// vertices, so a change of size does not alter the latter.
OrientedBoxShape BoxBody::shape() const {
  OrientedBoxShape s;
  const double h = body.size / 2;
  s.set(body.position, body.orientation.column(0).normalize(), body.orientation.column(1).normalize(),
        body.orientation.column(2).normalize(), h, h, h);
  return s;
}

namespace {
struct BoxQuery {
  const Vec3d* vertices;  // placed, centimetres
  std::size_t count;
  BoxContacts* out;
  int result;
};

// Tests the placed vertices against one triangle. The answer 0 ends the visit at once, as a later
// triangle could otherwise replace it with 1.
bool BoxTriangle(const StadiumTriangle& tri, void* data) {
  auto* q = static_cast<BoxQuery*>(data);
  const Vec3d& n = tri.normal;
  if (!IsUsableNormal(n)) return true;
  Vec3d inward[3];  // n x edge, toward the inside from each edge
  for (int i = 0; i < 3; ++i) inward[i] = CrossVec3d(n, SubVec3d(tri.vertex[(i + 1) % 3], tri.vertex[i]));
  for (std::size_t v = 0; v < q->count; ++v) {
    const Vec3d& p = q->vertices[v];
    bool inside = true;
    // The edges count as inside, so a vertex over an edge shared by two triangles can be recorded
    // twice.
    for (int i = 0; i < 3 && inside; ++i) inside = DotVec3d(SubVec3d(p, tri.vertex[i]), inward[i]) >= 0;
    if (!inside) continue;
    const double d = DotVec3d(ScaleVec3d(SubVec3d(p, tri.vertex[0]), 0.01), n);
    // The distance is in metres: a vertex 0.8 cm under the plane gives -0.008 and is too deep, one
    // 0.3 cm under gives -0.003 and touches. The limits equal PhysicsWorld::kTolerance and should
    // change with it.
    if (d < -0.005) {
      q->result = 0;
      return false;
    }
    if (d >= 0.005) continue;
    q->result = 1;
    if (q->out->count >= BoxContacts::kMax) return false;
    BoxContact& c = q->out->contact[q->out->count++];
    const Vec3 nf = Vec3FromVec3d(n), pf = Vec3FromVec3d(p);
    c.normal[0] = nf.x, c.normal[1] = nf.y, c.normal[2] = nf.z;
    c.vertex[0] = pf.x, c.vertex[1] = pf.y, c.vertex[2] = pf.z;
    c.velocity[0] = c.velocity[1] = c.velocity[2] = 0;
    c.distance = d;
    c.spare = 0;
  }
  return true;
}
}  // namespace

int BoxBody::collideWorld(BoxContacts* out) {
  out->count = 0;
  if (!stadium) return 2;
  // where the collision model's frame puts its vertices
  const Vec3d at = AddVec3d(ScaleVec3d(body.position, 100), Vec3dFromVec3(worldOrigin));
  double reach = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    placedVertices_[i] = AddVec3d(at, MulMat3dVec3d(body.orientation, vertices[i]));
    // The farthest vertex gives a radius that holds in every orientation, about 159 cm for the
    // corners of the default cube. The extra centimetre below covers vertices that touch from just
    // outside.
    reach = std::max(reach, LengthVec3d(vertices[i]));
  }
  BoxQuery q{placedVertices_.data(), placedVertices_.size(), out, 2};
  stadium->forEachWorldTriangleNearAtomic(collisionAtomic, at, reach + 1, BoxTriangle, &q);
  return q.result;
}

// Takes the list that collideWorld() filled and returns whether a response was applied.
bool BoxBody::applyWorldContacts(BoxContacts* contacts) {
  RigidBody still = StaticBody();
  int applied = 0;
  for (int i = 0; i < contacts->count; ++i) {
    BoxContact& c = contacts->contact[i];
    // in metres from the physics' origin, as the model frame stands in the world
    const Vec3d point =
        ScaleVec3d(SubVec3d(Vec3d(c.vertex[0], c.vertex[1], c.vertex[2]), Vec3dFromVec3(worldOrigin)), 0.01);
    const Vec3d n(c.normal[0], c.normal[1], c.normal[2]);
    // Every contact gets its point velocity, also those past the applied limit: all are reported.
    const Vec3d v = velocityAt(point);
    c.velocity[0] = static_cast<float>(v.x), c.velocity[1] = static_cast<float>(v.y);
    c.velocity[2] = static_cast<float>(v.z);
    // The point velocity is taken after the earlier responses, so a vertex they have already
    // turned away is skipped, which usually covers duplicates as well. The negated test also skips
    // a NaN.
    if (applied >= 11 || !(DotVec3d(v, n) < 0)) continue;
    ResolveContact(v, Vec3d(), c.distance, point, n, body, still, body.restitution, kBoxWorldFriction, 1.0);
    ++applied;
  }
  return applied > 0;
}
