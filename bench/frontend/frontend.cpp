// The front end's share of a frame on the real program, in this process on
// the fixed frame clock: the front-end state's whole frame (update, the five
// passes, commit, present) with a page shown, against the same frame with the
// globe background alone (the page hidden), in alternating windows of the
// same run. The main menu and the two options tabs are reached by keys as a
// player reaches them; the player set-up, the quick game's settings, court
// select, the draw screen at 5 rounds and the arcade ladder are shown over
// the globe by themselves (the main menu hidden), as their hubs show them;
// so is the career hub, on a career started as its player set-up starts one,
// with each of its six tabs in turn (the shop's first gear grid taking the cursor).
// Prints each page's frame, the bare frame and their ratio: at most 3 each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "bench/compare.h"
#include "bench/in_process_game.h"
#include "career/career_profile.h"
#include "career/tournament_draw.h"
#include "engine/core/frame/raster.h"
#include "frontend/arcade/arcade_pages.h"
#include "frontend/career/career_hub.h"
#include "frontend/quick/court_select_page.h"
#include "frontend/quick/quick_settings_page.h"
#include "frontend/quick/tournament_draw_page.h"
#include "frontend/root/front_end_menu.h"
#include "frontend/root/menu_globals.h"
#include "frontend/setup/player_setup_page.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/arcade_setup.h"
#include "game/sim/game_rules.h"
#include "game/sim/wide_name.h"
#include "platform/win32/input_script.h"
#include "ui/menu_globals.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 3.0;
constexpr int kFrameMs = 20;
constexpr int kRepeats = 3;
constexpr int kGap = 2;

enum Page {
  kMainMenu,
  kOptionsGame,
  kOptionsSound,
  kPlayerSetup,
  kQuickSettings,
  kCourtSelect,
  kDrawScreen,
  kArcadeLadder,
  kCareerRanking,
  kCareerTournaments,
  kCareerTrainings,
  kCareerEvents,
  kCareerPartners,
  kCareerShop,
  kPages
};
constexpr int kFirstCareerTab = kCareerRanking;
constexpr const char* kPageNames[kPages] = {"main menu",
                                            "options: game settings",
                                            "options: sound settings",
                                            "player set-up",
                                            "quick-game settings",
                                            "court select",
                                            "draw screen, 5 rounds",
                                            "arcade ladder",
                                            "career: world ranking",
                                            "career: tournaments",
                                            "career: trainings",
                                            "career: events",
                                            "career: partners",
                                            "career: shop"};
constexpr const char* kShotNames[kPages] = {
    "bench_frontend_main_menu",          "bench_frontend_options_game",     "bench_frontend_options_sound",
    "bench_frontend_player_setup",       "bench_frontend_quick_settings",   "bench_frontend_court_select",
    "bench_frontend_draw_screen",        "bench_frontend_arcade_ladder",    "bench_frontend_career_ranking",
    "bench_frontend_career_tournaments", "bench_frontend_career_trainings", "bench_frontend_career_events",
    "bench_frontend_career_partners",    "bench_frontend_career_shop"};

// Where each page's windows lie, in frames from the main menu's first idle
// frame: `mount` (pages shown by the bench) or the keys before `from` bring
// the page up; then kRepeats times a window with the page and one without.
struct Segment {
  int mount;  // -1: reached by keys
  int from;
  int window;
  int length() const { return kRepeats * 2 * (window + kGap); }
  int to() const { return from + length(); }
};

struct Figures {
  double page = 1e300, bare = 1e300;  // best window, seconds a frame
};

// The pages the bench shows by itself, made and let go while the program runs.
struct Mounted {
  std::unique_ptr<PlayerSetupPage> setup;
  std::unique_ptr<QuickGameSettingsPage> settings;
  std::unique_ptr<CourtSelectPage> court;
  std::unique_ptr<TournamentDrawPage> draw;
  std::unique_ptr<ArcadeLadderPage> ladder;
  std::unique_ptr<career::CareerHub> hub;
  ui::MenuWidget* shown = nullptr;
  std::function<void()> release;
};

// A draw of five rounds with a human on line 0, as the quick game's player
// set-up leaves it, so that the screen lays out its bracket.
void FillDraw() {
  TournamentDraw* d = sharedTournamentDraw;
  if (d == nullptr) return;
  d->reset(sharedGameRules, 0, 0, 80.0f);
  d->setStadium(2);
  d->setCourtType(1);
  d->setRoundCount(5);
  d->setCharacter(0, 0);
  d->setOutfit(0, 0);
  d->setPlayerType(0, 0);
  d->setPort(0, 0);
}

