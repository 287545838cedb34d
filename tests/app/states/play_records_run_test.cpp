// The result and training pages as the running game fills them from its own
// records: a match or a training launched as the front end would launch it,
// played to its end on the fixed frame clock, the page read back from the
// presented frame. What a text shows is read by its glyphs: the same frame
// is drawn again with the label set to the id it must show (the same
// pixels) and to another (other pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "app/states/boot_state.h"
#include "app/states/match_load_state.h"
#include "app/states/match_state.h"
#include "app/states/quick_start_states.h"
#include "app/states/training_states.h"
#include "career/tournament_draw.h"
#include "game/scene/player_appearance.h"
#include "game/sim/training/training_mode.h"
#include "tests/app/states/game_fixture.h"
#include "tests/app/states/short_training.h"
#include "tests/game/scene/camera/picture_helpers.h"
#include "ui/menu_globals.h"

namespace {

using game_test::GameTest;
using game_test::ShortTraining;
using game_test::TestGame;

// A region of the 640 x 480 layout.
struct Box {
  float x0, y0, x1, y1;
};

// Pixels of the region that differ between two pictures by more than a
// blend's rounding in some channel.
int Differing(const camera_test::Pixels& a, const camera_test::Pixels& b, Box box) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return -1;
  const float sx = float(a.width) / 640, sy = float(a.height) / 480;
  int n = 0;
  for (int y = int(box.y0 * sy); y < int(box.y1 * sy) && y < a.height; ++y)
    for (int x = int(box.x0 * sx); x < int(box.x1 * sx) && x < a.width; ++x) {
      const std::uint32_t p = a.at(x, y), q = b.at(x, y);
      for (int s : {0, 8, 16})
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > 40) {
          ++n;
          break;
        }
    }
  return n;
}

int Brightness(const camera_test::Pixels& p, float x, float y) {
  const std::uint32_t c = p.at(int(x * float(p.width) / 640), int(y * float(p.height) / 480));
  return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
}

// The colours of a region: a rendered player shows many, an empty raster one.
std::size_t Colours(const camera_test::Pixels& p, Box box) {
  std::set<std::uint32_t> seen;
  const float sx = float(p.width) / 640, sy = float(p.height) / 480;
  for (int y = int(box.y0 * sy); y < int(box.y1 * sy); ++y)
    for (int x = int(box.x0 * sx); x < int(box.x1 * sx); ++x) seen.insert(p.at(x, y) & 0xF0F0F0);
  return seen.size();
}

// Stands in for the front end: one match or training set up by `setUp` and
// pushed as the front end pushes it; pops when it is back on top.
class Launch final : public GameState {
 public:
  std::function<int(GameContext&)> setUp;
  GameState* load = &GetMatchLoadState();
  bool training = false;
  bool launched = false;
  int enter(GameContext*) override { return 0; }
  int leave(GameContext* ctx) override {
    ctx->igMenu.unload();
    ctx->igMenu.releaseCamera();
    return 0;
  }
  int update(GameContext* ctx, StateMachine* machine) override {
    if (launched) {
      machine->requestPop();
      return 0;
    }
    if (setUp(*ctx) != 0) return 1;
    if ((training ? PrepareTrainingPush(*ctx) : PrepareMatchPush(*ctx)) != 0) return 1;
    machine->requestPush(load);
    launched = true;
    return 0;
  }
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "Launch"; }
};

// Three pictures of the same page: as the game drew it, then with the
// changes `other` makes, then with the changes `same` makes; the window is
// closed after. Taken once `ready` has held for `settle` frames running.
struct PageShots {
  std::function<bool(GameContext&)> ready;
  std::function<void(GameContext&)> other, same;
  int settle = 10;
  camera_test::Pixels shown, changed, restored;
  int step = 0;

  void watch(TestGame& game, GameState& playing) {
    game.onFrame = [this, &playing](TestGame& g) {
      if (g.stateCount() == 0 || g.topState() != &playing || step > settle + 2) return;
      GameContext& c = *g.gameContext();
      if (step < settle) {
        step = ready(c) ? step + 1 : 0;
        return;
      }
      // Each picture is the frame presented since the last look.
      if (step == settle) {
        shown = camera_test::ReadBack();
        other(c);
      } else if (step == settle + 1) {
        changed = camera_test::ReadBack();
        same(c);
      } else {
        restored = camera_test::ReadBack();
        PostMessageA(g.setupWindow(), WM_CLOSE, 0, 0);
      }
      ++step;
    };
  }
};

