// The sound library's compiled-in tables: the effect table (every sample file
// and every event of the game, by effect id), the scene table (a bank file and
// the list of effect ids it loads) and the event lists, with the checks the
// library runs on them before a scene loads.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sound/sondrel_results.h"

inline constexpr std::uint32_t kEffectEndId = 0xFFFF;  // end row and end entry
inline constexpr int kEffectIdCount = 1536;            // ids 0..1535, the id map's size
inline constexpr int kMaxEffectRows = 1536;            // including the end row
inline constexpr int kMaxArenaEntries = 192;           // before the end entry
inline constexpr int kMaxDuplicates = 8;
inline constexpr int kSceneCount = 47;

// One step of an event list: {kind, wait, p1..p5}.
struct EventStep {
  std::int32_t kind, wait, p1, p2, p3, p4, p5;
};
static_assert(sizeof(EventStep) == 28);

enum EventKind : std::int32_t {
  kEventPlay2D = 0x8000,           // sample, volume, pan
  kEventPlay3D = 0x8001,           // sample, x, y, z, volume
  kEventPlayAtListener = 0x8002,   // sample, dx, dy, dz, volume
  kEventFadeVolume = 0x8003,       // sample, target, change per update
  kEventFadePan = 0x8004,          // sample, target, change per update
  kEventMove = 0x8005,             // sample, x, y, z, updates
  kEventFadeConeOutside = 0x8006,  // sample, target, change per update
  kEventRepeat = 0x8007,           // steps back
  kEventStop = 0x8008,             // sample
  kEventEnd = 0xF000,
};

// Wait words with a meaning other than a number of updates.
inline constexpr std::int32_t kWaitForStop = 0xF000;    // until a stop is requested
inline constexpr std::int32_t kWaitForVoices = 0xF001;  // until no waited-for voice plays

// A run of steps ended by a step of kind kEventEnd; empty means no list.
using EventList = std::span<const EventStep>;

struct EffectRow {
  std::uint32_t id;
  char path[64];            // relative to the effect folder; empty for events
  std::int32_t duplicates;  // 1..8 for samples, 0 for events
  std::uint8_t loop;
  std::uint8_t is3D;
  std::uint8_t event;
  std::uint8_t reserved;
  EventList eventList;  // for event rows
};

struct ArenaEntry {
  std::uint32_t id;
  std::uint32_t reserved;
};

struct SceneInfo {
  const char* bank;                  // bank file name, relative to the effect folder
  std::span<const ArenaEntry> list;  // ended by an entry of id kEffectEndId
};

// The tables a `Sondrel` object works with; tests hand in their own.
struct SoundTables {
  std::span<const EffectRow> effects;  // ended by a row of id kEffectEndId
  std::span<const SceneInfo> scenes;   // scene numbers index it
};

// The game's tables: 874 effect rows and the end row, 47 scenes.
const SoundTables& ShippedSoundTables();

// Checks of the effect table: an end row within the first 1,536 rows, unique
// ids below 1,536, and event lists the runner can play (an end step; a repeat
// that stays inside its list and waits at least once per turn; a move over at
// least one update). SN_OK, or the failing code with its message in `info`.
SondrelResult CheckEffectTable(std::span<const EffectRow> effects, std::string& info);
// Checks of a scene's list: an end entry within 193 entries, unique ids.
SondrelResult CheckArenaList(std::span<const ArenaEntry> list, std::string& info);
// Checks of one event list; an empty list passes (a missing list is the
// scene loader's refusal).
bool CheckEventList(EventList list, std::string& why);

// The row of an effect id, or null.
const EffectRow* FindEffectRow(std::span<const EffectRow> effects, std::uint32_t id);

// Umpire calls and phrases: the event of call m (0..53) of voice v (0..7),
// and the phrase sample k (0..26) of voice v.
constexpr std::uint32_t UmpireCallEvent(int m, int voice) { return 0x0312 + 8u * m + voice; }
constexpr std::uint32_t UmpirePhrase(int k, int voice) { return 0x0115 + 8u * k + voice; }
