/*
 * Exercises frame hierarchies against a running engine: world matrices, dirty marks, attached
 * objects, cloning, destruction and reading frame lists from a stream. A change marks a frame, its
 * hierarchy's root goes on the engine's dirty ring, and SyncDirtyFrames empties that ring while
 * updating matrices and calling attached objects. Tests therefore often sync once after building
 * their frames, so that later counts come from the step under test alone. A plug-in registered as
 * the engine starts gives frames a four-byte tag and counts its calls in one global, which the
 * fixture resets before each engine start. Leaks show as a change in the number of live memory
 * blocks.
 */
#include "engine/core/frame/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/frame_list_writer.h"

namespace {

using test_support::StartedEngine;
using test_support::TestMemory;

// A frame plug-in that counts its calls and can be told to refuse.
struct TagPlugin {
  // Stays -1 until registration stores the real offset; SetUp stops the test if it is still
  // negative.
  std::int32_t offset = -1;
  int constructed = 0;
  int destructed = 0;
  int copied = 0;
  // At -1 nothing is refused, because calls counts up from 0.
  int failConstructAt = -1;  // the n-th constructor call (from 0) refuses
  // Counts refused calls too. Tests set it back to 0 so that failConstructAt counts from the next
  // construction.
  int calls = 0;
  bool failRead = false;
};
// Global because the plug-in callbacks get no pointer through which a test could pass its own
// counters.
TagPlugin g_tag;

constexpr std::uint32_t kTagPluginId = 0xF0001;

// Refers straight into the frame's memory, so it is valid only after registration and while the
// frame lives.
std::int32_t& Tag(Frame* frame) {
  return *reinterpret_cast<std::int32_t*>(reinterpret_cast<std::byte*>(frame) + g_tag.offset);
}

void* TagConstruct(void* object, std::int32_t offset, std::int32_t) {
  // The old value of calls is compared, so with failConstructAt 2 the third call refuses. A
  // refused call leaves constructed alone, which keeps it comparable with destructed after a
  // failure.
  if (g_tag.calls++ == g_tag.failConstructAt) return nullptr;
  ++g_tag.constructed;
  *reinterpret_cast<std::int32_t*>(static_cast<std::byte*>(object) + offset) = 0;
  return object;
}
void* TagDestruct(void* object, std::int32_t, std::int32_t) {
  ++g_tag.destructed;
  return object;
}
void* TagCopy(void* destination, const void* source, std::int32_t offset, std::int32_t) {
  ++g_tag.copied;
  *reinterpret_cast<std::int32_t*>(static_cast<std::byte*>(destination) + offset) =
      *reinterpret_cast<const std::int32_t*>(static_cast<const std::byte*>(source) + offset);
  return destination;
}
// A null return refuses the data, either on request or because the length is not the four bytes
// registered. Otherwise the result of the stream read is passed on.
BinaryStream* TagRead(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset, std::int32_t) {
  if (g_tag.failRead || length != 4) return nullptr;
  return ReadStreamInts(stream, reinterpret_cast<std::int32_t*>(static_cast<std::byte*>(object) + offset), 4);
}

// A frame-hung object that counts its sync callbacks.
struct Probe {
  ObjectHeader header;
  FrameObjectLink frameLink;
  int syncs = 0;
  // Runs inside the sync callback, so a test can change frames while SyncDirtyFrames is still at
  // work.
  std::function<void()> onSync;
};
void* ProbeSync(void* object) {
  auto* probe = static_cast<Probe*>(object);
  ++probe->syncs;
  if (probe->onSync) probe->onSync();
  return object;
}
// Must run before the probe is attached. It leaves syncs and onSync alone. Probes live on the
// test's stack, so their frames have to be destroyed, or the probe detached, before the test
// returns.
void InitProbe(Probe& probe) {
  probe.header = {};
  InitFrameObjectLink(&probe, ProbeSync);
}

// The ring is circular and its head, inside the engine, is no entry: an empty ring is a head that
// points to itself, which gives 0. Entries stand for hierarchy roots, so several marked frames in
// one tree count once.
int DirtyRingLength() {
  int n = 0;
  const ListLink* head = &GetEngineInstance()->dirtyFrames;
  for (const ListLink* l = head->next; l != head; l = l->next) ++n;
  return n;
}

// Compares the translation only. The tolerance absorbs the rounding that a rotation by 90 degrees
// brings in.
void ExpectPosition(const Matrix* m, float x, float y, float z) {
  EXPECT_NEAR(m->pos.x, x, 1e-5f);
  EXPECT_NEAR(m->pos.y, y, 1e-5f);
  EXPECT_NEAR(m->pos.z, z, 1e-5f);
}

// Engine with one object per allocation, so that every frame left behind
// shows as a live block.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the engine starts, since the start-up callback below writes the offset
    // into g_tag.
    g_tag = TagPlugin{};
    // The plug-in is registered through a callback handed to the engine's start, so that its four
    // bytes are part of the frame's layout before a test creates its first frame.
    engine_ = std::make_unique<StartedEngine>(
        [] {
          g_tag.offset = RegisterFramePlugin(4, kTagPluginId, TagConstruct, TagDestruct, TagCopy);
          SetFramePluginStreamCallbacks(kTagPluginId, TagRead, nullptr, nullptr);
        },
        kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
    ASSERT_GE(g_tag.offset, 0);
  }
  void TearDown() override { engine_.reset(); }

