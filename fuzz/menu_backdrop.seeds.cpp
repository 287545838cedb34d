// Seeds of menu_backdrop: the generated backdrop and the same globe with
// none, one and two morph targets, and a model without atomics.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/screen_pictures.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  auto bytes = [](const chunkwriter::AtomicGroupRecord& group) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, group);
    return w.take();
  };
  seeds.add("backdrop", bytes(makedata::BackdropModel(makedata::kBackdropTargets)));
  for (int targets : {0, 1, 2}) seeds.add("targets" + std::to_string(targets), bytes(makedata::BackdropModel(targets)));
  chunkwriter::AtomicGroupRecord empty = makedata::BackdropModel(2);
  empty.atomics.clear();
  seeds.add("no_atomics", bytes(empty));
}
