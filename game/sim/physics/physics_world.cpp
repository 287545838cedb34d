/*
 * Advances a set of borrowed bodies through time and makes them respond at the moment they touch.
 * The stepping code cuts time into short sub-steps, moves the active bodies and asks for one of
 * three answers, which the pair tests share: 0 for too deep, 1 for touching within tolerance, 2
 * for clear. On 0 it returns to the saved states and searches for an earlier time. On 1 the tests
 * have queued contacts, which the resolver turns into velocity changes and listener calls. State
 * blocks and queue are shared, so a save must precede a restore, and a detection a resolution.
 */
#include "game/sim/physics/physics_world.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The world runs in SSE2 doubles, whose precision has no switch: the stepping is
// the same from run to run without one.

namespace {
// Stored in ContactEntry::kind to tell which payload struct the bytes hold. These numbers are
// separate from the ContactKind values that listeners receive.
enum PairKind { kBallBox = 0, kBallWorld = 4, kBoxWorld = 5, kBallAtomics = 6, kBallPlane = 7 };

// The match is on the exact typeName() text. An unlisted name gives 0, which leads to no case in
// detectContacts(), so such a body moves but touches nothing.
int NameBits(const char* name) {
  if (std::strcmp(name, "Ball") == 0) return 0x1;
  if (std::strcmp(name, "Box") == 0) return 0x2;
  if (std::strcmp(name, "World") == 0) return 0x4;
  if (std::strcmp(name, "Atomics") == 0) return 0x8;
  if (std::strcmp(name, "Plane") == 0) return 0x100;
  return 0;
}

// The result also tells the order of the two: Ball then Box gives 0x1 | 0x20 = 0x21, Box then Ball
// 0x2 | 0x10 = 0x12. Two balls give 0x11, which has no case and counts as clear.
int SelectorOf(const PhysicsBody* a, const PhysicsBody* b) {
  const int bitsA = NameBits(a->typeName()), bitsB = NameBits(b->typeName());
  // B's names sit one nibble (Plane: one bit) above A's
  const int shiftedB = bitsB == 0x100 ? 0x200 : bitsB << 4;
  return bitsA | shiftedB;
}

struct PlanePayload {
  double d;
  Vec3d normal;
};
}  // namespace

void PhysicsWorld::reset() {
  clearBodies();
  running = 0;
}

// Drops the pointers without deleting the bodies, which stay the caller's. The constructor relies
// on this, through reset(), to null an array that has no initializer.
void PhysicsWorld::clearBodies() {
  for (auto& b : bodies_) b = nullptr;
  count_ = 0;
  queueCount_ = 0;
}

int PhysicsWorld::addBody(PhysicsBody* body) {
  if (count_ >= kMaxBodies) return -1;
  // An oversized state is refused like a 17th body rather than thrown past every caller.
  if (body->stateSize() > kStateBlock) return -1;
  // The index taken here also picks the body's block in states_.
  bodies_[count_++] = body;
  return 0;
}

void PhysicsWorld::saveStates() {
  for (int i = 0; i < count_; ++i)
    if (bodies_[i]->active) {
      bodies_[i]->saveState(states_[i]);
      bodies_[i]->afterSave();
    }
}

// Needs an earlier saveStates() made with the same bodies active, since an inactive body's block
// is not refreshed.
void PhysicsWorld::restoreStates() {
  for (int i = 0; i < count_; ++i)
    if (bodies_[i]->active) bodies_[i]->restoreState(states_[i]);
}

void PhysicsWorld::preStepAll() {
  for (int i = 0; i < count_; ++i)
    if (bodies_[i]->active) bodies_[i]->preStep();
}

void PhysicsWorld::integrateAll(double dt) {
  for (int i = 0; i < count_; ++i)
    if (bodies_[i]->active) bodies_[i]->integrate(dt);
}

void PhysicsWorld::postStepAll() {
  for (int i = 0; i < count_; ++i)
    if (bodies_[i]->active) bodies_[i]->postStep();
}

