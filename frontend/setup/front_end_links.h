// What the set-up pages take of the front-end root: the counted access to
// the save device, the popup choice, the disconnect box's switch, the
// portraits of the twenty predefined players and the two registrations that
// pick the model pass's viewports.
#pragma once

#include "frontend/root/front_end_menu.h"
#include "frontend/root/menu_globals.h"
