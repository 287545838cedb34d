// Bytes as an input script: a script either reads whole, every step with its
// line and a shot name that cannot name a path, or is refused naming a line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "platform/win32/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<platform::script::Step> steps;
  std::string error;
  if (!platform::script::ParseScript(text, steps, error)) {
    fuzz::Check(steps.empty(), "a refused script left steps");
    fuzz::Check(error.rfind("line ", 0) == 0, "a refusal names no line");
    return 0;
  }
  int lastLine = 0;
  for (const auto& step : steps) {
    fuzz::Check(step.line > lastLine, "steps out of line order");
    lastLine = step.line;
    if (step.kind == platform::script::Step::kShot) {
      fuzz::Check(!step.name.empty() && step.name.size() <= 64, "a shot name of no or too many characters");
      fuzz::Check(step.name.find_first_of("/\\.:") == std::string::npos, "a shot name that can name a path");
    }
    if (step.kind == platform::script::Step::kKey || step.kind == platform::script::Step::kDown ||
        step.kind == platform::script::Step::kUp)
      fuzz::Check(step.scancode > 0, "a key step without a key");
  }
  return 0;
}
