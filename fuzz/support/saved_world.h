// A saved career made by the project's own writers, for the save-file
// targets and their seeds: the engine with its random generator started
// once, a ranking world, a character record and a career image.
#pragma once

#include <memory>

#include "career/character_record.h"
#include "career/name_generator.h"
#include "career/ranking_list.h"
#include "career/save_manager.h"
#include "engine/plugins/random.h"
#include "tests/support/engine_fixture.h"

namespace fuzz {

struct SavedWorld {
  NameGenerator names;
  std::unique_ptr<RankingList> ranking = std::make_unique<RankingList>();
  CharacterRecord character;
  CareerImage career;

  SavedWorld() {
    static test_support::StartedEngine engine([] { AttachRandomPlugin(); });
    ranking->attach(&names, nullptr);
    ranking->generate(0xC0FFEE);
    character.reset();
    WideName name;
    name.set(u"Sam Seed", 8);
    character.setName(&name);
    character.setAttributes(GetPredefinedPlayer(4));
    character.appearance.set(4, 7);
    ranking->setPlayer(name, character.attributes, character.appearance, 2500);
    ranking->sortAll();
    for (std::size_t i = 0; i < career.bytes.size(); ++i) career.bytes[i] = static_cast<std::uint8_t>(i);
  }
};

}  // namespace fuzz
