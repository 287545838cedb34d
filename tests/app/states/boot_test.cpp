// The boot on the virtual clock: its holds, its loads in order, the shared
// pointers, the fonts the text table asks for, the saved settings, and a
// boot that fails at any of its loads.
#include <algorithm>
#include <fstream>

#include "app/states/boot_state.h"
#include "app/states/start_state.h"
#include "career/option_records.h"
#include "engine/core/kernel/stream.h"
#include "game/sim/player_attributes.h"
#include "game_fixture.h"

using namespace game_test;

namespace {

constexpr const char* kPictures = "effects\\textures\\";

// When each picture was asked for. The court effects' pictures load from the
// same folder in the same step, at the same moment of the virtual clock.
std::vector<DWORD> PictureTimes(const TestGame& game) {
  // Requests in a row at the same time count as one step: times 0, 0, 2500, 2500 give 0 and 2500.
  // A step that moved the clock between two of its pictures would be counted twice.
  std::vector<DWORD> t;
  for (const auto& [name, at] : game.asked)
    if (name == kPictures && (t.empty() || at != t.back())) t.push_back(at);
  return t;
}

int PresentCount() {
  int n = 0;
  // rfind from position 0 matches only at the start of the string, and the result adds 1 or 0.
  for (const std::string& call : d3d8test::CallLog()) n += call.rfind("Present(", 0) == 0;
  return n;
}

// A text table of one text in font n.
void WriteTable(const fs::path& path, int font) {
  std::ofstream out(path, std::ios::binary);
  // The font is the third word; after it come the text's length, 2, and its two 16-bit characters.
  const std::uint16_t words[] = {1, 7, static_cast<std::uint16_t>(font), 2, 'H', 'i'};
  out.write(reinterpret_cast<const char*>(words), sizeof words);
}

}  // namespace

TEST_F(GameTest, EachPictureHoldsAtLeastTwoAndAHalfSecondsInFiftyMillisecondSleeps) {
  TestGame game;
  useBuiltData(game);
  d3d8test::EnableCallLog(true);
  EXPECT_EQ(game.run(), 0) << game.allReports();
  // Taken as soon as run returns, because no further picture marks the end of the third hold.
  const DWORD end = timeGetTime();
  d3d8test::EnableCallLog(false);
  const std::vector<DWORD> shows = PictureTimes(game);
  ASSERT_EQ(shows.size(), 3u);
  // Nothing but the sleeps moves this clock, and loading takes none of it:
  // each hold is 2.5 s counted from the frame that loaded, in 50 ms steps.
  const DWORD holds[] = {shows[1] - shows[0], shows[2] - shows[1], end - shows[2]};
  for (DWORD hold : holds) {
    // The hold ends at the first wake-up at or after 2500 ms, so it may run over but never fall
    // short.
    EXPECT_GE(hold, 2500u);
    EXPECT_LE(hold, 2650u) << "a sleep or two past the hold, no more";
    EXPECT_EQ(hold % 50, 0u);
  }
  EXPECT_TRUE(game.reports.empty()) << game.allReports();

  // The loads in their order, each picture before the loads it covers.
  const auto first = [&](const std::string& name, std::size_t from = 0) {
    // Returns the size of the list when the name is not found, which is larger than any real
    // position.
    for (std::size_t i = from; i < game.asked.size(); ++i)
      if (game.asked[i].first == name) return i;
    return game.asked.size();
  };
  // The variables publisher and developer are the second and third requests for the pictures'
  // folder, each searched for from just past the one before.
  const std::size_t legal = first(kPictures), anims = first("anim\\anims1.anl"), sky = first("stadium\\sky.dff"),
                    publisher = first(kPictures, legal + 1), developer = first(kPictures, publisher + 1),
                    table = first("menu\\res.ffn"), font1 = first("menu\\FONT1.ff"), font4 = first("menu\\FONT4.ff"),
                    large = first("menu\\FONT50.ff");
  EXPECT_LT(legal, anims);
  EXPECT_LT(anims, sky);
  EXPECT_LT(sky, publisher);
  EXPECT_LT(publisher, developer);
  EXPECT_LT(developer, table);
  EXPECT_LT(table, font1);
  EXPECT_LT(font1, font4);
  EXPECT_LT(font4, large);
  // Rules out the not-found value for the last name, and through the chain of comparisons for all
  // the others.
  EXPECT_LT(large, game.asked.size());
}

