// The start-up sequence on the real layers: each failure says what failed,
// then that graphics could not start, undoes everything it started and ends
// with -1; the image formats with and without compressed textures; and the
// shut-down order.
#include <algorithm>
#include <fstream>

#include "app/states/boot_state.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/d3d8/d3d8_state.h"
#include "game_fixture.h"
#include "handles/engine_handles.h"
#include "platform/dshow/dshow_testhooks.h"

using namespace game_test;

namespace {

constexpr const char* kGraphics = "Failed to Initialise Graphics System";

struct Failure {
  const char* what;
  const char* message;
  std::function<void(TestGame&, const fs::path& folder)> arrange;
};

}  // namespace

TEST_F(GameTest, EachStartupFailureSaysWhatFailedUndoesWhatStartedAndEndsWithMinusOne) {
  const Failure failures[] = {
      {"no DirectInput, so no keyboard device",
       "There is a problem with DirectInput. Try closing other DirectX Applications",
       [](TestGame&, const fs::path&) { win32test::HideBuiltinModule("dinput", true); }},
      {"no storage", "A Disk Error occured",
       [](TestGame& g, const fs::path&) {
         g.beforeOpen = [](TestGame&) {
           if (auto* disk = dynamic_cast<HardDiskStorage*>(GetStorageDevice())) disk->close();
           win32test::FailModuleFileName(true);
         };
       }},
      {"sound refused", "There is a problem with DirectSound. Try closing other DirectX Applications",
       // Without a device the game goes on silently; the library fails when its music cannot start.
       [](TestGame&, const fs::path&) { dshowtest::InjectFailure("CoCreateInstance", E_OUTOFMEMORY, 10); }},
      {"pack missing", "Could not open data file. You may need to reinstall",
       [](TestGame& g, const fs::path& folder) { g.setDataFolder(folder.c_str()); }},
      {"pack damaged", "Could not open data file. You may need to reinstall",
       [](TestGame& g, const fs::path& folder) {
         std::ofstream(folder / "drix.pak", std::ios::binary) << "PACK" << std::string(40, '\x7F');
         g.setDataFolder(folder.c_str());
       }},
      {"camera refused", "There is a problem with Direct3D. Try closing other DirectX Applications",
       [](TestGame& g, const fs::path&) { g.refuseCamera = true; }},
      {"aggregate refused", "Not enough memory. Try closing other Applications",
       [](TestGame& g, const fs::path&) { g.contextMaker = [](TestGame&) -> GameContext* { return nullptr; }; }},
      {"compressed-texture hook refused", "Failed to install compressed texture support",
       [](TestGame& g, const fs::path&) {
         // The device has compressed textures but the engine no reader to chain.
         g.beforeOpen = [](TestGame&) { SetTextureReadCallback(nullptr); };
       }},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    const fs::path folder = folder_ / "case";
    fs::remove_all(folder);
    fs::create_directories(folder);
    int code = 0;
    bool packLeft = false;
    std::vector<Report> reports;
    {
      TestGame game;
      useBuiltData(game);
      f.arrange(game, folder);
      code = game.run();
      reports = game.reports;
      packLeft = game.packLeftMounted;
      EXPECT_EQ(game.windowHandle(), nullptr) << "the window is destroyed";
      EXPECT_FALSE(game.isStarted());
      EXPECT_EQ(game.gameContext(), nullptr);
      EXPECT_FALSE(game.viewCamera().isValid());
      EXPECT_EQ(game.audio().library(), nullptr) << "the sound is destroyed";
    }
    EXPECT_EQ(code, -1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].kind, kReportError);
    EXPECT_EQ(reports[0].text, f.message);
    EXPECT_EQ(reports[1].text, kGraphics);
    expectAllReleased(f.what);
    // The pack stays mounted after the camera and the aggregate, as in the
    // program, until the process ends.
    EXPECT_EQ(packLeft, f.message == std::string("There is a problem with Direct3D. Try closing other DirectX "
                                                 "Applications") ||
                            f.message == std::string("Not enough memory. Try closing other Applications"));
    // What the next case needs back.
    win32test::HideBuiltinModule("dinput", false);
    win32test::FailModuleFileName(false);
    if (auto* disk = dynamic_cast<HardDiskStorage*>(GetStorageDevice())) disk->init((folder_.string() + "/").c_str());
    d3d8test::ClearFailures();
    dsoundtest::ClearFailures();
    ReleaseInputManager();
  }
}