  // A new child goes to the front of its parent's list: after two calls for one parent, firstChild
  // is the second frame.
  Frame* Child(Frame* parent) {
    Frame* child = CreateFrame();
    AddChildFrame(parent, child);
    return child;
  }

  // Declared before engine_, so it is destroyed after it and still exists while the engine gives
  // its memory back.
  TestMemory memory_;
  std::unique_ptr<StartedEngine> engine_;
};

TEST_F(FrameTest, WorldMatricesAfterSync) {
  Frame* frame = CreateFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->world.flags & kMatrixTypeFlags, kMatrixTypeFlags);
  const Vec3 t{1, 2, 3};
  TranslateFrame(frame, &t, kCombineReplace);
  SyncDirtyFrames();
  ExpectPosition(&frame->world, 1, 2, 3);

  Frame* parent = CreateFrame();
  const Vec3 z{0, 0, 1};
  // Turning by 90 degrees about z takes the x axis to the y axis. The child at x = 1 lands at (0,
  // 1, 0), and the grandchild, one further along x, at (0, 2, 0).
  RotateFrame(parent, &z, 90, kCombineReplace);
  Frame* child = Child(parent);
  const Vec3 x{1, 0, 0};
  TranslateFrame(child, &x, kCombineReplace);
  Frame* grandchild = Child(child);
  TranslateFrame(grandchild, &x, kCombineReplace);
  SyncDirtyFrames();
  ExpectPosition(&child->world, 0, 1, 0);
  ExpectPosition(&grandchild->world, 0, 2, 0);

  // Moving only the parent carries its descendants along.
  const Vec3 up{0, 0, 5};
  // Post-concatenation moves the parent after its rotation, so the rotation stays and the
  // grandchild goes from (0, 2, 0) to (0, 2, 5).
  TranslateFrame(parent, &up, kCombinePostConcat);
  SyncDirtyFrames();
  ExpectPosition(&grandchild->world, 0, 2, 5);

  DestroyFrame(frame);
  DestroyFrameHierarchy(parent);
}

TEST_F(FrameTest, WorldMatrixOnDemandLeavesObjectsForTheNextSync) {
  Frame* root = CreateFrame();
  Frame* child = Child(root);
  Probe probe;
  InitProbe(probe);
  AttachObjectToFrame(&probe, child);
  SyncDirtyFrames();
  // Drops the callbacks of the set-up sync, so that the counts below start from zero.
  probe.syncs = 0;

  const Vec3 t{0, 4, 0};
  TranslateFrame(root, &t, kCombineReplace);
  // Asking for one matrix brings it up to date from its dirty ancestor without a sync. Attached
  // objects are not called, so the hierarchy has to stay marked for them.
  ExpectPosition(GetFrameWorldMatrix(child), 0, 4, 0);
  EXPECT_EQ(probe.syncs, 0);
  // Only the object mark is left: the matrices are current, the callbacks are still owed.
  EXPECT_EQ(IsFrameHierarchyDirty(child), kFrameHierarchyObjects);
  SyncDirtyFrames();
  EXPECT_EQ(probe.syncs, 1);
  ExpectPosition(&child->world, 0, 4, 0);
  DestroyFrameHierarchy(root);
}

