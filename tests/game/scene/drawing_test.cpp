// Depth-sorted drawing and decal batches on the fake device: the order of the
// queue, its capacity, a world without a list, no allocation per frame, and
// the decals' ring and fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/engine.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "scene_fixture.h"

namespace {

// A unit box model standing at a point of the world.
chunkwriter::AtomicGroupRecord Pane() {
  // The pane is a flat upright rectangle, x from -1 to 1 and y from 0 to 2, all at z = 0. Its two
  // triangles share the edge between vertices 1 and 2.
  chunkwriter::AtomicGroupRecord r;
  chunkwriter::GeometryRecord g;
  g.targets.push_back({{{-1, 0, 0}, {1, 0, 0}, {-1, 2, 0}, {1, 2, 0}}, {}, std::nullopt});
  g.triangles = {{0, 1, 2, 0}, {2, 1, 3, 0}};
  g.materials = {chunkwriter::MaterialRecord{}};
  r.geometries.push_back(g);
  r.atomics.push_back({0, 0, 5, {}});
  return r;
}

// Owns one world, one camera on its own frame, and the groups that place() has put into the world.
// Tests place their atomics first and call setupWorld afterwards, because that call counts the
// marked atomics and swaps their render callbacks.
class DepthSortedTest : public scene_test::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // again here before the engine is used.
    if (HasFatalFailure()) return;
    // The larger corner comes first.
    const BoundingBox box{{1000, 1000, 1000}, {-1000, -1000, -1000}};
    world_ = CreateWorld(&box);
    ASSERT_NE(world_, nullptr);
    camera_ = CreateCamera();
    eye_ = CreateFrame();
    SetCameraFrame(camera_, eye_);
  }
  void TearDown() override {
    // The engine's pointer to the current camera is cleared before the camera is destroyed, so it
    // cannot dangle. The engine itself may be absent when SetUp failed early.
    if (GetEngineInstance() != nullptr) GetEngineInstance()->currentCamera = nullptr;
    for (AtomicGroup* g : groups_) {
      // A group leaves the world before it is destroyed, while the world still exists.
      RemoveGroupFromWorld(world_, g);
      DestroyAtomicGroup(g);
    }
    if (camera_ != nullptr) {
      // Camera and frame are separated first, so neither is destroyed while still attached to the
      // other.
      SetCameraFrame(camera_, nullptr);
      DestroyCamera(camera_);
    }
    if (eye_ != nullptr) DestroyFrame(eye_);
    if (world_ != nullptr) DestroyWorld(world_);
    GameEngineTest::TearDown();
  }
  // Reads a fresh group for each call, moves it, adds it to the world and tags its first atomic
  // with the id. Returns null after a failed read, since a fatal assertion cannot be used in a
  // function that returns a value.
  Atomic* place(Vec3 at, std::int32_t userId) {
    AtomicGroup* g = scene_test::ReadGroup(Pane());
    EXPECT_NE(g, nullptr);
    if (g == nullptr) return nullptr;
    TranslateFrame(GetGroupFrame(g), &at, kCombineReplace);
    AddGroupToWorld(world_, g);
    groups_.push_back(g);
    Atomic* a = scene_test::AtomicsOf(g)[0];
    AtomicUserId::set(a, userId);
    return a;
  }
  // Moves the eye to an absolute position, replacing the last one, and makes the camera current
  // without opening a camera update. The eye is not turned, so views differ in position alone.
  void lookFrom(Vec3 eye) {
    TranslateFrame(eye_, &eye, kCombineReplace);
    GetEngineInstance()->currentCamera = camera_;
  }
  // What the world's render does with a marked atomic.
  static void render(Atomic* a) { a->render(a); }

  World* world_ = nullptr;
  Camera* camera_ = nullptr;
  Frame* eye_ = nullptr;
  std::vector<AtomicGroup*> groups_;
};

// The predicate given to setupWorld. It reads bits 16 to 19 of the id: 0x20001 gives kind 2 and is
// marked, 0x30000 gives kind 3 and is not. The low 16 bits play no part.
bool Transparent(Atomic* a) {
  const std::uint32_t kind = (std::uint32_t(AtomicUserId::get(a)) >> 16) & 0xF;
  return kind == 1 || kind == 2;
}

