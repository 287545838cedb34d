// The symbol models the menus share: the question mark "quest" (popup boxes,
// front-end pages, and the heads-up display, for which the in-game menu loads
// it itself) and the exclamation mark "expo" (message boxes, quick-game
// pages). Empty at program start; the front-end root loads them with its
// models and releases them before the engine stops.
#pragma once

#include "ui/models/menu_model.h"

namespace ui {

extern ModelSlot questModel;
extern ModelSlot expoModel;

}  // namespace ui