TEST_F(FrameTest, SyncCallsEveryObjectOfEachDirtyHierarchyOnce) {
  Frame* a = CreateFrame();
  Frame* a1 = Child(a);
  Frame* a2 = Child(a1);
  Frame* b = CreateFrame();
  Frame* c = CreateFrame();
  Probe pa, pa2, pb, pc;
  for (Probe* p : {&pa, &pa2, &pb, &pc}) InitProbe(*p);
  AttachObjectToFrame(&pa, a);
  AttachObjectToFrame(&pa2, a2);
  AttachObjectToFrame(&pb, b);
  AttachObjectToFrame(&pc, c);
  SyncDirtyFrames();
  EXPECT_EQ(DirtyRingLength(), 0);
  for (Probe* p : {&pa, &pa2, &pb, &pc}) p->syncs = 0;

  // Two marks in one hierarchy put its root on the ring once.
  MarkFrameDirty(a1);
  MarkFrameDirty(a2);
  MarkFrameDirty(b);
  // The marks on a1 and a2 share the root a, and b is its own root, which makes two entries for
  // three marks.
  EXPECT_EQ(DirtyRingLength(), 2);
  SyncDirtyFrames();
  EXPECT_EQ(pa.syncs, 1);  // also on a frame whose matrix did not change
  EXPECT_EQ(pa2.syncs, 1);
  EXPECT_EQ(pb.syncs, 1);
  EXPECT_EQ(pc.syncs, 0);
  EXPECT_EQ(IsFrameHierarchyDirty(a), 0u);
  // Nothing was marked since the last sync, so this one must not call the objects again.
  SyncDirtyFrames();
  EXPECT_EQ(pa.syncs, 1);

  DestroyFrameHierarchy(a);
  DestroyFrame(b);
  DestroyFrame(c);
}

TEST_F(FrameTest, AttachingADirtyRootMovesTheMarkToTheNewRoot) {
  Frame* parent = CreateFrame();
  Frame* other = CreateFrame();
  // Empties the ring of marks left by creating the frames, so the length of 1 below comes from the
  // explicit mark.
  SyncDirtyFrames();
  MarkFrameDirty(other);
  ASSERT_EQ(DirtyRingLength(), 1);
  AddChildFrame(parent, other);
  EXPECT_EQ(DirtyRingLength(), 1);
  // A frame with a parent is no longer a root, so the ring must hold the new root's link in place
  // of the old one, and the old root's own dirty bits must be cleared.
  EXPECT_EQ(GetEngineInstance()->dirtyFrames.next, &parent->dirtyLink);
  EXPECT_EQ(other->privateFlags & kFrameRootDirtyBits, 0);
  EXPECT_EQ(other->root, parent);
  DestroyFrameHierarchy(parent);
}

TEST_F(FrameTest, AddChildRefusesCycles) {
  Frame* a = CreateFrame();
  Frame* b = Child(a);
  Frame* c = Child(b);
  // a is an ancestor of c, so hanging it below c would close a loop. The next call tries the
  // shortest loop, a frame below itself. Both must leave parents and roots as they were.
  EXPECT_EQ(AddChildFrame(c, a), nullptr);
  EXPECT_EQ(AddChildFrame(b, b), nullptr);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(c->root, a);
  // Moving a frame within its hierarchy is no cycle.
  EXPECT_EQ(AddChildFrame(a, c), a);
  // c has left b's child list and now heads a's, so the chain a, b, c has become a with the
  // children c and b.
  EXPECT_EQ(a->firstChild, c);
  EXPECT_EQ(b->firstChild, nullptr);
  DestroyFrameHierarchy(a);
}

