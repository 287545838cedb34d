/*
 * Counts nested accesses to the save device and holds the plain globals the set-up pages share.
 */
#include "frontend/setup/front_end_links.h"

#include "frontend/save_manager.h"
#include "frontend/shared_records.h"

namespace setup_links {

namespace {
std::int32_t saveAccessCount = 0;
}

int BeginSaveAccess() {
  ++saveAccessCount;
  return sharedSaveManager != nullptr ? sharedSaveManager->beginAccess() : -1;
}

int EndSaveAccess() {
  if (saveAccessCount <= 0) return 0;
  // Only the last matching end reaches endAccess: after two begins, the first end leaves 1 and
  // returns 0.
  if (--saveAccessCount > 0) return 0;
  return sharedSaveManager != nullptr ? sharedSaveManager->endAccess() : -1;
}

std::int32_t modeChoice = 0;
std::uint8_t controllerPromptArmed = 0;
std::array<Raster*, 20> portraitRasters{};
std::int32_t previewRegistrationA = -1;
std::int32_t previewRegistrationB = -1;

}  // namespace setup_links
