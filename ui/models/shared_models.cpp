/*
 * Gives the two shared model slots their single, program-long storage.
 */
#include "ui/models/shared_models.h"

namespace ui {

ModelSlot questModel;
ModelSlot expoModel;

}  // namespace ui
