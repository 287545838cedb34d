/*
 * Builds small node graphs, compiles them with UnlockPipeline and checks the resulting cluster
 * layout, error code or callback order, then runs packets through them. A pipeline is edited while
 * locked, and only an unlocked one executes, so the tests go from locked() through add() and
 * link() to UnlockPipeline and ExecutePipeline. The fixture owns the definitions and pipelines
 * made through it and destroys the pipelines first, since their nodes point at the definitions.
 * Describe turns a compiled pipeline into text and SlotSummary does so for a packet in flight,
 * which lets whole states be compared as strings. The closing tests drive the pipeline heap and
 * the record sort directly.
 */
#include "engine/core/pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/kernel/engine.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tests/support/test_nodes.h"

using test_support::ClearError;
using test_support::ErrorCode;

namespace {

using test_support::TestNodeDef;
using test_support::TestNodeVisits;
using test_support::TestOutput;

// Three cluster types in one array, so that their addresses ascend A, B, C.
const ClusterDefinition kTestClusters[3] = {{"A.def", 7, {0, 0}}, {"B.def", 0, {0, 0}}, {"C.def", 0, {0, 0}}};
// Pointers into one array have a defined order, which the test of the input table relies on when
// it expects A before B.
const ClusterDefinition* const A = &kTestClusters[0];
const ClusterDefinition* const B = &kTestClusters[1];
const ClusterDefinition* const C = &kTestClusters[2];

constexpr auto V = kClusterMadeValid;
constexpr auto I = kClusterInvalid;
constexpr auto N = kClusterNoChange;
constexpr auto DW = kClusterDontWant;
constexpr auto REQ = kClusterRequired;
constexpr auto OPT = kClusterOptional;

class PipelineTest : public test_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The visit log and the error code outlive a single test, so both are cleared before each one.
    TestNodeVisits().clear();
    ClearError();
  }
  void TearDown() override {
    // Pipelines go before the definitions their nodes point to, and both go before the base
    // fixture's own teardown.
    for (Pipeline* p : pipelines_) DestroyPipeline(p);
    defs_.clear();
    EngineFixture::TearDown();
  }
  TestNodeDef* def(std::string name, std::vector<std::pair<const ClusterDefinition*, ClusterRequirement>> clusters,
                   std::vector<TestOutput> outputs = {}) {
    // Each definition is held through a unique_ptr, so the pointer handed out stays valid when the
    // vector grows. It lives until TearDown.
    defs_.push_back(std::make_unique<TestNodeDef>(std::move(name), std::move(clusters), std::move(outputs)));
    return defs_.back().get();
  }
  Pipeline* locked() {
    Pipeline* p = CreatePipeline();
    EXPECT_NE(LockPipeline(p), nullptr);
    // Registers the pipeline for TearDown. A test that destroys it itself must take it off this
    // list, or it would be destroyed twice.
    pipelines_.push_back(p);
    return p;
  }
  // Appends one node, fed by output 0 of the node before it unless told not
  // to (or that output is taken); returns its index.
  std::int32_t add(Pipeline* p, TestNodeDef* d, bool fromPrevious = true) {
    std::int32_t index = -1;
    // The definitions are a variable argument list that a null pointer ends. EXPECT is used
    // because ASSERT compiles only in functions returning void.
    EXPECT_NE(AddPipelineFragment(p, &index, d->get(), nullptr), nullptr);
    if (fromPrevious && index > 0) {
      PipelineNode& previous = p->nodes[index - 1];
      // A negative entry means the output is not connected; any other value is the index of the
      // node it feeds.
      if (previous.outputCount > 0 && previous.outputs[0] < 0) link(p, index - 1, 0, index);
    }
    return index;
  }
  void link(Pipeline* p, std::int32_t from, std::uint32_t output, std::int32_t to) {
    ASSERT_NE(AddPipelinePath(p, &p->nodes[from].outputs[output], &p->nodes[to]), nullptr);
  }

  std::vector<std::unique_ptr<TestNodeDef>> defs_;
  std::vector<Pipeline*> pipelines_;
};

// "Name:A0B- ..." per node (the slot of each cluster of interest, - when it
// does not live there), the slot count, and the input-cluster table.
std::string Describe(const Pipeline* p) {
  std::string s;
  for (std::uint32_t i = 0; i < p->nodeCount; ++i) {
    const PipelineNode& n = p->nodes[i];
    if (i > 0) s += ' ';
    s += n.definition->name;
    s += ':';
    for (std::uint32_t j = 0; j < n.definition->clusterCount; ++j) {
      s += n.definition->clusters[j].cluster->name[0];
      // clusterMap runs parallel to the definition's cluster list: entry j is the slot of the j-th
      // cluster, and a negative one means it has no slot at this node.
      s += n.clusterMap[j] < 0 ? std::string("-") : std::to_string(n.clusterMap[j]);
    }
    std::string live;
    for (std::uint32_t slot = 0; slot < p->slotCount; ++slot) {
      // slotTable covers every slot of the pipeline, so it also shows clusters that pass through a
      // node which does not list them.
      if (n.slotTable[slot] == nullptr) continue;
      live += n.slotTable[slot]->definition->name[0];
      live += std::to_string(slot);
    }
    if (!live.empty()) {
      s += '[';
      s += live;
      s += ']';
    }
  }
  s += " | slots ";
  s += std::to_string(p->slotCount);
  s += " | in";
  for (std::uint32_t r = 0; r < p->inputClusterCount; ++r) {
    const InputClusterRecord& rec = p->inputClusters[r];
    s += ' ';
    s += rec.definition->name[0];
    // An input record is written as name, requirement and slot: "Ar1" is cluster A, required, in
    // slot 1.
    s += rec.requirement == REQ ? 'r' : 'o';
    s += std::to_string(rec.slot);
  }
  return s;
}

