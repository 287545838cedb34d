// What a good pilot aims at in each game: the sliders' line, a breakable
// brick, the target before the slider, the standing dims target, a standing
// letter, and the run to the collect spot.
#pragma once

#include "game/sim/training/arrow_slider_training.h"
#include "game/sim/training/bonus_training.h"
#include "game/sim/training/brick_wall_training.h"
#include "game/sim/training/collect_training.h"
#include "game/sim/training/dims_training.h"
#include "game/sim/training/slider_training.h"
#include "games_fixture.h"

namespace games_test {

// Landing this far behind a standing target brings the ball through it at
// about its height.
inline float gBeyond = 250;

inline void GivePlan(Session& s, int game) {
  Pilot& p = s.pilot;
  switch (game) {
    case 1:
      p.plan = [](Session& s) {
        auto& g = static_cast<SliderTraining&>(*s.mode);
        Plan plan;
        const Vec3& a = g.slider(0).position();
        const Vec3& z = g.slider(g.usedSliders() - 1).position();
        const float k = g.usedSliders() > 1 ? (z.z - a.z) / (z.x - a.x) : 0.0f;
        plan.aim = {-1100, 0, a.z + k * (-1100 - a.x)};
        plan.standAt = true;
        plan.standZ = a.z + k * (1300 - a.x);
        return plan;
      };
      break;
    case 3:
      p.plan = [](Session& s) {
        auto& g = static_cast<BrickWallTraining&>(*s.mode);
        Plan plan;
        // the nearest breakable brick still standing
        for (int i = BrickWallTraining::kSlots - 1; i >= 0; --i) {
          const auto& b = g.brick(i);
          if (b.present && b.type != BrickWallTraining::kSolid && b.type != BrickWallTraining::kEmpty) {
            plan.aim = {b.base.x - gBeyond, 0, b.base.z};
            break;
          }
        }
        return plan;
      };
      break;
    case 4:
      p.plan = [](Session& s) {
        auto& g = static_cast<ArrowSliderTraining&>(*s.mode);
        Plan plan;
        plan.aim = {g.targetSpot().x, 0, g.targetSpot().z};
        return plan;
      };
      break;
    case 5:
      p.plan = [](Session& s) {
        auto& g = static_cast<DimsTraining&>(*s.mode);
        Plan plan;
        for (int i = 0; i < g.targetCount(); ++i)
          if (g.target(i).isUp()) {
            const Vec3& t = g.target(i).position();
            plan.aim = {t.x - gBeyond, 0, t.z};
          }
        return plan;
      };
      break;
    case 6:
      p.plan = [](Session& s) {
        auto& g = static_cast<BonusTraining&>(*s.mode);
        Plan plan;
        const float me = s.player.body.position().z;
        float best = 1e9f;
        for (int i = 0; i < BonusTraining::kLetters; ++i)
          if (g.letter(i).isUp()) {
            const Vec3& t = g.letter(i).position();
            if (std::fabs(t.z - me) < best) best = std::fabs(t.z - me), plan.aim = {t.x - gBeyond, 0, t.z};
          }
        return plan;
      };
      break;
    case 7:
      p.plan = [](Session&) { return Plan{{-900, 0, 0}}; };
      p.errand = [](Session& s, Vec3* spot) {
        auto& g = static_cast<CollectTraining&>(*s.mode);
        if (!g.spotActive()) return false;
        *spot = g.spot();
        return true;
      };
      break;
    default: break;
  }
}

}  // namespace games_test