void FillArcade() {
  ArcadeSetup* a = sharedArcadeSetup;
  if (a == nullptr) return;
  a->reset(sharedGameRules, 0);
  a->setSide(0, 0);
  a->setPort(0, 0);
  a->setPlayerType(0, 0);
  a->setCharacter(0, 3);
  a->setOutfit(0, 1);
  a->setDifficulty(1);
}

template <typename P>
bool Attach(FrontEndMenu& root, Mounted& m, std::unique_ptr<P>& page, int gameMode) {
  ui::gameMode = gameMode;
  page = std::make_unique<P>();
  if (page->build() != 0 || page->load() != 0 || root.addChild(page.get()) != 0) return false;
  page->show();
  page->activate();
  m.shown = page.get();
  m.release = [&root, &m, &page] {
    page->hide(false);
    root.removeChild(page.get());
    page->release();
    page.reset();
    m.shown = nullptr;
  };
  return true;
}

// The hub opened for a new career and led through its slot page and player
// set-up as they report going on, with the set-up's choices made here; the
// career starts (and saves into the run's private folder) and the tabs open
// on `tab`.
bool MountCareer(int tab, FrontEndMenu& root, Mounted& m) {
  CareerProfile* profile = sharedCareerProfile;
  if (profile == nullptr) return false;
  ui::gameMode = 2;
  m.hub = std::make_unique<career::CareerHub>();
  career::CareerHub& hub = *m.hub;
  if (hub.build() != 0 || hub.load() != 0) return false;
  hub.hide(false);
  if (root.addChild(&hub) != 0) return false;
  m.shown = &hub;
  m.release = [&root, &m] {
    m.hub->hide(false);
    root.removeChild(m.hub.get());
    m.hub->release();
    m.hub.reset();
    m.shown = nullptr;
  };
  hub.setMode(0);
  hub.show();
  hub.activate();
  hub.onChildEvent(&hub.slotPage(), ui::kEventForward);
  WideName name;
  name.set(u"Bench", 5);
  if (profile->setPort(0) != 0 || profile->setCharacter(0) != 0 || profile->setOutfit(0) != 0 ||
      profile->setSaveSlot(0) != 0 || profile->setName(&name) != 0)
    return false;
  hub.onChildEvent(&hub.setupPage(), ui::kEventForward);
  if (!hub.inCareer()) return false;
  // Hidden as the strip leaves every tab it has not reached, so that the
  // strip shows it afresh.
  hub.tabPage(tab).hide(true);
  hub.tabSelector().setIndex(tab);
  if (tab == kCareerShop - kFirstCareerTab) {
    // Confirm on the tab, then on the first category: the grid takes the cursor.
    hub.shopPage().activate();
    hub.shopPage().grid(0).activate();
  }
  return true;
}

bool Mount(Page p, FrontEndMenu& root, Mounted& m) {
  if (p >= kFirstCareerTab) return MountCareer(p - kFirstCareerTab, root, m);
  switch (p) {
    case kPlayerSetup: return Attach(root, m, m.setup, 1);
    case kQuickSettings:
      if (!Attach(root, m, m.settings, 1)) return false;
      m.settings->setHubState(1);
      return true;
    case kCourtSelect: return Attach(root, m, m.court, 1);
    case kDrawScreen:
      FillDraw();
      if (!Attach(root, m, m.draw, 1)) return false;
      m.draw->roundsRow().spinner().setValue(5);
      return true;
    case kArcadeLadder: FillArcade(); return Attach(root, m, m.ladder, 0);
    default: return false;
  }
}

// Whether the page a window measures is the one on screen.
bool Showing(Page p, FrontEndMenu& root, const Mounted& m) {
  MainMenu& menu = root.mainMenu();
  OptionsMenu& options = menu.optionsHub();
  switch (p) {
    case kMainMenu: return menuState.mainPhase.current == 1 && !options.isVisible();
    case kOptionsGame:
      return options.isVisible() && options.phase() == 1 && options.tabs().index() == 0 &&
             options.gamePage().isVisible() && options.gamePage().inMainPass();
    case kOptionsSound: return options.isVisible() && options.tabs().index() == 1 && options.soundPage().isVisible();
    case kDrawScreen: return m.draw != nullptr && m.draw->usedCells() == 31;
    case kCareerRanking:
    case kCareerTournaments:
    case kCareerTrainings:
    case kCareerEvents:
    case kCareerPartners:
    case kCareerShop: {
      if (m.hub == nullptr || !m.hub->isVisible() || !m.hub->inCareer() || !m.hub->tabs().isVisible()) return false;
      const int tab = p - kFirstCareerTab;
      if (m.hub->tabSelector().index() != tab || !m.hub->tabPage(tab).isVisible()) return false;
      return p != kCareerShop || m.hub->shopPage().grid(0).isVisible();
    }
    default: return m.shown != nullptr && m.shown->isVisible();
  }
}

