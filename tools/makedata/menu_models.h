// The 3D models of the menu folder: the question mark "quest" and the
// exclamation mark "expo", authored lying down (height along +z, front to -y)
// so that a view's upright flag stands them up, and the title logo's three
// animated keys "logokey1".."logokey3", each a frame tree carrying an
// animation hierarchy, with a one-second animation that ends at rest. Their
// textures are 32-bit DDS files with alpha in "menu\textures\".
#pragma once

#include <string>
#include <vector>

#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

inline constexpr const char* kMenuModelTextures[] = {"quest", "expo", "logokey"};
inline constexpr int kLogoKeys = 3;
inline constexpr float kLogoKeyDuration = 1.0f;
// Node ids of a logo key's hierarchy: the plaque and the cap above it.
inline constexpr std::int32_t kLogoKeyPlaqueNode = 1;
inline constexpr std::int32_t kLogoKeyCapNode = 2;

// "quest" and "expo": one lit, textured atomic each, about one unit tall.
chunkwriter::AtomicGroupRecord QuestModel();
chunkwriter::AtomicGroupRecord ExpoModel();
// "replay": the replay symbol of the heads-up display, an open ring about 64
// units across with an arrow head, lying down like the others, untextured.
chunkwriter::AtomicGroupRecord ReplayModel();

// "safe" and "munit": the storage cells' small safe and memory card, lying
// down like the others, about one unit tall, untextured.
chunkwriter::AtomicGroupRecord SafeModel();
chunkwriter::AtomicGroupRecord MemoryUnitModel();

// Every file of the menu models (textures, models, animations), made with the
// writers of an engine already running with the world and animation plug-ins;
// false when a writer fails.
bool MenuModelFiles(PackFiles& files);
// The same in an engine of its own; false (with a message on stderr) when that
// fails.
bool AddMenuModels(PackFiles& files);

}  // namespace makedata