TEST_F(GameTest, AStepSlowerThanTheHoldMovesOnAtOnce) {
  TestGame game;
  useBuiltData(game);
  // Loading this file moves the virtual clock by 3000 ms, more than the 2500 ms hold.
  game.slow["anim\\anims1.anl"] = 3000;
  EXPECT_EQ(game.run(), 0) << game.allReports();
  const std::vector<DWORD> shows = PictureTimes(game);
  ASSERT_EQ(shows.size(), 3u);
  EXPECT_EQ(shows[1] - shows[0], 3000u) << "no sleep after a load that took longer than the hold";
  // The time overrun is not taken from the next step, which holds in full.
  EXPECT_GE(shows[2] - shows[1], 2500u);
}

TEST_F(GameTest, AMissingPictureLeavesThePreviousFrameAndTheBootGoesOn) {
  TestGame game;
  useBuiltData(game);
  // The replacement stands for a folder, so it ends in a separator as the original name does.
  const std::string empty = (folder_ / "no-pictures").string() + "/";
  fs::create_directories(empty);
  // nth counts the requests for this name. Only the fourth is sent to the empty folder, so the
  // pictures before and after it load as usual.
  game.rewrite = [&](const std::string& name, int nth, std::string& out) {
    // After the legal page, the loading screen's and the splash's pictures.
    if (name == kPictures && nth == 4) out = empty;
  };
  d3d8test::EnableCallLog(true);
  EXPECT_EQ(game.run(), 0) << game.allReports();
  // Three steps but two presented frames: a step without its picture presents nothing.
  EXPECT_EQ(PresentCount(), 2) << "the publisher's logo was never shown";
  d3d8test::EnableCallLog(false);
  const std::vector<DWORD> shows = PictureTimes(game);
  // The folder was still asked for in the failed step, so its time is there to measure from.
  ASSERT_EQ(shows.size(), 3u);
  EXPECT_GE(shows[2] - shows[1], 2500u) << "the step still holds";
}

TEST_F(GameTest, TheSharedPointersAreSetByTheThirdStepAndNotBefore) {
  TestGame game;
  useBuiltData(game);
  bool checkedBefore = false, checkedAfter = false;
  // Used only as a hook: the output name is left alone, so the load itself is not changed. The
  // large font is asked for after the other fonts, which makes it a late moment to see the
  // pointers still null.
  game.rewrite = [&](const std::string& name, int, std::string&) {
    if (name != "menu\\FONT50.ff") return;
    checkedBefore = true;
    EXPECT_EQ(ui::sharedTextRenderer, nullptr);
    EXPECT_EQ(ui::sharedTextTable, nullptr);
    EXPECT_EQ(sharedCallbacks, nullptr);
    EXPECT_EQ(sharedGameRules, nullptr);
    EXPECT_EQ(sharedSaveManager, nullptr);
    EXPECT_EQ(sharedAudioFacade, nullptr);
  };
  game.onFrame = [&](TestGame& g) {
    GameContext* c = g.gameContext();
    // The context does not exist in the first frames, and the step equals kLoadSteps only once all
    // loads are done. The flag lets the checks run on the first such frame alone.
    if (checkedAfter || c == nullptr || GetBootState().step() != BootState::kLoadSteps) return;
    checkedAfter = true;
    EXPECT_EQ(ui::sharedTextRenderer, &c->textRenderer);
    EXPECT_EQ(ui::sharedTextTable, &c->textTable);
    // The cast gives the address of the game's AppCallbacks part, which may differ from that of
    // the whole object.
    EXPECT_EQ(sharedCallbacks, static_cast<AppCallbacks*>(&g));
    EXPECT_EQ(sharedDefaultPlayer, &GetPredefinedPlayer(0));
    EXPECT_EQ(sharedSoundOptions, &c->soundOptions);
    EXPECT_EQ(sharedScreenOffset, &c->screenOffset);
    EXPECT_EQ(sharedMatchSetup, &c->matchSetup);
    EXPECT_EQ(sharedMatchSettings, &c->matchSettings);
    EXPECT_EQ(sharedSessionOptions, &c->sessionOptions);
    EXPECT_EQ(sharedTournamentDraw, &c->tournamentDraw);
    // The arrays are shared as a pointer to their first element.
    EXPECT_EQ(sharedPlayerModels, c->lowDetailModels.data());
    EXPECT_EQ(sharedRacketModels, c->rackets.data());
    EXPECT_EQ(sharedAnimationSet, &c->animations);
    EXPECT_EQ(sharedGameRules, &c->rules);
    EXPECT_EQ(sharedCareerProfile, &c->career);
    EXPECT_EQ(sharedTrainingSetup, &c->trainingSetup);
    EXPECT_EQ(sharedRankingList, &c->ranking);
    EXPECT_EQ(sharedResultSimulation, &c->resultSimulation);
    EXPECT_EQ(sharedSaveManager, &c->saves);
    EXPECT_EQ(sharedControlOptions, &c->controlOptions);
    EXPECT_EQ(sharedPortInputs, &c->portInputs);
    EXPECT_EQ(sharedAudioFacade, &g.audio());
    // the bindings of the same step
    EXPECT_EQ(c->soundOptions.audio, &c->audioVolumes);
    EXPECT_EQ(c->controlOptions.ports, &c->ports);
    EXPECT_EQ(c->ranking.simulationContext(), &c->resultSimulation);
    EXPECT_TRUE(c->animations.isGroupLoaded(AnimationSet::kGroupPlay));
  };
  EXPECT_EQ(game.run(), 0) << game.allReports();
  // The expectations above sit inside callbacks, and would pass unseen if a callback never got as
  // far as them.
  EXPECT_TRUE(checkedBefore);
  EXPECT_TRUE(checkedAfter);
}

