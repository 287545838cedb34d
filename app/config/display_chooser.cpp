#include "app/config/display_chooser.h"

#include <cstring>

#include "engine/core/kernel/engine.h"

DisplayChooser::~DisplayChooser() {
  if (engineHeld_) {
    CloseEngine();
    TermEngine();
  }
}

void DisplayChooser::setFilter(int minWidth, int minHeight, int maxWidth, int maxHeight, int depth, int fullScreen) {
  minWidth_ = minWidth;
  minHeight_ = minHeight;
  maxWidth_ = maxWidth;
  maxHeight_ = maxHeight;
  depth_ = depth;
  fullScreen_ = fullScreen;
  filterEnabled_ = 1;
}

int DisplayChooser::passesFilter(const VideoModeInfo& mode) const {
  if (!filterEnabled_) return 1;
  if (minWidth_ && mode.width < minWidth_) return 0;
  if (minHeight_ && mode.height < minHeight_) return 0;
  if (maxWidth_ && mode.width > maxWidth_) return 0;
  if (maxHeight_ && mode.height > maxHeight_) return 0;
  if (depth_ && mode.depth != depth_) return 0;
  if (fullScreen_ && !(mode.flags & kVideoModeFullScreen)) return 0;
  return 1;
}

int DisplayChooser::adapterCount() const { return GetSubsystemCount(); }

bool DisplayChooser::adapterName(int index, SubsystemInfo& record) const {
  return index >= 0 && GetSubsystemInfo(&record, index) != nullptr;
}

int DisplayChooser::applyAdapter() { return adapter_ >= 0 && UseSubsystem(adapter_) ? 0 : -1; }

int DisplayChooser::modeCount() const { return GetVideoModeCount(); }

bool DisplayChooser::modeInfo(int index, VideoModeInfo& record) const {
  return index >= 0 && GetVideoModeInfo(&record, index) != nullptr;
}

int DisplayChooser::applyMode() { return mode_ >= 0 && UseVideoMode(mode_) ? 0 : -1; }

int DisplayChooser::restoreChoice(const DisplayChoice& choice) {
  // The two indexes decide; the stored description and mode details are not compared.
  SubsystemInfo adapter;
  if (!adapterName(choice.adapter, adapter)) return -1;
  adapter_ = choice.adapter;
  // Applied at once so that the mode queries below and the dialog's mode list are this adapter's.
  UseSubsystem(adapter_);
  VideoModeInfo mode;
  if (!modeInfo(choice.mode, mode)) {
    mode_ = -1;
    return -1;
  }
  mode_ = choice.mode;
  return 0;
}

int DisplayChooser::saveChoice(DisplayChoice& choice) {
  if (adapter_ < 0 || mode_ < 0) return -1;
  choice.version = static_cast<int32_t>(GetEngineVersion());
  choice.adapter = adapter_;
  choice.mode = mode_;
  // The device fills the name only to its terminator; the rest of the field
  // must not carry whatever the stack held into the file.
  SubsystemInfo adapter{};
  if (!adapterName(adapter_, adapter)) return -1;
  static_assert(sizeof adapter.name == sizeof choice.description);
  std::memcpy(choice.description.data(), adapter.name, choice.description.size());
  choice.description.back() = '\0';
  VideoModeInfo mode;
  if (!modeInfo(mode_, mode)) return -1;
  choice.width = mode.width;
  choice.height = mode.height;
  choice.depth = mode.depth;
  choice.flags = mode.flags;
  return 0;
}
