// The front end's names and venue locks as the arcade ladder below asks for them.
#pragma once

#include "career/name_generator.h"
#include "career/option_records.h"
#include "game/sim/arcade_setup.h"

class FrontendArcadeServices : public ArcadeServices {
 public:
  FrontendArcadeServices(NameGenerator& names, StadiumLocks& locks) : names_(names), locks_(locks) {}
  int rebuildNames(std::uint32_t seed) override { return BuildRankingNames(names_, seed); }
  int starPlayerName(int character, WideName* out) override { return NameGenerator::starPlayerName(character, out); }
  int unlockStadium(int stadium) override { return locks_.unlock(stadium); }

 private:
  NameGenerator& names_;
  StadiumLocks& locks_;
};