class PlayRecordsRun : public GameTest {
 protected:
  void TearDown() override {
    SetBootHandover(nullptr);
    ui::gameMode = -1;
    GameTest::TearDown();
  }
  static void clockedScript(const std::string& text) {
    std::vector<platform::script::Step> steps;
    std::string error;
    ASSERT_TRUE(platform::script::ParseScript(text, steps, error)) << error;
    platform::script::StartScriptedRun(std::move(steps), "", 40);
  }
};

// A match of computers in each hub, played to its end: the headings read
// from the arcade ladder, the quick game's tournament draw and the career,
// and the players' portraits, on the page the game shows after the match.
struct HubCase {
  const char* name;
  int gameMode;
  std::function<int(GameContext&, GameRules&)> setUp;
  int left, right;  // the ids the headings must show
  int wrongRight;   // an id the right heading must not look like
};
const HubCase kHubCases[] = {
    // difficulty 2, the first stage of the ladder
    {"arcade", 0,
     [](GameContext& c, GameRules& rules) {
       ArcadeSetup& a = c.arcade;
       a.reset(&rules, 0);
       if (a.setDifficulty(2) != 0 || a.setCharacter(0, 3) != 0 || a.setOutfit(0, 1) != 0 || a.setSide(0, 0) != 0 ||
           a.setPort(0, 0) != 0 || a.start() != 0 || a.applyStage(c.matchSetup) != 0)
         return 1;
       // A computer in the human's place too, so the match plays itself out.
       for (int i = 0; i < c.matchSetup.usedSlots(); ++i) c.matchSetup.setPlayerType(i, 1);
       return 0;
     },
     63, 328, 329},
    // the first of three rounds of a quick-game tournament
    {"quick tournament", 1,
     [](GameContext& c, GameRules& rules) {
       c.sessionOptions.setMatchKind(1);
       TournamentDraw& d = c.tournamentDraw;
       d.reset(&rules, 0, 0, 100.0f);
       if (d.setStadium(0) != 0 || d.setCourtType(2) != 0 || d.setRoundCount(3) != 0 || d.setCharacter(0, 1) != 0 ||
           d.setOutfit(0, 1) != 0 || d.start() != 0 || d.applyTo(c.matchSetup) != 0)
         return 1;
       return 0;
     },
     81, 72, 73},
    // a career event: a single match
    {"career event", 2,
     [](GameContext& c, GameRules& rules) {
       if (SetUpQuickMatch(c, rules, 0) != 0) return 1;
       c.matchSetup.setMatchKind(0);
       return 0;
     },
     33, 32, 315},
};

class ResultPageRun : public PlayRecordsRun, public ::testing::WithParamInterface<int> {};