TEST_F(PipelineTest, CompileGivesTheExpectedClusterLayouts) {
  struct Case {
    const char* what;
    // The graph is built inside the loop, not with the table, so each pipeline is created only
    // when its case runs.
    std::function<Pipeline*()> build;
    const char* layout;
  };
  const std::vector<Case> cases = {
      {"a made cluster reaches its user",
       [&] {
         Pipeline* p = locked();
         add(p, def("Make", {{A, DW}}, {{"o", {V}}}));
         add(p, def("Use", {{A, REQ}}));
         return p;
       },
       "Make:A0[A0] Use:A0[A0] | slots 1 | in"},
      {"lifetimes that do not overlap share slot 0",
       [&] {
         // UseA's output marks A invalid, which ends its life there. Slot 0 is free again by the
         // time MakeB creates B, so one slot serves both.
         Pipeline* p = locked();
         add(p, def("MakeA", {{A, DW}}, {{"o", {V}}}));
         add(p, def("UseA", {{A, REQ}}, {{"o", {I}}}));
         add(p, def("MakeB", {{B, DW}}, {{"o", {V}}}));
         add(p, def("UseB", {{B, REQ}}));
         return p;
       },
       "MakeA:A0[A0] UseA:A0[A0] MakeB:B0[B0] UseB:B0[B0] | slots 1"
       " | in"},
      {"a node without interest passes a cluster through",
       [&] {
         // Relay lists no clusters. The third value of its output, N, applies to those it does not
         // list, so A keeps slot 0 on the way to UseA.
         Pipeline* p = locked();
         add(p, def("MakeA", {{A, DW}}, {{"o", {V}}}));
         add(p, def("Relay", {}, {{"o", {}, N}}));
         add(p, def("UseA", {{A, REQ}}));
         return p;
       },
       "MakeA:A0[A0] Relay:[A0] UseA:A0[A0] | slots 1 | in"},
      {"clusters live together take separate slots",
       [&] {
         // Both clusters travel on the same edge, so neither can reuse the other's slot.
         Pipeline* p = locked();
         add(p, def("MakeAB", {{A, DW}, {B, DW}}, {{"o", {V, V}}}));
         add(p, def("UseAB", {{A, REQ}, {B, REQ}}));
         return p;
       },
       "MakeAB:A0B1[A0B1] UseAB:A0B1[A0B1] | slots 2 | in"},
      {"what the entry needs from outside is listed in address order",
       [&] {
         // Slots follow the order of the entry's list, giving B slot 0 and A slot 1, while the
         // input table is sorted by address and names A first. UseB does not list A, so A is no
         // longer live there.
         Pipeline* p = locked();
         add(p, def("Entry", {{B, OPT}, {A, REQ}}, {{"o", {N, N}}}));
         add(p, def("UseB", {{B, OPT}}));
         return p;
       },
       "Entry:B0A1[B0A1] UseB:B0[B0] | slots 2 | in Ar1 Bo0"},
      {"a downstream requirement makes the entry's optional input required",
       [&] {
         // Entry could do without C, but it passes C on unchanged to a node that cannot. The
         // caller has to supply it, so the record reads r and not o.
         Pipeline* p = locked();
         add(p, def("Entry", {{C, OPT}}, {{"o", {N}}}));
         add(p, def("NeedC", {{C, REQ}}));
         return p;
       },
       "Entry:C0[C0] NeedC:C0[C0] | slots 1 | in Cr0"},
      {"an optional cluster no edge can deliver is dropped",
       [&] {
         // Start invalidates everything it does not list, so A cannot arrive. Because Opt only
         // wants it optionally, the compile succeeds and the map entry becomes "-".
         Pipeline* p = locked();
         add(p, def("Start", {}, {{"o", {}, I}}));
         add(p, def("Opt", {{A, OPT}}));
         return p;
       },
       "Start: Opt:A- | slots 0 | in"},
      {"an optional cluster delivered on one of two edges stays",
       [&] {
         Pipeline* p = locked();
         const std::int32_t s = add(p, def("Setup", {{A, DW}}, {{"with", {V}}, {"without", {I}}}));
         const std::int32_t m = add(p, def("Opt", {{A, OPT}}));
         // Both outputs of Setup now lead to Opt: add() connected output 0 and this connects
         // output 1. One delivering edge is enough to keep the slot, which may then arrive empty.
         link(p, s, 1, m);
         return p;
       },
       "Setup:A0[A0] Opt:A0[A0] | slots 1 | in"},
      {"nodes are ordered so that every node follows its inputs",
       [&] {
         Pipeline* p = locked();
         const std::int32_t e = add(p, def("Entry", {{A, DW}}, {{"a", {V}}, {"b", {V}}}));
         const std::int32_t late = add(p, def("Late", {{A, REQ}}));
         const std::int32_t mid = add(p, def("Mid", {}, {{"o", {}, N}}), false);
         link(p, e, 1, mid);
         // The nodes are added as Entry, Late, Mid, but Mid feeds Late and must come before it.
         // Unlocking reorders them, so indices returned by add() no longer hold afterwards.
         link(p, mid, 0, late);
         return p;
       },
       "Entry:A0[A0] Mid:[A0] Late:A0[A0] | slots 1 | in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipeline* p = c.build();
    // A successful unlock returns the pipeline itself; a failed one returns null, and the error
    // code is printed.
    ASSERT_EQ(UnlockPipeline(p), p) << ErrorCode();
    EXPECT_EQ(Describe(p), c.layout);
    EXPECT_EQ(p->editing, 0);
  }
}

TEST_F(PipelineTest, UnlockRefusesBadGraphsWithTheirErrors) {
  struct Case {
    const char* what;
    std::function<Pipeline*()> build;
    std::uint32_t error;
  };
  const std::vector<Case> cases = {
      {"two nodes feeding each other",
       [&] {
         Pipeline* p = locked();
         add(p, def("E", {}, {{"o", {}, N}}));
         const std::int32_t x = add(p, def("X", {}, {{"o", {}, N}}));
         const std::int32_t y = add(p, def("Y", {}, {{"o", {}, N}}));
         // add() has already linked E to X and X to Y, so this edge closes the loop. E still has
         // no input, which keeps the entry check from answering first.
         link(p, y, 0, x);
         return p;
       },
       ErrPipelineCycle},
      {"a node no edge reaches",
       [&] {
         Pipeline* p = locked();
         add(p, def("E", {}, {{"o", {}, N}}));
         // Passing false leaves E's output unconnected, so no edge leads to Lost.
         add(p, def("Lost", {}), false);
         return p;
       },
       ErrUnreachableNode},
      {"an entry with an input",
       [&] {
         Pipeline* p = locked();
         add(p, def("E", {}, {{"o", {}, N}}));
         const std::int32_t x = add(p, def("X", {}, {{"o", {}, N}}));
         // This feeds node 0 and also forms a loop, yet the expected error is the one about the
         // entry node.
         link(p, x, 0, 0);
         return p;
       },
       ErrBadEntryNode},
      {"a required cluster an output marks invalid",
       [&] {
         Pipeline* p = locked();
         add(p, def("E", {}, {{"o", {}, I}}));
         // An optional A would merely be dropped here, as in the layout test above; a required one
         // makes the compile fail.
         add(p, def("Need", {{A, REQ}}));
         return p;
       },
       ErrClusterNotDelivered},
      {"a cluster listed twice",
       [&] {
         Pipeline* p = locked();
         add(p, def("Twice", {{A, OPT}, {A, OPT}}));
         return p;
       },
       ErrClusterListedTwice},
      {"a null cluster",
       [&] {
         Pipeline* p = locked();
         add(p, def("Null", {{nullptr, OPT}}));
         return p;
       },
       ErrNullCluster},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipeline* p = c.build();
    const std::uint32_t nodes = p->nodeCount;
    // Clears codes left from building the graph, so the code read below comes from the unlock.
    ClearError();
    EXPECT_EQ(UnlockPipeline(p), nullptr);
    EXPECT_EQ(ErrorCode(), c.error);
    EXPECT_EQ(p->editing, 1) << "a failed unlock leaves the pipeline locked";
    EXPECT_EQ(p->nodeCount, nodes);
  }
}

TEST_F(PipelineTest, EditingOperationsRefuseWhatWouldBreakThePipeline) {
  Pipeline* p = locked();
  TestNodeDef* leaf = def("Leaf", {});
  TestNodeDef* step = def("Step", {{A, OPT}}, {{"o", {N}}});

  // A fragment whose earlier definition has no outputs is refused whole; one
  // whose last has none is fine.
  EXPECT_EQ(AddPipelineFragment(p, nullptr, step->get(), leaf->get(), step->get(), nullptr), nullptr);
  EXPECT_EQ(p->nodeCount, 0u);
  std::int32_t first = -1;
  ASSERT_EQ(AddPipelineFragment(p, &first, step->get(), leaf->get(), nullptr), p);
  EXPECT_EQ(first, 0);
  // Neighbours within a fragment are joined through output 0, so node 0 now names node 1.
  EXPECT_EQ(p->nodes[0].outputs[0], 1);

  // An output already connected is not connected again.
  EXPECT_EQ(AddPipelinePath(p, &p->nodes[0].outputs[0], &p->nodes[1]), nullptr);

  // Find by name, counting from the found node to the end.
  std::int32_t count = 0;
  EXPECT_EQ(FindPipelineNode(p, "Leaf", nullptr, &count), &p->nodes[1]);
  EXPECT_EQ(count, 1);
  // The search starts after the node given, so Step does not find itself. A failed search sets the
  // count to -1.
  EXPECT_EQ(FindPipelineNode(p, "Step", &p->nodes[0], &count), nullptr);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(FindNodeOutput(&p->nodes[0], "o"), &p->nodes[0].outputs[0]);
  EXPECT_EQ(FindNodeOutput(&p->nodes[0], "x"), nullptr);

  // Up to 64 nodes; the 65th is refused with 42 and changes nothing.
  while (p->nodeCount < kPipelineNodeLimit) ASSERT_NE(AddPipelineFragment(p, nullptr, leaf->get(), nullptr), nullptr);
  ClearError();
  EXPECT_EQ(AddPipelineFragment(p, nullptr, leaf->get(), nullptr), nullptr);
  EXPECT_EQ(ErrorCode(), ErrTooManyNodes);
  EXPECT_EQ(p->nodeCount, kPipelineNodeLimit);

  // Removing a node closes the gap and renumbers the outputs that named it.
  RemovePipelineNode(&p->nodes[1], p);
  EXPECT_EQ(p->nodeCount, kPipelineNodeLimit - 1);
  EXPECT_EQ(p->nodes[0].outputs[0], -1);
  EXPECT_STREQ(p->nodes[1].definition->name, "Leaf");

  // Editing needs a locked pipeline.
  Pipeline* open = CreatePipeline();
  pipelines_.push_back(open);
  ClearError();
  EXPECT_EQ(AddPipelineFragment(open, nullptr, leaf->get(), nullptr), nullptr);
  EXPECT_EQ(ErrorCode(), ErrPipelineNotLocked);
}

TEST_F(PipelineTest, RequestClusterGivesTheNodeItsOwnCopy) {
  Pipeline* p = locked();
  // C does not pass Make, so the request for it is dropped at the compile.
  TestNodeDef* make = def("Make", {{A, DW}, {B, DW}}, {{"o", {V, V}, I}});
  TestNodeDef* use = def("Use", {{A, REQ}});
  ASSERT_NE(AddPipelineFragment(p, nullptr, make->get(), use->get(), nullptr), nullptr);
  PipelineNode* node = &p->nodes[1];
  EXPECT_EQ(RequestCluster(p, node, A), nullptr) << "already listed";
  ASSERT_EQ(RequestCluster(p, node, B), p);
  NodeDefinition* copy = node->definition;
  // The node gets a private copy because the definition may be shared: adding B to the original
  // would change every node that uses it.
  EXPECT_NE(copy, use->get());
  EXPECT_EQ(copy->isCopy, 1);
  ASSERT_EQ(copy->clusterCount, 2u);
  EXPECT_EQ(copy->clusters[1].cluster, B);
  EXPECT_EQ(copy->requirements[1], OPT);
  EXPECT_STREQ(copy->name, "Use");
  ASSERT_EQ(RequestCluster(p, node, C), p) << "a second request replaces the first copy";
  // The definition is read through the node again, since the second request replaced the one that
  // copy points to. It now lists A, B and C.
  EXPECT_EQ(node->definition->clusterCount, 3u);
  ASSERT_EQ(UnlockPipeline(p), p);
  EXPECT_EQ(Describe(p), "Make:A0B1[A0B1] Use:A0B1C-[A0B1] | slots 2 | in");
  // Unlocking counts one reference for the copy and none for the original, which no node uses any
  // more.
  EXPECT_EQ(node->definition->refCount, 1);
  EXPECT_EQ(use->get()->refCount, 0);
}

struct LifecycleLog {
  std::vector<std::string> events;
  int failInitOf = -1;  // node index whose nodeInit fails
};
// Kept at namespace scope because the callbacks are plain function pointers and cannot capture a
// local log.
LifecycleLog g_life;

TEST_F(PipelineTest, UnlockInitialisesNodesFromTheLastAndLockTearsThemDown) {
  g_life = {};
  TestNodeDef* d = def("Counted", {}, {{"o", {}, N}});
  NodeDefinition* nd = d->get();
  nd->privateDataSize = 6;
  nd->init = [](NodeDefinition*) {
    g_life.events.push_back("init");
    return 1;
  };
  nd->term = [](NodeDefinition*) { g_life.events.push_back("term"); };
  nd->nodeInit = [](PipelineNode* n) {
    auto* priv = static_cast<std::int32_t*>(n->privateData);
    g_life.events.push_back("nodeInit " + std::to_string(priv[0]));
    priv[0] = 1;  // zero at every unlock
    // Compares the number of logged events with failInitOf. With 2, the first nodeInit leaves two
    // events and succeeds, and the second leaves three and fails.
    return g_life.failInitOf >= 0 && static_cast<int>(g_life.events.size()) > g_life.failInitOf ? 0 : 1;
  };
  nd->nodeTerm = [](PipelineNode*) { g_life.events.push_back("nodeTerm"); };
  nd->config = [](PipelineNode*, Pipeline*) {
    g_life.events.push_back("config");
    return 1;
  };
  Pipeline* p = locked();
  ASSERT_NE(AddPipelineFragment(p, nullptr, nd, nd, nullptr), nullptr);
  ASSERT_EQ(UnlockPipeline(p), p);
  // Both nodes share one definition, so init runs once while nodeInit runs for each node. No
  // config runs until every nodeInit has succeeded.
  EXPECT_EQ(g_life.events, (std::vector<std::string>{"init", "nodeInit 0", "nodeInit 0", "config", "config"}));
  EXPECT_EQ(nd->refCount, 2);
  g_life.events.clear();
  ASSERT_EQ(LockPipeline(p), p);
  // Locking again ends the nodes first and calls term once the last reference to the definition is
  // gone.
  EXPECT_EQ(g_life.events, (std::vector<std::string>{"nodeTerm", "nodeTerm", "term"}));
  EXPECT_EQ(nd->refCount, 0);

  // The first node's init (the second to run) fails: the one initialised is
  // torn down again, and the pipeline stays locked as it was.
  g_life.events.clear();
  g_life.failInitOf = 2;
  EXPECT_EQ(UnlockPipeline(p), nullptr);
  // Only one nodeTerm appears: the node whose init failed is not torn down, and config is never
  // reached.
  EXPECT_EQ(g_life.events, (std::vector<std::string>{"init", "nodeInit 0", "nodeInit 0", "nodeTerm", "term"}));
  EXPECT_EQ(nd->refCount, 0);
  EXPECT_EQ(p->editing, 1);
  EXPECT_EQ(p->nodes[0].outputs[0], 1);
  g_life.failInitOf = -1;
  g_life.events.clear();
  // The same graph unlocks once the fault is gone. "nodeInit 0" in the log shows that the private
  // data was zeroed again after earlier runs wrote 1 to it.
  ASSERT_EQ(UnlockPipeline(p), p);
  DestroyPipeline(p);
  // The pipeline is already destroyed, so TearDown must not see it again.
  pipelines_.clear();
  EXPECT_EQ(g_life.events, (std::vector<std::string>{"init", "nodeInit 0", "nodeInit 0", "config", "config", "nodeTerm",
                                                     "nodeTerm", "term"}))
      << "destroying removes each node once";
}

TEST_F(PipelineTest, UnlockingWithoutNodesClearsTheEditingFlag) {
  Pipeline* p = locked();
  // An empty pipeline compiles without error; it is ExecutePipeline that refuses it, as a later
  // test shows.
  EXPECT_EQ(UnlockPipeline(p), p);
  EXPECT_EQ(p->editing, 0);
}

// ---- execution ----

struct Seen {
  std::string node;
  std::int32_t state;
  std::string slots;  // per slot: d (data), e (external), . (empty)
};
// Filled in by the node bodies, because the packet is emptied by the time ExecutePipeline returns.
std::vector<Seen> g_seen;

std::string SlotSummary(const Packet* packet) {
  std::string s;
  for (std::uint32_t i = 0; i < packet->slotCount; ++i) {
    const Cluster& c = packet->clusters[i];
    // Emptiness is decided by the data pointer alone; the flags matter only for a slot that has
    // data. "d." is data in slot 0 and nothing in slot 1.
    s += c.data == nullptr ? '.' : ((c.flags & kClusterExternal) != 0 ? 'e' : 'd');
  }
  return s;
}

TEST_F(PipelineTest, ExecutionCarriesThePacketAlongTheChosenOutputs) {
  g_seen.clear();
  std::vector<std::uint32_t> external = {10, 20, 30};
  TestNodeDef* make = def("Make", {{A, DW}, {B, DW}}, {{"both", {V, V}}, {"onlyA", {V, I}}});
  TestNodeDef* use = def("Use", {{A, REQ}, {B, OPT}}, {});
  make->onBody = [&](PipelineNode* node, PipelineParams* params, Packet* packet) {
    Cluster* a = LockCluster(packet, 0, node);
    Cluster* b = LockCluster(packet, 1, node);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    InitializeCluster(a, 4, 4);
    a->used = 2;
    // Hands over the caller's array, three elements of 4 bytes, without copying it, so the slot
    // shows as e until a later lock.
    SetClusterExternalData(b, external.data(), 4, 3);
    g_seen.push_back({"Make", GetCurrentPipeline()->packetState, SlotSummary(packet)});
    // The caller's data is the index of the output to take, so one graph can run through "both"
    // and then through "onlyA".
    return PassPacketOn(node, params, *static_cast<std::uint32_t*>(params->data));
  };
  use->onBody = [&](PipelineNode* node, PipelineParams*, Packet* packet) {
    // The summary must be taken before LockCluster, which replaces the external data with a copy
    // and would turn the e into a d.
    g_seen.push_back({"Use", GetCurrentPipeline()->packetState, SlotSummary(packet)});
    Cluster* a = LockCluster(packet, 0, node);
    EXPECT_EQ(a != nullptr ? a->attributes : 0u, 7u) << "attributes come from the cluster definition";
    Cluster* b = LockCluster(packet, 1, node);
    if (b != nullptr && b->data != nullptr) {
      // Locking external data copies the used elements; the caller's array is never written.
      EXPECT_NE(b->data, external.data());
      // Writes into the copy. The check after the run that external[0] is still 10 would fail if
      // the lock had returned the caller's array.
      static_cast<std::uint32_t*>(b->data)[0] = 99;
      EXPECT_EQ(static_cast<std::uint32_t*>(b->data)[2], 30u);
    }
    DestroyPacket(packet);
    return 1;
  };
  Pipeline* p = locked();
  const std::int32_t m = add(p, make);
  const std::int32_t u = add(p, use);
  // Output 1 is led to Use as well, so both choices end at the same node and differ only in
  // whether B arrives.
  link(p, m, 1, u);
  ASSERT_EQ(UnlockPipeline(p), p);

  std::uint32_t output = 0;
  ASSERT_EQ(ExecutePipeline(p, &output, 0), p);
  output = 1;
  ASSERT_EQ(ExecutePipeline(p, &output, 0), p);
  // Each run logs Make and then Use, so entries 1 and 3 are what Use saw in the first and second
  // run.
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].state, kPacketHeld);
  EXPECT_EQ(g_seen[1].state, kPacketHeld) << "picked up";
  EXPECT_EQ(g_seen[1].slots, "de");
  EXPECT_EQ(g_seen[3].slots, "d.") << "B does not continue through onlyA";
  EXPECT_EQ(external[0], 10u);
  EXPECT_EQ(p->packetState, kPacketDestroyed);
  EXPECT_EQ(SlotSummary(p->packet), "..");
}

