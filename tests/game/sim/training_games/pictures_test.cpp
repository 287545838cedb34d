// Each game's court as it plays, seen from behind the trainee's baseline:
// build/test-artifacts/training_slider.png, training_brickwall.png,
// training_arrowslider.png, training_dims.png, training_bonus.png and
// training_collect.png.
#include <string>

#include "pilot_plans.h"

namespace games_test {
namespace {

struct Picture {
  int game, level;
  const char* name;
  float seconds;  // of play before the picture
};

int Uncovered(const std::vector<std::uint32_t>& pixels) {
  int n = 0;
  for (std::uint32_t p : pixels) n += (p & 0xFFFFFF) == 0xFF00FF;
  return n;
}

TEST_F(GamesTest, EachGamesCourtAsItPlays) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Picture pictures[] = {{1, 3, "training_slider.png", 7.4f},      {3, 2, "training_brickwall.png", 5.0f},
                              {4, 1, "training_arrowslider.png", 3.4f}, {5, 3, "training_dims.png", 4.0f},
                              {6, 2, "training_bonus.png", 4.0f},       {7, 0, "training_collect.png", 3.2f}};
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    auto s = std::make_unique<Session>();
    if (!s->begin(p.game, p.level, 3, true)) return;
    s->pilot.style = Pilot::kGood;
    GivePlan(*s, p.game);
    s->skipIntro();
    s->run(p.seconds);
    if (p.game == 6) {
      // two letters down
      auto& g = static_cast<BonusTraining&>(*s->mode);
      for (int i : {1, 3}) {
        const Vec3& at = g.letter(i).position();
        s->holdBall(0, {at.x + 10, 67.3f, at.z});
        static_cast<PlayMode&>(g).onBallHitProp(0, g.letter(i).collisionId());
      }
      s->run(2.0f);
    }
    if (p.game == 7) {
      // a run of three returns brings the spot, flashing
      auto& g = static_cast<CollectTraining&>(*s->mode);
      for (int r = 0; r < 3; ++r) static_cast<PlayMode&>(g).onBallHitByPlayer(g.currentBall(), 0);
      s->run(0.3f);
      EXPECT_TRUE(g.spotActive());
    }
    // the collect spot lies at the trainee's end, the other games' targets at the far one
    if (p.game == 7)
      LookFrom(s->view.handle().frame(), {-900, 1000, -1100}, {1000, 0, 0});
    else
      LookFrom(s->view.handle().frame(), {1800, 900, -1400}, {-500, 0, 0});
    const std::vector<std::uint32_t> pixels = s->draw();
    EXPECT_LT(Uncovered(pixels), kWidth * kHeight / 4) << "the venue fills most of the view below the sky";
    SavePicture(p.name, pixels, kWidth);
    s->end();
  }
}

}  // namespace
}  // namespace games_test
