// makedata OUTPUT_DIR: writes the sample data set into OUTPUT_DIR/Data.
// Each format joins the generator together with the code that reads it.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/makedata/career_menus.h"
#include "tools/makedata/hud_pictures.h"
#include "tools/makedata/menu_models.h"
#include "tools/makedata/music.h"
#include "tools/makedata/pack_contents.h"
#include "tools/makedata/quick_game_pictures.h"
#include "tools/makedata/sample_player.h"
#include "tools/makedata/setup_pictures.h"
#include "tools/makedata/sound_banks.h"
#include "tools/makedata/texts.h"
#include "tools/makedata/textures.h"
#include "tools/makedata/venues.h"

// Exit code 2 means a wrong argument count, 1 a step that failed; the first failure ends the run.
// The pack's contents are gathered in memory and written in one go after the last Add call, so a
// failed Add step leaves an existing drix.pak as it was. Sounds and music are loose files written
// after the pack, so a failure there leaves the new pack in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makedata OUTPUT_DIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path data = fs::path(argv[1]) / "Data";
  // create_directories also makes missing parents and reports no error for a directory that
  // exists, so the tool can run again over earlier output.
  for (const char* sub : {"", "sfx", "music"}) {
    fs::create_directories(data / sub, ec);
    if (ec) {
      std::fprintf(stderr, "makedata: cannot create %s: %s\n", (data / sub).c_str(), ec.message().c_str());
      return 1;
    }
  }
  // Each Add call below appends to this one list.
  makedata::PackFiles files = makedata::CollectPackFiles();
  if (!makedata::AddTextureFiles(files)) return 1;
  if (!makedata::AddFonts(files)) return 1;
  if (!makedata::AddHudPictures(files)) return 1;
  if (!makedata::AddSetupPictures(files)) return 1;
  if (!makedata::AddQuickGamePictures(files)) return 1;
  if (!makedata::AddVenues(files)) return 1;
  if (!makedata::AddSamplePlayer(files)) return 1;
  if (!makedata::AddMenuModels(files)) return 1;
  if (!makedata::AddCareerMenus(files)) return 1;
  packwriter::PackLayout layout;
  layout.sortByName = true;
  const fs::path pack = data / "drix.pak";
  if (!packwriter::WritePack(pack.string(), files, layout)) {
    std::fprintf(stderr, "makedata: cannot write %s\n", pack.c_str());
    return 1;
  }
  if (!makedata::WriteSoundBanks(data / "sfx")) return 1;
  if (!makedata::WriteMusic(data / "music")) return 1;
  return 0;
}