TEST_F(PipelineTest, DispatchThroughAnUnconnectedOutputChangesNothing) {
  TestNodeDef* make = def("Make", {{A, DW}}, {{"o", {V}}, {"loose", {V}}});
  TestNodeDef* use = def("Use", {{A, REQ}});
  std::int32_t stateAfter = -1;
  // Starts as a non-null marker, so that finding null afterwards proves the dispatch returned it.
  PipelineNode* next = reinterpret_cast<PipelineNode*>(1);
  make->onBody = [&](PipelineNode* node, PipelineParams*, Packet* packet) {
    InitializeCluster(LockCluster(packet, 0, node), 1, 4);
    // Output 1 leads nowhere. The call returns null and the packet stays held with its data, so
    // the body can still use it.
    next = DispatchPacket(GetCurrentPipeline(), node, 1);
    stateAfter = GetCurrentPipeline()->packetState;
    EXPECT_EQ(SlotSummary(packet), "d");
    return 1;
  };
  Pipeline* p = locked();
  ASSERT_NE(AddPipelineFragment(p, nullptr, make->get(), use->get(), nullptr), nullptr);
  ASSERT_EQ(UnlockPipeline(p), p);
  ASSERT_EQ(ExecutePipeline(p, nullptr, 0), p);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(stateAfter, kPacketHeld);
  EXPECT_EQ(SlotSummary(p->packet), ".") << "the execution destroys what is still held";
}

