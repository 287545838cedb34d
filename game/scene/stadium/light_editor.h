// The developer viewer's light editor: shows the venue's lights as line
// gizmos with a text readout, changes the selected one with held keys and
// writes them all back as script lines that read back to the same lights.
#pragma once

#include <cstdint>

#include "handles/engine_handles.h"

class DebugLineBuffer;
class KeyboardMouseReader;

class LightEditor {
 public:
  // modulators: a float per light; colours: red, green, blue, alpha per light.
  // Either may be null (colour keys then do nothing).
  void bind(LightHandle* lights, int count, float* modulators, float* colours);
  void setTextPosition(int x, int y) {
    textX_ = x;
    textY_ = y;
  }
  // Applies the held keys to the selected light and adds every light's gizmo
  // lines to the buffer.
  void drawGizmos(const KeyboardMouseReader& keys, DebugLineBuffer& lines);
  void printSelected(const DebugTextHandle& text) const;
  // One "#AddLight" line per light; 0, or -1 when there is no light or the
  // file cannot be written.
  int writeScript(const char* path) const;

  int selected() const { return selected_; }

  // Key indexes of the editor's keys.
  enum Key : int {
    kNextLight = 102,
    kPreviousLight = 101,
    kRedUp = 17,
    kGreenUp = 23,
    kBlueUp = 5,
    kRedDown = 1,
    kGreenDown = 19,
    kBlueDown = 4,
    kModulatorUp = 24,
    kModulatorDown = 26,
    kRadiusDown = 3,
    kRadiusUp = 22,
    kAngleDown = 2,
    kAngleUp = 14,
    kAtXUp = 21,
    kAtYUp = 9,
    kAtZUp = 15,
    kAtXDown = 10,
    kAtYDown = 11,
    kAtZDown = 12,
    kPosXUp = 18,
    kPosYUp = 20,
    kPosZUp = 25,
    kPosXDown = 6,
    kPosYDown = 7,
    kPosZDown = 8,
  };
  static constexpr std::uint32_t kSelectedColour = 0xFFFF00;
  static constexpr std::uint32_t kOtherColour = 0x000000;
  static constexpr std::uint32_t kDirectionColour = 0x00FF00;
  static constexpr std::uint32_t kRadiusColour = 0xFF0000;

 private:
  void edit(const KeyboardMouseReader& keys);
  void addGizmo(int i, DebugLineBuffer& lines) const;

  LightHandle* lights_ = nullptr;
  int count_ = 0;
  float* modulators_ = nullptr;
  float* colours_ = nullptr;
  int selected_ = 0;
  int textX_ = 10;
  int textY_ = 10;
  bool nextHeld_ = false;
  bool previousHeld_ = false;
};
