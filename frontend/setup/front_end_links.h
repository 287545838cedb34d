// What the set-up pages take of the front-end root: the counted access to
// the save device, the popup choice, the disconnect box's switch, the
// portraits of the twenty predefined players and the two registrations that
// pick the model pass's viewports.
#pragma once

#include <array>
#include <cstdint>

struct Raster;

// Until the root's own land; in a namespace of their own so that they never
// meet the root's.
namespace setup_links {

int BeginSaveAccess();
int EndSaveAccess();

extern std::int32_t modeChoice;
extern std::uint8_t controllerPromptArmed;
extern std::array<Raster*, 20> portraitRasters;

// Reset to -1 at the start of every front-end frame; a preview box names the
// viewport it is drawn in.
extern std::int32_t previewRegistrationA;
extern std::int32_t previewRegistrationB;

}  // namespace setup_links

using namespace setup_links;
