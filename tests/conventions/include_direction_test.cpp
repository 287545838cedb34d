/*
 * Holds the include rules against the real source tree, which must have no wrong include, and
 * against small made-up trees, whose wrong includes must be exactly those listed. Each case gives
 * its files as a map from path to text. FixtureTree writes them to a temporary folder,
 * FindWrongIncludes reads them back under the same ProjectRules as the real tree, and the result
 * is compared with the case's list. A change to the folder rules therefore has to agree with both
 * the tree and the cases here.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "include_rules.h"

namespace fs = std::filesystem;
using conventions::FindWrongIncludes;
using conventions::ProjectRules;
using conventions::WrongInclude;

namespace {

// Builds the failure message, one line for each wrong include: the file and line, the include as
// written, and in brackets the path it resolved to. An empty list gives an empty string.
std::string Describe(const std::vector<WrongInclude>& wrong) {
  std::string s;
  for (const WrongInclude& w : wrong)
    s += w.file + ":" + std::to_string(w.line) + ": \"" + w.include + "\" (" + w.resolved + ")\n";
  return s;
}

// A small tree of files, each holding the given text, removed afterwards.
class FixtureTree {
 public:
  explicit FixtureTree(const std::map<std::string, std::string>& files) {
    // The process id separates test processes that run at the same time, and the counter separates
    // trees made within one process.
    root_ = fs::temp_directory_path() / ("include_rules_" + std::to_string(::getpid()) + "_" + std::to_string(next_++));
    // Process ids come round again, so a folder left by a killed run could bear this name, and its
    // files would show up as extra includes.
    fs::remove_all(root_);
    for (const auto& [name, text] : files) {
      // The names are paths relative to the root, such as "platform/win32/winbase.h", so their
      // folders have to be made first. An empty text still creates the file, which is enough for a
      // header that is just included.
      fs::create_directories((root_ / name).parent_path());
      std::ofstream(root_ / name) << text;
    }
  }
  // The folder lives as long as the object, so a test must keep the tree in a variable until
  // FindWrongIncludes has returned.
  ~FixtureTree() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  static inline int next_ = 0;
  fs::path root_;
};

}  // namespace

TEST(IncludeDirection, EveryIncludeOfTheSourceTreePointsTheWayTheFoldersDepend) {
  // CM_SOURCE_DIR is the root here, so the paths in a failure message can be read from the top of
  // the source tree.
  const std::vector<WrongInclude> wrong = FindWrongIncludes(CM_SOURCE_DIR, ProjectRules());
  EXPECT_TRUE(wrong.empty()) << Describe(wrong);
}

// One made-up tree and the verdict expected on it. An empty list of wrong includes means that the
// tree must pass.
struct TreeCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and consist of
  // letters, digits and underscores.
  const char* name;
  std::map<std::string, std::string> files;
  // Each entry holds the file, the line counted from 1, the include as written and the path it
  // resolves to, both paths relative to the root. The entries are ordered by file name and then by
  // line. Capitals sort before small letters, so "Include/port.h" comes ahead of "career/save.h".
  std::vector<WrongInclude> wrong;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TreeCase. Without it, a failing case would be shown as raw bytes instead of by its name.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class IncludeDirectionOnFixture : public testing::TestWithParam<TreeCase> {};

TEST_P(IncludeDirectionOnFixture, FindsExactlyTheWrongWayIncludes) {
  const TreeCase& c = GetParam();
  FixtureTree tree(c.files);
  const std::vector<WrongInclude> wrong = FindWrongIncludes(tree.root(), ProjectRules());
  // Compares whole lists, so a missed include, an extra one, a wrong line number or a different
  // order each fail the case.
  EXPECT_EQ(wrong, c.wrong) << Describe(wrong);
}

// Headers that the cases include, present in every tree built by With(). They are empty, so they
// add no includes of their own to the result.
const std::map<std::string, std::string> kBase = {
    {"platform/win32/winbase.h", ""},
    {"platform/d3d8/d3d8types.h", ""},
    {"platform/d3d8/internal/device.h", ""},
    {"platform/d3d8/internal/formats.h", ""},
    {"engine/core/kernel/stream.h", ""},
    {"engine/d3d8/device.h", ""},
    {"Include/controls.h", ""},
};

// Adds a case's files to a copy of kBase, which stays unchanged for the next case.
std::map<std::string, std::string> With(std::map<std::string, std::string> extra) {
  std::map<std::string, std::string> files = kBase;
  // insert keeps what is already there: a case that gives a text for a path in kBase would have it
  // ignored, so new files need paths of their own.
  files.insert(extra.begin(), extra.end());
  return files;
}

// The cases come in contrasts, and what passes counts as much as what fails. For example,
// platform/dshow may include platform/dsound, but platform/dsound may not include platform/d3d8.
// engine/world/d3d8_lighting.cpp may include d3d8_api.h but not d3d8_state.h, which
// engine/d3d8/raster.cpp may. In the camera case the line is 3 because the comment and the blank
// line count, and the spaces around '#' must not hide the include. An include that names no file
// of the tree, such as "generated/version.h", must not be reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeDirectionOnFixture,
    testing::Values(
        TreeCase{"DownwardIncludesPass",
                 With({{"engine/core/kernel/stream.cpp",
                        "#include \"engine/core/kernel/stream.h\"\n#include \"platform/win32/winbase.h\"\n"},
                       {"engine/d3d8/device.cpp", "#include \"engine/core/kernel/stream.h\"\n"},
                       {"game/sim/mapper.h", "#include \"controls.h\"\n#include \"engine/core/kernel/stream.h\"\n"},
                       {"app/main.cpp", "#include \"game/sim/mapper.h\"\n#include \"platform/d3d8/d3d8types.h\"\n"},
                       {"tests/platform/d3d8_test.cpp", "#include \"platform/d3d8/internal/device.h\"\n"}}),
                 {}},
        TreeCase{"PlatformIncludingTheEngineFails",
                 With({{"platform/win32/files.cpp",
                        "#include \"platform/win32/winbase.h\"\n#include \"engine/core/kernel/stream.h\"\n"}}),
                 {{"platform/win32/files.cpp", 2, "engine/core/kernel/stream.h", "engine/core/kernel/stream.h"}}},
        TreeCase{"EngineCoreIncludingTheDeviceLayerFails",
                 With({{"engine/core/kernel/camera.cpp", "// camera\n\n  #  include \"engine/d3d8/device.h\"\n"}}),
                 {{"engine/core/kernel/camera.cpp", 3, "engine/d3d8/device.h", "engine/d3d8/device.h"}}},
        TreeCase{
            "TheGlBackendReachingTheDeviceFails",
            With({{"platform/d3d8/gl/renderer.cpp",
                   "#include \"platform/d3d8/internal/formats.h\"\n#include \"platform/d3d8/internal/device.h\"\n"}}),
            {{"platform/d3d8/gl/renderer.cpp", 2, "platform/d3d8/internal/device.h",
              "platform/d3d8/internal/device.h"}}},
        TreeCase{
            "AnInternalHeaderFromAnotherFolderFails",
            With({{"platform/dinput/hub.cpp", "#include \"platform/d3d8/internal/device.h\"\n"}}),
            {{"platform/dinput/hub.cpp", 1, "platform/d3d8/internal/device.h", "platform/d3d8/internal/device.h"}}},
        TreeCase{"ThePlatformBaseOrAnApiReachingASiblingFails",
                 With({{"platform/dsound/dsound.h", "#include \"platform/win32/winbase.h\"\n"},
                       {"platform/win32/modules.cpp", "#include \"platform/dsound/dsound.h\"\n"},
                       {"platform/dsound/spatial.cpp", "#include \"platform/d3d8/d3d8types.h\"\n"},
                       {"platform/dshow/graph.cpp", "#include \"platform/dsound/dsound.h\"\n"},
                       {"platform/modules.cpp", "#include \"platform/dsound/dsound.h\"\n"}}),
                 {{"platform/dsound/spatial.cpp", 1, "platform/d3d8/d3d8types.h", "platform/d3d8/d3d8types.h"},
                  {"platform/win32/modules.cpp", 1, "platform/dsound/dsound.h", "platform/dsound/dsound.h"}}},
        TreeCase{"TheDevicePipelinesReachingPastTheDevicesPublicHeaderFail",
                 With({{"engine/d3d8/d3d8_api.h", ""},
                       {"engine/d3d8/d3d8_state.h", ""},
                       {"engine/world/world.h", ""},
                       {"engine/world/d3d8_lighting.cpp",
                        "#include \"engine/d3d8/d3d8_api.h\"\n#include \"engine/d3d8/d3d8_state.h\"\n"},
                       {"engine/plugins/skin_d3d8.cpp",
                        "#include \"engine/world/world.h\"\n#include \"platform/d3d8/d3d8types.h\"\n"},
                       {"engine/d3d8/raster.cpp", "#include \"engine/d3d8/d3d8_state.h\"\n"}}),
                 {{"engine/plugins/skin_d3d8.cpp", 2, "platform/d3d8/d3d8types.h", "platform/d3d8/d3d8types.h"},
                  {"engine/world/d3d8_lighting.cpp", 2, "engine/d3d8/d3d8_state.h", "engine/d3d8/d3d8_state.h"}}},
        TreeCase{"ALocalIncludeResolvesInItsOwnFolder",
                 With({{"platform/win32/local.h", ""},
                       {"platform/win32/user.cpp", "#include \"local.h\"\n"},
                       {"game/sim/local.h", "#include \"../../engine/core/kernel/stream.h\"\n"}}),
                 {}},
        TreeCase{"CommentedOutIncludesAndUnknownFilesAreNotIncludes",
                 With({{"platform/win32/user.cpp",
                        "// #include \"engine/core/kernel/stream.h\"\n#include \"generated/version.h\"\n#include "
                        "<SDL.h>\n"}}),
                 {}},
        TreeCase{"EachLayerIncludingTheLayerAboveItFails",
                 With({{"engine/d3d8/state.cpp", "#include \"engine/world/world.h\"\n"},
                       {"engine/world/world.h", "#include \"engine/plugins/skin.h\"\n"},
                       {"engine/plugins/skin.h", "#include \"handles/texture.h\"\n"},
                       {"handles/texture.h", "#include \"sound/bank.h\"\n"},
                       {"sound/bank.h", "#include \"ui/widget.h\"\n"},
                       {"ui/widget.h", "#include \"game/sim/physics/ball.h\"\n"},
                       {"game/sim/physics/ball.h", "#include \"game/scene/stadium.h\"\n"},
                       {"game/scene/stadium.h", "#include \"game/sim/play_mode.h\"\n"},
                       {"game/sim/play_mode.h", "#include \"game/hud/menu.h\"\n"},
                       {"game/hud/menu.h", "#include \"game/audio/audio.h\"\n"},
                       {"game/audio/audio.h", "#include \"career/save.h\"\n"},
                       {"career/save.h", "#include \"frontend/page.h\"\n"},
                       {"frontend/page.h", "#include \"app/shell.h\"\n"},
                       {"app/shell.h", ""},
                       {"Include/port.h", "#include \"handles/texture.h\"\n"}}),
                 {{"Include/port.h", 1, "handles/texture.h", "handles/texture.h"},
                  {"career/save.h", 1, "frontend/page.h", "frontend/page.h"},
                  {"engine/d3d8/state.cpp", 1, "engine/world/world.h", "engine/world/world.h"},
                  {"engine/plugins/skin.h", 1, "handles/texture.h", "handles/texture.h"},
                  {"engine/world/world.h", 1, "engine/plugins/skin.h", "engine/plugins/skin.h"},
                  {"frontend/page.h", 1, "app/shell.h", "app/shell.h"},
                  {"game/audio/audio.h", 1, "career/save.h", "career/save.h"},
                  {"game/hud/menu.h", 1, "game/audio/audio.h", "game/audio/audio.h"},
                  {"game/scene/stadium.h", 1, "game/sim/play_mode.h", "game/sim/play_mode.h"},
                  {"game/sim/physics/ball.h", 1, "game/scene/stadium.h", "game/scene/stadium.h"},
                  {"game/sim/play_mode.h", 1, "game/hud/menu.h", "game/hud/menu.h"},
                  {"handles/texture.h", 1, "sound/bank.h", "sound/bank.h"},
                  {"sound/bank.h", 1, "ui/widget.h", "ui/widget.h"},
                  {"ui/widget.h", 1, "game/sim/physics/ball.h", "game/sim/physics/ball.h"}}},
        TreeCase{"EachLayerIncludingTheLayersBelowItPasses",
                 With({{"handles/texture.h", "#include \"controls.h\"\n#include \"engine/core/kernel/stream.h\"\n"},
                       {"ui/widget.h", "#include \"handles/texture.h\"\n"},
                       {"game/sim/physics/ball.h", "#include \"ui/widget.h\"\n"},
                       {"game/scene/stadium.h", "#include \"game/sim/physics/ball.h\"\n"},
                       {"game/sim/play_mode.h", "#include \"game/scene/stadium.h\"\n"},
                       {"game/hud/menu.h", "#include \"game/sim/play_mode.h\"\n"},
                       {"game/audio/audio.h", "#include \"game/hud/menu.h\"\n"},
                       {"career/save.h", "#include \"game/audio/audio.h\"\n"},
                       {"frontend/page.h", "#include \"career/save.h\"\n#include \"game/audio/audio.h\"\n"},
                       {"app/shell.cpp", "#include \"frontend/page.h\"\n#include \"platform/win32/winbase.h\"\n"}}),
                 {}},
        TreeCase{"GameFoldersIncludingTheShellOrThePlatformFail",
                 With({{"app/shell.h", ""},
                       {"ui/widget.cpp", "#include \"app/shell.h\"\n#include \"platform/win32/winbase.h\"\n"}}),
                 {{"ui/widget.cpp", 1, "app/shell.h", "app/shell.h"},
                  {"ui/widget.cpp", 2, "platform/win32/winbase.h", "platform/win32/winbase.h"}}}),
    [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });
