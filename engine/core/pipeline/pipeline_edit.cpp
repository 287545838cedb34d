// Editing and compiling pipelines. Unlocking checks the graph's shape, orders
// the nodes, works out which clusters live at which node and through which
// outputs, gives every cluster lifetime a packet slot (as a register
// allocator gives variables registers) and builds the per-node tables that
// execution reads.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <functional>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/strfuncs.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/core/pipeline/pipeline_internal.h"

namespace {

// Turns an edited graph into the tables that DispatchPacket and LockCluster read. LockPipeline
// opens a pipeline for editing; fragments, paths and cluster requests change it; UnlockPipeline
// compiles it and initialises its nodes. The compile passes share one Compile record and must run
// in the sequence requirements, liveness, lifetimes, slots, tables, since each builds on the items
// the earlier ones left. They address nodes by position in the topological order, while the node
// array keeps its editing order until ApplyOrder. A failed unlock leaves the pipeline in editing,
// to be changed and tried again.
void ResetOutputs(std::int32_t* outputs) {
  for (std::uint32_t o = 0; o < kMaxNodeOutputs; ++o) outputs[o] = -1;
}

// ---- compile-time records ----

struct Item {
  // An item is one cluster at one node. Items are referred to by their index in Compile::items,
  // which stays the same even after an item is dropped.
  const ClusterDefinition* def;
  // The strongest need of this node and of the nodes that receive the cluster unchanged through
  // it.
  std::int32_t requirement;
  // Incoming edges that may still deliver the cluster; an optional item is dropped when this
  // reaches 0.
  std::int32_t useCount;
  // Bit o is set when the cluster stays live through output o.
  std::uint32_t outputMask;
  // Stays -1 until CompileSlots gives the item's group a packet slot.
  std::int32_t slot;
  std::int32_t node;     // position in the order
  std::int32_t parent;   // lifetime set: union-find parent, -1 before it has a set
  std::int32_t ordinal;  // creation order of the set it founded
};

struct Compile {
  Pipeline* p;
  std::uint32_t n;            // nodes
  std::uint32_t distinct;     // distinct cluster definitions
  // order and pos are inverses of each other: order {0, 2, 1} puts node 2 at position 1, and
  // pos[2] is 1.
  const std::int32_t* order;  // position -> node index
  const std::int32_t* pos;    // node index -> position
  Item* items;                // n x distinct
  // One row of distinct entries per position; listCount says how many are in use.
  std::int32_t* lists;        // n x distinct item ids
  std::uint32_t* listCount;   // n
  std::int32_t nextItem;
  std::int32_t nextOrdinal;
};

PipelineNode& NodeAt(Compile& c, std::uint32_t position) { return c.p->nodes[c.order[position]]; }

// Outputs store node indices, so the link is translated to a position. In topological order the
// target lies after the node itself, which the upward and downward passes depend on.
std::int32_t Target(Compile& c, std::uint32_t position, std::uint32_t output) {
  const std::int32_t t = NodeAt(c, position).outputs[output];
  return t < 0 ? -1 : c.pos[t];
}

// states runs parallel to clusters, so a listed cluster takes the entry with its own index. An
// unlisted one gets the output's common state, which is how clusters pass through nodes that know
// nothing of them.
OutputClusterState StateFor(const NodeDefinition* d, std::uint32_t output, const ClusterDefinition* cluster) {
  const NodeOutput& out = d->outputs[output];
  for (std::uint32_t j = 0; j < d->clusterCount; ++j) {
    if (d->clusters[j].cluster == cluster) return out.states[j];
  }
  return out.others;
}

// Adding is done only after this has returned -1, so a definition occurs at most once per position
// and a row never needs more than distinct entries.
std::int32_t FindItem(Compile& c, std::uint32_t position, const ClusterDefinition* def) {
  std::int32_t* list = c.lists + std::size_t{position} * c.distinct;
  for (std::uint32_t k = 0; k < c.listCount[position]; ++k) {
    if (c.items[list[k]].def == def) return list[k];
  }
  return -1;
}

std::int32_t AddItem(Compile& c, std::uint32_t position, const ClusterDefinition* def, std::int32_t requirement,
                     std::int32_t useCount) {
  const std::int32_t id = c.nextItem++;
  c.items[id] = {def, requirement, useCount, 0, -1, static_cast<std::int32_t>(position), -1, -1};
  // With distinct 3, position 2 and one entry already there, the id goes to element 2 * 3 + 1 = 7.
  c.lists[std::size_t{position} * c.distinct + c.listCount[position]++] = id;
  return id;
}

// Only the list entry goes. The item itself stays behind with parent -1, by which the slot pass
// knows to ignore it. The remaining entries keep their sequence.
void RemoveFromList(Compile& c, std::uint32_t position, std::int32_t id) {
  std::int32_t* list = c.lists + std::size_t{position} * c.distinct;
  std::uint32_t& count = c.listCount[position];
  for (std::uint32_t k = 0; k < count; ++k) {
    if (list[k] != id) continue;
    std::memmove(list + k, list + k + 1, (count - k - 1) * sizeof *list);
    --count;
    return;
  }
}

// An optional cluster that no incoming edge can deliver any more leaves the
// node, and the nodes it would have reached unchanged lose that delivery.
void DropItem(Compile& c, std::uint32_t position, std::int32_t id) {
  const ClusterDefinition* def = c.items[id].def;
  RemoveFromList(c, position, id);
  const PipelineNode& node = NodeAt(c, position);
  for (std::uint32_t o = 0; o < node.outputCount; ++o) {
    const std::int32_t t = Target(c, position, o);
    if (t < 0 || StateFor(node.definition, o, def) != kClusterNoChange) continue;
    const std::int32_t down = FindItem(c, static_cast<std::uint32_t>(t), def);
    // An item with two possible deliveries goes from 2 to 1 and stays; at 0 it is dropped too.
    // Items reached here are optional, because a required one would have made the item above it
    // required as well. The recursion ends because targets lie at later positions.
    if (down >= 0 && --c.items[down].useCount <= 0) DropItem(c, static_cast<std::uint32_t>(t), down);
  }
}

// Rules out null and repeated clusters before the item lists are built, so that the first match
// found by StateFor or for clusterMap is the only one.
std::uint32_t CheckClusters(const NodeDefinition* d) {
  for (std::uint32_t j = 0; j < d->clusterCount; ++j) {
    if (d->clusters[j].cluster == nullptr) return ErrNullCluster;
    for (std::uint32_t k = 0; k < j; ++k) {
      if (d->clusters[k].cluster == d->clusters[j].cluster) return ErrClusterListedTwice;
    }
  }
  return 0;
}

// Requirements flow up, from the last node to the first.
std::uint32_t CompileRequirements(Compile& c) {
  // Going from the end means each target's list already holds what its own targets need when it is
  // read here.
  for (std::uint32_t i = c.n; i-- > 0;) {
    PipelineNode& node = NodeAt(c, i);
    const NodeDefinition* d = node.definition;
    if (const std::uint32_t e = CheckClusters(d); e != 0) return e;
    const auto inputs = static_cast<std::int32_t>(node.work->inputCount);
    for (std::uint32_t o = 0; o < node.outputCount; ++o) {
      const std::int32_t t = Target(c, i, o);
      if (t < 0) continue;
      std::int32_t* list = c.lists + std::size_t(t) * c.distinct;
      for (std::uint32_t k = 0; k < c.listCount[t]; ++k) {
        Item& want = c.items[list[k]];
        const OutputClusterState s = StateFor(d, o, want.def);
        // A cluster that passes through unchanged has to be present at this node too, so the need
        // is copied up, and a required one overrides an optional one already noted.
        if (s == kClusterNoChange) {
          const std::int32_t have = FindItem(c, i, want.def);
          if (have < 0) {
            AddItem(c, i, want.def, want.requirement, inputs);
          } else if (want.requirement == kClusterRequired) {
            c.items[have].requirement = kClusterRequired;
          }
        } else if (want.requirement == kClusterRequired) {
          // This output invalidates a cluster that the target cannot do without. When the node
          // makes it valid instead, the need ends here and nothing is asked of the nodes above.
          if (s != kClusterMadeValid) return ErrClusterNotDelivered;
        } else if (s == kClusterInvalid && want.requirement == kClusterOptional) {
          // This edge can no longer deliver the optional cluster, but another incoming edge may.
          if (--want.useCount <= 0) {
            DropItem(c, static_cast<std::uint32_t>(t), list[k]);
            // The next entry has moved into place k, so k is looked at again. At k = 0 the
            // unsigned value wraps and the loop's increment brings it back to 0.
            --k;
          }
        }
      }
    }
    // The node's own needs are merged with those that came up from below. Whatever is left at the
    // entry position has to be supplied from outside and becomes an input cluster.
    for (std::uint32_t j = 0; j < d->clusterCount; ++j) {
      const std::int32_t r = d->requirements != nullptr ? d->requirements[j] : kClusterDontWant;
      if (r == kClusterDontWant) continue;
      const std::int32_t have = FindItem(c, i, d->clusters[j].cluster);
      if (have < 0) {
        AddItem(c, i, d->clusters[j].cluster, r, inputs);
      } else if (r == kClusterRequired) {
        c.items[have].requirement = kClusterRequired;
      }
    }
  }
  return 0;
}

// Liveness flows down: which clusters continue through which outputs.
void CompileLiveness(Compile& c) {
  for (std::uint32_t i = 0; i < c.n; ++i) {
    PipelineNode& node = NodeAt(c, i);
    const NodeDefinition* d = node.definition;
    for (std::uint32_t j = 0; j < d->clusterCount; ++j) {
      // An always-live cluster gets an item, and so a slot, even when no node asks for it; a body
      // can then use it as working storage.
      if (d->clusters[j].alwaysLive != 0 && FindItem(c, i, d->clusters[j].cluster) < 0) {
        AddItem(c, i, d->clusters[j].cluster, kClusterDontWant, 1);
      }
    }
    for (std::uint32_t o = 0; o < node.outputCount; ++o) {
      const std::int32_t t = Target(c, i, o);
      if (t < 0) continue;
      const std::int32_t* list = c.lists + std::size_t(t) * c.distinct;
      // Targets lie later and have not received their always-live items yet, so only clusters
      // wanted there set bits here.
      for (std::uint32_t k = 0; k < c.listCount[t]; ++k) {
        const ClusterDefinition* def = c.items[list[k]].def;
        const OutputClusterState s = StateFor(d, o, def);
        if (s == kClusterInvalid) continue;
        std::int32_t have = FindItem(c, i, def);
        // The node produces a cluster wanted below that it had no item for, so its life starts
        // here.
        if (have < 0 && s == kClusterMadeValid) have = AddItem(c, i, def, kClusterDontWant, 1);
        if (have >= 0) c.items[have].outputMask |= 1u << o;
      }
    }
  }
}

// A root is its own parent. The item must already belong to a set, since a parent of -1 would be
// used as an index.
std::int32_t Root(Compile& c, std::int32_t id) {
  while (c.items[id].parent != id) id = c.items[id].parent;
  return id;
}

// Lifetimes: an item joins the set of the upstream item that continues to
// it; where two lifetimes meet, their groups merge.
void CompileLifetimes(Compile& c) {
  for (std::uint32_t i = 0; i < c.n; ++i) {
    const std::int32_t* list = c.lists + std::size_t{i} * c.distinct;
    for (std::uint32_t k = 0; k < c.listCount[i]; ++k) {
      Item& it = c.items[list[k]];
      // No upstream item has claimed this one by now, so it starts a lifetime of its own.
      if (it.parent < 0) {
        it.parent = list[k];
        it.ordinal = c.nextOrdinal++;
      }
    }
    PipelineNode& node = NodeAt(c, i);
    for (std::uint32_t o = 0; o < node.outputCount; ++o) {
      const std::int32_t t = Target(c, i, o);
      if (t < 0) continue;
      const std::int32_t* tl = c.lists + std::size_t(t) * c.distinct;
      for (std::uint32_t k = 0; k < c.listCount[t]; ++k) {
        Item& down = c.items[tl[k]];
        // An item nobody wanted was added by the liveness pass because the node makes the cluster
        // itself or keeps it always live; it does not continue an earlier lifetime.
        if (down.requirement == kClusterDontWant) continue;
        const std::int32_t up = FindItem(c, i, down.def);
        // The cluster may exist at both nodes without surviving this output, and then the two are
        // separate lifetimes.
        if (up < 0 || (c.items[up].outputMask & (1u << o)) == 0) continue;
        const std::int32_t upRoot = Root(c, up);
        if (down.parent < 0) {
          down.parent = upRoot;
          continue;
        }
        // Two paths deliver the same cluster to one node. If nodes 1 and 2 both make it for node
        // 3, node 3 joins the set of 1 first, and the set of 2 is then merged with it. All three
        // must share a slot, because node 3 has a single clusterMap whichever path was taken.
        const std::int32_t downRoot = Root(c, tl[k]);
        if (downRoot == upRoot) continue;
        // The group founded first keeps the place in the list of groups.
        if (c.items[downRoot].ordinal < c.items[upRoot].ordinal) {
          c.items[upRoot].parent = downRoot;
        } else {
          c.items[downRoot].parent = upRoot;
        }
      }
    }
  }
}

// Slots: each group takes the lowest slot free at every node it lives at.
std::uint32_t CompileSlots(Compile& c, std::uint32_t* slotCount) {
  // One bit per slot for each position, set once a group living there has taken that slot.
  std::uint32_t taken[kPipelineNodeLimit] = {};
  std::uint32_t highest = 0;
  bool any = false;
  for (std::int32_t ordinal = 0; ordinal < c.nextOrdinal; ++ordinal) {
    std::int32_t root = -1;
    // Only a surviving root still has itself as parent, so the ordinals of merged groups find
    // nothing.
    for (std::int32_t id = 0; id < c.nextItem; ++id) {
      if (c.items[id].parent == id && c.items[id].ordinal == ordinal) root = id;
    }
    if (root < 0) continue;  // merged into an older group
    // Collects the slots taken at all positions of the group. Say group A lives at 0 and 1 and
    // takes slot 0, and B at 1 and 2 takes slot 1. C, living only at 2, then sees mask 2 and
    // reuses slot 0.
    std::uint32_t busy = 0;
    for (std::int32_t id = 0; id < c.nextItem; ++id) {
      if (c.items[id].parent >= 0 && Root(c, id) == root) busy |= taken[c.items[id].node];
    }
    // This must come before the search below, which needs at least one clear bit to stop within
    // the 32 bits.
    if (busy == 0xFFFFFFFFu) return ErrCompileScratch;  // more than 32 live clusters at one node
    std::uint32_t slot = 0;
    while ((busy & (1u << slot)) != 0) ++slot;
    for (std::int32_t id = 0; id < c.nextItem; ++id) {
      if (c.items[id].parent >= 0 && Root(c, id) == root) {
        c.items[id].slot = static_cast<std::int32_t>(slot);
        taken[c.items[id].node] |= 1u << slot;
      }
    }
    highest = std::max(highest, slot);
    // Tells a pipeline without clusters, which needs no slots, from one whose highest slot is 0,
    // which needs one.
    any = true;
  }
  *slotCount = any ? highest + 1 : 0;
  return 0;
}

// Rounds up to a multiple of 16: 20 gives 32, while 32 and 0 stay as they are.
std::size_t Align(std::size_t n) { return (n + 15) & ~std::size_t{15}; }

// Clusters are told apart by the address of their definition, not by name. Null entries are
// skipped here and reported later by CheckClusters. out must have room for the clusters of all
// nodes together.
std::uint32_t DistinctClusters(Pipeline* p, const ClusterDefinition** out) {
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < p->nodeCount; ++i) {
    const NodeDefinition* d = p->nodes[i].definition;
    for (std::uint32_t j = 0; j < d->clusterCount; ++j) {
      const ClusterDefinition* def = d->clusters[j].cluster;
      if (def == nullptr) continue;
      bool seen = false;
      for (std::uint32_t k = 0; k < count && !seen; ++k) seen = out[k] == def;
      if (!seen) out[count++] = def;
    }
  }
  return count;
}