void PhysicsWorld::step(double dt) {
  if (!running) return;
  double elapsed = 0;
  // Written as a negation so that a NaN dt leaves here too.
  if (!(dt > 0)) return;
  while (elapsed < dt) {
    saveStates();
    // A dt of 1/60 s becomes seven sub-steps of 1/450 s and a last one of about 0.00111 s.
    double h = dt - elapsed;
    if (h > kSubStep) h = kSubStep;
    if (h > 0) {
      // Within the sub-step, done is the time at which the saved states stand and t the time being
      // tried.
      double done = 0, t = h;
      int n = 0;
      do {
        // integrate to the end of the interval, then look for contacts
        preStepAll();
        integrateAll(h - done);
        postStepAll();
        int r = detectContacts();
        if (r == 1) {
          resolveContacts();
        } else if (r == 0) {
          // bisection for a time within tolerance
          double half = (h - done) / 2;
          t = h - half;
          bool failed = false;
          for (int j = 0;;) {
            // A trial starts again from the states at done, hence the step of t - done rather than
            // the change in t. With done 0 and h 0.00222 the first trial is at 0.00111; if that is
            // too deep the next is at 0.00056, if clear at 0.00167.
            restoreStates();
            preStepAll();
            integrateAll(t - done);
            postStepAll();
            r = detectContacts();
            if (r == 0) {
              half /= 2;
              t -= half;
            } else if (r == 2) {
              half /= 2;
              t += half;
            }
            ++j;
            // The count is tested before the result, so a hit has to come by the twelfth trial. By
            // the thirteenth, half has shrunk from 0.00111 s to about 1.4e-7 s.
            if (j > 12) {
              failed = true;
              break;
            }
            if (r == 1) break;
          }
          if (failed) {
            // failA_ and failB_ are the pair of the last detection that answered 0. A ball among
            // them is sent back a tenth faster: 3 m/s becomes -3.3 m/s.
            for (PhysicsBody* b : {failA_, failB_})
              if (b && std::strcmp(b->typeName(), "Ball") == 0) static_cast<BallBody*>(b)->flight.velocity.scale(-1.1);
          }
          resolveContacts();
          ++n;
        }
        // The sixteenth search within one sub-step halts the world and drops the rest of dt;
        // step() then does nothing until running is set again.
        if (n > 15) {
          running = 0;
          return;
        }
        done = t;
        t = h;
        // The states after the response become the new starting point, so a later search in this
        // sub-step does not undo it.
        saveStates();
      } while (done < h);
    }
    elapsed += h;
  }
}

int PhysicsWorld::detectContacts() {
  // Emptying the queue here keeps contacts of a rejected trial from being resolved at a later
  // time.
  queueCount_ = 0;
  int result = 2;
  for (int i = 0; i < count_; ++i) {
    for (int j = i + 1; j < count_; ++j) {
      PhysicsBody* a = bodies_[i];
      PhysicsBody* b = bodies_[j];
      if (!a->active || !b->active) continue;
      const int selector = SelectorOf(a, b);
      int r = 2;
      switch (selector) {
        case 0x21: r = testBallBox(static_cast<BallBody*>(a), static_cast<BoxBody*>(b)); break;
        case 0x12: r = testBallBox(static_cast<BallBody*>(b), static_cast<BoxBody*>(a)); break;
        case 0x41: r = testBallWorld(static_cast<BallBody*>(a), b); break;
        case 0x14: r = testBallWorld(static_cast<BallBody*>(b), a); break;
        case 0x81: r = testBallAtomics(static_cast<BallBody*>(a), b); break;
        case 0x18: r = testBallAtomics(static_cast<BallBody*>(b), a); break;
        case 0x201: r = testBallPlane(static_cast<BallBody*>(a), static_cast<PlaneCollider*>(b)); break;
        case 0x110: r = testBallPlane(static_cast<BallBody*>(b), static_cast<PlaneCollider*>(a)); break;
        case 0x42: r = testBoxWorld(static_cast<BoxBody*>(a), b); break;
        case 0x24: r = testBoxWorld(static_cast<BoxBody*>(b), a); break;
        default: break;
      }
      if (r != 2) result = r;
      // One pair that is too deep spoils the whole moment, so the remaining pairs are not tested.
      // Otherwise a single touching pair is enough for 1.
      if (result == 0) {
        failSelector_ = selector;
        failA_ = a;
        failB_ = b;
        return 0;
      }
    }
  }
  return result;
}

