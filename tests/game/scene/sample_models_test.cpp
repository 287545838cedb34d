// The sample player's files read with the game's extensions attached: the
// head atomics carry their user ids and the body's materials their names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/pack/pack_file_system.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/material_name.h"
#include "scene_fixture.h"
#include "tools/makedata/sample_player.h"

namespace {

class SampleModelsTest : public scene_test::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    if (HasFatalFailure()) return;
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated sample pack";
    ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    GameEngineTest::TearDown();
  }
  static AtomicGroup* Read(const std::string& name) {
    BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, ("data\\" + name).c_str());
    if (stream == nullptr) return nullptr;
    AtomicGroup* group = nullptr;
    std::uint32_t length = 0;
    if (FindChunk(stream, kChunkAtomicGroup, &length, nullptr)) group = ReadAtomicGroup(stream, &length);
    CloseStream(stream, nullptr);
    return group;
  }
  bool mounted_ = false;
};

TEST_F(SampleModelsTest, HeadsCarryTheirIdsAndTheBodyItsMaterialNames) {
  for (int h = 1; h <= makedata::kPlayerHeadSets; ++h) {
    char path[32];
    std::snprintf(path, sizeof path, makedata::kPlayerHeadPathFormat, h);
    SCOPED_TRACE(path);
    AtomicGroup* head = Read(path);
    ASSERT_NE(head, nullptr);
    Atomic* atomic = FindAtomicById(head, makedata::kPlayerHeadUserId);
    ASSERT_NE(atomic, nullptr);
    std::set<std::string> names;
    for (std::int32_t m = 0; m < atomic->geometry->materials.count; ++m)
      names.insert(MaterialName::get(atomic->geometry->materials.materials[m]));
    EXPECT_TRUE(names.count("face"));
    DestroyAtomicGroup(head);
  }
  AtomicGroup* body = Read(makedata::kPlayerBodyPath);
  ASSERT_NE(body, nullptr);
  std::set<std::string> names;
  ForEachAtomic(
      body,
      [](Atomic* a, void* d) {
        // the body's file carries no ids: the default the game starts with
        EXPECT_EQ(AtomicUserId::get(a), 0xFFFF);
        for (std::int32_t m = 0; m < a->geometry->materials.count; ++m)
          static_cast<std::set<std::string>*>(d)->insert(MaterialName::get(a->geometry->materials.materials[m]));
        return a;
      },
      &names);
  for (const char* name : {"skin", "shoes", "socks", "top", "bot", "band"}) EXPECT_TRUE(names.count(name)) << name;
  DestroyAtomicGroup(body);
}

}  // namespace
