// Picks the display adapter and video mode before the engine starts, over the engine's
// subsystem and video-mode queries, and stores and restores the choice in the configuration.
#pragma once

#include "app/config/display_choice_store.h"
#include "engine/core/kernel/device.h"

class DisplayChooser : public DisplayChoiceStore {
 public:
  DisplayChooser() = default;
  ~DisplayChooser() override;
  DisplayChooser(const DisplayChooser&) = delete;
  DisplayChooser& operator=(const DisplayChooser&) = delete;

  // A bound of 0 is ignored.
  void setFilter(int minWidth, int minHeight, int maxWidth, int maxHeight, int depth, int fullScreen);
  int passesFilter(const VideoModeInfo& mode) const;

  int adapterCount() const;
  bool adapterName(int index, SubsystemInfo& record) const;
  void setAdapter(int index) { adapter_ = index; }
  int applyAdapter();

  int modeCount() const;
  bool modeInfo(int index, VideoModeInfo& record) const;
  void setMode(int index) { mode_ = index; }
  int applyMode();

  int chosenAdapter() const { return adapter_; }
  int chosenMode() const { return mode_; }

  int restoreChoice(const DisplayChoice& choice) override;
  int saveChoice(DisplayChoice& choice) override;

 private:
  int engineHeld_ = 0;
  int filterEnabled_ = 0;
  int minWidth_ = 0;
  int minHeight_ = 0;
  int maxWidth_ = 0;
  int maxHeight_ = 0;
  int depth_ = 0;
  int fullScreen_ = 0;
  int mode_ = -1;
  int adapter_ = -1;
};
