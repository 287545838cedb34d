/*
 * Draws a random match for four computer players and starts it. DrawAttractDemo makes the choices
 * from a number source given by the caller, so the same numbers in the same order give the same
 * match. StartAttractDemo fills the session options and rules, then the match settings, then the
 * set-up, and posts the start request last, once the records are complete.
 */
#include "frontend/pages/attract_demo.h"

#include "career/name_generator.h"
#include "engine/plugins/random.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/scene/stadium_table.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"

namespace {

constexpr int kDemoStadiums = 24;
constexpr float kDemoSeating = 80.0f;

// The low 20 bits of a fresh number, modulo n.
std::int32_t Pick(const std::function<std::uint32_t()>& next, std::int32_t n) {
  // With n = 24, low bits of 50 give 50 % 24 = 2; the result lies in 0..n-1, and n must be above
  // 0.
  return static_cast<std::int32_t>((next() & 0xFFFFF) % static_cast<std::uint32_t>(n));
}

bool AllDiffer(const std::int32_t (&c)[4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (c[i] == c[j]) return false;
  return true;
}

}  // namespace

AttractDemoDraw DrawAttractDemo(const std::function<std::uint32_t()>& next) {
  AttractDemoDraw d;
  d.singles = (next() >> 7 & 1) != 0;
  d.mixed = (next() >> 8 & 1) != 0;
  d.group = (next() >> 9 & 1) != 0 ? 10 : 0;
  std::int32_t(&c)[4] = d.characters;
  // Singles draws just the first two slots, so these two stay as set here and may equal a drawn
  // one.
  c[2] = 2;
  c[3] = 3;
  for (;;) {
    // Singles is tested first, so mixed has no effect when both bits came up.
    if (d.singles) {
      c[0] = d.group + Pick(next, 10);
      c[1] = d.group + Pick(next, 10);
      if (c[0] != c[1]) break;
    } else if (d.mixed) {
      c[0] = 10 + Pick(next, 10);
      c[1] = Pick(next, 10);
      c[2] = 10 + Pick(next, 10);
      c[3] = Pick(next, 10);
      if (AllDiffer(c)) break;
    } else {
      for (std::int32_t& x : c) x = d.group + Pick(next, 10);
      if (AllDiffer(c)) break;
    }
  }
  static constexpr int kShifts[4] = {0, 1, 8, 9};
  // A shift binds tighter than &, so slot 2 takes bits 8 to 11 of its own fresh number, giving
  // 0..15.
  for (int i = 0; i < 4; ++i) d.outfits[i] = static_cast<std::int32_t>(next() >> kShifts[i] & 15);
  d.stadium = Pick(next, kDemoStadiums);
  return d;
}

int StartAttractDemo() {
  if (sharedSessionOptions == nullptr || sharedMatchSettings == nullptr || sharedMatchSetup == nullptr) return -1;
  const AttractDemoDraw d = DrawAttractDemo([] { return NextRandom(); });
  const int kind = d.singles ? 0 : d.mixed ? 2 : 1;

  SessionOptions& session = *sharedSessionOptions;
  session.reset();
  session.setMatchKind(0);
  session.setMatchMode(kind);
  session.setPlayerCount(2);
  GameRules& rules = session.getRules();
  rules.setDifficulty(2);
  rules.setGamesPerSet(2);
  rules.setSets(5);
  rules.setDeuce(1);
  rules.setTiebreak(1);
  rules.setBallSize(0);
  session.clampPlayers();

  MatchSettings& settings = *sharedMatchSettings;
  settings.reset(&rules, kind, 0, kDemoSeating);
  settings.setStadium(d.stadium);
  if (const StadiumInfo* info = GetStadiumInfo(d.stadium)) settings.setCourtType(info->defaultCourt);
  for (int slot = 0; slot < 4; ++slot) {
    settings.setPort(slot, -1);
    settings.setPlayerType(slot, 1);
    settings.setSide(slot, slot);
    settings.setCharacter(slot, d.characters[slot]);
    WideName name{};
    if (NameGenerator::starPlayerName(d.characters[slot], &name) == 0) settings.setName(slot, &name);
    settings.setOutfit(slot, d.outfits[slot]);
  }
  settings.confirm();
  settings.applyTo(*sharedMatchSetup);
  sharedMatchSetup->demo = 1;
  startRequest.post(-1);
  return 0;
}