TEST_F(FrameTest, MarksMadeDuringSyncAreKept) {
  Frame* a = CreateFrame();
  Frame* aChild = Child(a);
  Frame* b = CreateFrame();
  Probe pa, pb;
  InitProbe(pa);
  InitProbe(pb);
  AttachObjectToFrame(&pa, a);
  AttachObjectToFrame(&pb, b);
  SyncDirtyFrames();

  // While b's hierarchy is synchronised, its object moves a frame of a
  // (synchronised earlier or later) and its own frame.
  const Vec3 t{3, 0, 0};
  bool moved = false;
  pb.onSync = [&] {
    // The second sync calls this again. Without the guard it would mark both hierarchies anew and
    // the ring would not be empty at the end.
    if (moved) return;
    moved = true;
    // This mark must put a's hierarchy back on the ring if it was already taken off. The next one
    // hits the hierarchy being synchronised, so clearing its flags afterwards would lose the move.
    TranslateFrame(aChild, &t, kCombineReplace);
    TranslateFrame(b, &t, kCombineReplace);
  };
  MarkFrameDirty(b);
  MarkFrameDirty(a);  // a's hierarchy is synchronised first
  SyncDirtyFrames();
  // The marks made by the callback outlive the sync in which they were made, and the next sync
  // applies them.
  EXPECT_NE(IsFrameHierarchyDirty(a), 0u);
  EXPECT_NE(IsFrameHierarchyDirty(b), 0u);
  SyncDirtyFrames();
  ExpectPosition(&aChild->world, 3, 0, 0);
  ExpectPosition(&b->world, 3, 0, 0);
  EXPECT_EQ(DirtyRingLength(), 0);
  DestroyFrameHierarchy(a);
  DestroyFrame(b);
}

TEST_F(FrameTest, CloneReversesChildrenAndMapsSourcesToCopies) {
  Frame* root = CreateFrame();
  Frame* a = Child(root);  // added first
  Frame* b = Child(root);
  Frame* a1 = Child(a);
  Tag(root) = 1;
  Tag(a) = 2;
  Tag(b) = 3;
  Tag(a1) = 4;
  const Vec3 t{0, 0, 7};
  TranslateFrame(a1, &t, kCombineReplace);
  // The source's order is b, then a. Cloning walks that order and puts each copy at the front, so
  // the copy's order is a, then b.
  ASSERT_EQ(root->firstChild, b);

  g_tag.copied = 0;
  Frame* copy = CloneFrameHierarchy(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g_tag.copied, 4);
  // After a clone, each source's root pointer leads to its copy. Those pointers are the map from
  // old to new, and they have to be read before UpdateFrameRoot restores them.
  EXPECT_EQ(root->root, copy);
  Frame* copyA = a->root;
  Frame* copyB = b->root;
  ASSERT_EQ(copy->firstChild, copyA);
  EXPECT_EQ(copyA->nextSibling, copyB);
  EXPECT_EQ(copyB->nextSibling, nullptr);
  EXPECT_EQ(copyA->firstChild, a1->root);
  EXPECT_EQ(Tag(copyA), 2);
  EXPECT_EQ(Tag(a1->root), 4);
  for (Frame* f : {copy, copyA, copyB, a1->root}) EXPECT_EQ(f->root == copy || f == copy, true);
  // Gives the sources their true root again. Until then, whatever follows their root pointers ends
  // up in the copy.
  UpdateFrameRoot(root);
  for (Frame* f : {root, a, b, a1}) EXPECT_EQ(f->root, root);

  SyncDirtyFrames();
  ExpectPosition(&a1->root->world, 0, 0, 0);  // a1->root is root again
  // Reaches the copy of a1 by way of the copy of a, which comes first in the reversed order. Its
  // translation of 7 was cloned along with it.
  ExpectPosition(&copy->firstChild->firstChild->world, 0, 0, 7);
  DestroyFrameHierarchy(copy);
  DestroyFrameHierarchy(root);
}

