/*
 * Plays a match whose models, stadium and physics already stand in the GameContext. enter works
 * slot by slot from the set-up to player objects and control pointers, then hands these and the
 * context's helpers to matchMode, which runs the play itself. update turns frame time into fixed
 * steps through two StepClocks and sets matchOver_ once the mode has stopped for good. That flag
 * switches both update and render to the closing fade, after which the pop is requested. leave
 * stops a running mode before it frees the replay buffer the mode was given.
 */
#include "app/states/match_state.h"

#include <algorithm>

#include "app/framework/app_callbacks.h"
#include "app/framework/system_setup.h"
#include "app/game_context.h"
#include "app/states/match_load_state.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/stadium/render_helpers.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"

namespace {

MatchState g_matchState;

constexpr float kFadeSpeed = 3.0f;

float CappedFrameTime(GameContext& ctx) { return MatchState::cappedFrame(ctx.callbacks->frameTime()); }

}  // namespace

MatchState& GetMatchState() { return g_matchState; }

// Strictly more than one step must be stored, so an exact step's worth waits for the next call.
// With step 0.02, 0.015 stored and dt 0.03, the 0.045 gives two steps and keeps 0.005. If more
// than a step is still stored after limit steps, the whole store is emptied, fraction included.
int StepClock::advance(float dt, float step, int limit) {
  stored_ += dt;
  int steps = 0;
  while (stored_ > step) {
    if (steps == limit) {
      stored_ = 0;
      break;
    }
    stored_ -= step;
    ++steps;
  }
  return steps;
}

// In singles only slots 0 and 1 make sense, as the opponent is 1 - slot. In doubles slots 0 and 1
// face 2 and 3, so slot 2 gets opponents 0 and 1, and partner 3 if that is a computer. The partner
// link runs one way: slots 1 and 3 keep -1.
ComputerLinks LinksOf(const MatchSetup& setup, int slot) {
  ComputerLinks links;
  if (setup.mode == 0) {
    links.opponents[0] = 1 - slot;
    return links;
  }
  if ((slot == 0 || slot == 2) && setup.getPlayerType(slot + 1) == 1) links.partner = slot + 1;
  const int first = slot < 2 ? 2 : 0;
  links.opponents[0] = first;
  links.opponents[1] = first + 1;
  return links;
}

bool ShowsAfterImage(int animation) {
  return animation == 17 || animation == 18 || (animation >= 22 && animation <= 56);
}

// Without scaledSkills the difficulty touches computers only, by 0.4 at 0 and 1.1 at 2, and the
// clamp follows for humans too. With scaledSkills the difficulty is ignored and both kinds are
// treated alike: skills[0] is read before the scaling, so 50 gives 0.6 + 0.4 * 0.5 = 0.8.
PlayerAttributes MatchAttributes(const PlayerAttributes& slot, bool computer, int difficulty, bool scaledSkills) {
  PlayerAttributes copy = slot;
  if (!scaledSkills) {
    if (computer && difficulty == 0) copy.scaleSkills(0.4f);
    if (computer && difficulty == 2) copy.scaleSkills(1.1f);
    copy.clampSkills();
  } else {
    // The career's own scaling, by the row's fourth value; left unclamped.
    copy.scaleSkills(0.6f + 0.4f * (copy.skills[0] / 100.0f));
  }
  return copy;
}

int MatchState::stepAudio(GameContext& ctx, float dt) {
  const int updates = audioClock_.advance(dt, kAudioPeriod, kMaxSteps);
  for (int i = 0; i < updates; ++i) ctx.audio->update();
  return updates;
}

