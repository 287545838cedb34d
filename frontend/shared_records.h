// The shared pointers: set once by the boot to the game's records (most of
// them inside the game aggregate), never cleared, and read by the menus, the
// match listener and the play modes that are not handed the aggregate. The
// text renderer and text table are the toolkit's own (ui::sharedTextRenderer,
// ui::sharedTextTable). Null until the boot's last loading step.
#pragma once

class AppCallbacks;
class AudioFacade;
class ArcadeSetup;
class CareerProfile;
class LoadingScreen;
class MatchMode;
class MatchSettings;
class PlayerLoader;
class PlayerModel;
class PlayerPreview;
class PortInputs;
class RankingList;
class SaveManager;
class SessionOptions;
class TournamentDraw;
class AnimationSet;
struct ControlOptions;
struct GameRules;
struct MatchSetup;
struct ModelHolder;
struct PlayerAttributes;
struct ResultSimulation;
struct ScreenOffset;
struct SoundOptions;
struct StadiumLocks;
struct TrainingSetup;

extern AppCallbacks* sharedCallbacks;
extern const PlayerAttributes* sharedDefaultPlayer;
extern PlayerModel* sharedPlayerModels;  // the four low-detail models
extern SoundOptions* sharedSoundOptions;
extern ScreenOffset* sharedScreenOffset;
extern MatchSetup* sharedMatchSetup;
extern MatchSettings* sharedMatchSettings;
extern SessionOptions* sharedSessionOptions;
extern TournamentDraw* sharedTournamentDraw;
extern ArcadeSetup* sharedArcadeSetup;
extern ModelHolder* sharedRacketModels;  // the forty rackets, ten per player slot
extern AnimationSet* sharedAnimationSet;
extern GameRules* sharedGameRules;
extern PlayerLoader* sharedPlayerLoader;
extern CareerProfile* sharedCareerProfile;
extern TrainingSetup* sharedTrainingSetup;
extern RankingList* sharedRankingList;
extern SaveManager* sharedSaveManager;
extern ControlOptions* sharedControlOptions;
extern PortInputs* sharedPortInputs;
extern PlayerPreview* sharedPlayerPreview;
extern MatchMode* sharedMatchMode;
extern AudioFacade* sharedAudioFacade;
extern ResultSimulation* sharedResultSimulation;
extern LoadingScreen* sharedLoadingScreen;
extern StadiumLocks* sharedStadiumLocks;