TEST_F(PipelineTest, LockingAClusterThatDoesNotLiveAtTheNodeGivesNull) {
  // Solo offers to make A, but no node after it wants the cluster, so the compile assigns it no
  // slot.
  TestNodeDef* solo = def("Solo", {{A, DW}});
  Cluster* got = reinterpret_cast<Cluster*>(1);
  solo->onBody = [&](PipelineNode* node, PipelineParams*, Packet* packet) {
    got = LockCluster(packet, 0, node);
    return 1;
  };
  Pipeline* p = locked();
  add(p, solo);
  ASSERT_EQ(UnlockPipeline(p), p);
  ASSERT_EQ(ExecutePipeline(p, nullptr, 0), p);
  EXPECT_EQ(got, nullptr) << "nobody wants A, so it has no slot";
}

TEST_F(PipelineTest, ExecuteRefusesLockedAndEmptyPipelines) {
  Pipeline* p = locked();
  ClearError();
  EXPECT_EQ(ExecutePipeline(p, nullptr, 0), nullptr);
  EXPECT_EQ(ErrorCode(), ErrPipelineLocked);
  // Unlocking succeeds without nodes, so the next refusal is about the missing entry node and not
  // about the lock.
  ASSERT_EQ(UnlockPipeline(p), p);
  ClearError();
  EXPECT_EQ(ExecutePipeline(p, nullptr, 0), nullptr);
  EXPECT_EQ(ErrorCode(), ErrBadEntryNode);
  ClearError();
  EXPECT_EQ(ExecutePipeline(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(ErrorCode(), ErrNullArgument);
}

TEST_F(PipelineTest, AFailingBodyFailsTheExecutionAndStopsTheLine) {
  TestNodeDef* first = def("First", {}, {{"o", {}, N}});
  TestNodeDef* fails = def("Fails", {}, {{"o", {}, N}});
  TestNodeDef* never = def("Never", {});
  fails->onBody = [](PipelineNode*, PipelineParams*, Packet*) { return 0; };
  Pipeline* p = locked();
  ASSERT_NE(AddPipelineFragment(p, nullptr, first->get(), fails->get(), never->get(), nullptr), nullptr);
  ASSERT_EQ(UnlockPipeline(p), p);
  EXPECT_EQ(ExecutePipeline(p, nullptr, 0), nullptr);
  // The line stops at the body that returned 0, so Never is not visited. The packet is destroyed
  // all the same.
  EXPECT_EQ(TestNodeVisits(), (std::vector<std::string>{"First", "Fails"}));
  EXPECT_EQ(p->packetState, kPacketDestroyed);
}

TEST_F(PipelineTest, AnExecutionInsideABodyLeavesTheOuterOneIntact) {
  TestNodeDef* inner = def("Inner", {});
  TestNodeDef* outer = def("Outer", {}, {{"o", {}, N}});
  TestNodeDef* after = def("After", {});
  Pipeline* innerPipeline = locked();
  add(innerPipeline, inner);
  ASSERT_EQ(UnlockPipeline(innerPipeline), innerPipeline);
  int data = 5;
  void* seenData = nullptr;
  outer->onBody = [&](PipelineNode* node, PipelineParams* params, Packet*) {
    EXPECT_EQ(ExecutePipeline(innerPipeline, nullptr, 0), innerPipeline);
    // The outer pipeline is declared only after this lambda, so it is reached through the
    // fixture's list, where it comes second. The nested run must have restored it as the current
    // one.
    EXPECT_EQ(GetCurrentPipeline(), pipelines_[1]);
    seenData = params->data;
    return PassPacketOn(node, params, 0);
  };
  Pipeline* p = locked();
  ASSERT_NE(AddPipelineFragment(p, nullptr, outer->get(), after->get(), nullptr), nullptr);
  ASSERT_EQ(UnlockPipeline(p), p);
  EXPECT_EQ(ExecutePipeline(p, &data, 0), p);
  EXPECT_EQ(seenData, &data);
  // Inner falls between the two outer nodes because the nested run finishes inside Outer's body,
  // before the packet is passed on.
  EXPECT_EQ(TestNodeVisits(), (std::vector<std::string>{"Outer", "Inner", "After"}));
  EXPECT_EQ(GetCurrentPipeline(), nullptr);
}

TEST_F(PipelineTest, SendPacketToPipelineHandsTheClustersOver) {
  TestNodeDef* make = def("Make", {{A, DW}}, {{"o", {V}}});
  TestNodeDef* hand = def("Hand", {{A, REQ}});
  TestNodeDef* take = def("Take", {{A, REQ}});
  Pipeline* target = locked();
  add(target, take);
  ASSERT_EQ(UnlockPipeline(target), target);
  // Take needs A and nothing in its own pipeline makes it, so A becomes an input cluster that the
  // sender has to fill.
  ASSERT_EQ(target->inputClusterCount, 1u);
  std::uint32_t received = 0;
  take->onBody = [&](PipelineNode* node, PipelineParams*, Packet* packet) {
    Cluster* a = LockCluster(packet, 0, node);
    if (a != nullptr && a->data != nullptr) received = static_cast<std::uint32_t*>(a->data)[0];
    DestroyPacket(packet);
    return 1;
  };
  make->onBody = [&](PipelineNode* node, PipelineParams* params, Packet* packet) {
    Cluster* a = InitializeCluster(LockCluster(packet, 0, node), 1, 4);
    static_cast<std::uint32_t*>(a->data)[0] = 77;
    a->used = 1;
    return PassPacketOn(node, params, 0);
  };
  hand->onBody = [&](PipelineNode*, PipelineParams* params, Packet*) {
    Pipeline* self = GetCurrentPipeline();
    // Sending only moves the clusters: the source packet is left destroyed and the target's
    // dispatched. Nothing runs in the target until RunHandedOverPacket.
    SendPacketToPipeline(self, target);
    EXPECT_EQ(self->packetState, kPacketDestroyed);
    EXPECT_EQ(target->packetState, kPacketDispatched);
    EXPECT_EQ(RunHandedOverPacket(target, params), 1);
    EXPECT_EQ(GetCurrentPipeline(), self);
    return 1;
  };
  Pipeline* p = locked();
  ASSERT_NE(AddPipelineFragment(p, nullptr, make->get(), hand->get(), nullptr), nullptr);
  ASSERT_EQ(UnlockPipeline(p), p);
  ASSERT_EQ(ExecutePipeline(p, nullptr, 0), p);
  EXPECT_EQ(received, 77u);
  EXPECT_EQ(target->packetState, kPacketDestroyed);
}

// ---- heap ----

TEST_F(PipelineTest, HeapBlocksAreAlignedSplitOnlyWith256BytesLeftAndGrowBySuperblocks) {
  PipelineHeap* heap = CreatePipelineHeap(2048);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->dirty, 0);
  ASSERT_EQ(heap->freeUsed, 1u);
  const std::size_t whole = heap->freeTable[0].size;
  // A fresh superblock gives up 96 bytes to bookkeeping, which leaves one free block of 1952
  // bytes.
  EXPECT_EQ(whole, 2048u - 96u);

  void* one = AllocHeapBlock(heap, 1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one) % 32, 0u);
  EXPECT_EQ(heap->dirty, 1);
  // 1952 - 32 for the block - 32 for the header of the remainder = 1888.
  EXPECT_EQ(heap->freeTable[0].size, whole - 32 - 32) << "1 byte takes a 32-byte block and a header";
  FreeHeapBlock(heap, one);
  EXPECT_EQ(heap->freeTable[0].size, whole) << "freed blocks merge back";

  // 255 bytes would be left: used whole. 256 left: split.
  void* exact = AllocHeapBlock(heap, whole - 224);  // 224 + header leaves 192 < 256 after rounding
  EXPECT_EQ(heap->freeUsed, 0u);
  FreeHeapBlock(heap, exact);
  // Exactly 256 bytes remain, enough to split: 32 become a header and 224 are free.
  void* split = AllocHeapBlock(heap, whole - 256);
  ASSERT_EQ(heap->freeUsed, 1u);
  EXPECT_EQ(heap->freeTable[0].size, 256u - 32u);

  // Shrinking by less than 256 bytes keeps the pointer and changes nothing;
  // growing into the free neighbour stays in place.
  EXPECT_EQ(ReallocHeapBlock(heap, split, whole - 256 - 200), split);
  EXPECT_EQ(heap->freeUsed, 1u);
  // Needs 64 bytes more than the block has, and they come from the free block right behind it, so
  // nothing is copied.
  EXPECT_EQ(ReallocHeapBlock(heap, split, whole - 256 + 64), split);

  // Nothing fits: a new superblock of at least the default size.
  void* big = AllocHeapBlock(heap, 4000);
  ASSERT_NE(big, nullptr);
  // 4000 bytes and 96 of bookkeeping make a superblock of 4096, and 2048 + 4096 = 6144.
  EXPECT_EQ(std::string(GetPipelineHeapGrowthText()), "Heap resized from 2048 to 6144 bytes");
  std::memset(big, 0xAB, 4000);

  // Resetting keeps both superblocks and turns each into one free block, hence two entries.
  // Earlier pointers such as split and big are dead from here on.
  EXPECT_TRUE(ResetPipelineHeap(heap));
  EXPECT_EQ(heap->dirty, 0);
  EXPECT_EQ(heap->freeUsed, 2u);
  FreeHeapBlock(heap, nullptr);
  DestroyPipelineHeap(heap);
  DestroyPipelineHeap(nullptr);
}