// Fills copies_ and controls_ for slot i. The set-up must hold attributes for the slot, which
// enter checks first; -1 means that initForMatch refused.
int MatchState::prepareSlot(GameContext& c, int i) {
  MatchSetup& setup = c.matchSetup;
  const std::size_t s = std::size_t(i);
  const bool computer = setup.getPlayerType(i) == 1;
  const int difficulty = setup.rules != nullptr ? setup.rules->difficulty : 1;
  copies_[s] = MatchAttributes(*setup.getAttributes(i), computer, difficulty, setup.scaledSkills != 0);
  // The player object of a slot: its computer, or its tennis player.
  auto playerOf = [&](int slot) -> TennisPlayer* {
    if (slot < 0) return nullptr;
    return setup.getPlayerType(slot) == 1 ? static_cast<TennisPlayer*>(&c.computerPlayers[std::size_t(slot)])
                                          : &c.players[std::size_t(slot)];
  };
  if (!computer) {
    if (c.players[s].initForMatch(&c.lowDetailAdapters[s], &copies_[s], &c.replay, &c.matchAudio) != 0) return -1;
    PlayerControls* mapper = c.portInputs.mapper(setup.getPort(i));
    // A human slot without a mapper falls back to noInput_, so a prepared slot never has null
    // controls.
    controls_[s] = mapper != nullptr ? static_cast<PlayerControls*>(mapper) : &noInput_;
    c.players[s].setIndex(i);
    return 0;
  }
  const ComputerLinks links = LinksOf(setup, i);
  ComputerPlayer* partner = links.partner >= 0 ? &c.computerPlayers[std::size_t(links.partner)] : nullptr;
  // enter prepares the slots in ascending order, so slot 0 is handed the addresses of opponents
  // not yet initialised. A link of -1 becomes null.
  TennisPlayer* opponents[2] = {playerOf(links.opponents[0]), playerOf(links.opponents[1])};
  if (c.computerPlayers[s].initForMatch(&c.lowDetailAdapters[s], &copies_[s], &c.replay, &c.matchAudio, partner,
                                        opponents[0], opponents[1], i) != 0)
    return -1;
  // A computer player is its own controls: one object serves as both player and input.
  controls_[s] = &c.computerPlayers[s];
  c.computerPlayers[s].setIndex(i);
  return 0;
}

int MatchState::enter(GameContext* ctx) {
  GameContext& c = *ctx;
  MatchSetup& setup = c.matchSetup;
  const int slots = setup.usedSlots();
  if (c.replay.allocate(slots == 2 ? 0x8000 : 0x10000) != 0) return 1;
  controls_.fill(nullptr);
  for (int i = 0; i < slots; ++i) {
    if (setup.getAttributes(i) == nullptr) return 1;
    // A player that cannot be set up (its strokes' contacts refused) ends the state.
    if (prepareSlot(c, i) != 0) return 1;
  }

  // A portrait of each player for the heads-up display and the result page.
  for (int i = 0; i < slots; ++i) {
    // The rasters set here are destroyed in leave. One that cannot be created costs only its
    // portrait, not the match.
    Raster* portrait = c.playerPreview.createRaster();
    if (portrait == nullptr) continue;
    c.playerPreview.setPortraitRaster(i, portrait);
    c.playerPreview.setTargetRaster(portrait);
    c.playerPreview.renderModel(c.highDetailModels[std::size_t(i)], 0, true);
  }
  c.playerPreview.setTargetRaster(nullptr);

  c.matchAudio.start(&c.stadium, c.audio, &c.igMenu, &setup, c.camera);
  c.matchMode.setListener(&c.matchAudio);
  c.playEffects.bind(&c.footprints, &c.dust, &c.ballMarks, &c.sprites, &c.screenFade);
  c.playShell.bind(&c.portInputs);
  c.matchMode.setShadows(&c.blobShadows, &c.playerShadows);
  if (c.matchMode.setup(&setup, &c.stadium, c.camera, &c.tvCamera, &c.physics, &c.playShell, &c.playEffects,
                        &c.replay) != 0)
    return 1;
  const GameRules& rules = *setup.rules;
  // The tiebreak and deuce flags go over inverted: a rule value of 0 is passed as 1, any other as
  // 0.
  c.matchMode.setRules(rules.sets, rules.gamesPerSet, rules.tiebreak == 0 ? 1 : 0, rules.deuce == 0 ? 1 : 0,
                       setup.mode == 2 ? 1 : 0);
  auto playerOf = [&](int i) -> TennisPlayer* {
    return setup.getPlayerType(i) == 1 ? static_cast<TennisPlayer*>(&c.computerPlayers[std::size_t(i)])
                                       : &c.players[std::size_t(i)];
  };
  if (slots == 2) {
    if (c.matchMode.setPlayers2(playerOf(0), controls_[0], playerOf(1), controls_[1]) != 0) return 1;
  } else {
    TennisPlayer* p[4] = {playerOf(0), playerOf(1), playerOf(2), playerOf(3)};
    if (c.matchMode.setPlayers4(p, controls_.data()) != 0) return 1;
  }
  for (int i = 0; i < GameContext::kPlayerSlots; ++i) {
    // Index 0 is the low-detail model and 1 the high. The loop covers all the context's player
    // slots, not just those in use.
    c.matchMode.setPlayerModel(i, 0, &c.lowDetailAdapters[std::size_t(i)]);
    c.matchMode.setPlayerModel(i, 1, &c.highDetailAdapters[std::size_t(i)]);
  }
  c.igMenu.setPlayerMarks(setup);
  if (c.matchMode.start(0) != 0) return 1;
  DepthSortedDrawList::setupWorld(100, c.stadium.world(), IsDepthSortedAtomic);
  c.audio->setListenerSide(true);
  audioClock_.reset();
  c.screenFade.create(c.camera->camera());
  matchClock_.reset();
  c.portInputs.setMode(1);
  // The state object is reused from match to match; with the flag still set from the last one, the
  // new match would go straight to the closing fade.
  matchOver_ = 0;
  return 0;
}