class Run {
 public:
  explicit Run(int idleMs) : idleMs_(idleMs) {
    int f = 20;
    segments_[kMainMenu] = {-1, f, 30};
    f = segments_[kMainMenu].to();
    // Down three times to the options, confirm; the band opens and the game
    // page takes the main pass after 1 s.
    for (int i = 0; i < 3; ++i) keys_.push_back({f + 18 + 10 * i, "Down"});
    keys_.push_back({f + 50, "Return"});
    segments_[kOptionsGame] = {-1, f + 50 + 80, 30};
    f = segments_[kOptionsGame].to();
    keys_.push_back({f + 18, "Right"});
    segments_[kOptionsSound] = {-1, f + 50, 30};
    f = segments_[kOptionsSound].to() + 10;
    for (int p = kPlayerSetup; p < kPages; ++p) {
      // The ladder starts its first match 3 s after it shows: its windows end before.
      const int window = p == kArcadeLadder ? 20 : 30;
      segments_[p] = {f, f + (p == kArcadeLadder ? 8 : 40), window};
      f = segments_[p].to() + 10;
    }
    end_ = f;
  }

  std::string script() const {
    std::string s;
    int at = 0;
    const auto waitUntil = [&](int frame) {
      const int ms = idleMs_ + frame * kFrameMs;
      s += "wait " + std::to_string(std::max(ms - at, 0)) + "\n";
      at = ms;
    };
    std::vector<std::pair<int, std::string>> steps;
    for (const auto& k : keys_) steps.push_back({k.first, "key " + k.second});
    for (int p = 0; p < kPages; ++p) steps.push_back({segments_[p].from + 3, std::string("shot ") + kShotNames[p]});
    std::sort(steps.begin(), steps.end());
    for (const auto& st : steps) {
      waitUntil(st.first);
      s += st.second + "\n";
    }
    return s;
  }

  void frame(bench::BenchGame& g) {
    if (failed_ || done_) return;
    const Clock::time_point now = Clock::now();
    GameContext* ctx = g.gameContext();
    if (ctx == nullptr || g.topState() == nullptr || std::string(g.topState()->name()) != "FrontEndState") return;
    // A start (the ladder's first match) is never taken: the page stays.
    startRequest.start = 0;
    FrontEndMenu& root = ctx->frontEnd;
    if (Raster* r = g.viewCamera().raster()) {
      width_ = r->width;
      height_ = r->height;
    }
    if (frame_ < 0) {
      if (menuState.mainPhase.current != 1) return;
      frame_ = 0;
    }
    // The frame before this one ends here; a measured frame runs from its
    // hook to the next.
    if (open_ != nullptr) *open_ += std::chrono::duration<double>(now - last_).count();
    open_ = nullptr;
    last_ = now;
    const int f = frame_++;
    if (f >= end_) {
      done_ = true;
      quitFlag = 1;
      return;
    }
    for (int p = 0; p < kPages; ++p) {
      const Segment& s = segments_[p];
      if (s.mount >= 0 && f == s.mount) {
        root.mainMenu().hide(false);
        if (!Mount(Page(p), root, mounted_)) return fail(std::string("could not show the ") + kPageNames[p]);
      }
      if (f < s.from || f >= s.to()) continue;
      ui::MenuWidget* shown = s.mount >= 0 ? mounted_.shown : &root.mainMenu();
      const int k = f - s.from, round = k / (2 * (s.window + kGap)), in = k % (2 * (s.window + kGap));
      const bool bare = in >= s.window + kGap;
      const int at = bare ? in - (s.window + kGap) : in;
      if (at == 0) {
        if (!bare) {
          if (shown != nullptr) shown->ui::MenuWidget::show();
          if (round == 0 && !Showing(Page(p), root, mounted_))
            return fail(std::string("the ") + kPageNames[p] + " is not on screen");
        } else if (shown != nullptr) {
          shown->ui::MenuWidget::hide(false);
        }
        sums_[p][bare] = 0.0;
      }
      if (at < s.window) open_ = &sums_[p][bare];
      // The window's last frame was added at this hook.
      if (at == s.window) {
        double& best = bare ? figures_[p].bare : figures_[p].page;
        best = std::min(best, sums_[p][bare] / s.window);
      }
      if (f == s.to() - 1) {
        if (shown != nullptr) shown->ui::MenuWidget::show();
        if (s.mount >= 0 && mounted_.release) {
          mounted_.release();
          mounted_.release = nullptr;
        }
      }
    }
  }