// The compiled block: packet, cluster refs, per-node tables, private data and
// the input-cluster table, laid out from the finished compile. Node tables
// are stored by position and bound to the nodes once they are reordered.
struct CompiledLayout {
  void* block;
  std::size_t size;
};

// Measures everything, allocates one zeroed block and hands out its parts through take. The sizes
// summed first and those taken later have to agree, because take does not check for the end of the
// block. A change to one table therefore needs the same change in both places.
bool BuildTables(Compile& c, std::uint32_t slotCount, CompiledLayout* layout) {
  Pipeline* p = c.p;
  // Cluster refs in the order the groups first name them.
  std::uint32_t refCount = 0;
  const ClusterDefinition* refDefs[kPipelineNodeLimit * kMaxNodeClusters];
  for (std::int32_t ordinal = 0; ordinal < c.nextOrdinal; ++ordinal) {
    for (std::int32_t id = 0; id < c.nextItem; ++id) {
      const Item& it = c.items[id];
      // All items of a group share the root's definition, so looking at the roots is enough.
      if (it.parent != id || it.ordinal != ordinal) continue;
      bool seen = false;
      for (std::uint32_t k = 0; k < refCount && !seen; ++k) seen = refDefs[k] == it.def;
      if (!seen) refDefs[refCount++] = it.def;
    }
  }
  std::uint32_t inputs = 0;
  for (std::uint32_t k = 0; k < c.listCount[0]; ++k) {
    // Items at the entry that nobody wants are made there and are not expected from outside.
    if (c.items[c.lists[k]].requirement != kClusterDontWant) ++inputs;
  }

  std::size_t size = Align(sizeof(Packet)) + Align(sizeof(Cluster) * slotCount) + Align(sizeof(ClusterRef) * refCount) +
                     Align(sizeof(InputClusterRecord) * inputs);
  for (std::uint32_t i = 0; i < c.n; ++i) {
    const NodeDefinition* d = NodeAt(c, i).definition;
    // Private data is first rounded to 4 bytes and then to 16, so a size of 5 becomes 8 and
    // occupies 16.
    size += Align(sizeof(ClusterRef*) * slotCount) + Align(sizeof(std::uint32_t) * (1 + slotCount)) +
            Align(sizeof(std::int32_t) * d->clusterCount) + Align((d->privateDataSize + 3) & ~3u);
  }
  auto* block = static_cast<std::uint8_t*>(EngineCalloc(1, size));
  if (block == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  std::uint8_t* at = block;
  auto take = [&at](std::size_t bytes) {
    std::uint8_t* here = at;
    at += Align(bytes);
    return here;
  };
  auto* packet = reinterpret_cast<Packet*>(take(sizeof(Packet)));
  packet->clusters = reinterpret_cast<Cluster*>(take(sizeof(Cluster) * slotCount));
  packet->slotCount = static_cast<std::uint16_t>(slotCount);
  packet->pipeline = p;
  auto* refs = reinterpret_cast<ClusterRef*>(take(sizeof(ClusterRef) * refCount));
  for (std::uint32_t k = 0; k < refCount; ++k) refs[k] = {refDefs[k], refDefs[k]->defaultAttributes};
  auto refFor = [&](const ClusterDefinition* def) {
    for (std::uint32_t k = 0; k < refCount; ++k) {
      if (refs[k].definition == def) return &refs[k];
    }
    return static_cast<ClusterRef*>(nullptr);
  };
  auto* inputTable = reinterpret_cast<InputClusterRecord*>(take(sizeof(InputClusterRecord) * inputs));

  for (std::uint32_t i = 0; i < c.n; ++i) {
    PipelineNode& node = NodeAt(c, i);
    const NodeDefinition* d = node.definition;
    // A slot with no item at this node keeps a null ref and a zero mask from the zeroed block.
    node.slotTable = reinterpret_cast<ClusterRef**>(take(sizeof(ClusterRef*) * slotCount));
    node.outputMasks = reinterpret_cast<std::uint32_t*>(take(sizeof(std::uint32_t) * (1 + slotCount)));
    node.clusterMap = reinterpret_cast<std::int32_t*>(take(sizeof(std::int32_t) * d->clusterCount));
    const std::size_t priv = (d->privateDataSize + 3) & ~3u;
    node.privateData = priv != 0 ? take(priv) : nullptr;
    // Starts with all bits set and keeps those that every item has. Masks 3 and 1 give 1: output 0
    // keeps all clusters, while output 1 makes DispatchPacket check slot by slot. A node without
    // items keeps all bits, as there is nothing to empty.
    std::uint32_t all = 0xFFFFFFFFu;
    const std::int32_t* list = c.lists + std::size_t{i} * c.distinct;
    for (std::uint32_t k = 0; k < c.listCount[i]; ++k) {
      const Item& it = c.items[list[k]];
      node.slotTable[it.slot] = refFor(it.def);
      node.outputMasks[1 + it.slot] = it.outputMask;
      all &= it.outputMask;
    }
    node.outputMasks[0] = all;
    for (std::uint32_t j = 0; j < d->clusterCount; ++j) {
      // Stays -1 for a listed cluster that is not live here, and LockCluster and PeekCluster then
      // return null.
      node.clusterMap[j] = -1;
      for (std::uint32_t s = 0; s < slotCount; ++s) {
        if (node.slotTable[s] != nullptr && node.slotTable[s]->definition == d->clusters[j].cluster) {
          node.clusterMap[j] = static_cast<std::int32_t>(s);
          break;
        }
      }
    }
  }
  std::uint32_t r = 0;
  for (std::uint32_t k = 0; k < c.listCount[0]; ++k) {
    const Item& it = c.items[c.lists[k]];
    if (it.requirement != kClusterDontWant) inputTable[r++] = {it.def, it.requirement, it.slot};
  }
  std::sort(inputTable, inputTable + inputs, [](const InputClusterRecord& a, const InputClusterRecord& b) {
    // std::less gives a total order for pointers to unrelated objects, which the plain operator
    // does not promise.
    return std::less<const ClusterDefinition*>()(a.definition, b.definition);
  });

  p->packet = packet;
  p->slotCount = slotCount;
  p->inputClusterCount = inputs;
  p->inputClusters = inputTable;
  layout->block = block;
  layout->size = size;
  return true;
}

// The tables and the private data lie inside the compiled block, so the pointers to them are
// cleared along with it. Node terminators have to run beforehand.
void ForgetCompiled(Pipeline* p) {
  for (std::uint32_t i = 0; i < p->nodeCount; ++i) {
    PipelineNode& n = p->nodes[i];
    n.slotTable = nullptr;
    n.outputMasks = nullptr;
    n.clusterMap = nullptr;
    n.privateData = nullptr;
  }
  EngineFree(p->compiled);
  p->compiled = nullptr;
  p->compiledSize = 0;
  p->packet = nullptr;
  p->slotCount = 0;
  p->inputClusters = nullptr;
  p->inputClusterCount = 0;
}

// Puts the nodes in the given order (position -> old index) and renumbers
// every output.
void ApplyOrder(Pipeline* p, const std::int32_t* order) {
  PipelineEditingStorage* st = EditingStorage(p);
  const std::uint32_t n = p->nodeCount;
  std::int32_t pos[kPipelineNodeLimit];
  // Inverts the order, so that links can be translated from old index to new.
  for (std::uint32_t i = 0; i < n; ++i) pos[order[i]] = static_cast<std::int32_t>(i);
  PipelineNode nodes[kPipelineNodeLimit];
  std::int32_t outputs[kPipelineNodeLimit][kMaxNodeOutputs];
  NodeWork work[kPipelineNodeLimit];
  for (std::uint32_t i = 0; i < n; ++i) {
    // All records are copied out first, since writing them back in place would overwrite nodes not
    // yet moved. The pointers to compiled tables travel with the node.
    nodes[i] = st->nodes[order[i]];
    std::memcpy(outputs[i], st->outputs[order[i]], sizeof outputs[i]);
    work[i] = st->work[order[i]];
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    st->nodes[i] = nodes[i];
    std::memcpy(st->outputs[i], outputs[i], sizeof outputs[i]);
    st->work[i] = work[i];
    // outputs and work point into the storage by index, so after the move they must be set to the
    // new row.
    st->nodes[i].outputs = st->outputs[i];
    st->nodes[i].work = &st->work[i];
    for (std::uint32_t o = 0; o < st->nodes[i].outputCount; ++o) {
      // With order {0, 2, 1}, a link to old node 2 becomes 1.
      if (st->outputs[i][o] >= 0) st->outputs[i][o] = pos[st->outputs[i][o]];
    }
  }
}

// Places a node and then follows its outputs. For links 0 to 1, 0 to 2, 1 to 3 and 2 to 3, node 3
// is passed over on the way from 1 and placed on the way from 2, giving 0, 1, 2, 3.
void Place(Pipeline* p, std::int32_t index, std::int32_t* order, std::uint32_t* placed) {
  order[(*placed)++] = index;
  PipelineNode& node = p->nodes[index];
  for (std::uint32_t o = 0; o < node.outputCount; ++o) {
    const std::int32_t t = node.outputs[o];
    if (t < 0) continue;
    NodeWork* w = p->nodes[t].work;
    // The target is placed when its last incoming edge has been seen, so all its sources come
    // before it. A node on a cycle never gets there and stays unplaced. Two links from one node to
    // the same target count as two in both counters.
    if (++w->visitedCount == w->inputCount) Place(p, t, order, placed);
  }
}

}  // namespace

