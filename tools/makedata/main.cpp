// makedata OUTPUT_DIR: writes the sample data set into OUTPUT_DIR/Data.
// Each format joins the generator together with the code that reads it.
#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makedata OUTPUT_DIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path data = fs::path(argv[1]) / "Data";
  for (const char* sub : {"", "sfx", "music"}) {
    fs::create_directories(data / sub, ec);
    if (ec) {
      std::fprintf(stderr, "makedata: cannot create %s: %s\n", (data / sub).c_str(), ec.message().c_str());
      return 1;
    }
  }
  return 0;
}