// Copies the payload bytewise, so the caller's struct may be a local but has to be trivially
// copyable. A full queue or an oversized payload is dropped without notice: BoxContacts takes
// about 1800 of the 2048 bytes, so raising its kMax much needs a larger kMaxPayload.
void PhysicsWorld::queueContact(PhysicsBody* a, PhysicsBody* b, int kind, const void* payload, int length) {
  if (queueCount_ >= kMaxQueue || length > kMaxPayload || length < 0) return;
  ContactEntry& e = queue_[queueCount_++];
  e.a = a;
  e.b = b;
  e.kind = kind;
  std::memcpy(e.payload, payload, static_cast<size_t>(length));
}

namespace {
struct BallBoxPayload {
  double depth;
  Vec3d normal, point;
};
}  // namespace

int PhysicsWorld::testBallBox(BallBody* ball, BoxBody* box) {
  BallBoxPayload p;
  if (!SphereBoxContact(ball->sphere(), box->shape(), &p.depth, &p.normal, &p.point)) return 2;
  // Depth grows as the ball sinks in: 0.02 is too deep, 0.003 touches, -0.02 is clear.
  if (p.depth > kTolerance) return 0;
  if (std::fabs(p.depth) < kTolerance) {
    queueContact(ball, box, kBallBox, &p, sizeof p);
    return 1;
  }
  return 2;
}

int PhysicsWorld::testBallPlane(BallBody* ball, PlaneCollider* plane) {
  PlanePayload p;
  if (!SpherePlaneDistance(ball->sphere(), plane->plane, &p.d)) return 2;
  // This is a distance, so its sign runs opposite to the box test's depth: -0.02 is too deep.
  if (p.d < -kTolerance) return 0;
  if (std::fabs(p.d) < kTolerance) {
    p.normal = plane->plane.normal;
    queueContact(ball, plane, kBallPlane, &p, sizeof p);
    return 1;
  }
  return 2;
}

int PhysicsWorld::testBallWorld(BallBody* ball, PhysicsBody* collider) {
  BallContacts c;
  const int r = ball->collideWorld(&c);
  if (r == 1) {
    // The ball goes in as a whichever order the pair was found in; the resolver's casts depend on
    // that.
    queueContact(ball, collider, kBallWorld, &c, sizeof c);
    return 1;
  }
  return r == 0 ? 0 : 2;
}

int PhysicsWorld::testBallAtomics(BallBody* ball, PhysicsBody* collider) {
  BallContacts c;
  const int r = ball->collideAtomics(&c);
  if (r == 1) {
    queueContact(ball, collider, kBallAtomics, &c, sizeof c);
    return 1;
  }
  return r == 0 ? 0 : 2;
}

int PhysicsWorld::testBoxWorld(BoxBody* box, PhysicsBody* collider) {
  BoxContacts c;
  const int r = box->collideWorld(&c);
  if (r == 1) {
    queueContact(box, collider, kBoxWorld, &c, sizeof c);
    return 1;
  }
  return r == 0 ? 0 : 2;
}

// Uses the velocity at the time of the call, so a response earlier in the queue can make a later
// contact drop out. One approaching record is enough to keep a whole entry.
bool PhysicsWorld::isApproaching(const ContactEntry& e) const {
  switch (e.kind) {
    case kBallWorld:
    case kBallAtomics: {
      const auto* ball = static_cast<const BallBody*>(e.a);
      const auto* c = reinterpret_cast<const BallContacts*>(e.payload);
      for (int i = 0; i < c->count; ++i)
        if (DotVec3d(ball->flight.velocity, c->record[i].normal) < 0) return true;
      return false;
    }
    case kBallPlane: {
      const auto* ball = static_cast<const BallBody*>(e.a);
      const auto* p = reinterpret_cast<const PlanePayload*>(e.payload);
      return DotVec3d(ball->flight.velocity, p->normal) < 0;
    }
    // Box contacts pass unfiltered; those with the stadium are checked vertex by vertex in
    // applyWorldContacts().
    default: return true;
  }
}