TEST_F(FrameTest, FailedCloneOrCreateLeavesNothingBehind) {
  Frame* root = CreateFrame();
  Frame* a = Child(root);
  Child(a);
  Child(root);
  const std::size_t live = memory_.liveBlocks();
  const int constructed = g_tag.constructed;
  const int destructed = g_tag.destructed;

  // The hierarchy has four frames, so refusing calls 0 to 3 makes the clone fail at each frame in
  // turn, with zero to three copies already made and to be undone.
  for (int failAt = 0; failAt < 4; ++failAt) {
    g_tag.calls = 0;
    g_tag.failConstructAt = failAt;
    EXPECT_EQ(CloneFrameHierarchy(root), nullptr) << failAt;
    // Each copy whose tag was constructed before the failure must also be destructed. The starting
    // counts can be taken once, as both sides grow equally.
    EXPECT_EQ(g_tag.constructed - constructed, g_tag.destructed - destructed) << failAt;
    EXPECT_EQ(memory_.liveBlocks(), live) << failAt;
    for (Frame* f = root; f != nullptr; f = f->firstChild) EXPECT_EQ(f->root, root);
  }
  g_tag.failConstructAt = -1;
  // Now memory fails instead of the plug-in. Four frames need at least four allocations, so zero
  // to three successes can never be enough.
  for (long successes = 0; successes < 4; ++successes) {
    memory_.failAfter(successes);
    EXPECT_EQ(CloneFrameHierarchy(root), nullptr) << successes;
    memory_.failNone();
    EXPECT_EQ(memory_.liveBlocks(), live) << successes;
    // A successful clone leaves this pointing to the copy; a failed one must put it back, or it
    // would lead to freed memory.
    EXPECT_EQ(a->root, root);
  }

  g_tag.calls = 0;
  g_tag.failConstructAt = 0;
  // The frame's memory is already allocated when the plug-in refuses, so it must be given back.
  EXPECT_EQ(CreateFrame(), nullptr);
  EXPECT_EQ(memory_.liveBlocks(), live);
  g_tag.failConstructAt = -1;
  DestroyFrameHierarchy(root);
}

TEST_F(FrameTest, DestroyLeavesNoPointerToFreedFrames) {
  Frame* root = CreateFrame();
  Frame* middle = Child(root);
  Frame* left = Child(middle);
  Frame* right = Child(middle);
  const Vec3 t{2, 0, 0};
  TranslateFrame(left, &t, kCombineReplace);
  Probe probe;
  InitProbe(probe);
  AttachObjectToFrame(&probe, middle);
  SyncDirtyFrames();

  // The children of a destroyed frame become roots placed by their models.
  EXPECT_TRUE(DestroyFrame(middle));
  EXPECT_EQ(probe.header.frame, nullptr);
  EXPECT_EQ(root->firstChild, nullptr);
  for (Frame* f : {left, right}) {
    EXPECT_EQ(f->parent, nullptr);
    EXPECT_EQ(f->root, f);
    EXPECT_EQ(f->nextSibling, nullptr);
  }
  SyncDirtyFrames();
  // left keeps its model translation of (2, 0, 0), which is now its world position because nothing
  // stands above it.
  ExpectPosition(&left->world, 2, 0, 0);
  // The probe's frame is already gone. Detaching it once more must do no harm and leave it fit to
  // be attached again.
  DetachObjectFromFrame(&probe);
  AttachObjectToFrame(&probe, left);

  // A subtree destroyed under a parent leaves the parent's children intact.
  AddChildFrame(root, left);
  // Goes in front of left, so root's list is keep, then left. Destroying left must therefore
  // repair keep's nextSibling, not root's firstChild.
  Frame* keep = Child(root);
  Frame* deep = Child(left);
  Child(deep);
  EXPECT_TRUE(DestroyFrameHierarchy(left));
  EXPECT_EQ(probe.header.frame, nullptr);
  EXPECT_EQ(root->firstChild, keep);
  EXPECT_EQ(keep->nextSibling, nullptr);
  // Walks what remains of the hierarchy after the removal, where a leftover link would lead into a
  // freed frame.
  SyncDirtyFrames();
  EXPECT_TRUE(DestroyFrameHierarchy(root));
  EXPECT_TRUE(DestroyFrame(right));
  // A null hierarchy counts as destroyed, not as an error.
  EXPECT_TRUE(DestroyFrameHierarchy(nullptr));
  EXPECT_EQ(DirtyRingLength(), 0);
}

TEST_F(FrameTest, ObjectRingSurvivesDetachingTwice) {
  Frame* frame = CreateFrame();
  Probe p[3];
  for (Probe& probe : p) {
    InitProbe(probe);
    AttachObjectToFrame(&probe, frame);
  }
  DetachObjectFromFrame(&p[1]);
  // The first detach must leave the link harmless. If it still pointed to its old neighbours, this
  // second one would write into the ring of the other two objects, which has to keep its count of
  // 2.
  DetachObjectFromFrame(&p[1]);
  int count = 0;
  ForEachFrameObject(
      frame,
      [](void* object, void* data) -> void* {
        ++*static_cast<int*>(data);
        return object;
      },
      &count);
  EXPECT_EQ(count, 2);
  // Re-attaching a detached object (its frame pointer still set) works too.
  AttachObjectToFrame(&p[1], frame);
  count = 0;
  ForEachFrameObject(
      frame,
      [](void* object, void* data) -> void* {
        ++*static_cast<int*>(data);
        return object;
      },
      &count);
  EXPECT_EQ(count, 3);
  DestroyFrame(frame);
  for (Probe& probe : p) EXPECT_EQ(probe.header.frame, nullptr);
}