int MatchState::update(GameContext* ctx, StateMachine* machine) {
  GameContext& c = *ctx;
  const float dt = CappedFrameTime(c);
  if (matchOver_) {
    c.screenFade.setStep(dt);
    if (!c.screenFade.isFading() && !c.screenFade.isArmed()) machine->requestPop();
    return 0;
  }
  c.igMenu.advanceClock(dt);
  if (!c.matchMode.isRunning()) {
    // Stop code 1 is not the end: the mode is started again. Any other code copies the set scores
    // out before leave can stop the mode, and begins the fade. The rest of this update still runs;
    // the next one takes the early return above.
    if (c.matchMode.stopCode() == 1) {
      c.matchMode.start(1);
    } else {
      for (int set = 0; set < SetScore::kSets; ++set)
        for (int side = 0; side < 2; ++side) c.matchSetup.result.setGames(side, set, c.matchMode.getGames(side, set));
      matchOver_ = 1;
      c.screenFade.start(kFadeSpeed);
      c.screenFade.capture();
      c.loadingScreen.resetDots();
    }
  }
  // Only the steps read the controls. A frame that runs none leaves the ports
  // unread, so that a key tapped in it, which the keyboard keeps until its
  // next read, reaches the next step instead of being read and dropped.
  const int steps = matchClock_.advance(dt, kStep, kMaxSteps);
  // One read serves all the steps of the frame. dt is at most 0.04 s and no more than a step is
  // left over, so the count stays far below kMaxSteps. The time goes over in whole milliseconds:
  // 0.0167 s becomes 16.
  if (steps > 0) c.portInputs.readAll(int(dt * 1000.0f));
  c.stadium.update(dt);
  for (int i = 0; i < steps; ++i) c.matchMode.update(kStep);
  c.matchAudio.update(dt);
  const int slots = c.matchSetup.usedSlots();
  for (int i = 0; i < slots; ++i) c.afterImages[std::size_t(i)].setStep(dt);
  // During a replay the after-images keep the setting they were last given here.
  if (!c.matchMode.isReplayPlaying())
    for (int i = 0; i < slots; ++i) {
      const TennisPlayer* p = c.matchMode.player(i);
      c.afterImages[std::size_t(i)].setEnabled(p != nullptr && ShowsAfterImage(p->currentAnimation()));
    }
  c.screenFade.setStep(dt);
  c.audio->director().updateAmbience(dt);
  stepAudio(c, dt);
  return 0;
}

