// A career world for tests and fuzz seeds: every collaborator of the
// career profile on one storage device, a fixed clock, and a player who
// plays its days by a simple policy through the profile's own operations.
#pragma once

#include <cstdint>
#include <memory>

#include "career/career_profile.h"
#include "career/name_generator.h"
#include "career/ranking_list.h"
#include "career/save_manager.h"
#include "career/tournament_draw.h"
#include "engine/plugins/random.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "save_storage.h"

namespace test_support {

// 2 March 2026, midnight, and a fixed millisecond count.
class FixedCareerClock final : public CareerClock {
 public:
  std::uint32_t millis = 4242;
  CalendarDate today() const override {
    CalendarDate d;
    const std::uint64_t ticks = 134168832000000000ull;
    d.low = static_cast<std::uint32_t>(ticks);
    d.high = static_cast<std::uint32_t>(ticks >> 32);
    d.advanceDays(0);
    return d;
  }
  std::uint32_t milliseconds() const override { return millis; }
};

struct CareerWorld {
  explicit CareerWorld(StorageDevice& storage, int deviceId = 'M') {
    saves.bind(&storage, deviceId);
    ranking->attach(&names, nullptr);
    ranking->buildNames();
    draw->bind(ranking.get());
    profile.attach(&settings, draw.get(), ranking.get(), &saves);
    profile.setClock(&clock);
  }

  // A new career in `slot` after seeding the shared generator with `seed`.
  int start(int character, const char16_t* name, int slot, std::uint32_t seed) {
    SeedRandom(seed);
    profile.beginSetup(&rules);
    profile.setPort(1);
    profile.setCharacter(character);
    profile.setOutfit(5);
    profile.setSaveSlot(slot);
    WideName n;
    int length = 0;
    while (name && name[length]) ++length;
    n.set(name, length);
    profile.setName(&n);
    return profile.startNew();
  }

  // Plays the entered tournament's draw (built here unless given) to its
  // end; the player's matches are won when `win` says so, and abandoned when
  // `abandon` does; every other one is simulated.
  int playTournament(bool win, bool abandon = false, TournamentDraw* built = nullptr) {
    TournamentDraw* d = built ? built : profile.buildTournamentDraw();
    if (!d) return -1;
    MatchSetup setup;
    for (int done = 0; done == 0;) {
      if (d->applyTo(setup) != 0) return -1;
      const bool human = setup.getPlayerType(0) == 0 || setup.getPlayerType(1) == 0 ||
                         (setup.mode != 0 && (setup.getPlayerType(2) == 0 || setup.getPlayerType(3) == 0));
      SimulateComputerMatch(setup);
      if (human) {
        const bool first = setup.getPlayerType(0) == 0 || (setup.mode != 0 && setup.getPlayerType(1) == 0);
        const bool humanWins = win && !abandon;
        setWinner(setup, first == humanWins ? 0 : 1);
        if (abandon) setup.quit = 1;
      }
      done = d->recordResult(setup);
      if (abandon && human) {
        // An abandoned match ends the draw for the player: the rest is simulated.
        while (done == 0 && d->applyTo(setup) == 0) {
          SimulateComputerMatch(setup);
          done = d->recordResult(setup);
        }
        setup.quit = 1;
        break;
      }
    }
    return profile.finishTournament(setup);
  }

  int playEvent(bool win) {
    MatchSettings* s = profile.buildEventMatch();
    if (!s) return -1;
    MatchSetup setup;
    if (s->applyTo(setup) != 0) return -1;
    setWinner(setup, win ? 0 : 1);
    return profile.finishEvent(setup);
  }

  int playTraining(int i, bool passed) {
    if (profile.enterTraining(i) != 0) return -1;
    TrainingSetup t;
    profile.fillTrainingSetup(t);
    t.passed = passed ? 1 : 0;
    return profile.finishTraining(t);
  }

  // One activity of a player who hires when he can, prefers tournaments,
  // then events, then trainings, and otherwise shops; wins when `wins`.
  // False once nothing could be done.
  bool playActivity(bool wins) {
    CareerProfile& p = profile;
    if (!p.hasPartner()) {
      for (int i = p.offerCount() - 1; i >= 0; --i)
        if (p.canAffordOffer(i) && p.offerCost(i) * 4 < p.money()) return p.hirePartner(i) == 0;
    }
    for (int i = 0; i < p.tournamentCount(); ++i)
      if (p.canAffordTournament(i) && p.checkTournamentEntry(i) == 0 && p.enterTournament(i) == 0)
        return playTournament(wins) == 0;
    for (int i = 0; i < p.eventCount(); ++i)
      if (p.canAffordEvent(i) && p.checkEventEntry(i) == 0 && p.enterEvent(i) == 0) return playEvent(wins) == 0;
    for (int i = 0; i < 8; ++i)
      if (p.canAffordTraining(i)) return playTraining(i, i % 2 == 0) == 0;
    for (int c = 0; c < 4; ++c) {
      p.setShopCategory(c);
      for (int i = 0; i < p.shopItemCount(); ++i)
        if (!p.isItemOwned(i) && p.canAffordItem(i)) return p.buyItem(i) == 0;
    }
    return false;
  }

  static void setWinner(MatchSetup& setup, int side) {
    setup.result.reset();
    setup.result.setGames(side, 0, 6);
    setup.result.setGames(1 - side, 0, 2);
  }

  GameRules rules;
  FixedCareerClock clock;
  SaveManager saves;
  NameGenerator names;
  std::unique_ptr<RankingList> ranking = std::make_unique<RankingList>();
  std::unique_ptr<TournamentDraw> draw = std::make_unique<TournamentDraw>();
  MatchSettings settings;
  CareerProfile profile;
};

// A profile on `storage` set up as the career hub sets it before a load of slot 0.
inline std::unique_ptr<CareerWorld> LoadingWorld(StorageDevice& storage) {
  auto world = std::make_unique<CareerWorld>(storage);
  world->profile.beginSetup(&world->rules);
  world->profile.setPort(1);
  world->profile.setSaveSlot(0);
  return world;
}

}  // namespace test_support
