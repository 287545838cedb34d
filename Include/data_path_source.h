// Where the game's objects find their data files: the shell answers with the
// data folder's path of a name, so loaders below the shell never reach it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class DataPathSource {
 public:
  // The path of a data file: data folder + "\" + name. 0, or -1 with `out`
  // empty when the result would be longer than kMaxPathLength.
  virtual int dataPath(std::string& out, std::string_view name) = 0;

  // The longest path built: the capacity of the buffers the engine and the
  // game hand such paths to, less the terminator.
  static constexpr std::size_t kMaxPathLength = 287;

 protected:
  ~DataPathSource() = default;
};
