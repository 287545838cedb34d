// What the configuration asks of the display chooser: restore the stored choice and store the
// current one. The chooser implements it over the engine; tests put their own behind it.
#pragma once

#include "app/config/config_image.h"

class DisplayChoiceStore {
 public:
  virtual ~DisplayChoiceStore() = default;
  virtual int restoreChoice(const DisplayChoice& choice) = 0;  // 0, or -1 when it no longer exists
  virtual int saveChoice(DisplayChoice& choice) = 0;           // 0, or -1 with nothing chosen
};
