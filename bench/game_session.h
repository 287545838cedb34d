// The device session of the benchmarks that draw the game's own data: the
// engine's plug-ins and the game's extensions attached, and the build's
// sample pack mounted at "data\".
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "app/pack/pack_file_system.h"
#include "bench/sample_pack.h"
#include "engine/plugins/attach.h"
#include "game/scene/game_extensions.h"
#include "tools/makedata/d3d8_session.h"

namespace bench {

inline makedata::D3D8SessionOptions GameSessionOptions(int width, int height, std::uint32_t arenaSize) {
  makedata::D3D8SessionOptions options;
  options.width = width;
  options.height = height;
  options.arenaSize = arenaSize;
  options.attach = [] {
    AttachEnginePlugins();
    AttachGameExtensions();
  };
  options.started = StartGameExtensions;
  return options;
}

// False, said on stderr under the benchmark's name, without an engine or a pack.
inline bool MountSamplePack(const makedata::D3D8Session& session, const char* benchmark) {
  const std::filesystem::path pack = SamplePackPath();
  if (session.ok() && PackFileSystem::mount(pack.c_str(), "data\\") == 1) return true;
  std::fprintf(stderr, "%s: no engine, or no sample pack at %s\n", benchmark, pack.c_str());
  return false;
}

}  // namespace bench