// The copied pointers still lead to the old row and are set anew. The source keeps its copy of the
// owned pointers, so the caller must overwrite or clear it next.
void MoveEditingNode(Pipeline* pipeline, std::uint32_t from, std::uint32_t to) {
  PipelineEditingStorage* st = EditingStorage(pipeline);
  st->nodes[to] = st->nodes[from];
  std::memcpy(st->outputs[to], st->outputs[from], sizeof st->outputs[to]);
  st->work[to] = st->work[from];
  st->nodes[to].outputs = st->outputs[to];
  st->nodes[to].work = &st->work[to];
}

void ClearEditingNode(Pipeline* pipeline, std::uint32_t index) {
  PipelineEditingStorage* st = EditingStorage(pipeline);
  std::memset(&st->nodes[index], 0, sizeof st->nodes[index]);
  // Zero is a valid node index, so unconnected outputs need -1 and cannot be left to the memset.
  ResetOutputs(st->outputs[index]);
  st->work[index] = {};
}

// Opens the pipeline for editing; ExecutePipeline refuses it until UnlockPipeline succeeds.
// Locking it twice is harmless. The storage is allocated at the first lock and kept until the
// pipeline is destroyed.
Pipeline* LockPipeline(Pipeline* pipeline) {
  if (pipeline == nullptr) {
    return SetError(ErrNullArgument);
  }
  if (pipeline->editing != 0) return pipeline;
  if (pipeline->storage == nullptr) {
    auto* st = static_cast<PipelineEditingStorage*>(EngineCalloc(1, sizeof(PipelineEditingStorage)));
    if (st == nullptr) {
      return SetError(ErrOutOfMemory);
    }
    for (auto& outputs : st->outputs) ResetOutputs(outputs);
    pipeline->storage = st;
    pipeline->storageSize = sizeof *st;
    pipeline->nodes = st->nodes;
  }
  PipelineEditingStorage* st = EditingStorage(pipeline);
  for (std::uint32_t i = 0; i < pipeline->nodeCount; ++i) {
    // Unlocking set the work pointers to null, and the compile needs them again.
    st->work[i] = {};
    st->nodes[i].work = &st->work[i];
    st->nodes[i].outputs = st->outputs[i];
  }
  pipeline->editing = 1;
  // Terminators may read the nodes' private data, which ForgetCompiled releases right after.
  for (std::uint32_t i = 0; i < pipeline->nodeCount; ++i) TearDownNode(&pipeline->nodes[i]);
  ForgetCompiled(pipeline);
  return pipeline;
}