TEST_F(GameTest, RefusedEaxStartsTheSoundWithoutIt) {
  TestGame game;
  useBuiltData(game);
  dsoundtest::SetEaxModuleAbsent(true);
  bool sound = false;
  game.beforeOpen = [](TestGame& g) { g.configuration().setUseEax(1); };
  game.onFrame = [&](TestGame& g) { sound = sound || g.audio().library() != nullptr; };
  script("wait 100\nclose\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_TRUE(sound);
  EXPECT_TRUE(game.reports.empty()) << game.allReports();
}

TEST_F(GameTest, CompressedTexturesGoThroughTheHookOrTheImageFormatNeverBoth) {
  for (const bool dxt : {true, false}) {
    SCOPED_TRACE(dxt ? "with compressed textures" : "without");
    d3d8test::ForceNoDxt(!dxt);
    TestGame game;
    useBuiltData(game);
    bool looked = false;
    game.onFrame = [&](TestGame& g) {
      // Once the fonts have loaded, at the third picture's hold.
      GameContext* ctx = g.gameContext();
      if (looked || ctx == nullptr || ctx->textTable.count() == 0) return;
      looked = true;
      EXPECT_EQ(SupportsDxt(), dxt);
      EXPECT_EQ(IsDdsReaderInstalled(), dxt);
      EXPECT_EQ(FindImageFormat(".dds") != nullptr, !dxt);
      EXPECT_NE(FindImageFormat(".bmp"), nullptr);
      // The font pages (32-bit DDS) and a DXT texture load either way.
      EXPECT_NE(ctx->normalFonts[0].pageTexture(0), nullptr);
      EXPECT_NE(ctx->largeFonts[0].pageTexture(0), nullptr);
      std::string folder;
      ASSERT_EQ(g.dataPath(folder, "effects\\textures\\"), 0);
      TextureHandle flare;
      EXPECT_EQ(flare.readFromPath(folder.c_str(), "flare02", nullptr), 0);
    };
    EXPECT_EQ(game.run(), 0) << game.allReports();
    EXPECT_TRUE(looked);
    expectAllReleased(dxt ? "with" : "without");
    d3d8test::ForceNoDxt(false);
  }
}

TEST_F(GameTest, TheHookSplitsALongSearchPathAtItsFirstSemicolonAndRestoresItWhole) {
  TestGame game;
  useBuiltData(game);
  bool looked = false;
  game.onFrame = [&](TestGame& g) {
    if (looked || g.gameContext() == nullptr) return;
    looked = true;
    ASSERT_TRUE(IsDdsReaderInstalled());
    // 400 characters: a long first folder without the texture, then the one with it.
    std::string first = "data\\";
    while (first.size() < 360) first += "nowhere\\";
    std::string textures;
    ASSERT_EQ(g.dataPath(textures, "effects\\textures\\"), 0);
    std::string path = first + ";" + textures;
    path += std::string(400 - std::min<std::size_t>(400, path.size()), ';');
    ASSERT_GE(path.size(), 400u);
    SetImagePath(path.c_str());
    Texture* t = ReadTextureWithDds("target01", nullptr);
    EXPECT_NE(t, nullptr) << "found along the rest of the path";
    if (t != nullptr) ReleaseTexture(t);
    EXPECT_EQ(std::string(GetImagePath()), path);
    // A path that starts with ';' is taken whole both times.
    const std::string leading = ";" + textures;
    SetImagePath(leading.c_str());
    EXPECT_EQ(ReadTextureWithDds("no-such-texture", nullptr), nullptr);
    EXPECT_EQ(std::string(GetImagePath()), leading);
  };
  script("wait 100\nclose\n");
  EXPECT_EQ(game.run(), 0);
  EXPECT_TRUE(looked);
}

TEST_F(GameTest, ClosedDuringEachStepTheStatesLeaveThenTheMembersLastFirstThenCameraPackSoundAndEngine) {
  // The picture on screen when the window closes: before the boot starts,
  // then during each of the three holds.
  for (const DWORD at : {0u, 1000u, 3500u, 6000u}) {
    SCOPED_TRACE("closed at " + std::to_string(at) + " ms");
    TestGame game;
    useBuiltData(game);
    std::vector<std::string> log;
    game.contextMaker = [&](TestGame& g) -> GameContext* {
      struct Logged : GameContext {
        using GameContext::GameContext;
        std::vector<std::string>* log = nullptr;
        TestGame* game = nullptr;
        ~Logged() override {
          log->push_back(textTable.count() == 0 && !debugText.isValid() &&
                                 !animations.isGroupLoaded(AnimationSet::kGroupPlay)
                             ? "aggregate after the states left"
                             : "aggregate with a state's loads");
          log->push_back(game->stateCount() == 0 ? "stack empty" : "stack not empty");
          if (game->viewCamera().isValid() && PackFileSystem::isMounted() && game->audio().library() != nullptr &&
              GetEngineInstanceCount() == 1)
            log->push_back("camera, pack, sound and engine still there");
        }
      };
      auto* l =
          new Logged(&g, &g, g.inputManager(), g.storageDevice(), &g.audio(), &g.viewCamera(), &g.configuration());
      l->log = &log;
      l->game = &g;
      return l;
    };
    // The members at both ends of the aggregate: made first to last, gone
    // last to first, and the first still before camera, pack, sound, engine.
    GameContext::memberLog = [&](const std::string& event) {
      log.push_back(event);
      if (event == "first member gone" && game.viewCamera().isValid() && PackFileSystem::isMounted() &&
          game.audio().library() != nullptr && GetEngineInstanceCount() == 1)
        log.push_back("camera, pack, sound and engine still there");
    };
    script("wait " + std::to_string(at) + "\nclose\n");
    EXPECT_EQ(game.run(), 0) << game.allReports();
    GameContext::memberLog = nullptr;
    EXPECT_EQ(log,
              (std::vector<std::string>{"first member made", "last member made", "aggregate after the states left",
                                        "stack empty", "camera, pack, sound and engine still there", "last member gone",
                                        "first member gone", "camera, pack, sound and engine still there"}));
    EXPECT_FALSE(game.viewCamera().isValid());
    EXPECT_FALSE(PackFileSystem::isMounted());
    EXPECT_EQ(game.audio().library(), nullptr);
    expectAllReleased("after the close");
    ClearSharedPointers();
  }
}

TEST_F(GameTest, ScriptedKeysReachThePortsThroughDirectInputAsAKeyboardsDo) {
  TestGame game;
  useBuiltData(game);
  // Port 1 plays on keyboard mapping 1 by default: Z is its Normal shot, the
  // arrow keys move it.
  std::vector<int> normal, moveX;
  game.onFrame = [&](TestGame& g) {
    GameContext* ctx = g.gameContext();
    if (ctx == nullptr || GetBootState().step() == 0) return;
    ctx->portInputs.readAll(static_cast<int>(timeGetTime()));
    normal.push_back(ctx->portInputs.mapper(0)->normalShot());
    moveX.push_back(ctx->portInputs.mapper(0)->moveX());
  };
  script("wait 500\ndown Z\nwait 500\nup Z\nkey Right\nwait 500\nclose\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  const auto frames = [](const std::vector<int>& v, int value) { return std::count(v.begin(), v.end(), value); };
  EXPECT_GT(frames(normal, 10), 5) << "Z held for half a second";
  EXPECT_EQ(normal.back(), 0) << "and let go";
  EXPECT_EQ(frames(moveX, 10), 1) << "a key pressed for one frame";
}
