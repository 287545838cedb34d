// The same bytes read as a memory stream, as a file on disk and as an entry
// of a mounted pack between two other entries: each must give back exactly
// the bytes in reads and skips of any size, and the chunk walks (headers,
// string chunks) must find the same in all three.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"
#include "fuzz/support/check.h"
#include "fuzz/support/rng.h"
#include "fuzz/support/sandbox.h"
#include "tests/support/engine_fixture.h"
#include "tools/packwriter/packwriter.h"

namespace {

using fuzz::Check;
using Opener = std::function<BinaryStream*()>;

using fuzz::Rng;

// Reads and skips of random sizes; every byte read must be the input's.
void CheckPieces(const Opener& open, const std::uint8_t* data, std::size_t size, std::uint32_t seed) {
  BinaryStream* s = open();
  Check(s != nullptr, "the stream did not open");
  Rng rng{seed | 1};
  std::size_t at = 0;
  std::uint8_t piece[300];
  while (at < size) {
    const std::uint32_t n = rng.next() % (rng.next() % 4 == 0 ? sizeof piece : 17) + 1;
    if (rng.next() % 5 == 0) {
      // A skip inside the data; past the end a file may accept what memory refuses.
      const std::uint32_t k = static_cast<std::uint32_t>(std::min<std::size_t>(n, size - at));
      Check(SkipStream(s, k) == s, "a skip inside the data failed");
      at += k;
      continue;
    }
    const std::uint32_t got = ReadStream(s, piece, n);
    Check(got == std::min<std::size_t>(n, size - at), "a read gave another count");
    Check(std::memcmp(piece, data + at, got) == 0, "a read gave other bytes");
    at += got;
  }
  Check(ReadStream(s, piece, 1) == 0, "a read past the end gave a byte");
  CloseStream(s, nullptr);
}

struct Walk {
  std::vector<std::array<std::uint32_t, 4>> headers;
  std::vector<std::string> strings;
  bool operator==(const Walk&) const = default;
};

Walk WalkChunks(const Opener& open) {
  Walk w;
  BinaryStream* s = open();
  ChunkHeaderInfo info;
  while (w.headers.size() < 64 && ReadChunkHeaderInfo(s, &info)) {
    w.headers.push_back({info.type, info.length, info.version, info.build});
    if (!SkipStream(s, info.length)) break;
  }
  CloseStream(s, nullptr);
  s = open();
  while (w.strings.size() < 8) {
    char* text = ReadStringChunk(nullptr, s, 0);
    if (text == nullptr) break;
    w.strings.emplace_back(text);
    EngineFree(text);
  }
  CloseStream(s, nullptr);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static test_support::StartedEngine* engine = new test_support::StartedEngine;
  if (!engine->ok() || size > 8192) return 0;
  std::vector<std::uint8_t> copy(data, data + size);
  const Opener memory = [&] {
    StreamMemory m{copy.data(), static_cast<std::uint32_t>(copy.size())};
    return OpenStream(kStreamMemory, kStreamRead, &m);
  };
  const std::string file = fuzz::SandboxFile("plain.dff", data, size);
  const Opener onDisk = [&] { return OpenStream(kStreamFileName, kStreamRead, file.c_str()); };

  const std::vector<packwriter::PackSource> entries = {{"before.bin", std::vector<std::uint8_t>(37, 0xBB)},
                                                       {"models\\x.dff", copy},
                                                       {"after.bin", std::vector<std::uint8_t>(300, 0xEE)}};
  const std::string pack = (fuzz::Sandbox() / "fuzz.pak").string();
  Check(packwriter::WritePack(pack, entries), "the pack writer failed");
  Check(PackFileSystem::mount(pack.c_str(), "data\\") == 1, "a written pack does not mount");
  const Opener inPack = [] { return OpenStream(kStreamFileName, kStreamRead, "data\\models\\x.dff"); };

  const std::uint32_t seed = static_cast<std::uint32_t>(size) * 2654435761u;
  for (const Opener* open : {&memory, &onDisk, &inPack}) CheckPieces(*open, data, size, seed);
  const Walk expected = WalkChunks(memory);
  Check(WalkChunks(onDisk) == expected, "a file's chunks differ from the same bytes in memory");
  Check(WalkChunks(inPack) == expected, "a pack entry's chunks differ from the same bytes in memory");
  Check(PackFileSystem::unmount() == 1, "unmount");
  return 0;
}
