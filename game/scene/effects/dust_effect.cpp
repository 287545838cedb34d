/*
 * Raises puffs at ground contacts and draws them as camera-facing quads. bind decides from the
 * court type whether the effect runs and wipes its state. After that the updatePlayer and
 * updateBall overloads watch for a foot or the ball going from up to down and call emit, which
 * fills the next emitter of the ring. update ages the particles, and render turns those that have
 * started into world-space quads, sorts them and draws them in one batch. Contact tracking goes on
 * while the effect is disabled; emit is what drops the puffs then.
 */
#include "game/scene/effects/dust_effect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data_path_source.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/pipeline/imm3d.h"
#include "game/scene/effects/effects_common.h"
#include "game/scene/stadium/court_surface.h"
#include "game/sim/physics/ball_body.h"

namespace {
constexpr int kClay = 2;
constexpr float kBallLow = 15.0f;
constexpr std::uint32_t kDustTransformFlags = 25;

// The vertices are already in world space, so the batch is drawn with an identity matrix. distance
// is the squared length from the eye to the quad's centre, which is enough for ordering.
struct DustQuad {
  float distance;
  std::array<Imm3DVertex, 6> vertices;
};

// Far first, so that the nearer puffs blend over them.
bool CompareDustQuadDistance(const DustQuad& a, const DustQuad& b) { return a.distance > b.distance; }
}  // namespace

using effects::SetState;

int DustEffect::load(DataPathSource& source) {
  if (isLoaded()) return 1;
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0 ||
      texture_.readFromPath(folder.c_str(), "dust", nullptr) != 0)
    return -1;
  colour_ = RGBA{255, 255, 255, 255};
  // Leaves the effect loaded but disabled until a surface is bound.
  bind(nullptr);
  return 0;
}

void DustEffect::bind(const CourtSurface* surface) {
  if (surface == nullptr) {
    bind(-1, colour_);
  } else {
    bind(surface->courtType(), surface->skidColour());
  }
}

// Clearing footDown_ and ballLow_ means that a foot or ball already down at the next update counts
// as a fresh landing.
void DustEffect::bind(int courtType, const RGBA& skidColour) {
  emitters_ = {};
  footDown_ = {};
  ballLow_ = false;
  next_ = 0;
  quadCount_ = 0;
  enabled_ = courtType == kClay;
  colour_ = skidColour;
}

// The ring overwrites its oldest entry without asking whether it is still active, so the 21st puff
// takes the slot of the first.
void DustEffect::emit(const Vec3& position, const Vec3& direction) {
  if (!enabled_) return;
  Emitter& e = emitters_[std::size_t(next_)];
  for (int j = 0; j < kParticles; ++j) {
    Particle& p = e.particles[std::size_t(j)];
    // Negative ages stagger the particles: they start 0, 0.1 and 0.2 s after the emit.
    p.age = -0.1f * float(j);
    p.progress = 0.0f;
    p.spin = effects::RandomFraction() * 180.0f;
    p.fade = 0.0f;
    p.growth = 2.0f + effects::RandomFraction() * 0.2f;
    p.spinRate = 90.0f + effects::RandomFraction() * 30.0f;
    p.size = 20.0f + effects::RandomFraction() * 10.0f;
  }
  e.active = true;
  e.position = position;
  e.direction = direction;
  // A downward direction would carry the puff below the ground as it drifts.
  if (e.direction.y < 0.0f) e.direction.y = 0.0f;
  next_ = (next_ + 1) % kEmitters;
}

int DustEffect::updatePlayer(int player, const PlayerModel& model) {
  if (player < 0 || player >= kPlayers) return -1;
  return updatePlayer(player, SampleFeet(model));
}

int DustEffect::updatePlayer(int player, const FeetSample& feet) {
  if (player < 0 || player >= kPlayers) return -1;
  for (int foot : {1, 0}) {
    // A landing without a direction raises no puff but is still recorded as down, so the foot must
    // lift before it can raise one.
    const FootSample& s = feet.feet[foot];
    bool& wasDown = footDown_[std::size_t(player)][std::size_t(foot)];
    if (s.down && !wasDown && s.hasDirection) emit(s.position, s.direction);
    wasDown = s.down;
  }
  return 0;
}

void DustEffect::updateBall(const Vec3& position, const BallBody& ball) {
  const Vec3d& v = ball.flight.velocity;
  updateBall(position, Vec3{float(v.x), float(v.y), float(v.z)});
}

void DustEffect::updateBall(const Vec3& position, const Vec3& velocity) {
  // A ball at exactly 15 keeps its former state. The flag gives one puff per descent, however many
  // updates the ball spends below that height.
  if (position.y < kBallLow) {
    if (!ballLow_) {
      const Vec3 flat{velocity.x, 0.0f, velocity.z};
      Vec3 direction{0, 0, 0};
      // A ball falling straight down has no horizontal direction to normalise; the zero vector
      // makes its puff grow in place.
      if (GetVectorLength(&flat) > 0.0f) NormalizeVector(&direction, &flat);
      emit(position, direction);
    }
    ballLow_ = true;
  } else if (position.y > kBallLow) {
    ballLow_ = false;
  }
}

