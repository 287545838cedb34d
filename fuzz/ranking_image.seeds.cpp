// Seeds of ranking_image: generated worlds, one with the career player's
// record, as the ranking list writes them.
#include "fuzz/support/saved_world.h"
#include "fuzz/support/seeds.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  SavedWorld world;
  seeds.add("with_player", world.ranking->encode());
  world.ranking->generate(1);
  world.ranking->simulateDays(30);
  seeds.add("simulated", world.ranking->encode());
}