void PhysicsWorld::resolveContacts() {
  for (int q = 0; q < queueCount_; ++q) {
    ContactEntry& e = queue_[q];
    if (!isApproaching(e)) continue;
    switch (e.kind) {
      case kBallBox: {
        auto* ball = static_cast<BallBody*>(e.a);
        auto* box = static_cast<BoxBody*>(e.b);
        const auto* p = reinterpret_cast<const BallBoxPayload*>(e.payload);
        // The listener runs before the response and so still sees the incoming velocity.
        if (ball->listener) ball->listener->onContact(ball, kContactBox, box);
        // the ball as a point mass of unit inertia; only the box keeps the impulse
        RigidBody ballRecord;
        ballRecord.mass = ball->flight.mass;
        ballRecord.inverseMass = 1 / ballRecord.mass;
        ballRecord.position = ball->position();
        ballRecord.velocity = ball->flight.velocity;
        ballRecord.inverseBodyInertia = ballRecord.inverseWorldInertia = Mat3d::identity();
        ApplyCollisionImpulse(ballRecord.velocity, box->velocityAt(p->point), p->point, p->normal, ballRecord,
                              box->body, 0.6, 1.0);
        ball->bounce(p->normal, -1);
        break;
      }
      case kBallWorld: {
        auto* ball = static_cast<BallBody*>(e.a);
        const auto* c = reinterpret_cast<const BallContacts*>(e.payload);
        RigidBody still = StaticBody();
        for (int i = 0; i < c->count; ++i) {
          if (ball->listener) ball->listener->onContact(ball, kContactStadium, nullptr);
          RigidBody record = ball->flight;
          record.position = ball->position();
          ResolveContact(record.velocity, Vec3d(), c->record[i].depth, ScaleVec3d(c->record[i].point, 0.01),
                         c->record[i].normal, record, still, ball->flight.restitution, 0.1, 1.0);
          // Records are handled in turn, each starting from the velocity the last one left. The
          // spin that the response gave the copy is discarded.
          ball->flight.velocity = record.velocity;
        }
        break;
      }
      case kBoxWorld: {
        auto* box = static_cast<BoxBody*>(e.a);
        auto* c = reinterpret_cast<BoxContacts*>(e.payload);
        // Has to run before the reports, because it fills in the contact velocities they read.
        box->applyWorldContacts(c);
        if (box->listener)
          for (int i = 0; i < c->count; ++i) {
            // The data pointer carries a number, not an address: a vertical speed of 1.5 m/s is
            // sent as 384.
            const auto speed = static_cast<std::intptr_t>(256.0 * std::fabs(c->contact[i].velocity[1]));
            box->listener->onContact(box, kContactBoxStadium, reinterpret_cast<void*>(speed));
          }
        break;
      }
      case kBallAtomics: {
        auto* ball = static_cast<BallBody*>(e.a);
        const auto* c = reinterpret_cast<const BallContacts*>(e.payload);
        for (int i = 0; i < c->count; ++i) {
          if (ball->listener) ball->listener->onContact(ball, kContactAtomic, const_cast<void*>(c->record[i].atomic));
          ball->bounce(c->record[i].normal, ball->restitutionFor(c->record[i].userId));
        }
        break;
      }
      case kBallPlane: {
        auto* ball = static_cast<BallBody*>(e.a);
        const auto* p = reinterpret_cast<const PlanePayload*>(e.payload);
        ball->bounce(p->normal, -1);
        break;
      }
      default: break;
    }
  }
  queueCount_ = 0;
}
