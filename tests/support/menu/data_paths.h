// Data paths of a test's making for the toolkit's loaders: from a function,
// under the mounted pack's "data\" prefix, or under a folder on disk.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/data_path.h"

namespace test_support {

class FunctionDataPath : public ui::DataPath {
 public:
  explicit FunctionDataPath(std::function<int(std::string&, std::string_view)> f) : f_(std::move(f)) {}
  int dataPath(std::string& out, std::string_view name) override { return f_(out, name); }

 private:
  std::function<int(std::string&, std::string_view)> f_;
};

class PackDataPath : public ui::DataPath {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

// "menu\textures\" becomes folder/menu/textures/.
class FolderDataPath : public ui::DataPath {
 public:
  explicit FolderDataPath(std::filesystem::path folder) : folder_(std::move(folder)) {}
  int dataPath(std::string& out, std::string_view name) override {
    std::string relative(name);
    for (char& c : relative)
      if (c == '\\') c = '/';
    out = (folder_ / relative).string();
    // A folder keeps its separator, so that names can follow it.
    if (!name.empty() && (name.back() == '\\' || name.back() == '/') && out.back() != '/') out += '/';
    return 0;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace test_support