// --- frame lists --------------------------------------------------------

std::vector<std::uint8_t> FrameListBytes(const std::vector<chunkwriter::FrameRecord>& records, bool tagged = false) {
  chunkwriter::ChunkWriter w;
  chunkwriter::frameListChunk(w, records, [&](chunkwriter::ChunkWriter& c, std::size_t i) {
    if (!tagged) {
      c.emptyExtension();
      return;
    }
    c.extensionChunk([&](chunkwriter::ChunkWriter& e) {
      const std::int32_t value = static_cast<std::int32_t>(100 + i);
      e.subChunk(kTagPluginId, {reinterpret_cast<const std::uint8_t*>(&value), 4});
    });
  });
  return w.take();
}

// Opens the bytes, finds the frame-list chunk and reads it inside its length;
// *left gets what the read left of that length.
FrameList* ReadList(std::vector<std::uint8_t>& bytes, FrameList* list, std::uint32_t* left = nullptr) {
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
  if (stream == nullptr) return nullptr;
  std::uint32_t length = 0, version = 0;
  FrameList* result = nullptr;
  if (FindChunk(stream, kChunkFrameList, &length, &version)) result = ReadFrameList(stream, list, &length);
  if (left) *left = length;
  CloseStream(stream, nullptr);
  return result;
}

void DestroyList(FrameList* list) {
  // Runs backwards because a parent stands before its children in the list. Destroying a root also
  // frees its descendants, and those have higher indices and were already looked at. Going
  // forwards, the loop would read parent from freed frames.
  for (std::int32_t i = list->count - 1; i >= 0; --i) {
    if (list->frames[i]->parent == nullptr) DestroyFrameHierarchy(list->frames[i]);
  }
  FreeFrameList(list);
}

TEST_F(FrameTest, FrameListReadsHierarchyMarkedDirty) {
  chunkwriter::FrameRecord root, child, second;
  root.position[0] = 5;
  child.position[0] = 1;
  child.parent = 0;
  second.parent = 0;
  // Axes of length 2 still stand at right angles but are not of unit length, so the matrix read
  // from them must not carry the normal flag. The test expects neither type flag.
  for (float* axis : {second.right, second.up, second.at}) {
    for (int k = 0; k < 3; ++k) axis[k] *= 2;
  }
  auto bytes = FrameListBytes({root, child, second}, true);
  FrameList list{};
  // Starts at 1 so that the 0 expected below proves it was written.
  std::uint32_t left = 1;
  ASSERT_EQ(ReadList(bytes, &list, &left), &list);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(left, 0u) << "the whole chunk was read";
  Frame** f = list.frames;
  EXPECT_EQ(f[0]->parent, nullptr);
  EXPECT_EQ(f[1]->parent, f[0]);
  EXPECT_EQ(f[2]->parent, f[0]);
  // Frames are linked in list order, each at the front, so the later record comes first among the
  // children.
  EXPECT_EQ(f[0]->firstChild, f[2]);
  EXPECT_EQ(f[2]->nextSibling, f[1]);
  EXPECT_EQ(f[1]->model.flags & kMatrixTypeFlags, kMatrixNormal | kMatrixOrthogonal);
  EXPECT_EQ(f[2]->model.flags & kMatrixTypeFlags, 0u);
  EXPECT_EQ(Tag(f[0]), 100);
  EXPECT_EQ(Tag(f[2]), 102);
  SyncDirtyFrames();
  ExpectPosition(&f[0]->world, 5, 0, 0);
  // The root's 5 plus the child's own 1.
  ExpectPosition(&f[1]->world, 6, 0, 0);
  DestroyList(&list);
  EXPECT_EQ(list.frames, nullptr);
}