// The draw callback is a plain function, so its record has to be global; tests clear it before
// they count.
std::vector<int> g_drawn;
bool Record(void* data) {
  g_drawn.push_back(int(reinterpret_cast<std::intptr_t>(data)));
  return true;
}

TEST_F(DepthSortedTest, EntriesFlushFarToNearFromEveryCameraPosition) {
  Atomic* a = place({0, 0, 10}, 0x10000);
  Atomic* b = place({0, 0, 20}, 0x20001);
  Atomic* c = place({0, 0, 30}, 0x10002);
  Atomic* opaque = place({0, 0, 40}, 0x30000);
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, world_, Transparent), 0);
  ASSERT_NE(DepthSortedDrawList::get(world_), nullptr);
  // The capacity is the spare count plus one entry for each marked atomic: 100 + 3. The opaque one
  // adds nothing.
  EXPECT_EQ(DepthSortedDrawList::get(world_)->capacity, 103);
  EXPECT_EQ(a->render, DepthSortedDrawList::queueAtomic);
  EXPECT_EQ(opaque->render, DefaultAtomicRender);

  struct View {
    Vec3 eye;
    std::vector<const Atomic*> order;  // farthest first
  };
  // At eye z = 22 the atomics at z 10, 20 and 30 are 12, 2 and 8 away along z, hence a, c, b. From
  // x = 400 the sideways part is equal for all three, so the small z offsets of 18, 8 and 2 must
  // still decide the order.
  for (const View& v : {View{{0, 1, -50}, {c, b, a}}, View{{0, 1, 90}, {a, b, c}}, View{{0, 1, 22}, {a, c, b}},
                        View{{400, 1, 28}, {a, b, c}}}) {
    SCOPED_TRACE(v.eye.z);
    lookFrom(v.eye);
    // The atomics are queued as a, b, c in every view, so a different order afterwards can come
    // only from the sort.
    for (Atomic* x : {a, b, c}) render(x);
    DepthSortedList* list = DepthSortedDrawList::get(world_);
    ASSERT_EQ(list->used, 3);
    EXPECT_EQ(DepthSortedDrawList::flush(world_), 0);
    // Flush resets the count but leaves the sorted entries in the array, which is what lets the
    // loops below read them.
    EXPECT_EQ(list->used, 0);
    // the queue is sorted in place and drawn in its order
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->entries[i].data, v.order[std::size_t(i)]) << i;
    for (int i = 0; i < 2; ++i) EXPECT_GE(list->entries[i].distance, list->entries[i + 1].distance);
    // each atomic is handed back to the queue for the next frame
    for (Atomic* x : {a, b, c}) EXPECT_EQ(x->render, DepthSortedDrawList::queueAtomic);
  }

  // Two draws of the caller's at squared distances 16 and 81: 81 first.
  g_drawn.clear();
  EXPECT_EQ(DepthSortedDrawList::add(world_, 16, Record, reinterpret_cast<void*>(4)), 0);
  EXPECT_EQ(DepthSortedDrawList::add(world_, 81, Record, reinterpret_cast<void*>(9)), 0);
  EXPECT_EQ(DepthSortedDrawList::add(world_, 50, nullptr, nullptr), 0);  // no callback: skipped
  DepthSortedDrawList::flush(world_);
  EXPECT_EQ(g_drawn, (std::vector<int>{9, 4}));
}

TEST_F(DepthSortedTest, AFullQueueDropsTheRestOfTheFrameAndTheNextFrameQueuesAgain) {
  Atomic* a = place({0, 0, 10}, 0x10000);
  const int spare = 100;  // as the match states give it
  ASSERT_EQ(DepthSortedDrawList::setupWorld(spare, world_, Transparent), 0);
  DepthSortedList* list = DepthSortedDrawList::get(world_);
  ASSERT_EQ(list->capacity, spare + 1);
  lookFrom({0, 0, 0});
  // The second pass shows that a full queue affects one frame only: flush empties it and the same
  // number of entries fits again.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    g_drawn.clear();
    for (int i = 0; i < spare; ++i) EXPECT_EQ(DepthSortedDrawList::add(world_, float(i), Record, nullptr), 0);
    render(a);  // the (capacity)-th entry
    EXPECT_EQ(list->used, spare + 1);
    EXPECT_EQ(DepthSortedDrawList::add(world_, 1, Record, nullptr), -1);
    render(a);  // dropped for this frame
    EXPECT_EQ(list->used, spare + 1);
    DepthSortedDrawList::flush(world_);
    // Only the entries added with Record are counted here; the queued atomic takes a place in the
    // list but does not go through that callback.
    EXPECT_EQ(g_drawn.size(), std::size_t(spare));
    EXPECT_EQ(list->used, 0);
  }
}