TEST_F(PipelineTest, ExecuteResetsOnlyADirtyHeapAndOnlyWhenAsked) {
  TestNodeDef* alloc = def("Alloc", {});
  alloc->onBody = [](PipelineNode*, PipelineParams* params, Packet*) {
    return AllocHeapBlock(params->heap, 64) != nullptr ? 1 : 0;
  };
  Pipeline* p = locked();
  add(p, alloc);
  ASSERT_EQ(UnlockPipeline(p), p);
  PipelineHeap* heap = GetPipelineHeap();
  // Starts from a clean heap whatever ran before; the generation must be read after this call, not
  // before.
  ResetPipelineHeap(heap);
  const std::uint32_t generation = heap->generation;
  ASSERT_EQ(ExecutePipeline(p, nullptr, 1), p);
  // The body dirties the heap during this run, yet the generation stands still. The reset is
  // therefore decided before the nodes run, and their allocations last beyond the execution.
  EXPECT_EQ(heap->generation, generation) << "a clean heap is not reset";
  ASSERT_EQ(ExecutePipeline(p, nullptr, 0), p);
  EXPECT_EQ(heap->generation, generation);
  ASSERT_EQ(ExecutePipeline(p, nullptr, 1), p);
  // Of the three runs only this one both asks for a reset and finds the heap dirty, so the count
  // rises by exactly one.
  EXPECT_EQ(heap->generation, generation + 1);
}

