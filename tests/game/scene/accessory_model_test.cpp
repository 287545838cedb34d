// Accessory models read from the "accessor" folder and shared between holders.
#include "game/scene/player/accessory_model.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Include/data_path_source.h"
#include "game/scene/extensions/atomic_owner.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

class TempFolder : public DataPathSource {
 public:
  TempFolder() {
    // The process id keeps test processes that run at the same time in separate folders.
    root_ = std::filesystem::temp_directory_path() / ("accessory_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "accessor");
  }
  ~TempFolder() { std::filesystem::remove_all(root_); }
  // Turns backslashes into slashes so that the path opens on the host's file system. It returns 0
  // without looking at the disk, so a missing file shows up only when the loader opens it.
  int dataPath(std::string& out, std::string_view name) override {
    out = root_.string() + "/" + std::string(name);
    for (char& c : out)
      if (c == '\\') c = '/';
    return 0;
  }
  void write(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(root_ / "accessor" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  std::filesystem::path root_;
};

// One triangle and two equal atomics, so that the ownership checks cover a group with more than
// its first atomic.
std::vector<std::uint8_t> TwoAtomics() {
  chunkwriter::AtomicGroupRecord r;
  chunkwriter::GeometryRecord g;
  g.targets.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, std::nullopt});
  g.triangles = {{0, 1, 2, 0}};
  g.materials = {chunkwriter::MaterialRecord{}};
  r.geometries.push_back(g);
  r.atomics.push_back({0, 0, 5, {}});
  r.atomics.push_back({0, 0, 5, {}});
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

class AccessoryModelTest : public scene_test::GameEngineTest {};

TEST_F(AccessoryModelTest, LoadedAndSharedEachOwnedByItsHolder) {
  TempFolder folder;
  folder.write("prop.dff", TwoAtomics());
  folder.write("broken.dff", {1, 2, 3});
  // Taken before any holder has a model, so the same count at the end shows that failed loads,
  // refused calls and destroyed models left nothing behind.
  const std::size_t before = live();
  ModelHolder a, b, c;
  // Starts non-null so that the null check after the successful load proves the load cleared it.
  a.extra = &folder;
  EXPECT_EQ(LoadAccessoryModel(a, folder, "missing", false), -1);
  EXPECT_EQ(LoadAccessoryModel(a, folder, "broken", false), -1);
  EXPECT_FALSE(a.model.isValid());
  ASSERT_EQ(LoadAccessoryModel(a, folder, "prop", false), 0);
  EXPECT_EQ(a.extra, nullptr);
  // A holder that already has a model answers 1, distinct from 0 for a fresh load and -1 for a
  // failure.
  EXPECT_EQ(LoadAccessoryModel(a, folder, "prop", false), 1);
  for (Atomic* atomic : scene_test::AtomicsOf(a.model.group())) {
    EXPECT_EQ(AtomicOwner::kind(atomic), kAtomicOwnerAccessory);
    EXPECT_EQ(AtomicOwner::owner(atomic), &a);
  }
  // Set again because the load cleared it: sharing has to carry this pointer over to b.
  a.extra = &c;
  EXPECT_EQ(ShareAccessoryModel(b, c), -1);  // nothing to share
  ASSERT_EQ(ShareAccessoryModel(b, a), 0);
  EXPECT_EQ(b.extra, &c);
  EXPECT_EQ(b.model.atomicCount(), 2);
  for (Atomic* atomic : scene_test::AtomicsOf(b.model.group())) EXPECT_EQ(AtomicOwner::owner(atomic), &b);
  EXPECT_EQ(ShareAccessoryModel(b, a), -1);  // already holds one
  b.model.destroy();
  a.model.destroy();
  EXPECT_EQ(live(), before);
}

}  // namespace