TEST_F(GameTest, TheTextTablesLargestFontNumberDecidesTheNormalFontsAndMustBeOneToFour) {
  struct Case {
    int n;
    int code;
  };
  // The two ends of the range and the first value outside each: 1 and 4 boot, 0 and 5 fail.
  for (const Case c : {Case{0, -1}, Case{1, 0}, Case{4, 0}, Case{5, -1}}) {
    SCOPED_TRACE("largest font " + std::to_string(c.n));
    const fs::path table = folder_ / ("res" + std::to_string(c.n) + ".ffn");
    WriteTable(table, c.n);
    TestGame game;
    useBuiltData(game);
    // The boot still asks for its usual name and gets this case's table.
    game.redirected["menu\\res.ffn"] = table.string();
    std::vector<int> glyphs;
    game.onFrame = [&](TestGame& g) {
      GameContext* ctx = g.gameContext();
      // A filled glyphs list means the counts were already taken, so they are taken once. They
      // have to be taken in a frame, while the context still exists.
      if (!glyphs.empty() || ctx == nullptr || GetBootState().step() != BootState::kLoadSteps) return;
      for (const auto& font : ctx->normalFonts) glyphs.push_back(font.glyphCount());
      glyphs.push_back(ctx->largeFonts[0].glyphCount());
      EXPECT_EQ(GetBootState().normalFontCount(), c.n);
      // Fonts are numbered from 1 and stored from 0: font 4 is normalFonts[3].
      EXPECT_EQ(ctx->textRenderer.font(c.n), &ctx->normalFonts[static_cast<std::size_t>(c.n - 1)]);
    };
    EXPECT_EQ(game.run(), c.code) << game.allReports();
    if (c.code == 0) {
      // The four normal fonts and then the first large one. A boot that never reached the last
      // step would leave the list empty.
      ASSERT_EQ(glyphs.size(), 5u);
      // Fonts up to the table's largest have glyphs and the rest stay empty: with 1, only index 0
      // is filled.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(glyphs[static_cast<std::size_t>(i)] > 0, i < c.n) << "font " << i + 1;
      EXPECT_GT(glyphs[4], 0) << "the large font";
      EXPECT_TRUE(game.reports.empty()) << game.allReports();
    } else {
      // A table out of range gives one error, which names both the file and the font number.
      ASSERT_EQ(game.reports.size(), 1u) << game.allReports();
      EXPECT_EQ(game.reports[0].kind, kReportError);
      EXPECT_NE(game.reports[0].text.find("menu\\res.ffn"), std::string::npos) << game.reports[0].text;
      EXPECT_NE(game.reports[0].text.find("font " + std::to_string(c.n)), std::string::npos) << game.reports[0].text;
    }
    expectAllReleased("after the boot");
    // The shared pointers are globals and outlast this case's game, so they are cleared before the
    // next one starts.
    ClearSharedPointers();
  }
}

