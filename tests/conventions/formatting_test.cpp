#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The formatter the committed style was written with; its output differs between releases.
const char* Formatter() {
  for (const char* candidate : {"/usr/bin/clang-format-14", "/usr/lib/llvm-14/bin/clang-format"})
    if (fs::exists(candidate)) return candidate;
  return nullptr;
}

}  // namespace

TEST(Formatting, EverySourceFileFollowsTheCommittedStyle) {
  const char* formatter = Formatter();
  if (formatter == nullptr) GTEST_SKIP() << "clang-format 14 is not installed (scripts/deps installs it)";
  const fs::path root = CM_SOURCE_DIR;
  const fs::path list = fs::temp_directory_path() / ("cm_format_list_" + std::to_string(::getpid()));
  {
    // The inner block closes the stream, so the list is fully written before the command reads it.
    std::ofstream out(list, std::ios::binary);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string rel = entry.path().lexically_relative(root).generic_string();
      if (StartsWith(rel, "build") || StartsWith(rel, ".")) continue;
      const fs::path ext = entry.path().extension();
      // Paths are separated by NUL, as xargs -0 expects, so spaces in them do no harm.
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) out << entry.path().string() << '\0';
    }
  }
  const std::string command =
      "xargs -0 " + std::string(formatter) + " --dry-run --Werror < '" + list.string() + "' 2>&1";
  std::string report;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) report += buffer;
  const int status = ::pclose(pipe);
  fs::remove(list);
  EXPECT_EQ(status, 0) << "files not formatted (run clang-format -i on them):\n" << report.substr(0, 8000);
}