TEST_F(FrameTest, LongFrameChainReadsSyncsAndGoes) {
  std::vector<chunkwriter::FrameRecord> chain(3000);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // Record 0 gets -1, which means no parent, and record i hangs below record i - 1. The result
    // is 3000 levels deep, so a walk that recursed once per level would need that many calls on
    // the stack.
    chain[i].parent = static_cast<std::int32_t>(i) - 1;
    chain[i].position[1] = 1;
  }
  auto bytes = FrameListBytes(chain);
  const std::size_t live = memory_.liveBlocks();
  FrameList list{};
  ASSERT_EQ(ReadList(bytes, &list), &list);
  ASSERT_EQ(list.count, 3000);
  SyncDirtyFrames();
  // Each level adds 1 along y. Whole numbers of this size add exactly in float, so the small
  // tolerance still holds.
  ExpectPosition(&list.frames[2999]->world, 0, 3000, 0);
  Frame* copy = CloneFrameHierarchy(list.frames[0]);
  ASSERT_NE(copy, nullptr);
  // The sources' roots point into the copy, so they must be restored before the copy is destroyed.
  UpdateFrameRoot(list.frames[0]);
  EXPECT_TRUE(DestroyFrameHierarchy(copy));
  DestroyList(&list);
  EXPECT_EQ(memory_.liveBlocks(), live);
}

TEST_F(FrameTest, EmptyFrameListReadsAsNoFrames) {
  auto bytes = FrameListBytes({});
  FrameList list{};
  ASSERT_EQ(ReadList(bytes, &list), &list);
  // An empty list is a success: the returned pointer tells it from a failed read, not the count.
  EXPECT_EQ(list.count, 0);
  FreeFrameList(&list);
}

