// The plug-in registry: offsets, callbacks and their order, refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/kernel/engine.h"
#include "tests/support/fake_device.h"

namespace {

// The callbacks are plain function pointers without a user argument, so they report through this
// log. It is emptied in SetUp so that each fixture test sees just its own calls.
std::vector<std::string> g_calls;
// Holds the N of the constructor that has to fail. Zero matches none, because the callbacks are
// instantiated with 1 to 3.
int g_failingConstructor = 0;

// Built with snprintf: GCC 12 warns falsely (-Wrestrict) on "c" + std::to_string(n) here.
std::string Tag(char kind, int n) {
  // The longest int takes 11 characters, so with the kind letter and the terminator 13 of the 16
  // bytes are used.
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", kind, n);
  return text;
}

// N is a template argument because the callback signature has no room for an identity; each
// instantiation is a distinct function with its own tag.
template <int N>
void* Construct(void* object, std::int32_t offset, std::int32_t size) {
  // Logged before the failure check, so a constructor that refuses still shows up in the order the
  // tests compare.
  g_calls.push_back(Tag('c', N));
  if (N == g_failingConstructor) return nullptr;
  *reinterpret_cast<int*>(static_cast<char*>(object) + offset) = N;
  EXPECT_GT(size, 0);
  return object;
}

template <int N>
void* Destruct(void* object, std::int32_t, std::int32_t) {
  g_calls.push_back(Tag('d', N));
  return object;
}

// Adds 100 to the value it copies, so a block filled by the copier can be told from one filled by
// a constructor: 2 arrives as 102.
template <int N>
void* Copy(void* destination, const void* source, std::int32_t offset, std::int32_t) {
  g_calls.push_back(Tag('k', N));
  *reinterpret_cast<int*>(static_cast<char*>(destination) + offset) =
      *reinterpret_cast<const int*>(static_cast<const char*>(source) + offset) + 100;
  return destination;
}

class PluginRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_failingConstructor = 0;
    // Attaching needs an initialised engine that is not yet open, so the fixture stops at
    // InitEngine and the tests attach from there.
    ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  }
  void TearDown() override {
    // TermEngine writes to the registries that were attached to, so they are fixture members and
    // still alive here, not locals of a test.
    EXPECT_TRUE(TermEngine());
    // Every registry goes back to its base size with no entries.
    EXPECT_EQ(registry.size, 24);
    EXPECT_EQ(registry.firstEntry, nullptr);
  }
  void attachThree() {
    // A 4-byte request takes a whole 8-byte block, so the offsets go up by 8 and the registry ends
    // at 24 + 3 * 8 = 48.
    ASSERT_EQ(AttachPluginData(&registry, 4, 1, Construct<1>, Destruct<1>, Copy<1>), 24);
    ASSERT_EQ(AttachPluginData(&registry, 4, 2, Construct<2>, Destruct<2>, Copy<2>), 32);
    ASSERT_EQ(AttachPluginData(&registry, 4, 3, Construct<3>, Destruct<3>, Copy<3>), 40);
  }
  // Registries outlive TermEngine, which resets them.
  PluginRegistry registry = MakePluginRegistry(24);
  PluginRegistry odd = MakePluginRegistry(20);
};

}  // namespace

// Blocks are rounded to 8 bytes on 64-bit (4 on the original 32-bit target,
// which gave offsets 24, 28, 36 and a size of 44 for the same sizes).
TEST_F(PluginRegistryTest, OffsetsAreRoundedToEightBytes) {
  // Sizes 1, 5 and 8 each take 8 bytes: 24 to 32, 32 to 40 and 40 to 48.
  EXPECT_EQ(AttachPluginData(&registry, 1, 0x10, nullptr, nullptr, nullptr), 24);
  EXPECT_EQ(AttachPluginData(&registry, 5, 0x11, nullptr, nullptr, nullptr), 32);
  EXPECT_EQ(AttachPluginData(&registry, 8, 0x12, nullptr, nullptr, nullptr), 40);
  EXPECT_EQ(registry.size, 48);
  EXPECT_EQ(FindPluginOffset(&registry, 0x11), 32);
  EXPECT_EQ(FindPluginOffset(&registry, 0x99), -1);
  // A registry whose base size is not a multiple of 8 still hands out aligned blocks.
  EXPECT_EQ(AttachPluginData(&odd, 4, 1, nullptr, nullptr, nullptr), 24);
  // The base of 20 is first rounded up to 24, and the 8-byte block then ends at 32.
  EXPECT_EQ(odd.size, 32);
}

