/*
 * Gives each shared pointer its one definition, so that all code including the header reads the
 * same variable. The null initialisers are constants, which makes the pointers null before the
 * constructor of any static object runs. They are plain pointers: nothing here creates or frees a
 * record, and a new one needs its extern line too.
 */
#include "frontend/shared_records.h"

AppCallbacks* sharedCallbacks = nullptr;
const PlayerAttributes* sharedDefaultPlayer = nullptr;
PlayerModel* sharedPlayerModels = nullptr;
SoundOptions* sharedSoundOptions = nullptr;
ScreenOffset* sharedScreenOffset = nullptr;
MatchSetup* sharedMatchSetup = nullptr;
MatchSettings* sharedMatchSettings = nullptr;
SessionOptions* sharedSessionOptions = nullptr;
TournamentDraw* sharedTournamentDraw = nullptr;
ArcadeSetup* sharedArcadeSetup = nullptr;
ModelHolder* sharedRacketModels = nullptr;
AnimationSet* sharedAnimationSet = nullptr;
GameRules* sharedGameRules = nullptr;
PlayerLoader* sharedPlayerLoader = nullptr;
CareerProfile* sharedCareerProfile = nullptr;
TrainingSetup* sharedTrainingSetup = nullptr;
RankingList* sharedRankingList = nullptr;
SaveManager* sharedSaveManager = nullptr;
ControlOptions* sharedControlOptions = nullptr;
PortInputs* sharedPortInputs = nullptr;
PlayerPreview* sharedPlayerPreview = nullptr;
MatchMode* sharedMatchMode = nullptr;
AudioFacade* sharedAudioFacade = nullptr;
ResultSimulation* sharedResultSimulation = nullptr;
LoadingScreen* sharedLoadingScreen = nullptr;
StadiumLocks* sharedStadiumLocks = nullptr;
