// The one aggregate of the game's objects, made once when the game opens and
// handed to every game state. Members are built in this order and destroyed
// in the reverse one; the states load and release what the members hold, so
// by the time the aggregate goes (after every state has left) they hold
// nothing that needs the engine.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/ports/active_port_selector.h"
#include "app/ports/controller_ports.h"
#include "app/ports/port_inputs.h"
#include "app/states/game_play_records.h"
#include "app/states/ports_play_shell.h"
#include "career/career_profile.h"
#include "career/name_generator.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "career/save_manager.h"
#include "career/tournament_draw.h"
#include "frontend/arcade/arcade_services.h"
#include "frontend/root/front_end_menu.h"
#include "game/audio/match_audio.h"
#include "game/hud/ig_menu.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/camera/fly_camera.h"
#include "game/scene/camera/player_preview.h"
#include "game/scene/camera/tv_camera.h"
#include "game/scene/effects/ball_mark_effect.h"
#include "game/scene/effects/dust_effect.h"
#include "game/scene/effects/footprint_effect.h"
#include "game/scene/effects/model_effects.h"
#include "game/scene/effects/screen_fade.h"
#include "game/scene/effects/sprite_batch_3d.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/player/player_loader.h"
#include "game/scene/player/player_model.h"
#include "game/scene/screen/frame_counter.h"
#include "game/scene/screen/loading_screen.h"
#include "game/scene/shadow/blob_shadows.h"
#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/stadium/environment_maps.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_mode.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "game/sim/physics/engine_stadium_collision.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/player/computer_player.h"
#include "game/sim/player/player_model_adapter.h"
#include "game/sim/player/tennis_player.h"
#include "game/sim/replay_buffer.h"
#include "game/sim/scene_play_effects.h"
#include "game/sim/training/training_factory.h"
#include "handles/engine_handles.h"
#include "ui/bitmap_font.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

class AppCallbacks;
class AudioFacade;
class Configuration;
class InputManager;
class StorageDevice;
class SystemSetup;
class ViewCamera;

// The sound options' volumes go to the game's audio facade.
class AudioVolumes final : public VolumeTarget {
 public:
  void bind(AudioFacade* audio) { audio_ = audio; }
  void setMusicVolume(float fraction) override;
  void setEffectsVolume(float fraction) override;

 private:
  AudioFacade* audio_ = nullptr;
};

struct GameContext {
  static constexpr int kPlayerSlots = 4;
  static constexpr int kRacketsPerSlot = 10;
  static constexpr int kNormalFonts = 4;
  static constexpr int kLargeFonts = 3;
  static constexpr int kTrainingModes = 8;

  // Binds only the stadium's blob shadows and the model adapters and makes the trainings: the states give the members
  // their other collaborators.
  GameContext(AppCallbacks* callbacks, SystemSetup* setup, InputManager* input, StorageDevice* storage,
              AudioFacade* audio, ViewCamera* camera, Configuration* configuration);
  virtual ~GameContext() = default;
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;

  // Stands at both ends of the members, so a shut-down can be seen to take
  // them last made, first gone; it tells `memberLog` while that is set.
  struct EndMark {
    explicit EndMark(const char* name);
    ~EndMark();
    EndMark(const EndMark&) = delete;
    EndMark& operator=(const EndMark&) = delete;
    const char* name;
  };
  static std::function<void(const std::string&)> memberLog;

  // The platform's objects; not owned.
  AppCallbacks* callbacks = nullptr;
  SystemSetup* setup = nullptr;
  InputManager* inputManager = nullptr;
  StorageDevice* storage = nullptr;
  AudioFacade* audio = nullptr;
  ViewCamera* camera = nullptr;
  Configuration* configuration = nullptr;

  EndMark firstMark{"first member"};
  DebugTextHandle debugText;
  FrameCounter frameCounter;
  PlayerPreview playerPreview;
  LoadingScreen loadingScreen;
  FlyCamera flyCamera;
  TvCamera tvCamera;
  Stadium stadium;
  AnimationSet animations;
  std::array<PlayerModel, kPlayerSlots> lowDetailModels;
  std::array<PlayerModel, kPlayerSlots> highDetailModels;
  // How the simulation sees each slot's two models.
  std::array<PlayerModelAdapter, kPlayerSlots> lowDetailAdapters;
  std::array<PlayerModelAdapter, kPlayerSlots> highDetailAdapters;
  // Slot i holds rackets 10 i to 10 i + 9.
  std::array<ModelHolder, kPlayerSlots * kRacketsPerSlot> rackets;
  std::array<TennisPlayer, kPlayerSlots> players;
  std::array<ComputerPlayer, kPlayerSlots> computerPlayers;
  MatchMode matchMode;
  // Training n of 0..7 (box, slider, robot, brick wall, arrow slider, dims,
  // bonus, collect); empty for a training not built.
  std::array<std::unique_ptr<TrainingMode>, kTrainingModes> trainingModes;
  MatchAudio matchAudio;
  ReplayBuffer replay;
  PhysicsWorld physics;
  WorldCollider worldCollider;
  AtomicsCollider atomicsCollider;
  PlaneCollider planeCollider;
  // What the static colliders test against: the loaded venue's worlds.
  EngineStadiumCollision stadiumCollision;
  ControllerPorts ports;
  PortInputs portInputs;
  ui::TextTable textTable;
  ui::TextRenderer textRenderer;
  FrontEndMenu frontEnd;
  ui::IGMenu igMenu;
  std::array<ui::BitmapFont, kNormalFonts> normalFonts;
  std::array<ui::BitmapFont, kLargeFonts> largeFonts;
  // The stadium draws its blob shadows' sources and intensity from its script
  // into blobShadows (bound when the aggregate is made).
  BlobShadows blobShadows;
  ProjectedShadows playerShadows;
  PropShadows propShadows;
  std::array<AfterImage, kPlayerSlots> afterImages;
  BallMarkEffect ballMarks;
  DustEffect dust;
  FootprintEffect footprints;
  SpriteBatch3D sprites;
  ScreenFade screenFade;
  // The play modes' ways to the effects above, the ports and the venue's
  // environment maps.
  ScenePlayEffects playEffects;
  PortsPlayShell playShell;
  EnvironmentMaps environmentMaps;
  MatchSetup matchSetup;
  TrainingSetup trainingSetup;
  NameGenerator rankingNames;
  ActivePortSelector portSelector;
  SaveManager saves;
  RankingList ranking;
  ResultSimulation resultSimulation;
  GameRules rules;
  SoundOptions soundOptions;
  ScreenOffset screenOffset;
  ControlOptions controlOptions;
  // Where the stadium locks of the "Settings" save live, beside the records
  // saved with them; and the sound options' way to the audio facade.
  StadiumLocks stadiumLocks;
  AudioVolumes audioVolumes;
  SessionOptions sessionOptions;
  MatchSettings matchSettings;
  TournamentDraw tournamentDraw;
  // The arcade ladder, reaching the names and the venue locks through the services.
  FrontendArcadeServices arcadeServices{rankingNames, stadiumLocks};
  ArcadeSetup arcade;
  CareerProfile career;
  PlayerLoader playerLoader;
  // What the in-game pages read of the records above; the load states hand it over.
  GamePlayRecords playRecords{arcade, sessionOptions, tournamentDraw, career, trainingSetup, playerPreview};
  EndMark lastMark{"last member"};
};
