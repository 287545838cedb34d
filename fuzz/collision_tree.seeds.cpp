// Seeds of collision_tree: trees of one leaf, of two levels and of a chain.
#include <cstdint>

#include "fuzz/support/seeds.h"
#include "tools/chunkwriter/collision_writer.h"

namespace cw = chunkwriter;

void fuzz::WriteSeeds(Seeds& seeds) {
  cw::CollisionTreeRecord one;
  one.leaves = {{6, 0}};
  one.indices = {5, 4, 3, 2, 1, 0};
  seeds.add("one_leaf", cw::CollisionTreeBytes(one));

  cw::CollisionTreeRecord three;
  // The first node leads to leaf 0 and node 1, and node 1 to leaves 1 and 2. The leaves are a
  // count and a first index, and cover the nine indices without a gap: 0-1, 2-4 and 5-8.
  three.nodes = {{cw::kAxisX, cw::kChildLeaf, cw::kChildNode, 0, 1, 12, 9},
                 {cw::kAxisY, cw::kChildLeaf, cw::kChildLeaf, 1, 2, 5, 4}};
  three.leaves = {{2, 0}, {3, 2}, {4, 5}};
  three.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  seeds.add("three_leaves", cw::CollisionTreeBytes(three));

  cw::CollisionTreeRecord chain;
  for (std::uint16_t i = 0; i < 8; ++i)
    chain.nodes.push_back({std::uint16_t(4 * (i % 3)), cw::kChildLeaf,
                           std::uint8_t(i == 7 ? cw::kChildLeaf : cw::kChildNode), i, std::uint16_t(i == 7 ? 8 : i + 1),
                           float(10 - i), float(8 - i)});
  // Node i leads to leaf i and node i + 1, except node 7, which ends in leaves 7 and 8. Each leaf
  // names one triangle, from 63 down to 55, the top of the target's 64.
  for (std::uint16_t i = 0; i < 9; ++i) chain.leaves.push_back({1, i});
  for (std::uint32_t i = 0; i < 9; ++i) chain.indices.push_back(63 - i);
  seeds.add("chain", cw::CollisionTreeBytes(chain));
}
