#include "include_rules.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace conventions {
namespace fs = std::filesystem;

const std::vector<FolderRule>& ProjectRules() {
  // clang-format off
  // The layers, lowest first; each includes only those below it:
  //   platform < engine (core < d3d8 < world < plugins) < Include < handles < sound < ui
  //   < game/sim/physics < game/scene < game/sim < game/hud < game/audio < career < frontend < app
  static const std::vector<FolderRule> rules = {
      {"platform/",        {"platform/"}},
      // Inside the platform layer win32 is the base and knows no sibling; each API
      // sits on it alone, but for the music graph, which plays through the mixer.
      {"platform/win32/",  {"platform/win32/"}},
      {"platform/d3d8/",   {"platform/d3d8/", "platform/win32/"}},
      {"platform/dinput/", {"platform/dinput/", "platform/win32/"}},
      {"platform/dsound/", {"platform/dsound/", "platform/win32/"}},
      {"platform/dshow/",  {"platform/dshow/", "platform/dsound/", "platform/win32/"}},
      // The look-at and plane helpers take Direct3D's matrix record.
      {"platform/d3dx/",   {"platform/d3dx/", "platform/d3d8/d3d8types.h", "platform/win32/"}},
      // The GL backend gets plain records and never reaches back into the device.
      {"platform/d3d8/gl/", {"platform/d3d8/gl/", "platform/d3d8/d3d8types.h", "platform/d3d8/internal/formats.h",
                             "platform/d3d8/internal/dxt.h", "platform/win32/"}},
      {"engine/core/",     {"engine/core/", "platform/"}},
      {"engine/d3d8/",     {"engine/core/", "engine/d3d8/", "platform/"}},
      // The device halves of the world, skinning and material-effects pipelines
      // reach the device layer, and through it Direct3D, by its public header only.
      {"engine/world/",    {"engine/core/", "engine/d3d8/d3d8_api.h", "engine/world/"}},
      {"engine/plugins/",  {"engine/core/", "engine/d3d8/d3d8_api.h", "engine/world/", "engine/plugins/"}},
      {"Include/",         {"Include/", "engine/"}},
      // The system names the quick-game hub's header itself: a forwarding header to the front end's.
      {"Include/impexhibitionmenu", {"frontend/quick/quick_game_hub.h"}},
      // Engine objects held by the game folders, and the view camera that presents them.
      {"handles/",         {"handles/", "Include/", "engine/"}},
      // The sound library plays through the DirectSound layer itself.
      {"sound/",           {"sound/", "handles/", "Include/", "engine/", "platform/"}, {"game/audio/"}},
      {"ui/",              {"ui/", "sound/", "handles/", "Include/", "engine/"}, {"game/hud/", "game/audio/"}},
      {"game/sim/physics/", {"game/sim/physics/", "ui/", "sound/", "handles/", "Include/", "engine/"},
                           {"game/hud/", "game/audio/"}},
      // The shadows build their light cameras with the two Direct3D helpers.
      {"game/scene/",      {"game/scene/", "game/sim/physics/", "ui/", "sound/", "handles/", "Include/", "engine/",
                            "platform/d3dx/"},
                           {"game/hud/", "game/audio/"}},
      // The play mode declares what it calls above itself (the match listener, the in-game menu).
      {"game/sim/",        {"game/", "ui/", "sound/", "handles/", "Include/", "engine/"}, {"game/hud/", "game/audio/"}},
      {"game/hud/",       {"game/", "ui/", "sound/", "handles/", "Include/", "engine/"}, {"game/audio/"}},
      {"game/audio/",     {"game/", "ui/", "sound/", "handles/", "Include/", "engine/", "platform/"}},
      {"career/",          {"career/", "game/", "ui/", "sound/", "handles/", "Include/", "engine/"}},
      // The career's calendar takes local time and its day arithmetic from the Win32 time functions.
      {"career/calendar_date.cpp", {"career/", "Include/", "platform/win32/winbase.h"}},
      {"frontend/",        {"frontend/", "career/", "game/", "ui/", "sound/", "handles/", "Include/", "engine/"}},
      // The shell sits on everything.
      {"app/",             {"app/", "frontend/", "career/", "game/", "ui/", "sound/", "handles/", "Include/", "engine/", "platform/"}},
  };
  // clang-format on
  return rules;
}

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool Exempt(std::string_view file) {
  return StartsWith(file, "tests/") || StartsWith(file, "bench/") || StartsWith(file, "fuzz/");
}

const FolderRule* RuleFor(std::string_view file, const std::vector<FolderRule>& rules) {
  const FolderRule* best = nullptr;
  for (const FolderRule& r : rules)
    if (StartsWith(file, r.folder) && (!best || r.folder.size() > best->folder.size())) best = &r;
  return best;
}

// The folder that holds the `internal/` of a path, with its slash; empty when none.
std::string InternalOwner(std::string_view path) {
  const auto at = path.rfind("/internal/");
  if (StartsWith(path, "internal/")) return "";
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string Resolve(const fs::path& root, const fs::path& fileDir, const std::string& include) {
  for (const fs::path& base : {fileDir, root, root / "Include"}) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(base / include, ec);
    if (!ec && fs::is_regular_file(p, ec)) {
      const fs::path rel = p.lexically_relative(fs::weakly_canonical(root));
      if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    }
  }
  return {};
}

bool Allowed(std::string_view file, std::string_view target, const std::vector<FolderRule>& rules) {
  const std::string owner = InternalOwner(target);
  if (!owner.empty() && !StartsWith(file, owner)) return false;
  const FolderRule* rule = RuleFor(file, rules);
  if (!rule) return true;
  for (std::string_view never : rule->mayNot)
    if (StartsWith(target, never)) return false;
  for (std::string_view may : rule->may)
    if (StartsWith(target, may)) return true;
  return false;
}

}  // namespace

std::vector<WrongInclude> FindWrongIncludes(const fs::path& root, const std::vector<FolderRule>& rules) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<WrongInclude> wrong;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& p = entry.path();
    const std::string rel = p.lexically_relative(root).generic_string();
    if (StartsWith(rel, "build") || StartsWith(rel, ".")) continue;
    // Headers under Include/ may have no extension.
    const bool header =
        p.extension() == ".cpp" || p.extension() == ".h" || (StartsWith(rel, "Include/") && p.extension().empty());
    if (entry.is_regular_file() && header) files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    const std::string file = p.lexically_relative(root).generic_string();
    if (Exempt(file)) continue;
    std::ifstream in(p);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
      ++line;
      std::smatch m;
      if (!std::regex_search(text, m, kInclude)) continue;
      const std::string target = Resolve(root, p.parent_path(), m[1]);
      if (!target.empty() && !Allowed(file, target, rules)) wrong.push_back({file, line, m[1], target});
    }
  }
  return wrong;
}

}  // namespace conventions