TEST_F(FrameTest, StructBytesBeyondTheRecordsAreSkipped) {
  // A struct chunk longer than its count needs: the extensions start where
  // the chunk's length says, not after the last record read.
  chunkwriter::FrameRecord root, extra;
  extra.parent = 0;
  chunkwriter::ChunkWriter w;
  w.chunk(chunkwriter::kChunkFrameList, [&](chunkwriter::ChunkWriter& c) {
    // Claims one frame but writes two records. Reading on right after the first would take the
    // second record for a chunk header and miss the tag.
    chunkwriter::frameListStruct(c, 1, std::vector<chunkwriter::FrameRecord>{root, extra});
    c.extensionChunk([&](chunkwriter::ChunkWriter& e) {
      const std::int32_t value = 100;
      e.subChunk(kTagPluginId, {reinterpret_cast<const std::uint8_t*>(&value), 4});
    });
  });
  auto bytes = w.take();
  FrameList list{};
  ASSERT_EQ(ReadList(bytes, &list), &list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(Tag(list.frames[0]), 100);
  DestroyList(&list);
}

TEST_F(FrameTest, BrokenFrameListsAreRefusedWithoutLeaks) {
  using chunkwriter::ChunkWriter;
  using chunkwriter::FrameRecord;
  FrameRecord root, child;
  child.parent = 0;
  // Two records, indices 0 and 1. Parent 1 is the second record itself, 2 lies past the end, and
  // -2 is below the -1 that means no parent.
  auto withParent = [](std::int32_t parent) {
    FrameRecord a, b;
    b.parent = parent;
    return std::vector<FrameRecord>{a, b};
  };
  // The count is written as given, whatever the number of records, while the extensions follow the
  // records. That lets a case claim more frames than it holds.
  auto structOnly = [](std::int32_t count, std::vector<FrameRecord> records) {
    ChunkWriter w;
    w.chunk(chunkwriter::kChunkFrameList, [&](ChunkWriter& c) {
      chunkwriter::frameListStruct(c, count, records);
      for (std::size_t i = 0; i < records.size(); ++i) c.emptyExtension();
    });
    return w.take();
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"negative count", structOnly(-1, {root})});
  cases.push_back({"count beyond the struct", structOnly(3, {root, child})});
  // At 56 bytes a record this count would need about 120 GB, far more than the struct chunk holds.
  cases.push_back({"huge count", structOnly(0x7FFFFFFF, {root})});
  cases.push_back({"own index as parent", FrameListBytes(withParent(1))});
  cases.push_back({"later parent", FrameListBytes(withParent(2))});
  cases.push_back({"parent below -1", FrameListBytes(withParent(-2))});
  {
    auto bytes = FrameListBytes({root, child});
    // Twelve bytes are one chunk header, which is all an empty extension consists of.
    bytes.resize(bytes.size() - 12);  // the last extension chunk is missing
    cases.push_back({"missing extension", bytes});
  }
  {
    auto bytes = FrameListBytes({root, child});
    // Two chunk headers of 12, the count of 4, the first record of 56 and 20 bytes of the second
    // make 104. The headers still announce the full length.
    bytes.resize(12 + 12 + 4 + 56 + 20);  // cut inside the second record
    cases.push_back({"cut record", bytes});
  }
  {
    auto bytes = FrameListBytes({root, child});
    // A chunk header holds type, length and version, four bytes each. Skipping the outer header's
    // 12 bytes and then 8 more reaches the struct's version, lowest byte first.
    bytes[12 + 8] = 0x0F;  // struct chunk stamp 0x30F: too old
    bytes[12 + 9] = 0x03;
    bytes[12 + 10] = 0;
    bytes[12 + 11] = 0;
    cases.push_back({"old struct version", bytes});
  }
  {
    ChunkWriter w;
    // The struct holds two bytes, but the frame count alone takes four.
    w.chunk(chunkwriter::kChunkFrameList, [&](ChunkWriter& c) { c.structChunk([](ChunkWriter& s) { s.u16(1); }); });
    cases.push_back({"struct shorter than its count", w.take()});
  }
  cases.push_back({"plug-in refuses its data", FrameListBytes({root, child}, true)});
  {
    FrameRecord bad = child;
    bad.up[1] = NAN;  // every tolerance test is false for NaN
    cases.push_back({"NaN in a matrix", FrameListBytes({root, bad})});
    bad = child;
    bad.position[2] = INFINITY;
    cases.push_back({"infinite position", FrameListBytes({root, bad})});
  }
  {
    // The chunk's length ends after the struct: the extensions that follow belong to something else.
    auto bytes = FrameListBytes({root});
    // Overwrites the outer chunk's length with 72: the struct's header, its count and one record.
    // The value fits in the lowest byte, so the other three are cleared.
    bytes[4] = 12 + 4 + 56;
    bytes[5] = bytes[6] = bytes[7] = 0;
    cases.push_back({"extension beyond the frame list", bytes});
  }
  {
    // No struct chunk inside; the next object's struct must not be taken for it.
    ChunkWriter w;
    w.chunk(chunkwriter::kChunkFrameList, [](ChunkWriter& c) { c.emptyExtension(); });
    chunkwriter::frameListStruct(w, 1, std::vector<FrameRecord>{root});
    w.emptyExtension();
    cases.push_back({"frame list without its struct", w.take()});
  }

  for (Case& c : cases) {
    // The case is picked by its name, so the text here must match the one in the table.
    g_tag.failRead = std::string(c.name) == "plug-in refuses its data";
    const std::size_t live = memory_.liveBlocks();
    const int constructed = g_tag.constructed;
    const int destructed = g_tag.destructed;
    // Recognisable junk: a refused read must leave the caller's list as it was, which the count of
    // 77 shows.
    FrameList list{reinterpret_cast<Frame**>(0x1), 77};
    EXPECT_EQ(ReadList(c.bytes, &list), nullptr) << c.name;
    EXPECT_EQ(list.count, 77) << c.name;
    EXPECT_EQ(memory_.liveBlocks(), live) << c.name;
    EXPECT_EQ(g_tag.constructed - constructed, g_tag.destructed - destructed) << c.name;
    // Frames read before the fault may already be marked dirty. They must leave the ring before
    // they are freed.
    EXPECT_EQ(DirtyRingLength(), 0) << c.name;
  }
  g_tag.failRead = false;

  // Running out of memory part-way gives nothing back either.
  for (long successes = 0; successes < 4; ++successes) {
    auto bytes = FrameListBytes({root, child, child});
    const std::size_t live = memory_.liveBlocks();
    FrameList list{};
    memory_.failAfter(successes + 1);  // the stream record itself comes first
    FrameList* result = ReadList(bytes, &list);
    memory_.failNone();
    // Enough allocations may have succeeded for a complete read. The list is then destroyed, so
    // that both outcomes must end at the same number of live blocks.
    if (result != nullptr) DestroyList(&list);
    EXPECT_EQ(memory_.liveBlocks(), live) << successes;
  }
}

}  // namespace
