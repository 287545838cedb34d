// The sample accessories read as the match, the training and the stadium
// read them: every material of the rackets, the chair and the trophies comes
// with the texture it names, found in the accessories' own texture folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/player/accessory_model.h"
#include "tests/support/game/sample_pack_test.h"

namespace {

class PackSource : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

class AccessoryTexturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override { startSamplePack(64, 64); }
  void TearDown() override { stopSamplePack(); }
};

TEST_F(AccessoryTexturesTest, RacketsChairAndTrophiesLoadWithTheirTextures) {
  if (IsSkipped() || HasFatalFailure()) return;
  std::vector<std::string> names = {"chair01", "ball"};
  char name[16];
  for (int r = 1; r <= 10; ++r) names.push_back((std::snprintf(name, sizeof name, "rck%02d", r), name));
  for (int t = 1; t <= 6; ++t) names.push_back((std::snprintf(name, sizeof name, "trophy%02d", t), name));
  PackSource source;
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    ModelHolder holder;
    ASSERT_EQ(LoadAccessoryModel(holder, source, n.c_str(), true), 0);
    int materials = 0;
    ForEachAtomic(
        holder.model.group(),
        [](Atomic* a, void* count) {
          const MaterialList& list = a->geometry->materials;
          for (std::int32_t m = 0; m < list.count; ++m) {
            EXPECT_NE(list.materials[m]->texture, nullptr) << "material " << m;
            ++*static_cast<int*>(count);
          }
          return a;
        },
        &materials);
    EXPECT_GT(materials, 0);
    holder.model.destroy();
  }
}

}  // namespace