TEST_F(GameTest, ABootFailedAtEachOfItsLoadsEndsWithMinusOneWithEverythingReleased) {
  struct Case {
    const char* missing;
    int code;
  };
  // The animations, the sky and the text table are needed; a font that cannot be read
  // is left empty and the boot goes on.
  for (const Case c : {Case{"anim\\anims1.anl", -1}, Case{"stadium\\sky.dff", -1}, Case{"menu\\res.ffn", -1},
                       Case{"menu\\FONT2.ff", 0}, Case{"menu\\FONT50.ff", 0}}) {
    SCOPED_TRACE(c.missing);
    TestGame game;
    useBuiltData(game);
    game.missing.insert(c.missing);
    bool leftAll = false;
    // The game is given a subclass of its context whose destructor looks at what is still loaded.
    // This is the one moment to see whether the states released their data themselves or left it
    // to the members' own destructors.
    game.contextMaker = [&](TestGame& g) -> GameContext* {
      struct Watched : GameContext {
        using GameContext::GameContext;
        bool* left = nullptr;
        // The body of this destructor runs before the base class's members are destroyed, so they
        // can still be read here.
        ~Watched() override {
          // The states have left before the aggregate goes.
          *left = textTable.count() == 0 && !animations.isGroupLoaded(AnimationSet::kGroupPlay) &&
                  !debugText.isValid() && normalFonts[0].glyphCount() == 0;
        }
      };
      auto* w =
          new Watched(&g, &g, g.inputManager(), g.storageDevice(), &g.audio(), &g.viewCamera(), &g.configuration());
      // The inherited constructor has no parameter for the flag, so it is set here; the destructor
      // writes through it and must not find it null.
      w->left = &leftAll;
      return w;
    };
    EXPECT_EQ(game.run(), c.code) << game.allReports();
    // Stays false if the context was not destroyed by the time run returned, so it checks that as
    // well.
    EXPECT_TRUE(leftAll);
    if (c.code != 0) {
      // A needed file gives exactly one report, and that report names the file.
      ASSERT_EQ(game.reports.size(), 1u) << game.allReports();
      EXPECT_NE(game.reports[0].text.find(c.missing), std::string::npos) << game.reports[0].text;
    }
    expectAllReleased(c.missing);
    ClearSharedPointers();
  }
}

TEST_F(GameTest, ACourtEffectsPictureMissingFailsTheBootAndLeavesNoEffectLoaded) {
  // The pictures' folder is asked for by the legal page, the loading screen,
  // the splash, the publisher's logo, then the ball marks, the dust, the
  // footprints and the blob shadows in that order.
  const std::string empty = (folder_ / "no-effects").string() + "/";
  fs::create_directories(empty);
  // Number 4, the publisher's logo, is left out because the boot goes on without it. The higher
  // the number, the more effects are already loaded when the failure comes, and those have to be
  // released.
  for (const auto& [nth, named] : std::vector<std::pair<int, const char*>>{
           {2, "loading"}, {3, "splash"}, {5, "plop00"}, {6, "dust"}, {7, "rfoot"}, {8, "circle"}}) {
    SCOPED_TRACE(named);
    TestGame game;
    useBuiltData(game);
    // The number is copied into n because C++17 does not let a lambda capture a structured
    // binding.
    game.rewrite = [&, n = nth](const std::string& name, int asked, std::string& out) {
      // Other requests keep their folder, so just one picture is missing in each case.
      if (name == kPictures && asked == n) out = empty;
    };
    bool unloaded = false;
    game.contextMaker = [&](TestGame& g) -> GameContext* {
      struct Watched : GameContext {
        using GameContext::GameContext;
        bool* unloaded = nullptr;
        // Asks about all the effects and shadows, not only the one that failed, while the
        // context's members still exist.
        ~Watched() override {
          *unloaded = !ballMarks.isLoaded() && !dust.isLoaded() && !footprints.isLoaded() && !blobShadows.isLoaded() &&
                      !playerShadows.isCreated() && !propShadows.isCreated() && !stadium.objectShadows().isCreated();
        }
      };
      auto* w =
          new Watched(&g, &g, g.inputManager(), g.storageDevice(), &g.audio(), &g.viewCamera(), &g.configuration());
      w->unloaded = &unloaded;
      return w;
    };
    EXPECT_EQ(game.run(), -1) << game.allReports();
    EXPECT_TRUE(unloaded);
    ASSERT_EQ(game.reports.size(), 1u) << game.allReports();
    // The folder is the same for all the pictures, so the report has to name the picture itself.
    EXPECT_NE(game.reports[0].text.find(named), std::string::npos) << game.reports[0].text;
    expectAllReleased(named);
    ClearSharedPointers();
  }
}

