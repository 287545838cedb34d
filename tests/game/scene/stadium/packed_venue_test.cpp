// A venue's packed form: the stream's checks, and stadium 16 of the sample
// pack loaded from its own files and from its packed form alike.
#include "game/scene/stadium/packed_venue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "game/scene/stadium/stadium.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;
using packed_venue::Entry;

// The payloads are 5 and 2 bytes long. The damage test counts on the first being exactly 5, since
// a declared size of 6 makes it run into the second.
std::vector<Entry> TwoEntries() { return {{".bsp", {1, 2, 3, 4, 5}}, {".sct", {'#', 'x'}}}; }

// Overwrites four bytes in place, lowest byte first, so 0x102 becomes 02 01 00 00. Nothing is
// checked here: `at + 4` must not pass the end of `b`.
void PutWord(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

TEST(PackedVenue, AStreamUnpacksToTheEntriesItWasPackedFrom) {
  const std::vector<std::uint8_t> stream = packed_venue::Pack(TwoEntries());
  std::vector<Entry> out;
  ASSERT_TRUE(packed_venue::Unpack(stream, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].extension, ".bsp");
  EXPECT_EQ(out[0].bytes, TwoEntries()[0].bytes);
  EXPECT_EQ(out[1].extension, ".sct");
  EXPECT_EQ(out[1].bytes, TwoEntries()[1].bytes);
}

TEST(PackedVenue, ATruncatedOrDamagedStreamIsRefusedWhole) {
  const std::vector<std::uint8_t> good = packed_venue::Pack(TwoEntries());
  // The list starts with a stale entry, so the first refusal also shows that Unpack empties what
  // it is given.
  std::vector<Entry> out{{".dff", {9}}};
  // Runs through every proper prefix, from the empty stream to the one a single byte short. The
  // full length is left out because it unpacks.
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(packed_venue::Unpack(std::span(good.data(), n), out)) << "cut at " << n;
    EXPECT_TRUE(out.empty());
  }
  // Directory entry 0 at 8: extension (8 bytes), offset at 16, size at 20.
  const std::size_t offset0 = 16, size0 = 20, extension1 = 24;
  // `apply` edits a copy of the good stream in place, and `what` names the damage when an
  // expectation fails.
  struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  };
  // A count of 3 needs a directory of 8 + 3 * 16 = 56 bytes, but the two entries carry just 7
  // payload bytes after theirs ends at 40. The copy lengths matter too: 4 bytes of ".exe" keep the
  // terminator already in the field, 5 bytes of ".bsp" bring their own, and filling all 8 leaves
  // none.
  const Damage damages[] = {
      {"tag", [](auto& b) { b[0] = 'X'; }},
      {"no entries", [](auto& b) { PutWord(b, 4, 0); }},
      {"count past the limit", [](auto& b) { PutWord(b, 4, packed_venue::kMaxEntries + 1); }},
      {"count past the stream", [](auto& b) { PutWord(b, 4, 3); }},
      {"an extension the loader does not read", [&](auto& b) { std::memcpy(&b[extension1], ".exe", 4); }},
      {"an extension twice", [&](auto& b) { std::memcpy(&b[extension1], ".bsp", 5); }},
      {"an unterminated extension", [&](auto& b) { std::memset(&b[extension1], 'a', 8); }},
      {"an offset into the directory", [&](auto& b) { PutWord(b, offset0, 8); }},
      {"a size past the stream", [&](auto& b) { PutWord(b, size0, 0xFFFFFFF0u); }},
      {"entries overlapping", [&](auto& b) { PutWord(b, size0, 6); }},
      {"bytes after the last entry", [](auto& b) { b.push_back(0); }},
  };
  for (const Damage& d : damages) {
    // A fresh copy each round keeps the damages from adding up, so a refusal belongs to the one
    // named.
    std::vector<std::uint8_t> bad = good;
    d.apply(bad);
    EXPECT_FALSE(packed_venue::Unpack(bad, out)) << d.what;
    EXPECT_TRUE(out.empty()) << d.what;
  }
}