// Appends the nodes as a chain, each one's first output leading to the next. The chain is not
// linked to nodes already present; AddPipelinePath does that. Either all nodes are added or none.
Pipeline* AddPipelineFragment(Pipeline* pipeline, std::int32_t* firstIndexOut, ...) {
  if (pipeline == nullptr) {
    return SetError(ErrNullArgument);
  }
  if (pipeline->editing == 0) {
    return SetError(ErrPipelineNotLocked);
  }
  NodeDefinition* defs[kPipelineNodeLimit + 1];
  std::uint32_t count = 0;
  bool tooMany = false;
  va_list args;
  va_start(args, firstIndexOut);
  for (NodeDefinition* d = va_arg(args, NodeDefinition*); d != nullptr; d = va_arg(args, NodeDefinition*)) {
    // The array holds one more than the limit, so the arguments can be read up to their null and a
    // surplus is still noticed below.
    if (count <= kPipelineNodeLimit) {
      defs[count++] = d;
    } else {
      tooMany = true;
    }
  }
  va_end(args);
  if (count == 0) return nullptr;
  if (tooMany || pipeline->nodeCount + count > kPipelineNodeLimit) {
    return SetError(ErrTooManyNodes);
  }
  const std::uint32_t first = pipeline->nodeCount;
  auto undo = [&]() {
    while (pipeline->nodeCount > first) RemovePipelineNode(&pipeline->nodes[pipeline->nodeCount - 1], pipeline);
  };
  PipelineEditingStorage* st = EditingStorage(pipeline);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t n = pipeline->nodeCount;
    ClearEditingNode(pipeline, n);
    NodeDefinition* d = defs[k];
    if (d->outputCount > kMaxNodeOutputs || d->clusterCount > kMaxNodeClusters) {
      SetError(d->outputCount > kMaxNodeOutputs ? ErrTooManyOutputs : ErrTooManyClusters);
      undo();
      return nullptr;
    }
    PipelineNode& node = st->nodes[n];
    node.definition = d;
    node.outputCount = d->outputCount;
    node.outputs = st->outputs[n];
    node.work = &st->work[n];
    // The count is raised before the link is made, because AddPipelinePath accepts only nodes
    // inside the counted range.
    pipeline->nodeCount = n + 1;
    if (k > 0) {
      PipelineNode& previous = st->nodes[n - 1];
      if (previous.outputCount == 0 || AddPipelinePath(pipeline, &previous.outputs[0], &node) == nullptr) {
        undo();
        return nullptr;
      }
    }
  }
  // An index into the editing order; removing an earlier node or unlocking can change it.
  if (firstIndexOut != nullptr) *firstIndexOut = static_cast<std::int32_t>(first);
  return pipeline;
}

