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

// A return that meets no target costs 2 and more by how far it passes from
// the nearest one; one stopped by something else first costs 5.
inline float Miss(float distance) { return 2 + std::min(distance, 1000.0f) / 200; }

// The first of the boxes (centre, half sizes) that the path enters; -1 when none.
inline int FirstEntered(const Flight& f, const std::vector<std::pair<Vec3, Vec3>>& boxes, int* sample) {
  int first = -1, at = 1 << 30;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const int k = f.enters(boxes[i].first, boxes[i].second);
    if (k >= 0 && k < at) at = k, first = static_cast<int>(i);
  }
  if (sample != nullptr) *sample = at;
  return first;
}

inline float Distance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Standing targets (letters, dims boards): their posts stop the ball whether
// up or not; a post struck within `radius` of the target's centre knocks an up
// one over.
struct Post {
  Vec3 centre;  // of the knock test
  Vec3 box, half;
  bool up;
};
inline float PostCost(const Flight& f, const std::vector<Post>& posts, float radius) {
  std::vector<std::pair<Vec3, Vec3>> boxes;
  for (const Post& p : posts) boxes.push_back({p.box, p.half});
  int sample = 0;
  const int first = FirstEntered(f, boxes, &sample);
  if (first >= 0) {
    const Post& p = posts[std::size_t(first)];
    const float d = Distance(f.points[std::size_t(sample)], p.centre);
    return p.up ? d / radius : 5 + d / radius;
  }
  float nearest = 1e9f;
  for (const Post& p : posts) {
    Vec3 at;
    if (p.up && f.crossing(p.box.x, &at)) nearest = std::min(nearest, Distance(at, p.centre));
  }
  return Miss(nearest);
}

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
        // through every slider: the worst of them counts
        plan.cost = [&g](const Flight& f) {
          float worst = 0;
          for (int i = 0; i < g.usedSliders(); ++i) {
            const SliderTarget& t = g.slider(i);
            const Vec3& at = t.position();
            Vec3 c;
            if (!f.crossing(at.x, &c)) return 10.0f;
            worst = std::max(worst, Distance(c, {at.x, at.y + t.kind().hitHeight, at.z}) / t.kind().hitRadius);
          }
          return worst;
        };
        plan.endX = g.slider(g.usedSliders() - 1).position().x - 50;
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
            plan.aim = {b.base.x - 250, 0, b.base.z};
            break;
          }
        }
        plan.cost = [&g](const Flight& f) {
          std::vector<std::pair<Vec3, Vec3>> boxes;
          std::vector<int> slot;
          for (int i = 0; i < BrickWallTraining::kSlots; ++i) {
            const auto& b = g.brick(i);
            if (b.type == BrickWallTraining::kEmpty || !b.present) continue;
            boxes.push_back({{b.base.x, 50, b.base.z}, {20, 30, 80}});
            slot.push_back(i);
          }
          int sample = 0;
          const int first = FirstEntered(f, boxes, &sample);
          if (first >= 0) {
            const auto& b = g.brick(slot[std::size_t(first)]);
            const float off = std::fabs(f.points[std::size_t(sample)].z - b.base.z) / 80;
            return b.type == BrickWallTraining::kSolid ? 5 + off : 0.5f * off;
          }
          float nearest = 1e9f;
          for (const auto& [centre, half] : boxes) {
            Vec3 at;
            if (f.crossing(centre.x, &at)) nearest = std::min(nearest, Distance(at, centre));
          }
          return Miss(nearest);
        };
        return plan;
      };
      break;
    case 4:
      p.plan = [](Session& s) {
        auto& g = static_cast<ArrowSliderTraining&>(*s.mode);
        Plan plan;
        plan.aim = {g.targetSpot().x, 0, g.targetSpot().z};
        // the ring of the first bounce, then through the slider
        plan.cost = [&g](const Flight& f) {
          TargetFlash& t = g.target();
          const SliderTarget& slider = g.slider();
          const Vec3& at = slider.position();
          float ringMiss = 10, sliderMiss = 10;
          int ring = 0;
          if (f.firstBounce >= 0) {
            const Vec3& b = f.points[std::size_t(f.firstBounce)];
            const float d = std::hypot(b.x - t.x(), b.z - t.z());
            ring = d <= t.size() / 3 ? 3 : d <= 2 * t.size() / 3 ? 2 : d <= t.size() ? 1 : 0;
            ringMiss = d / t.size();
          }
          Vec3 c;
          if (f.crossing(at.x, &c))
            sliderMiss = Distance(c, {at.x, at.y + slider.kind().hitHeight, at.z}) / slider.kind().hitRadius;
          if (ring > 0 && sliderMiss < 1) return 0.3f * static_cast<float>(3 - ring) + 0.3f * sliderMiss;
          return 1 + std::min(ringMiss, 3.0f) + std::min(sliderMiss, 3.0f);
        };
        plan.endX = -1250;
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
            plan.aim = {t.x - s.pilot.how.beyond, 0, t.z};
            plan.toward = true;
            plan.towardZ = t.z;
          }
        plan.cost = [&g](const Flight& f) {
          std::vector<Post> posts;
          for (int i = 0; i < g.targetCount(); ++i) {
            const Vec3& t = g.target(i).position();
            posts.push_back({{t.x, 114, t.z}, {t.x, 114, t.z}, {8, 54, 55}, g.target(i).isUp()});
          }
          return PostCost(f, posts, 65);
        };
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
            if (std::fabs(t.z - me) < best) best = std::fabs(t.z - me), plan.aim = {t.x - 250, 0, t.z};
          }
        // the outermost letter standing is the hardest to reach: lean towards it
        float outer = 0;
        for (int i = 0; i < BonusTraining::kLetters; ++i)
          if (g.letter(i).isUp() && std::fabs(g.letter(i).position().z) > std::fabs(outer))
            outer = g.letter(i).position().z;
        plan.toward = true;
        plan.towardZ = outer;
        plan.cost = [&g](const Flight& f) {
          std::vector<Post> posts;
          for (int i = 0; i < BonusTraining::kLetters; ++i) {
            const Vec3& t = g.letter(i).position();
            posts.push_back({{t.x, 67.3f, t.z}, {t.x, 67.5f, t.z}, {8, 47.5f, 45}, g.letter(i).isUp()});
          }
          return PostCost(f, posts, 72.5f);
        };
        return plan;
      };
      break;
    case 7:
      // where the return goes does not matter: the run and the spot do
      p.plan = [](Session&) { return Plan{}; };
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
