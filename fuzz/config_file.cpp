// Random "drix.cfg" files read from disk: the file must load exactly as its
// bytes do, and what was loaded, saved over the file and loaded again, must
// give the same configuration.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/config/configuration.h"
#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"

namespace {

struct TwoAdapters : DisplayChoiceStore {
  int restoreChoice(const DisplayChoice& choice) override {
    return choice.adapter >= 0 && choice.adapter < 2 && choice.mode >= 0 && choice.mode < 8 ? 0 : -1;
  }
  // Saves the choice as it was restored, so that a second load sees the same.
  int saveChoice(DisplayChoice&) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2 * kConfigFileBytes) return 0;
  const std::string path = fuzz::SandboxFile("drix.cfg", data, size);
  TwoAdapters chooser;
  Configuration fromFile, fromBytes;
  const int loaded = fromFile.load(path.c_str(), chooser);
  fuzz::Check(loaded == fromBytes.loadBytes(std::span<const uint8_t>(data, size), chooser),
              "the file and its bytes load differently");
  fuzz::Check(encodeConfigImage(fromFile.image()) == encodeConfigImage(fromBytes.image()),
              "the file and its bytes give different configurations");

  fuzz::Check(fromFile.save(path.c_str(), chooser) == 0, "saving over the file failed");
  Configuration again;
  const int reloaded = again.load(path.c_str(), chooser);
  fuzz::Check(loaded != 0 || reloaded == 0, "a saved configuration does not load");
  ConfigImage saved = fromFile.image();
  saved.tag = kConfigTag;
  fuzz::Check(encodeConfigImage(again.image()) == encodeConfigImage(saved), "a saved configuration loads differently");
  return 0;
}
