// Reading a 64 MB memory stream of chunks (headers, then arrays of ints and
// reals, sized like mesh data) against memcpy of the same bytes, in one run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/compare.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "tools/chunkwriter/chunkwriter.h"

namespace {

constexpr std::size_t kTotal = 64u << 20;

struct Layout {
  std::uint32_t ints;   // bytes of ints in the chunk
  std::uint32_t reals;  // bytes of reals
};

// Chunks until 64 MB: a struct header, two counts, the vertex reals, the triangle ints.
std::vector<std::uint8_t> MakeData(std::vector<Layout>& layouts, int fewest, int most) {
  chunkwriter::ChunkWriter w;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> vertices(fewest, most);
  while (w.size() < kTotal - 64 * 1024) {
    const int v = vertices(rng);
    const int triangles = v * 2;
    w.structChunk([&](chunkwriter::ChunkWriter& c) {
      c.i32(v).i32(triangles);
      for (int i = 0; i < v * 3; ++i) c.f32(static_cast<float>(i) * 0.25f);
      for (int i = 0; i < triangles * 4; ++i) c.i32(i);
    });
    layouts.push_back({static_cast<std::uint32_t>(triangles * 16), static_cast<std::uint32_t>(v * 12)});
  }
  return w.take();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Best-of-eleven throughput of memcpy and of stream reading; false on a read failure.
bool Measure(const char* name, int fewest, int most, double* ratio) {
  std::vector<Layout> layouts;
  std::vector<std::uint8_t> source = MakeData(layouts, fewest, most);
  std::vector<std::uint8_t> target(source.size());
  const double megabytes = static_cast<double>(source.size()) / (1024.0 * 1024.0);

  double bestCopy = 1e9, bestStream = 1e9;
  std::uint64_t check = 0;
  for (int round = 0; round < 11; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    std::memcpy(target.data(), source.data(), source.size());
    auto t1 = std::chrono::steady_clock::now();
    check += target[target.size() / 2];
    bestCopy = std::min(bestCopy, Seconds(t1 - t0));

    StreamMemory memory{source.data(), static_cast<std::uint32_t>(source.size())};
    BinaryStream stream;
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
    std::uint8_t* out = target.data();
    t0 = std::chrono::steady_clock::now();
    for (const Layout& layout : layouts) {
      std::uint32_t type, length;
      if (!ReadChunkHeader(&stream, &type, &length, nullptr, nullptr)) return false;
      std::memcpy(out, &type, 4);  // the header lands in the target too, like the copy
      std::memcpy(out + 4, &length, 4);
      out += 12;
      if (!ReadStreamInts(&stream, reinterpret_cast<std::int32_t*>(out), 8)) return false;
      out += 8;
      if (!ReadStreamReals(&stream, reinterpret_cast<float*>(out), layout.reals)) return false;
      out += layout.reals;
      if (!ReadStreamInts(&stream, reinterpret_cast<std::int32_t*>(out), layout.ints)) return false;
      out += layout.ints;
    }
    t1 = std::chrono::steady_clock::now();
    CloseStream(&stream, nullptr);
    check += target[target.size() / 3];
    bestStream = std::min(bestStream, Seconds(t1 - t0));
  }
  const double copyRate = megabytes / bestCopy;
  const double streamRate = megabytes / bestStream;
  *ratio = streamRate / copyRate;
  std::printf("%s chunks: %zu bytes in %zu chunks (checksum %llu)\n", name, source.size(), layouts.size(),
              static_cast<unsigned long long>(check));
  std::printf("%s memcpy: %.1f MB/s\n", name, copyRate);
  std::printf("%s stream read: %.1f MB/s\n", name, streamRate);
  std::printf("%s ratio stream/memcpy: %.2f\n", name, *ratio);
  return true;
}

}  // namespace

int main() {
  // Mesh-sized chunks (64 to 1024 vertices) are the engine's bulk data; small
  // ones (1 to 8 vertices) weigh the cost of every call. Both must reach the target.
  double mesh = 0.0, small = 0.0;
  if (!Measure("mesh", 64, 1024, &mesh) || !Measure("small", 1, 8, &small)) {
    std::printf("stream read failed\n");
    return bench::ReportTarget(false);
  }
  const bool met = mesh >= 0.5 && small >= 0.5;
  std::printf("target: stream read >= 0.50 x memcpy for mesh and small chunks: %s\n", met ? "met" : "NOT met");
  return bench::ReportTarget(met);
}