TEST(PipelineOutOfMemory, LockingExternalDataLeavesTheClusterAsItWasWhenTheHeapCannotGrow) {
  // Declared before the engine that allocates through its table, so it is destroyed after it.
  test_support::TestMemory memory;
  test_support::StartedEngine engine({}, 0, test_support::TestMemory::table());
  ASSERT_TRUE(engine.ok());
  TestNodeDef make("Make", {{A, DW}}, {{"o", {V}}});
  TestNodeDef use("Use", {{A, REQ}}, {});
  // 16000 bytes. Setting them as external data needs no heap space; only the copy made by
  // LockCluster does.
  std::vector<std::uint32_t> caller(4000, 5);  // more than the heap's first superblock holds
  Cluster* locked = reinterpret_cast<Cluster*>(1);
  Cluster seen{};
  make.onBody = [&](PipelineNode* node, PipelineParams* params, Packet* packet) {
    SetClusterExternalData(LockCluster(packet, 0, node), caller.data(), 4, 4000);
    return PassPacketOn(node, params, 0);
  };
  Cluster before{};
  use.onBody = [&](PipelineNode* node, PipelineParams*, Packet* packet) {
    // Reads the cluster through the packet's map, because LockCluster itself would trigger the
    // copy under test.
    before = packet->clusters[packet->clusterMap[0]];
    // Failure is switched on for this one lock alone, so no other allocation in the run is
    // affected.
    memory.failAfter(0, true);
    locked = LockCluster(packet, 0, node);
    memory.failNone();
    seen = packet->clusters[packet->clusterMap[0]];
    return 1;
  };
  Pipeline* p = CreatePipeline();
  ASSERT_NE(LockPipeline(p), nullptr);
  ASSERT_NE(AddPipelineFragment(p, nullptr, make.get(), use.get(), nullptr), nullptr);
  ASSERT_NE(UnlockPipeline(p), nullptr);
  ResetPipelineHeap(GetPipelineHeap());
  // The run still succeeds, because the body returns 1 although its lock gave null.
  EXPECT_EQ(ExecutePipeline(p, nullptr, 0), p);
  EXPECT_EQ(locked, nullptr);
  EXPECT_EQ(seen.data, caller.data());
  EXPECT_EQ(seen.flags, before.flags);
  EXPECT_NE(seen.flags & kClusterExternal, 0);
  EXPECT_EQ(seen.used, 4000u);
  EXPECT_EQ(ErrorCode(), ErrOutOfMemory);
  DestroyPipeline(p);
}