TEST_P(ResultPageRun, TheResultPageAfterAMatchShowsTheHeadingsOfItsHubAndThePortraits) {
  const HubCase& k = kHubCases[GetParam()];
  SCOPED_TRACE(k.name);
  MatchLoadClock() = 0;
  TestGame game;
  useBuiltData(game);
  GameRules rules;
  QuickStartRules(rules);
  Launch launch;
  launch.setUp = [&](GameContext& c) {
    ui::gameMode = k.gameMode;
    return k.setUp(c, rules);
  };
  ui::MatchResultPage* page = nullptr;
  bool shownPortraits[4] = {};
  // Read while the game is up: the page goes with its context when the run ends.
  ui::WidgetRect pageRect{}, portraitRects[4] = {};
  PageShots shots;
  shots.ready = [&](GameContext& c) {
    page = &c.igMenu.matchPage();
    return page->resultMode && (c.igMenu.lastDrawn() & ui::IGMenu::kDrewMatchPage) != 0;
  };
  shots.other = [&](GameContext&) {
    pageRect = page->rect();
    for (int i = 0; i < 4; ++i) portraitRects[i] = page->portrait(i).rect();
    page->rightHeading().setTextId(k.wrongRight);
    page->leftHeading().setTextId(k.left == 33 ? 327 : k.left + 1);
    for (int i = 0; i < 4; ++i) {
      shownPortraits[i] = page->portrait(i).isVisible();
      page->portrait(i).hide(false);
    }
  };
  shots.same = [&](GameContext&) {
    page->rightHeading().setTextId(k.right);
    page->leftHeading().setTextId(k.left);
    for (int i = 0; i < 4; ++i)
      if (shownPortraits[i]) page->portrait(i).show();
  };
  shots.watch(game, GetMatchState());
  SetBootHandover(&launch);
  clockedScript("wait 600000\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  ASSERT_EQ(shots.step, shots.settle + 3) << "the result page was never shown";
  camera_test::Save(std::string("result_page_") +
                        (k.gameMode == 0   ? "arcade"
                         : k.gameMode == 1 ? "quick"
                                           : "career") +
                        ".png",
                    shots.shown);

  const ui::WidgetRect r = pageRect;
  // Inside the top bar, which hides the court behind it.
  const Box right{r.x + 236, r.y + 1, r.x + 470, r.y + 25}, left{r.x + 2, r.y + 1, r.x + 236, r.y + 25};
  EXPECT_LE(Differing(shots.shown, shots.restored, right), 20) << "the right heading is text " << k.right;
  EXPECT_LE(Differing(shots.shown, shots.restored, left), 20) << "the left heading is text " << k.left;
  EXPECT_GT(Differing(shots.shown, shots.changed, left), 40) << "text " << k.left << " has glyphs of its own";
  // Text 32 is empty: the right heading then shows the bar alone.
  if (k.right != 32) {
    EXPECT_GT(Differing(shots.shown, shots.changed, right), 40) << "text " << k.right << " has glyphs of its own";
  }
  // The portraits: a rendered player in each box the layout shows.
  EXPECT_EQ(shownPortraits[0] + shownPortraits[1] + shownPortraits[2] + shownPortraits[3], k.gameMode == 2 ? 4 : 2);
  for (int i = 0; i < 4; ++i) {
    if (!shownPortraits[i]) continue;
    const ui::WidgetRect p = portraitRects[i];
    const Box box{r.x + p.x, r.y + p.y, r.x + p.x + p.width, r.y + p.y + p.height};
    EXPECT_GT(Colours(shots.shown, box), 40u) << "portrait " << i;
    EXPECT_GT(Differing(shots.shown, shots.changed, box), 200) << "portrait " << i;
    EXPECT_LE(Differing(shots.shown, shots.restored, box), 20) << "portrait " << i;
  }
  expectAllReleased(k.name);
}

INSTANTIATE_TEST_SUITE_P(Hubs, ResultPageRun, ::testing::Values(0, 1, 2), [](const auto& info) {
  return std::string(info.param == 0 ? "Arcade" : info.param == 1 ? "QuickTournament" : "CareerEvent");
});

// A career player's training 0 at level 0 (skill 7 by 0.7 x 35, skill 3 by
// 0.7 x 5), passed: the second group gains (24.5 + 3.5) / 4 = 7, the others
// nothing; the bars show the career player's levels.
TEST_F(PlayRecordsRun, TheTrainingResultShowsTheGainsOfItsCellAndTheCareerPlayersBars) {
  TestGame game;
  useBuiltData(game);
  game.contextMaker = [](TestGame& g) -> GameContext* {
    auto* c =
        new GameContext(&g, &g, g.inputManager(), g.storageDevice(), &g.audio(), &g.viewCamera(), &g.configuration());
    c->trainingModes[0] = std::make_unique<ShortTraining>();
    return c;
  };
  PlayerAttributes trainee = GetPredefinedPlayer(3);
  trainee.skills.fill(40.0f);
  PlayerAppearance look;
  Launch launch;
  launch.training = true;
  launch.load = &GetTrainingLoadState();
  launch.setUp = [&](GameContext& c) {
    ui::gameMode = 2;
    CareerProfile& career = c.career;
    WideName name;
    name.set(u"Ida", 3);
    if (career.beginSetup(&c.rules) != 0 || career.setPort(0) != 0 || career.setCharacter(3) != 0 ||
        career.setOutfit(1) != 0 || career.setSaveSlot(0) != 0 || career.setName(&name) != 0 || career.startNew() != 0)
      return 1;
    look.set(trainee.character, trainee.outfit);
    TrainingSetup& t = c.trainingSetup;
    t.reset();
    t.setRules(&c.rules);
    t.setMode(0);
    t.setLevel(0);
    t.setPort(0);
    t.setAttributes(&trainee);
    t.setAppearance(&look);
    return 0;
  };
  ui::TrainingResultPage* page = nullptr;
  // Read while the game is up: the page goes with its context when the run ends.
  ui::WidgetRect pageRect{};
  int gains[4] = {}, bars[4] = {};
  bool counterDrawn = true;
  PageShots shots;
  shots.ready = [&](GameContext& c) {
    page = &c.igMenu.trainingPage();
    counterDrawn = (c.igMenu.lastDrawn() & ui::IGMenu::kDrewTrainingCounter) != 0;
    return page->resultMode && (c.igMenu.lastDrawn() & ui::IGMenu::kDrewTrainingPage) != 0;
  };
  // A failed result shows +0 in every group.
  shots.other = [&](GameContext&) { page->setResult(false, 0, 0); };
  shots.same = [&](GameContext&) {
    page->setResult(true, 0, 0);
    pageRect = page->rect();
    for (int g = 0; g < 4; ++g) {
      gains[g] = page->gain(g);
      bars[g] = page->barLevel(g);
    }
  };
  PlayerAttributes careerPlayer;
  shots.watch(game, GetTrainingState());
  auto watch = game.onFrame;
  game.onFrame = [&](TestGame& g) {
    if (g.gameContext() != nullptr) careerPlayer = g.gameContext()->career.playerAttributes();
    watch(g);
  };
  SetBootHandover(&launch);
  clockedScript("wait 600000\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  ASSERT_EQ(shots.step, shots.settle + 3) << "the training result was never shown";
  camera_test::Save("training_result_page.png", shots.shown);
  // The counter is a training's own to show; this one never does.
  EXPECT_FALSE(counterDrawn);

  const int expected[4] = {0, 7, 0, 0};
  const ui::WidgetRect r = pageRect;
  // Where each group's gain and bar stand on the page.
  const float gainAt[4][2] = {{194, 99}, {194, 127}, {394, 99}, {394, 127}};
  const float barAt[4][2] = {{94, 120}, {94, 148}, {294, 120}, {294, 148}};
  const std::vector<std::vector<int>> barSkills = {{1, 2}, {3, 7, 8, 12}, {9, 10, 11}, {4, 5, 6}};
  for (int g = 0; g < 4; ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    EXPECT_EQ(gains[g], expected[g]);
    const Box gain{r.x + gainAt[g][0] - 40, r.y + gainAt[g][1] - 2, r.x + gainAt[g][0] + 2, r.y + gainAt[g][1] + 14};
    EXPECT_LE(Differing(shots.shown, shots.restored, gain), 10);
    if (expected[g] != 0) {
      EXPECT_GT(Differing(shots.shown, shots.changed, gain), 15) << "+7, not +0";
    } else {
      EXPECT_LE(Differing(shots.shown, shots.changed, gain), 10) << "+0 either way";
    }

    float sum = 0;
    for (int s : barSkills[std::size_t(g)]) sum += careerPlayer.skills[std::size_t(s)];
    const int level = int(std::clamp(sum / float(barSkills[std::size_t(g)].size()), 0.0f, 100.0f));
    EXPECT_EQ(bars[g], level);
    ASSERT_GT(level, 10) << "a career player has some of every group";
    // Filled white up to the level, dim after it.
    const float x = r.x + barAt[g][0], y = r.y + barAt[g][1] + 2;
    EXPECT_GT(Brightness(shots.shown, x + float(level) * 0.5f, y), 700) << "the filled part";
    if (level < 95) {
      EXPECT_LT(Brightness(shots.shown, x + (float(level) + 100) * 0.5f, y), 600) << "the part not filled";
    }
  }
  expectAllReleased("after the training");
}

}  // namespace
