// The 32 venues of the stadium table: per venue its world "stadium\stadNN.bsp",
// collision world ".col", stadium model ".dff" (z up), description script
// ".sct", court ".ct", crowd ".sea" and prop markers ".spw", built from shared pieces: the court in its default
// surface's look with lines and net posts, stands by the venue's class in its own colours, a hall with walls, roof and
// lamps for the indoor venues, fences round the practice courts, and one feature that tells the venue apart. Light is
// baked into the vertex colours (day, dusk, night under floodlights, or hall). Beside them the shared sky
// "stadium\sky.dff"; the camera paths the scripts name are the sample camera paths.
#pragma once

#include <string>
#include <vector>

#include "tools/chunkwriter/model_writer.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

enum class VenueLight { kDay, kDusk, kNight, kHall };

// What the TV camera's stands are: the camera stands at (+-3200, 1025, 0).
inline constexpr float kTvStandX = 3200.0f;
inline constexpr float kTvStandY = 1025.0f;
// Inside the halls (centimetres from the court's centre).
inline constexpr float kHallHalfLength = 3600.0f;
inline constexpr float kHallHalfWidth = 2600.0f;
inline constexpr float kHallHeight = 1500.0f;

// User ids of the stadium model's atomics that the game acts on.
inline constexpr int kTvStandUserId = 3000;
inline constexpr int kSoftScreenUserId = 40000;
inline constexpr int kGlassUserId = 0x10001;  // depth-sorted, class 1
inline constexpr int kFlagUserId = 0x20001;   // depth-sorted, class 2

// The venue of table row 0..31 (the default surface, the class and the
// indoor flag come from the stadium table).
VenueLight LightOf(int row);
bool IsHall(int row);

// Base path of the venue's files ("stadium\stad07").
std::string VenueBase(int row);

chunkwriter::WorldRecord VenueWorld(int row);
chunkwriter::WorldRecord VenueCollisionWorld(int row);
// Its model; the user-id sub-chunks come from the game's extensions, so this
// needs an engine with them attached and started.
chunkwriter::AtomicGroupRecord VenueModel(int row);
// The script's text, CR LF line ends.
std::string VenueScript(int row);
// The court model ".ct" (its eight surface parts), the crowd ".sea" (a seat
// on every step of the stands) and the prop markers ".spw"; they need an
// engine with the game's extensions (material names, quad lists, user ids).
chunkwriter::AtomicGroupRecord VenueCourt(int row);
chunkwriter::AtomicGroupRecord VenueCrowd(int row);
chunkwriter::AtomicGroupRecord VenueMarkers(int row);

// The sky dome; its first atomic is the skyline.
chunkwriter::AtomicGroupRecord SkyModel();
inline constexpr const char* kSkyModelPath = "stadium\\sky.dff";
inline constexpr float kSkyRadius = 480.0f;

// Every venue's seven files, the sky, the camera paths and the court
// dressing; starts an engine of its own for the collision trees and the
// game's extensions.
bool AddVenues(PackFiles& files);

}  // namespace makedata
