#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

// libFuzzer refuses a dictionary with one malformed line and then runs nothing, so a reformatted
// dictionary would fail only in the long fuzz stage; this finds it with the unit tests.
TEST(FuzzDictionaries, EveryLineIsACommentOrOneEntry) {
  const std::regex entry(R"re(^\s*([A-Za-z0-9_]+\s*=\s*)?"([^"\\]|\\x[0-9A-Fa-f]{2}|\\\\|\\")*"\s*$)re");
  int dictionaries = 0;
  for (const auto& file : fs::directory_iterator(fs::path(CM_SOURCE_DIR) / "fuzz")) {
    if (file.path().extension() != ".dict") continue;
    ++dictionaries;
    std::ifstream in(file.path());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
      EXPECT_TRUE(std::regex_match(line, entry)) << file.path().filename().string() << ':' << number << ": " << line;
    }
  }
  EXPECT_GT(dictionaries, 0);
}