// Collects the file in chunks of up to 4096 bytes until a read returns 0. A file that does not
// open gives an empty vector, which the caller has to check for.
std::vector<std::uint8_t> ReadPacked(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, path.c_str());
  if (s == nullptr) return bytes;
  std::uint8_t chunk[4096];
  for (std::uint32_t n; (n = ReadStream(s, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  CloseStream(s, nullptr);
  return bytes;
}

// What a loaded venue holds, as far as a test can tell two loads apart.
struct Venue {
  BoundingBox box{}, collisionBox{};
  Vec3 origin{};
  int materials = 0, groups = 0, modelAtomics = 0, modelVertices = 0;
  std::vector<std::array<float, 6>> lights;  // type, radius, colour
  std::vector<std::array<float, 5>> cameraPoints;
  float radius = 0;
  std::array<float, 6> playfield{};
  std::array<int, 4> courtSlots{};
  int splines = 0;
  std::array<float, 4> fog{};
  bool fogOn = false;

  // Copies the values out of a loaded stadium. The world is used without a null check, so the load
  // must have succeeded first.
  explicit Venue(Stadium& s) {
    World* w = s.world();
    box = w->box;
    origin = w->origin;
    materials = w->materials.count;
    groups = w->groupCount;
    // Without a collision world the box stays zero, so a load that lost it still differs from one
    // that has a real box.
    if (World* c = s.collisionWorld()) collisionBox = c->box;
    if (s.model() != nullptr)
      for (Atomic* a : scene_test::AtomicsOf(s.model())) {
        // An atomic without geometry still counts as an atomic but adds no vertices.
        ++modelAtomics;
        modelVertices += a->geometry != nullptr ? a->geometry->vertexCount : 0;
      }
    for (int i = 0; i < s.lightCount(); ++i) {
      const Light* l = s.lights()[i].light();
      lights.push_back({float(l->header.subType), l->radius, l->color.red, l->color.green, l->color.blue, l->cone});
    }
    for (int i = 0; i < s.cameraPointCount(); ++i) {
      const CameraPoint* p = s.cameraPoint(i);
      cameraPoints.push_back({p->x, p->y, p->z, p->lookHeight, p->angle});
    }
    radius = s.cameraRadius();
    std::copy_n(s.playfield(), 6, playfield.begin());
    for (int t = 0; t < 4; ++t) courtSlots[std::size_t(t)] = s.courtSlot(t);
    splines = s.cameraSplineCount();
    fog = {float(s.fog().type()), s.fog().distance(), s.fog().density(), s.fog().secondDensity()};
    fogOn = s.fog().enabled();
  }
};

// Everything is compared exactly, the boxes and origin even byte by byte, so a value that is
// merely close fails.
void ExpectSame(const Venue& a, const Venue& b) {
  EXPECT_EQ(std::memcmp(&a.box, &b.box, sizeof a.box), 0) << "world box";
  EXPECT_EQ(std::memcmp(&a.origin, &b.origin, sizeof a.origin), 0);
  EXPECT_EQ(std::memcmp(&a.collisionBox, &b.collisionBox, sizeof a.collisionBox), 0) << "collision world";
  EXPECT_EQ(a.materials, b.materials);
  EXPECT_EQ(a.groups, b.groups);
  EXPECT_EQ(a.modelAtomics, b.modelAtomics);
  EXPECT_EQ(a.modelVertices, b.modelVertices);
  EXPECT_EQ(a.lights, b.lights);
  EXPECT_EQ(a.cameraPoints, b.cameraPoints);
  EXPECT_EQ(a.radius, b.radius);
  EXPECT_EQ(a.playfield, b.playfield);
  EXPECT_EQ(a.courtSlots, b.courtSlots);
  EXPECT_EQ(a.splines, b.splines);
  EXPECT_EQ(a.fog, b.fog);
  EXPECT_EQ(a.fogOn, b.fogOn);
}

// No scratch folder of this process is left in the temporary folder.
int ScratchFoldersLeft() {
  int n = 0;
  // The dash after the process id matters: without it, process 12 would also count the folders of
  // process 123.
  const std::string mine = "venue-" + std::to_string(::getpid()) + "-";
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    n += e.path().filename().string().starts_with(mine);
  return n;
}

TEST_F(StadiumTest, StadiumSixteenLoadsTheSameFromItsFilesAndFromItsPackedForm) {
  if (!mountPack()) GTEST_SKIP() << "no generated sample pack";
  const StadiumInfo* info = Stadium::info(packed_venue::kPackedStadium);
  ASSERT_NE(info, nullptr);
  StadiumLoadParams params;
  params.courtType = 2;
  Stadium separate, packed;
  ASSERT_EQ(separate.load(pack, info, &params), 0);
  ASSERT_EQ(packed.loadPacked(pack, info, &params), 0);
  // These three checks keep the comparison below from passing on two venues that are equally
  // empty.
  ASSERT_NE(separate.model(), nullptr);
  ASSERT_GT(separate.lightCount(), 0);
  ASSERT_GT(separate.cameraPointCount(), 0);
  ExpectSame(Venue(separate), Venue(packed));
  // Checked while the packed venue is still loaded, so the folder has to be gone when loadPacked
  // returns, not at unload.
  EXPECT_EQ(ScratchFoldersLeft(), 0);
  separate.unload();
  packed.unload();
  // Only stadium 16 has a packed form.
  EXPECT_EQ(packed.loadPacked(pack, Stadium::info(3), &params), -1);
  EXPECT_FALSE(packed.isLoaded());
}

TEST_F(StadiumTest, ATruncatedOrDamagedPackedVenueIsRefusedAndTheVenueHeldBeforeIsReleased) {
  if (!mountPack()) GTEST_SKIP() << "no generated sample pack";
  const StadiumInfo* info = Stadium::info(packed_venue::kPackedStadium);
  // The same relative name serves twice: with "data\\" in front to read the good file, and bare to
  // place the bad one in the scratch folder.
  const std::string name = std::string("stadium\\") + info->folder + packed_venue::kExtension;
  const std::vector<std::uint8_t> good = ReadPacked("data\\" + name);
  ASSERT_GT(good.size(), 1000u);
  std::vector<std::uint8_t> damaged = good;
  // Byte 4 is the low byte of the count word, so the count becomes at least 255.
  damaged[4] = 0xFF;  // the count
  for (const std::vector<std::uint8_t>& bad :
       {std::vector<std::uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), damaged}) {
    scratch.write(name, bad);
    Stadium stadium;
    // A good load comes first, so that the refusal has a venue to release; a stadium that was
    // empty from the start would prove nothing.
    ASSERT_EQ(stadium.load(pack, info), 0);
    EXPECT_EQ(stadium.loadPacked(scratch, info), -1);
    EXPECT_FALSE(stadium.isLoaded()) << "the venue held before is gone";
    EXPECT_EQ(stadium.lightCount(), 0);
    EXPECT_EQ(ScratchFoldersLeft(), 0);
  }
}

}  // namespace