int MatchState::render(GameContext* ctx) {
  GameContext& c = *ctx;
  CameraHandle& camera = c.camera->handle();
  const RGBA black{0, 0, 0, 255};
  if (matchOver_) {
    RenderPlayOverFrame(c);
    return 0;
  }
  c.frameCounter.latch(*c.callbacks);
  c.playerShadows.renderTexture(c.camera->camera(), false);
  c.screenFade.capture();
  camera.clear(&black, 2);
  if (camera.beginUpdate()) {
    c.environmentMaps.update();
    c.matchMode.orientBalls();
    c.stadium.render();
    c.blobShadows.render();
    c.playerShadows.render();
    const int slots = c.matchSetup.usedSlots();
    for (int i = 0; i < slots; ++i) {
      if (!c.matchMode.isPlayerShown(i)) continue;
      PlayerModel& m =
          c.matchMode.getModelDetail() > 0 ? c.highDetailModels[std::size_t(i)] : c.lowDetailModels[std::size_t(i)];
      // Atomic by atomic: the world's own render and queries skip them (their
      // flags are cleared), this draw does not.
      m.render(false);
      if (ModelHolder* racket = m.currentRacketHolder()) racket->model.render(false, false);
    }
    for (int i = 0; i < slots; ++i) c.afterImages[std::size_t(i)].render();
    DrawPlayOverlays(c, true, c.matchMode);
    camera.endUpdate();
  }
  PresentPlayFrame(c);
  return 0;
}

void RenderPlayOverFrame(GameContext& c) {
  CameraHandle& camera = c.camera->handle();
  const RGBA black{0, 0, 0, 255};
  camera.clear(&black, 3);
  if (camera.beginUpdate()) {
    c.loadingScreen.render();
    c.screenFade.render();
    camera.endUpdate();
  }
  c.camera->present(c.setup->isFullScreen() ? 1 : 0);
}

// The fog brackets the depth-sorted flush alone, so the effects after it are drawn without it. The
// screen fade comes last to cover everything drawn before it; the in-game menu follows in
// PresentPlayFrame and so is not under the fade.
void DrawPlayOverlays(GameContext& c, bool fogged, PlayMode& mode) {
  if (c.stadium.flares().hasFlares()) c.stadium.flares().render();
  // A training draws the depth-sorted list without the stadium fog; a match within it.
  if (fogged) c.stadium.fog().enable(c.camera->camera());
  DepthSortedDrawList::flush(c.stadium.world());
  if (fogged) c.stadium.fog().disable();
  if (c.stadium.spotEffect().hasTexture()) c.stadium.spotEffect().render();
  c.matchAudio.render();
  mode.render();
  c.screenFade.render();
}

void PresentPlayFrame(GameContext& c) {
  c.igMenu.drawTree();
  c.camera->present(c.setup->isFullScreen() ? 1 : 0);
  c.frameCounter.countFrame();
}

int MatchState::leave(GameContext* ctx) {
  GameContext& c = *ctx;
  c.screenFade.release();
  if (c.audio->isMusicPlaying()) c.audio->stopMusic();
  c.playerPreview.setTargetRaster(nullptr);
  // Null slots are skipped, which covers unused slots and portraits that could not be created.
  for (int i = 0; i < PlayerPreview::kPortraitSlots; ++i)
    if (Raster* portrait = c.playerPreview.portraitRaster(i)) c.playerPreview.destroyRaster(portrait);
  // The mode lets go of its players, the replay and the physics it was
  // given; the load state below releases the rest.
  if (c.matchMode.isRunning()) c.matchMode.stop(0);
  c.replay.freeBuffer();
  controls_.fill(nullptr);
  return 0;
}
