/*
 * Turns foot and ball contacts into ground decals and listener calls. updatePlayer picks out
 * landings and sends each to addPrint or addSlidePrint, which tell the listener first and add a
 * quad only while the effect is enabled. time_, moved on by advance, is the one clock: it stamps
 * the quads, measures the slide window and is handed to the batches in render. bind restarts that
 * clock and empties the batches together.
 */
#include "game/scene/effects/footprint_effect.h"

#include <cmath>
#include <string>

#include "data_path_source.h"
#include "engine/plugins/random.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/effects/surface_contact_listener.h"
#include "game/scene/stadium/court_surface.h"
#include "game/scene/stadium/render_helpers.h"

namespace {
constexpr int kClay = 2;
constexpr float kPrintSpacing = 20.0f;
constexpr float kFastFoot = 5.0f;
constexpr float kSlideWindow = 0.3f;
constexpr float kBallLow = 15.0f;
// The running and stopping animations that slide a foot.
bool IsSliding(int animation) { return animation == 12 || animation == 13; }
}  // namespace

int FootprintEffect::load(DataPathSource& source) {
  if (isLoaded()) return 1;
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0 ||
      right_.readFromPath(folder.c_str(), "rfoot", nullptr) != 0 ||
      left_.readFromPath(folder.c_str(), "lfoot", nullptr) != 0 ||
      ball_.readFromPath(folder.c_str(), "pball", nullptr) != 0) {
    unload();
    return -1;
  }
  batches_[kRightFoot] = DecalBatches::create(100, right_.texture(), 0.1f, 0.2f, nullptr);
  batches_[kLeftFoot] = DecalBatches::create(100, left_.texture(), 0.1f, 0.2f, nullptr);
  batches_[kBallSpot] = DecalBatches::create(10, ball_.texture(), 0.1f, 0.2f, nullptr);
  batches_[kSlide] = DecalBatches::create(100, ball_.texture(), 1.5f, 0.2f, nullptr);
  // One failed batch undoes them all, so testing the first handle is enough for isLoaded.
  for (std::int32_t b : batches_)
    if (b < 0) {
      unload();
      return -1;
    }
  bind(nullptr, nullptr);
  return 0;
}

// Batches go before the textures they were created with. Handles return to -1, so a repeated call,
// such as the destructor's, destroys nothing twice.
void FootprintEffect::unload() {
  for (std::int32_t& b : batches_) {
    if (b >= 0) DecalBatches::destroy(b);
    b = -1;
  }
  right_.release();
  left_.release();
  ball_.release();
  listener_ = nullptr;
  enabled_ = false;
}

void FootprintEffect::bind(const CourtSurface* surface, SurfaceContactListener* listener) {
  if (surface == nullptr) {
    bind(-1, RGBA{255, 255, 255, 255}, nullptr, listener);
  } else {
    bind(surface->courtType(), surface->skidColour(), surface->skidTexture(), listener);
  }
}

// Players disabled earlier are enabled again here, so setPlayerDisabled has to follow bind.
void FootprintEffect::bind(int courtType, const RGBA& skidColour, Texture* skidTexture,
                           SurfaceContactListener* listener) {
  listener_ = listener;
  time_ = 0.0f;
  suppressed_ = {};
  footDown_ = {};
  lastPrint_ = {};
  ballLow_ = false;
  fast_ = {};
  fastTime_ = {};
  enabled_ = courtType == kClay;
  const std::uint8_t rgba[4] = {skidColour.red, skidColour.green, skidColour.blue, skidColour.alpha};
  for (std::int32_t b : batches_) {
    DecalBatch* batch = DecalBatches::get(b);
    if (batch == nullptr) continue;
    // Old quads carry times from the clock just reset, so they cannot stay.
    DecalBatches::clear(b);
    batch->setColour(rgba);
  }
  // A surface without a skid texture of its own slides with the ball spot's.
  if (DecalBatch* slide = DecalBatches::get(batches_[kSlide]))
    slide->setTexture(skidTexture != nullptr ? skidTexture : ball_.texture());
}

int FootprintEffect::updatePlayer(int player, const PlayerModel& model) {
  if (player < 0 || player >= kPlayers) return -1;
  return updatePlayer(player, SampleFeet(model));
}