TEST_F(GameTest, TheSettingsAreWrittenOnAFirstStartButNotWhenTheStorageCannotOpen) {
  for (const bool openable : {true, false}) {
    SCOPED_TRACE(openable ? "a first start" : "storage that cannot open");
    const fs::path saves = folder_ / "SaveGame";
    // Works for a folder and for a plain file, so each round starts without either.
    fs::remove_all(saves);
    // A plain file where the save folder belongs keeps the storage from opening. The temporary
    // stream closes at the end of the statement, so the file is complete before the boot.
    if (!openable) std::ofstream(saves) << "not a folder";
    TestGame game;
    useBuiltData(game);
    GameRules rules;
    // A value unlike the default, so that the 3 below proves the rules were really copied from the
    // game.
    rules.gamesPerSet = 99;
    game.onFrame = [&](TestGame& g) {
      // Copied during a frame, because the context may be gone once run has returned.
      if (g.gameContext() != nullptr && GetBootState().step() == BootState::kLoadSteps) rules = g.gameContext()->rules;
    };
    EXPECT_EQ(game.run(), 0) << game.allReports();
    EXPECT_EQ(rules.gamesPerSet, 3) << "the defaults in either case";
    EXPECT_EQ(rules.sets, 1);
    EXPECT_EQ(fs::exists(saves / "Settings" / "game.dat"), openable);
    EXPECT_EQ(fs::exists(saves / "Settings" / "stadium.dat"), openable);
    // The boot must leave the blocking file as it is and not put a folder in its place.
    EXPECT_EQ(fs::is_regular_file(saves), !openable);
  }
}

TEST_F(GameTest, EveryFileTheBootReadsIsInThePackAndTheBootAsksForNoOther) {
  TestGame game;
  useBuiltData(game);
  std::vector<std::string> absent;
  game.onFrame = [&](TestGame&) {
    // Waits for the first frame with the pack mounted; the marker added next keeps the search from
    // running again.
    if (!absent.empty() || !PackFileSystem::isMounted()) return;
    // Without the marker, an empty list could also mean that the search never ran.
    absent.push_back("(looked)");
    for (const std::string& file : RequiredBootFiles()) {
      // The list holds names relative to the data folder, so the prefix is added for the lookup.
      BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + file).c_str());
      if (s == nullptr) absent.push_back(file);
      if (s != nullptr) CloseStream(s, nullptr);
    }
  };
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_EQ(absent, std::vector<std::string>{"(looked)"});
  // Every file the boot named is on the list (folders and fonts' pages are
  // found along the image path and are not asked for one by one).
  const std::vector<std::string>& list = RequiredBootFiles();
  for (const auto& [name, at] : game.asked) {
    // A name without a dot is taken for a folder and skipped, and so is the pack itself, which
    // cannot be inside itself.
    const bool file = name.find('.') != std::string::npos;
    if (!file || name == "drix.pak") continue;
    EXPECT_NE(std::find(list.begin(), list.end(), name), list.end()) << name;
  }
  // The list has to stay in ascending order, so a new file goes in at its sorted place.
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}
