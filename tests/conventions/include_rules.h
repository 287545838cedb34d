// Which way a `#include "..."` may point: the folder direction of the project's
// conventions as a table, and a scan of a source tree against it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace conventions {

// Files below `folder` (the longest matching folder of the table decides) may
// include headers below any of `may` but none below `mayNot` (a higher layer
// nested inside an allowed folder); a folder without a row may include anything.
struct FolderRule {
  std::string_view folder;
  std::vector<std::string_view> may;
  std::vector<std::string_view> mayNot = {};
};

// The project's rules.
const std::vector<FolderRule>& ProjectRules();

// One include that points the wrong way: "from: line: include (resolved)".
struct WrongInclude {
  std::string file;  // relative to the tree's root
  int line = 0;
  std::string include;   // as written
  std::string resolved;  // relative to the root
  bool operator==(const WrongInclude&) const = default;
};

// Scans every .cpp and .h below `root`. An include is resolved against the
// including file's folder, then the root, then the root's Include/ folder, as
// the build does; one that resolves to no file of the tree is passed over.
// Besides the table, a header below an `internal/` folder may be included
// only from below the folder that holds that `internal/`. Tests, benchmarks and
// fuzz targets may include anything.
std::vector<WrongInclude> FindWrongIncludes(const std::filesystem::path& root, const std::vector<FolderRule>& rules);

}  // namespace conventions
