// The sample court as the game loads it, on a started engine: the stadium
// world with the net's collision model standing in it, the collision world
// beside it (both with their sectors' trees), and the sample ball and
// training box models, so that the physics runs through the engine's queries.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/collision.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "physics_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/net_models.h"
#include "tools/makedata/sample_models.h"
#include "tools/makedata/sample_world.h"
#include "tools/makedata/training_models.h"

// Builds a court out of engine objects: worlds and models are written from makedata's records into
// chunks in memory, then read back through the engine's streams. The constructor starts the
// engine, reads the worlds, stands the net in the stadium and registers the colliders; setUpBall
// and setUpBox later read more models for the bodies a test brings. Models that load go into
// groups_, so those handed to a ball or box last only as long as the court. MakeCourt chooses
// between this class and TestWorld, so one test can run on both.
class SampleCourtWorld : public PhysicsCourt {
 public:
  // Without a collision world the stadium world's own triangles are the court.
  explicit SampleCourtWorld(bool withCollisionWorld = true) {
    engine_ = std::make_unique<test_support::StartedEngine>([] {
      EXPECT_TRUE(AttachWorldPlugin());
      EXPECT_EQ(AttachCollisionPlugin(), 1);
    });
    EXPECT_TRUE(engine_->ok());
    stadium_ = readWorld(makedata::CourtWorld());
    collision_ = withCollisionWorld ? readWorld(makedata::CourtCollisionWorld()) : nullptr;
    // both files carry their sectors' trees
    for (World* w : {stadium_, collision_}) {
      if (w) {
        EXPECT_EQ(WorldHasCollision(w), 1);
      }
    }
    AtomicGroup* net = readModel(makedata::NetCollisionModels()[0].group);
    // authored z up, as every court part: stood upright as the stadium does
    const Vec3 across{1, 0, 0};
    // The turn is about x, the axis across the court, and kCombineReplace sets it in place of the
    // frame's transform instead of adding to it.
    if (net) RotateFrame(GetGroupFrame(net), &across, -90, kCombineReplace);
    if (net && stadium_) AddGroupToWorld(stadium_, net);
    net_ = FirstAtomicOf(net);
    // There is no StadiumCollision here, so the colliders get null; balls and boxes receive
    // stadium_ and collision_ in their own setup calls.
    registerColliders(nullptr);
  }
  // The worlds go first, then the groups. engine_ is a member, so it is destroyed after this body
  // has run and still serves these calls.
  ~SampleCourtWorld() override {
    world.reset();
    for (World* w : {stadium_, collision_})
      if (w) DestroyWorld(w);
    for (AtomicGroup* g : groups_) DestroyAtomicGroup(g);
  }

  void setUpBall(BallBody& ball) override {
    AtomicGroup* model = readSampleModel("accessor\\ball.dff");
    ball.setup(stadium_, model, collision_);
    if (model) AddGroupToWorld(stadium_, model);
    ConfigureMatchBall(ball);
  }
  void setUpBox(BoxBody& box, double halfExtent) override {
    for (const makedata::TrainingBoxModel& m : makedata::TrainingBoxModels()) {
      // Sizes match within 0.01 cm, so 46.4 need not equal the model's value bit for bit. With no
      // match the box is left as it was and the test fails.
      if (std::fabs(m.halfExtent - halfExtent) > 0.01) continue;
      // Half extent in cm to full edge in metres: 46.4 / 50 = 0.928. It is set before reset, as
      // SetUpBox does.
      box.body.size = halfExtent / 50;
      box.reset();
      // Two reads give the box two separate groups, both owned by groups_.
      box.setup(stadium_, collision_, readModel(m.model.group), readModel(m.model.group));
      return;
    }
    ADD_FAILURE() << "no training box of half extent " << halfExtent;
  }
  const void* net() const override { return net_; }

  World* stadium() const { return stadium_; }
  World* collisionWorld() const { return collision_; }
  // Every call makes a new group, even for the same record. A failed read is reported and returns
  // null without entering groups_, so the destructor meets no null there.
  AtomicGroup* readModel(const chunkwriter::AtomicGroupRecord& record) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, record);
    AtomicGroup* group = nullptr;
    readChunk(w.take(), kChunkAtomicGroup,
              [&](BinaryStream* s, std::uint32_t* length) { group = ReadAtomicGroup(s, length); });
    EXPECT_NE(group, nullptr);
    if (group) groups_.push_back(group);
    return group;
  }

 private:
  template <class Read>
  static void readChunk(std::vector<std::uint8_t> bytes, std::uint32_t type, Read read) {
    StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
    std::uint32_t length = 0, version = 0;
    if (s && FindChunk(s, type, &length, &version)) read(s, &length);
    if (s) CloseStream(s, nullptr);
  }
  // As makedata writes "stadium\stad01.bsp" and "stadium\stad01.col".
  World* readWorld(const chunkwriter::WorldRecord& record) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(makedata::WorldWithTrees(record, &bytes));
    World* world = nullptr;
    readChunk(std::move(bytes), kChunkWorld,
              [&](BinaryStream* s, std::uint32_t* length) { world = ReadWorld(s, length); });
    EXPECT_NE(world, nullptr);
    return world;
  }
  AtomicGroup* readSampleModel(const char* path) {
    for (const makedata::SampleModel& m : makedata::SampleModels())
      if (m.path == path) return readModel(m.group);
    ADD_FAILURE() << path;
    return nullptr;
  }

  std::unique_ptr<test_support::StartedEngine> engine_;
  World* stadium_ = nullptr;
  World* collision_ = nullptr;
  std::vector<AtomicGroup*> groups_;
  Atomic* net_ = nullptr;
};

// The last two differ only in whether a collision world is loaded beside the stadium.
enum class CourtKind { kTriangleLists, kSampleCourt, kSampleCourtAlone };

inline std::unique_ptr<PhysicsCourt> MakeCourt(CourtKind kind) {
  switch (kind) {
    case CourtKind::kTriangleLists: return std::make_unique<TestWorld>();
    case CourtKind::kSampleCourt: return std::make_unique<SampleCourtWorld>(true);
    case CourtKind::kSampleCourtAlone: return std::make_unique<SampleCourtWorld>(false);
  }
  return nullptr;
}

// These become test name suffixes, so they must be distinct and hold only letters, digits or
// underscores.
inline const char* CourtName(CourtKind kind) {
  switch (kind) {
    case CourtKind::kTriangleLists: return "TriangleLists";
    case CourtKind::kSampleCourt: return "SampleCourt";
    case CourtKind::kSampleCourtAlone: return "SampleCourtWithoutCollisionWorld";
  }
  return "";
}