  bool failed() const { return failed_; }
  bool finished() const { return done_; }
  const std::string& why() const { return why_; }
  const Figures& figures(int p) const { return figures_[p]; }
  int width() const { return width_; }
  int height() const { return height_; }
  void releaseMounted() {
    if (mounted_.release) mounted_.release();
    mounted_.release = nullptr;
  }

 private:
  void fail(const std::string& why) {
    failed_ = true;
    why_ = why;
    releaseMounted();
    quitFlag = 1;
  }

  int idleMs_;
  Segment segments_[kPages] = {};
  std::vector<std::pair<int, std::string>> keys_;
  int end_ = 0;
  int frame_ = -1;
  int width_ = 0, height_ = 0;
  Clock::time_point last_{};
  double* open_ = nullptr;
  double sums_[kPages][2] = {};
  Figures figures_[kPages];
  Mounted mounted_;
  bool failed_ = false, done_ = false;
  std::string why_;
};

// The program clock of the main menu's first idle frame.
int IdleMs(std::vector<std::string>& reports) {
  bench::BenchGame game;
  int idle = -1;
  game.onFrame = [&](bench::BenchGame& g) {
    if (idle >= 0 || g.topState() == nullptr || std::string(g.topState()->name()) != "FrontEndState") return;
    if (menuState.mainPhase.current != 1) return;
    idle = static_cast<int>(timeGetTime());
    quitFlag = 1;
  };
  if (bench::RunGame(game) != 0) idle = -1;
  reports = game.reports;
  return idle;
}

std::string ArtifactsDir() {
  if (const char* a = std::getenv("CM_TEST_ARTIFACTS")) return a;
  return (bench::SamplePackPath().parent_path().parent_path().parent_path() / "test-artifacts").string();
}

}  // namespace

int main() {
  bench::GameRunFolder folder;
  if (!bench::PrepareGameRuns(folder, "bench_frontend")) return 1;
  std::vector<std::string> reports;
  const int idle = IdleMs(reports);
  if (idle < 0) {
    std::fprintf(stderr, "bench_frontend: the program did not reach the main menu\n");
    for (const std::string& r : reports) std::fprintf(stderr, "  %s\n", r.c_str());
    return 1;
  }
  Run run(idle);
  std::vector<platform::script::Step> steps;
  std::string error;
  if (!platform::script::ParseScript(run.script(), steps, error)) {
    std::fprintf(stderr, "bench_frontend: %s\n", error.c_str());
    return 1;
  }
  bench::BenchGame game;
  game.onFrame = [&](bench::BenchGame& g) { run.frame(g); };
  const std::string shots = ArtifactsDir();
  std::filesystem::create_directories(shots);
  const int code = bench::RunGame(game, std::move(steps), shots);
  if (run.failed() || !run.finished() || code != 0) {
    std::fprintf(stderr, "bench_frontend: %s (exit %d)\n", run.failed() ? run.why().c_str() : "the run ended early",
                 code);
    for (const std::string& r : game.reports) std::fprintf(stderr, "  %s\n", r.c_str());
    return 1;
  }
  bool met = true;
  // The device offers the usual modes only, so the frame is the one the
  // start-up chose.
  std::printf("frames of %d x %d, the program's mode\n", run.width(), run.height());
  std::printf("%-26s %10s %10s %7s\n", "page", "page ms", "bare ms", "ratio");
  for (int p = 0; p < kPages; ++p) {
    const Figures& f = run.figures(p);
    const double ratio = f.page / f.bare;
    met = met && ratio <= kTarget;
    std::printf("%-26s %10.3f %10.3f %7.2f\n", kPageNames[p], f.page * 1e3, f.bare * 1e3, ratio);
  }
  std::printf("frontend_page_over_bare: every page at most %.0f\n", kTarget);
  return bench::ReportTarget(met);
}