// Passing the last hit as after continues the search behind it. countOut receives the nodes from
// the hit to the end: a hit at index 3 of 5 gives 2, and -1 means none was found.
PipelineNode* FindPipelineNode(Pipeline* pipeline, const char* name, PipelineNode* after, std::int32_t* countOut) {
  if (countOut != nullptr) *countOut = -1;
  if (pipeline == nullptr || name == nullptr || pipeline->nodes == nullptr) return nullptr;
  std::uint32_t start = 0;
  if (after != nullptr) {
    if (after < pipeline->nodes || after >= pipeline->nodes + pipeline->nodeCount) return nullptr;
    start = static_cast<std::uint32_t>(after - pipeline->nodes) + 1;
  }
  for (std::uint32_t i = start; i < pipeline->nodeCount; ++i) {
    const NodeDefinition* d = pipeline->nodes[i].definition;
    if (d != nullptr && d->name != nullptr && std::strcmp(d->name, name) == 0) {
      if (countOut != nullptr) *countOut = static_cast<std::int32_t>(pipeline->nodeCount - i);
      return &pipeline->nodes[i];
    }
  }
  return nullptr;
}

// Looks the name up in the definition and returns the node's own entry at the same index, ready
// for AddPipelinePath.
std::int32_t* FindNodeOutput(PipelineNode* node, const char* name) {
  if (node == nullptr || node->definition == nullptr || name == nullptr || node->outputs == nullptr) return nullptr;
  const NodeDefinition* d = node->definition;
  for (std::uint32_t o = 0; o < d->outputCount; ++o) {
    if (d->outputs[o].name != nullptr && std::strcmp(d->outputs[o].name, name) == 0) return &node->outputs[o];
  }
  return nullptr;
}