TEST(SortRecordsByKey, SortsByTheKeyWithEitherPass) {
  struct Rec {
    std::uint32_t tag;
    std::uint32_t key;
  };
  // Covers the empty and single-record inputs as well as small and larger counts.
  for (std::uint32_t n : {0u, 1u, 3u, 5u, 6u, 40u, 200u}) {
    std::vector<Rec> recs;
    std::uint32_t seed = n * 2654435761u + 1;
    for (std::uint32_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Keys take at most n / 2 + 1 distinct values, so from n = 3 on some must repeat. The factor
      // copies the value into all four bytes, 3 becoming 0x03030303, and keeps the order.
      recs.push_back({i, (seed >> 8) % (n / 2 + 1) * 0x01010101u});  // equal keys included
    }
    SortRecordsByKey(recs.data(), n, sizeof(Rec), offsetof(Rec, key), 0, 0xFFFFFFFFu);
    // Only the keys are compared, so records with equal keys may end up in any order.
    for (std::uint32_t i = 1; i < n; ++i) EXPECT_LE(recs[i - 1].key, recs[i].key) << "n=" << n << " i=" << i;
  }
  Rec two[2] = {{0, 5}, {1, 1}};
  // A 4-byte key at offset 6 would end at byte 10 of an 8-byte record. The call must do nothing,
  // and the unsorted pair 5, 1 would reveal it if it did.
  SortRecordsByKey(two, 2, sizeof(Rec), 6, 0, 10);  // key would run past the record
  EXPECT_EQ(two[0].key, 5u);
  SortRecordsByKey(two, 2, sizeof(Rec), 4, 10, 10);  // empty key range
  EXPECT_EQ(two[0].key, 5u);
}

}  // namespace