void DustEffect::update(float dt) {
  if (!isLoaded() || !enabled_) return;
  for (Emitter& e : emitters_) {
    if (!e.active) continue;
    for (Particle& p : e.particles) {
      p.age += dt;
      // A particle still waiting keeps its starting values, and render skips it for the same age.
      if (p.age < 0.0f) continue;
      // With growth between 2.0 and 2.2 full size is reached after 0.45 to 0.5 s, about when the
      // fade reaches its cap of 0.5.
      p.progress = std::min(p.age * p.growth, 1.0f);
      p.spin = p.age * p.spinRate;
      p.fade = std::min(p.age, 0.5f);
    }
    // The last particle starts latest, so its age decides for the whole emitter, which is freed
    // about 1.2 s after the emit.
    if (e.particles[kParticles - 1].age > 1.0f) e.active = false;
  }
}

int DustEffect::render() {
  // Reset before the early returns, so that quadCount never reports quads of an earlier render.
  quadCount_ = 0;
  if (!isLoaded() || !enabled_) return 0;
  Matrix turn;
  Vec3 eye;
  if (!effects::CameraTurn(&turn, &eye)) return 0;
  const Vec3 yAxis{0, 1, 0};
  const Vec3 corners[4] = {{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
  std::array<DustQuad, kEmitters * kParticles> quads;
  int n = 0;
  for (const Emitter& e : emitters_) {
    if (!e.active) continue;
    for (int j = 0; j < kParticles; ++j) {
      const Particle& p = e.particles[std::size_t(j)];
      if (!(p.age > 0.0f) || !(p.fade < 1.0f)) continue;
      Matrix m;
      SetMatrixIdentity(&m);
      // Corners lie at 1 and -1, so s is half the quad's width: a particle of size 20 grows from 5
      // to 25.
      const float s = 5.0f + p.size * p.progress;
      const Vec3 scale{s, s, s};
      ScaleMatrix(&m, &scale, kCombineReplace);
      RotateMatrix(&m, &yAxis, p.spin, kCombinePostConcat);
      // Applied before the camera turn, this shifts the particle along the quad's own normal
      // rather than down in the world.
      const Vec3 down{0, -float(j), 0};
      TranslateMatrix(&m, &down, kCombinePostConcat);
      TransformMatrix(&m, &turn, kCombinePostConcat);
      const Vec3 at = e.position + e.direction * (2.0f * float(j));
      TranslateMatrix(&m, &at, kCombinePostConcat);
      const Vec3 drift = e.direction * (50.0f * p.age);
      TranslateMatrix(&m, &drift, kCombinePostConcat);
      Vec3 c[4];
      TransformPoints(c, corners, 4, &m);
      // Alpha falls from about 127 at birth to 0 at half a second: an age of 0.25 gives 0.25 *
      // 255, so 63.
      const std::uint32_t colour = effects::Argb(colour_.red, colour_.green, colour_.blue,
                                                 std::uint8_t(std::clamp((0.5f - p.fade) * 255.0f, 0.0f, 255.0f)));
      const auto v = [&](const Vec3& q, float u, float w) { return Imm3DVertex{q.x, q.y, q.z, 0, 0, 0, colour, u, w}; };
      DustQuad& quad = quads[std::size_t(n++)];
      quad.vertices = {v(c[0], 1, 1), v(c[1], 1, 0), v(c[2], 0, 1), v(c[1], 1, 0), v(c[3], 0, 0), v(c[2], 0, 1)};
      const Vec3 centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f - eye;
      quad.distance = DotVec3(centre, centre);
    }
  }
  if (n == 0) return 0;
  // The quads go out in one draw call, so their order in the buffer is their blending order and
  // must be settled before the copy.
  std::stable_sort(quads.begin(), quads.begin() + n, CompareDustQuadDistance);
  for (int i = 0; i < n; ++i)
    std::copy(quads[std::size_t(i)].vertices.begin(), quads[std::size_t(i)].vertices.end(), vertices_.begin() + 6 * i);
  quadCount_ = n;

  SetState(kRenderStateTextureAddress, 3);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateZWriteEnable, 1);
  SetState(kRenderStateTextureFilter, 2);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateCullMode, 1);
  SetRenderState(kRenderStateTextureRaster, texture_.raster());
  Matrix identity;
  SetMatrixIdentity(&identity);
  if (TransformImm3DVertices(vertices_.data(), std::uint32_t(6 * n), &identity, kDustTransformFlags) != nullptr) {
    RenderImm3DPrimitive(kPrimitiveTriList);
    EndImm3D();
  }
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetState(kRenderStateCullMode, 2);
  SetState(kRenderStateVertexAlphaEnable, 0);
  return n;
}