TEST_F(DepthSortedTest, WithoutAListMarkedAtomicsDrawAtOnceAndNothingIsQueued) {
  Atomic* a = place({0, 0, 10}, 0x10000);
  // Allocation fails just for setupWorld and is restored straight after, so the world is left with
  // marked atomics but no list.
  memory().failAfter(0, true);
  EXPECT_EQ(DepthSortedDrawList::setupWorld(100, world_, Transparent), -1);
  memory().failNone();
  EXPECT_EQ(DepthSortedDrawList::get(world_), nullptr);
  // The callback is installed even though the list could not be made, so queueAtomic has to cope
  // with a world that has none.
  EXPECT_EQ(a->render, DepthSortedDrawList::queueAtomic);
  lookFrom({0, 0, 0});
  // drawn by the engine's renderer at once, not queued anywhere
  EXPECT_EQ(a->render(a), DefaultAtomicRender(a));
  EXPECT_EQ(DepthSortedDrawList::add(world_, 1, Record, nullptr), -1);
  g_drawn.clear();
  // Flushing a world without a list succeeds with 0, whereas adding to it answers -1.
  EXPECT_EQ(DepthSortedDrawList::flush(world_), 0);
  EXPECT_TRUE(g_drawn.empty());
}

TEST_F(DepthSortedTest, FramesAllocateNothing) {
  Atomic* a = place({0, 0, 10}, 0x10000);
  Atomic* b = place({0, 0, 30}, 0x10000);
  ASSERT_EQ(DepthSortedDrawList::setupWorld(10, world_, Transparent), 0);
  lookFrom({0, 0, -5});
  // The count is taken after setupWorld, so the list's own memory is not charged to the frames.
  const long before = memory().allocations();
  for (int frame = 0; frame < 5; ++frame) {
    render(a);
    render(b);
    DepthSortedDrawList::add(world_, 3, Record, nullptr);
    DepthSortedDrawList::flush(world_);
  }
  EXPECT_EQ(memory().allocations(), before);
}

class DecalTest : public scene_test::GameEngineTest {};