PipelineNode* GetNodeInput(PipelineNode* node) {
  return node != nullptr && node->definition != nullptr ? node : nullptr;
}

// Connects an output to a node while editing. The entry must still be -1, so an existing link is
// never replaced silently. Cycles are not noticed here but by UnlockPipeline.
Pipeline* AddPipelinePath(Pipeline* pipeline, std::int32_t* outputEntry, PipelineNode* inputNode) {
  if (pipeline == nullptr || pipeline->editing == 0 || outputEntry == nullptr || inputNode == nullptr ||
      inputNode->definition == nullptr || *outputEntry != -1) {
    return nullptr;
  }
  if (inputNode < pipeline->nodes || inputNode >= pipeline->nodes + pipeline->nodeCount) return nullptr;
  *outputEntry = static_cast<std::int32_t>(inputNode - pipeline->nodes);
  return pipeline;
}

// Definitions are shared between nodes and pipelines, so the node gets a copy of its own with one
// more cluster. The copy is a single block, tables first and names behind them, so one free
// releases it all. Asking for a cluster already listed returns null.
Pipeline* RequestCluster(Pipeline* pipeline, PipelineNode* node, const ClusterDefinition* cluster) {
  if (pipeline == nullptr || pipeline->editing == 0 || node == nullptr || node->definition == nullptr ||
      cluster == nullptr) {
    return nullptr;
  }
  NodeDefinition* old = node->definition;
  for (std::uint32_t j = 0; j < old->clusterCount; ++j) {
    if (old->clusters[j].cluster == cluster) return nullptr;
  }
  if (old->clusterCount >= kMaxNodeClusters) return nullptr;
  const std::uint32_t nc = old->clusterCount + 1;
  const std::uint32_t no = old->outputCount;
  const std::size_t nameLength = old->name != nullptr ? std::strlen(old->name) + 1 : 0;
  std::size_t outputNames = 0;
  for (std::uint32_t o = 0; o < no; ++o) {
    if (old->outputs[o].name != nullptr) outputNames += std::strlen(old->outputs[o].name) + 1;
  }
  const std::size_t size = sizeof(NodeDefinition) + sizeof(ClusterOfInterest) * nc + sizeof(ClusterRequirement) * nc +
                           sizeof(NodeOutput) * no + sizeof(OutputClusterState) * nc * no + nameLength + outputNames;
  auto* block = static_cast<std::uint8_t*>(EngineCalloc(1, size));
  if (block == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  auto* d = reinterpret_cast<NodeDefinition*>(block);
  *d = *old;
  std::uint8_t* at = block + sizeof(NodeDefinition);
  auto* clusters = reinterpret_cast<ClusterOfInterest*>(at);
  at += sizeof(ClusterOfInterest) * nc;
  auto* requirements = reinterpret_cast<ClusterRequirement*>(at);
  at += sizeof(ClusterRequirement) * nc;
  auto* outputs = reinterpret_cast<NodeOutput*>(at);
  at += sizeof(NodeOutput) * no;
  auto* states = reinterpret_cast<OutputClusterState*>(at);
  at += sizeof(OutputClusterState) * nc * no;
  auto* names = reinterpret_cast<char*>(at);
  for (std::uint32_t j = 0; j < old->clusterCount; ++j) {
    clusters[j] = old->clusters[j];
    requirements[j] = old->requirements != nullptr ? old->requirements[j] : kClusterDontWant;
  }
  clusters[nc - 1] = {cluster, 0, 0};
  // Optional, so the unlock still succeeds when no node can deliver the cluster.
  requirements[nc - 1] = kClusterOptional;
  for (std::uint32_t o = 0; o < no; ++o) {
    OutputClusterState* s = states + std::size_t{o} * nc;
    for (std::uint32_t j = 0; j < old->clusterCount; ++j) s[j] = old->outputs[o].states[j];
    // The new cluster takes over the state it had as an unlisted one, so the flow through this
    // node stays the same as before.
    s[nc - 1] = old->outputs[o].others;
    outputs[o] = {nullptr, s, old->outputs[o].others};
    if (old->outputs[o].name != nullptr) {
      const std::size_t len = std::strlen(old->outputs[o].name) + 1;
      std::memcpy(names, old->outputs[o].name, len);
      outputs[o].name = names;
      names += len;
    }
  }
  if (nameLength != 0) {
    std::memcpy(names, old->name, nameLength);
    d->name = names;
  }
  d->clusterCount = nc;
  d->clusters = clusters;
  d->requirements = requirements;
  d->outputs = outputs;
  d->isCopy = 1;
  // The counter copied from the original does not apply: no node is initialised on the copy yet.
  d->refCount = 0;
  node->definition = d;
  // Releases an earlier copy when a second cluster is requested for the same node; a static
  // definition is left as it is.
  FreeNodeDefinitionCopy(old);
  return pipeline;
}

Pipeline* UnlockPipeline(Pipeline* pipeline) {
  if (pipeline == nullptr) {
    return SetError(ErrNullArgument);
  }
  if (pipeline->editing == 0) {
    return SetError(ErrPipelineNotLocked);
  }
  const std::uint32_t n = pipeline->nodeCount;
  // An empty pipeline unlocks without being compiled; ExecutePipeline then rejects it for having
  // no nodes.
  if (n == 0) {
    pipeline->editing = 0;
    return pipeline;
  }
  if (pipeline->nodes[0].definition == nullptr) {
    return SetError(ErrBadEntryNode);
  }

  // Inputs per node.
  for (std::uint32_t i = 0; i < n; ++i) pipeline->nodes[i].work->inputCount = pipeline->nodes[i].work->visitedCount = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const PipelineNode& node = pipeline->nodes[i];
    for (std::uint32_t o = 0; o < node.outputCount; ++o) {
      // Counts edges, not source nodes, to match the way Place counts its visits.
      if (node.outputs[o] >= 0) ++pipeline->nodes[node.outputs[o]].work->inputCount;
    }
  }
  // Node 0 is where execution starts, so no other node may lead to it.
  if (pipeline->nodes[0].work->inputCount != 0) {
    return SetError(ErrBadEntryNode);
  }
  for (std::uint32_t i = 1; i < n; ++i) {
    if (pipeline->nodes[i].work->inputCount == 0) {
      return SetError(ErrUnreachableNode);
    }
  }

  // Topological order, depth first from the entry.
  std::int32_t order[kPipelineNodeLimit];
  std::uint32_t placed = 0;
  Place(pipeline, 0, order, &placed);
  // The checks above leave only a cycle as the reason for a node not being placed.
  if (placed != n) {
    return SetError(ErrPipelineCycle);
  }
  std::int32_t pos[kPipelineNodeLimit];
  for (std::uint32_t i = 0; i < n; ++i) pos[order[i]] = static_cast<std::int32_t>(i);

  // Cluster flow, on the nodes in that order.
  const ClusterDefinition* distinctDefs[kPipelineNodeLimit * kMaxNodeClusters];
  // At least 1, so that the arrays are not asked for with zero elements when no node lists a
  // cluster.
  const std::uint32_t distinct = std::max<std::uint32_t>(DistinctClusters(pipeline, distinctDefs), 1);
  const std::size_t cells = std::size_t{n} * distinct;
  auto* items = static_cast<Item*>(EngineCalloc(cells, sizeof(Item)));
  auto* lists = static_cast<std::int32_t*>(EngineCalloc(cells, sizeof(std::int32_t)));
  auto* listCount = static_cast<std::uint32_t*>(EngineCalloc(n, sizeof(std::uint32_t)));
  auto release = [&]() {
    EngineFree(items);
    EngineFree(lists);
    EngineFree(listCount);
  };
  if (items == nullptr || lists == nullptr || listCount == nullptr) {
    release();
    return SetError(ErrCompileScratch);
  }
  Compile c{pipeline, n, distinct, order, pos, items, lists, listCount, 0, 0};
  std::uint32_t error = CompileRequirements(c);
  std::uint32_t slotCount = 0;
  // The later passes assume that each required cluster can be delivered, so they run only after
  // the first has succeeded.
  if (error == 0) {
    CompileLiveness(c);
    CompileLifetimes(c);
    error = CompileSlots(c, &slotCount);
  }
  if (error != 0) {
    release();
    return SetError(error);
  }
  CompiledLayout layout{};
  const bool built = BuildTables(c, slotCount, &layout);
  // The tables now hold all that execution needs, so the working arrays can go whether or not the
  // build succeeded.
  release();
  if (!built) {
    ForgetCompiled(pipeline);
    return nullptr;
  }
  pipeline->compiled = layout.block;
  pipeline->compiledSize = layout.size;
  // The entry was placed first, so it is node 0 both before and after this.
  ApplyOrder(pipeline, order);

  // Initialise and configure, from the last node to the first.
  std::uint32_t initialised = n;  // nodes [initialised, n) are initialised
  bool ok = true;
  while (initialised > 0 && ok) {
    PipelineNode& node = pipeline->nodes[initialised - 1];
    NodeDefinition* d = node.definition;
    // The first node on a definition initialises it for all. If that fails, the count returns to 0
    // and term is not called.
    if (d->refCount++ == 0 && d->init != nullptr && d->init(d) == 0) {
      d->refCount = 0;
      ok = false;
      break;
    }
    if (d->nodeInit != nullptr && d->nodeInit(&node) == 0) {
      // Takes back just this node's share of the definition. Its nodeTerm is not called, as its
      // nodeInit failed and it is not counted in initialised.
      if (--d->refCount == 0 && d->term != nullptr) d->term(d);
      ok = false;
      break;
    }
    --initialised;
  }
  // Configuration starts only when all nodes are initialised, so a config callback can rely on the
  // others being ready.
  for (std::uint32_t i = n; ok && i-- > 0;) {
    PipelineNode& node = pipeline->nodes[i];
    if (node.definition->config != nullptr && node.definition->config(&node, pipeline) == 0) ok = false;
  }
  if (!ok) {
    // Ends only the nodes that were initialised, and does so while their private data still
    // exists.
    for (std::uint32_t i = initialised; i < n; ++i) TearDownNode(&pipeline->nodes[i]);
    ForgetCompiled(pipeline);
    std::int32_t inverse[kPipelineNodeLimit];
    // Applying pos undoes order: with order {0, 2, 3, 1}, pos is {0, 3, 1, 2}, and old node 1,
    // moved to place 3, returns to 1. The indices the caller got while editing then hold again.
    for (std::uint32_t i = 0; i < n; ++i) inverse[i] = pos[i];
    ApplyOrder(pipeline, inverse);
    for (std::uint32_t i = 0; i < n; ++i) pipeline->nodes[i].work = &EditingStorage(pipeline)->work[i];
    return nullptr;
  }
  // The work records serve editing and compiling only; LockPipeline binds them again.
  for (std::uint32_t i = 0; i < n; ++i) pipeline->nodes[i].work = nullptr;
  pipeline->editing = 0;
  pipeline->entryNode = 0;
  return pipeline;
}