int FootprintEffect::updatePlayer(int player, const FeetSample& feet) {
  if (player < 0 || player >= kPlayers) return -1;
  const auto p = std::size_t(player);
  const bool sliding = IsSliding(feet.animation);
  for (int foot : {1, 0}) {
    const auto f = std::size_t(foot);
    const FootSample& sample = feet.feet[f];
    // Tested before the down check, so that speed gained in the air counts at the landing. A foot
    // fast at time 2.0 slides if it lands at 2.2 but leaves a plain print at 2.4, past the 0.3
    // window.
    if (sample.speed > kFastFoot) {
      fast_[f] = true;
      fastTime_[f] = time_;
    }
    if (!sample.down) {
      footDown_[p][f] = false;
      continue;
    }
    if (footDown_[p][f]) continue;
    footDown_[p][f] = true;
    const Vec3& last = lastPrint_[p][f];
    const float dx = sample.position.x - last.x, dz = sample.position.z - last.z;
    // Height is ignored. A landing too close is dropped without a listener call and lastPrint_
    // stays put, so short steps add up: steps of 8 in one direction are skipped at 8 and 16 and
    // print at 24.
    if (std::sqrt(dx * dx + dz * dz) < kPrintSpacing) continue;
    if (fast_[f] && time_ - fastTime_[f] < kSlideWindow) {
      if (!suppressed_[p]) addSlidePrint(sample.position, sliding, sample.angle);
      // Uses up the fast state, so a later landing needs a new fast sample to slide.
      fast_[f] = false;
      fastTime_[f] = 0.0f;
    } else if (!suppressed_[p]) {
      addPrint(sample.position, sample.angle, foot);
    }
    // Recorded for a suppressed player too, so spacing is right when the prints come back.
    lastPrint_[p][f] = sample.position;
  }
  return 0;
}

void FootprintEffect::addPrint(const Vec3& position, float angle, int foot) {
  if (listener_ != nullptr) listener_->onSurfaceContact(&position.x, foot, 0);
  if (!enabled_) return;
  // Varies the opacity from 0.6 to just under 1.0; a remainder of 500 gives 0.8.
  const float alpha = float(NextRandom() % 1000u) * 0.001f * 0.4f + 0.6f;
  DecalBatches::addQuad(batches_[foot == 1 ? kRightFoot : kLeftFoot], time_, position.x, position.z, angle + 180.0f,
                        12.0f, alpha);
}

void FootprintEffect::addSlidePrint(const Vec3& position, bool sliding, float angle) {
  // The last argument tells the contacts apart: 0 for a step, 1 for a fast landing, 2 for one
  // during a sliding animation. Only the last kind leaves a mark.
  if (listener_ != nullptr) listener_->onSurfaceContact(&position.x, 0, sliding ? 2 : 1);
  if (!sliding || !enabled_) return;
  // Keeps the mark within 18 degrees of 90: an angle of 130 leaves 40, and 40 * 0.2 + 90 is 98.
  const float turned = float(static_cast<long>(angle) % 90) * 0.2f + 90.0f;
  DecalBatches::addQuad(batches_[kSlide], time_, position.x, position.z, turned, 40.0f, 1.0f);
}

void FootprintEffect::trackBall(const Vec3& position) {
  if (position.y < kBallLow) {
    if (!ballLow_ && enabled_)
      DecalBatches::addQuad(batches_[kBallSpot], time_, position.x, position.z, 0.0f, 7.0f, 1.0f);
    // Followed even while disabled; as with the feet, one descent gives at most one spot.
    ballLow_ = true;
  } else if (position.y > kBallLow) {
    ballLow_ = false;
  }
}

int FootprintEffect::setPlayerDisabled(int player, bool disabled) {
  if (player < 0 || player >= kPlayers) return -1;
  suppressed_[std::size_t(player)] = disabled;
  return 0;
}

void FootprintEffect::render() {
  if (!isLoaded()) return;
  SetZBias(11);
  for (std::int32_t b : batches_) DecalBatches::render(b, time_);
  // The bias belongs to the decals alone and must not carry over to later draws.
  SetZBias(0);
}