TEST_F(DecalTest, TheRingKeepsTheNewestQuadsAndTheFadeFollowsTheTimes) {
  const std::uint8_t brown[4] = {120, 80, 40, 255};
  const std::int32_t slot = DecalBatches::create(2, nullptr, 0.1f, 0.2f, brown);
  ASSERT_EQ(slot, 0);
  DecalBatch* batch = DecalBatches::get(slot);
  ASSERT_NE(batch, nullptr);
  // Three quads go into room for two, at time 10 and at x = 100, 200 and 300. Each takes six
  // vertices, so vertex 6 is the first one of the quad in slot 1.
  for (int q = 1; q <= 3; ++q) EXPECT_EQ(DecalBatches::addQuad(slot, 10, float(q) * 100, 0, 0, 5, 1), 0);
  // quad 3 overwrote quad 1 in slot 0; quad 2 stays in slot 1
  EXPECT_EQ(batch->used, 2);
  EXPECT_EQ(batch->next, 1);
  // The size of 5 reaches out from the centre both ways: 300 + 5 here, and 300 - 5 at vertex 1.
  EXPECT_FLOAT_EQ(batch->vertices[0].x, 305.0f);
  EXPECT_FLOAT_EQ(batch->vertices[6].x, 205.0f);
  for (int v = 0; v < 12; ++v) {
    EXPECT_FLOAT_EQ(batch->vertices[v].y, 0.0f);
    EXPECT_FLOAT_EQ(batch->vertices[v].ny, 1.0f);
  }
  // corners and texture coordinates of one quad: (c0, c1, c2), (c2, c3, c0)
  EXPECT_FLOAT_EQ(batch->vertices[0].u, 0.0f);
  EXPECT_FLOAT_EQ(batch->vertices[1].u, 1.0f);
  EXPECT_FLOAT_EQ(batch->vertices[2].v, 1.0f);
  EXPECT_FLOAT_EQ(batch->vertices[4].v, 1.0f);
  EXPECT_FLOAT_EQ(batch->vertices[4].u, 0.0f);
  EXPECT_FLOAT_EQ(batch->vertices[1].x, 295.0f);

  struct Fade {
    float now;
    std::uint32_t alpha;
  };
  // The quads hold full alpha for 0.1 s and then lose 0.2 of it a second. At 10.6 half a second of
  // fading has passed: 1 - 0.5 x 0.2 = 0.9, and 0.9 x 255 is cut to 229. From 15.1 on it stays at
  // 0.
  for (const Fade& f : {Fade{10.05f, 255}, Fade{10.6f, 229}, Fade{12.6f, 127}, Fade{15.1f, 0}, Fade{40, 0}}) {
    SCOPED_TRACE(f.now);
    EXPECT_EQ(DecalBatches::render(slot, f.now), 0);
    for (int v = 0; v < 12; ++v) {
      EXPECT_EQ(batch->vertices[v].colour >> 24, f.alpha) << v;
      // Render rewrites the alpha byte and leaves the colour below it: 0x78, 0x50, 0x28 are 120,
      // 80, 40.
      EXPECT_EQ(batch->vertices[v].colour & 0xFFFFFF, 0x785028u);
    }
  }
  // the colour's own alpha and the quad's factor scale the fade
  const std::uint8_t half[4] = {255, 255, 255, 128};
  const std::int32_t other = DecalBatches::create(4, nullptr, 0, 0.5f, half);
  DecalBatches::addQuad(other, 0, 0, 0, 45, 1, 0.5f);
  DecalBatches::render(other, 1);
  EXPECT_EQ(DecalBatches::get(other)->vertices[0].colour >> 24, 32u);  // 0.5 x 0.5 x 128
  EXPECT_EQ(DecalBatches::clear(other), 0);
  // Clearing empties the batch but keeps its slot; destroying frees the slot, so a second destroy
  // is refused.
  EXPECT_EQ(DecalBatches::get(other)->used, 0);
  EXPECT_EQ(DecalBatches::destroy(other), 0);
  EXPECT_EQ(DecalBatches::destroy(other), -1);
}

TEST_F(DecalTest, TwentySlotsAndNoMoreAndIndicesOutsideThemAnswerMinusOne) {
  const std::size_t before = live();
  for (int i = 0; i < DecalBatches::kSlots; ++i) EXPECT_EQ(DecalBatches::create(3, nullptr, 0, 1, nullptr), i);
  EXPECT_EQ(DecalBatches::create(3, nullptr, 0, 1, nullptr), -1);
  EXPECT_EQ(DecalBatches::get(0)->colour[0], 255);  // null colour: white
  EXPECT_EQ(DecalBatches::get(0)->colour[3], 255);
  for (std::int32_t bad : {-1, 20, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(DecalBatches::get(bad), nullptr);
    EXPECT_EQ(DecalBatches::destroy(bad), -1);
    EXPECT_EQ(DecalBatches::clear(bad), -1);
    EXPECT_EQ(DecalBatches::addQuad(bad, 0, 0, 0, 0, 1, 1), -1);
    EXPECT_EQ(DecalBatches::render(bad, 0), -1);
  }
  EXPECT_EQ(DecalBatches::destroy(7), 0);
  EXPECT_EQ(DecalBatches::create(3, nullptr, 0, 1, nullptr), 7);  // the first free slot
  EXPECT_EQ(DecalBatches::destroy(19), 0);
  EXPECT_EQ(DecalBatches::render(19, 0), -1);  // an empty slot
  // Slot 19 is free at this point, so these calls are refused for their quad count and not for
  // want of a slot.
  for (std::int32_t n : {0, -4, DecalBatches::kMaxQuads + 1})
    EXPECT_EQ(DecalBatches::create(n, nullptr, 0, 1, nullptr), -1);
  for (int i = 0; i < DecalBatches::kSlots; ++i) DecalBatches::destroy(i);
  EXPECT_EQ(live(), before);
}

}  // namespace