// Sorts in place by an unsigned 32-bit key: it splits on one bit after another until the ranges
// are short, then finishes by insertion. maxKey must not be below any key, since the first bit is
// taken from it. When minKey is not below maxKey nothing is moved. Records with equal keys may
// change places.
void SortRecordsByKey(void* records, std::uint32_t count, std::uint32_t recordSize, std::uint32_t keyOffset,
                      std::uint32_t minKey, std::uint32_t maxKey) {
  if (records == nullptr || recordSize < keyOffset + 4 || minKey >= maxKey) return;
  auto* base = static_cast<std::uint8_t*>(records);
  auto key = [&](std::uint32_t i) {
    std::uint32_t k;
    std::memcpy(&k, base + std::size_t{i} * recordSize + keyOffset, 4);
    return k;
  };
  auto swap = [&](std::uint32_t a, std::uint32_t b) {
    std::uint8_t* pa = base + std::size_t{a} * recordSize;
    std::uint8_t* pb = base + std::size_t{b} * recordSize;
    // Records are exchanged in 4-byte words, so recordSize has to be a multiple of 4.
    for (std::uint32_t w = 0; w + 4 <= recordSize; w += 4) {
      std::uint32_t t;
      std::memcpy(&t, pa + w, 4);
      std::memcpy(pa + w, pb + w, 4);
      std::memcpy(pb + w, &t, 4);
    }
  };
  if (count > 5) {
    // Begins at the highest bit set in maxKey, as higher bits are clear in all keys: a maxKey of
    // 300 starts at 256.
    std::uint32_t top = 0x80000000u;
    if (maxKey != 0) {
      while ((top & maxKey) == 0) top >>= 1;
    }
    struct Range {
      std::uint32_t low, high, bit;
    };
    Range stack[32];
    std::uint32_t depth = 0;
    Range r{0, count - 1, top};
    for (;;) {
      if (r.bit != 0 && r.high - r.low + 1 > 5) {
        // Records with the bit clear to the front, with it set to the back.
        std::int64_t lo = r.low, hi = r.high;
        for (;;) {
          while (lo <= hi && (key(static_cast<std::uint32_t>(lo)) & r.bit) == 0) ++lo;
          while (hi >= lo && (key(static_cast<std::uint32_t>(hi)) & r.bit) != 0) --hi;
          // The scans have met and lo is the first record with the bit set. Keys 5, 1, 4 at bit 4
          // become 1, 5, 4 with lo at 1. The indices are signed because hi can end at -1.
          if (lo >= hi) break;
          swap(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi));
        }
        const std::uint32_t next = r.bit >> 1;
        const auto split = static_cast<std::uint32_t>(lo);
        // The upper part waits on the stack while the lower one is continued at once. Parts of
        // five or fewer are left to the insertion pass.
        if (split <= r.high && r.high - split + 1 > 5 && depth < 32) stack[depth++] = {split, r.high, next};
        if (split > r.low && split - r.low > 5) {
          r = {r.low, split - 1, next};
          continue;
        }
      }
      if (depth == 0) break;
      r = stack[--depth];
    }
  }
  if (count > 1) {
    // After the splits the smallest key is among the first five records, because the front range
    // is short or its keys are all equal. For five or fewer records this looks at all of them.
    const std::uint32_t probe = std::min<std::uint32_t>(count - 1, 4) + 1;
    std::uint32_t smallest = 0;
    for (std::uint32_t i = 1; i < probe; ++i) {
      if (key(i) < key(smallest)) smallest = i;
    }
    if (smallest != 0) swap(0, smallest);
    for (std::uint32_t i = 1; i < count; ++i) {
      // The ranges are already in order among themselves, so a record moves only within its own
      // short range.
      for (std::uint32_t j = i; j > 0 && key(j) < key(j - 1); --j) swap(j, j - 1);
    }
  }
}