TEST_F(PluginRegistryTest, AttachingTheSameIdAgain) {
  ASSERT_EQ(AttachPluginData(&registry, 8, 0x20, nullptr, nullptr, nullptr), 24);
  ASSERT_EQ(AttachPluginData(&registry, 8, 0x21, nullptr, nullptr, nullptr), 32);
  // Same or smaller size: the first offset, nothing grows.
  EXPECT_EQ(AttachPluginData(&registry, 8, 0x20, nullptr, nullptr, nullptr), 24);
  EXPECT_EQ(AttachPluginData(&registry, 2, 0x20, nullptr, nullptr, nullptr), 24);
  // Still the base of 24 plus the two blocks of 8 from the first attachments.
  EXPECT_EQ(registry.size, 40);
  // Larger: the old block is too small, so the attachment is refused.
  EXPECT_EQ(AttachPluginData(&registry, 16, 0x20, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(registry.size, 40);
}

TEST_F(PluginRegistryTest, MaximumSizeAndBadSizesAreRefused) {
  registry.maximumSize = 40;
  // 24 + 16 reaches the limit of 40 exactly and is accepted; the single byte asked for next would
  // pass it.
  EXPECT_EQ(AttachPluginData(&registry, 16, 1, nullptr, nullptr, nullptr), 24);
  EXPECT_EQ(AttachPluginData(&registry, 1, 2, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(AttachPluginData(&registry, -4, 3, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(AttachPluginData(nullptr, 4, 4, nullptr, nullptr, nullptr), -1);
  registry.maximumSize = 0;
  // Added to the current size of 40 this gives 0x80000018, past the largest signed 32-bit value.
  EXPECT_EQ(AttachPluginData(&registry, 0x7ffffff0, 5, nullptr, nullptr, nullptr), -1) << "size would overflow";
  EXPECT_EQ(registry.size, 40);
}

TEST_F(PluginRegistryTest, ConstructorsInOrderDestructorsInReverseCopiersInOrder) {
  attachThree();
  // Room for the base of 24 and three 8-byte blocks. The alignment matters because the callbacks
  // write ints through a cast pointer.
  alignas(8) char a[48] = {}, b[48] = {};
  EXPECT_EQ(ConstructPlugins(&registry, a), &registry);
  EXPECT_EQ(DestructPlugins(&registry, a), &registry);
  // Destruct leaves the memory alone, so the values written by the constructors are still in a
  // when the copiers read them.
  EXPECT_EQ(CopyPlugins(&registry, b, a), &registry);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c1", "c2", "c3", "d3", "d2", "d1", "k1", "k2", "k3"}));
  EXPECT_EQ(*reinterpret_cast<int*>(b + 32), 102);
}

TEST_F(PluginRegistryTest, FailedConstructorRollsBackOnlyThoseBeforeIt) {
  attachThree();
  alignas(8) char object[48] = {};
  g_failingConstructor = 2;
  EXPECT_EQ(ConstructPlugins(&registry, object), nullptr);
  // The constructor that failed gets no destructor call of its own: c2 is logged, d2 is not.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c1", "c2", "d1"}));
  g_calls.clear();
  g_failingConstructor = 3;
  EXPECT_EQ(ConstructPlugins(&registry, object), nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c1", "c2", "c3", "d2", "d1"}));
}

TEST_F(PluginRegistryTest, MissingCallbacksBecomeNoOps) {
  ASSERT_EQ(AttachPluginData(&registry, 4, 7, nullptr, nullptr, nullptr), 24);
  PluginEntry* entry = FindPluginEntry(&registry, 7);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->constructor, NoOpPluginCallback);
  EXPECT_EQ(entry->destructor, NoOpPluginCallback);
  EXPECT_EQ(entry->copier, NoOpPluginCopier);
  EXPECT_EQ(entry->read, nullptr);
  EXPECT_EQ(entry->rights, nullptr);
  EXPECT_EQ(entry->owner, &registry);
  // 24 bytes of base plus one 8-byte block. The contents stay uninitialised, since the no-op
  // constructor has nothing to fill in.
  char object[32];
  EXPECT_EQ(ConstructPlugins(&registry, object), &registry);
}

TEST_F(PluginRegistryTest, AttachIsRefusedWhileAnInstanceIsOpen) {
  test_support::FakeDevice device;
  void* window[1] = {nullptr};
  ASSERT_TRUE(OpenEngine(window));
  // The refusal covers a registry owned by the test as well as the engine's own one, and the size
  // stays at its base.
  EXPECT_EQ(AttachPluginData(&registry, 4, 1, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(RegisterEnginePlugin(4, 0x7200, nullptr, nullptr), -1);
  EXPECT_EQ(registry.size, 24);
  ASSERT_TRUE(CloseEngine());
}

// A plain TEST without the fixture, so InitEngine has not run when the attachment is tried.
TEST(PluginRegistryClosed, AttachWithoutAnOpenRegistryFails) {
  PluginRegistry registry = MakePluginRegistry(16);
  EXPECT_EQ(AttachPluginData(&registry, 4, 1, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(registry.size, 16);
}
