// The globals every front-end page shares beside the toolkit's own (the UI
// clock and frame time in ui/easing.h, gameMode and the menu cues in
// ui/menu_globals.h, the preview viewport in ui/widgets/menu_widget.h, the
// "quest" and "expo" slots in ui/models/shared_models.h): the quit flag, the
// popup choice, the music and prompt flags, the double-buffered state of the
// shared background, and the nesting count around save-device access.
#pragma once

#include <cstdint>

// The shared background's state. Every value but settleFrames is a pair:
// code reads `current` and writes `next`, and CommitMenuState copies every
// next into its current once a frame, after the draw passes, so every widget
// sees the same values for a whole frame whatever order the tree visits them in.
struct MenuState {
  template <typename T>
  struct Pair {
    T current{};
    T next{};
    void commit() { current = next; }
  };

  Pair<std::int32_t> mainPhase;   // 0 fade-in, 1 idle, 2 leaving to a hub, 3 inside a hub
  Pair<std::int32_t> popupPhase;  // 0 opening, 1 open, 2 interactive
  Pair<std::int32_t> hubPage;     // page of the open hub; picks the globe's strip colour
  Pair<std::int32_t> bandTop;     // screen rows of the globe's middle band
  Pair<std::int32_t> bandBottom;
  Pair<float> bandTint;   // 0 grey .. 1 the mode's colours
  Pair<float> lineSweep;  // share of the width the band's lines cover, from the right edge
  // Frames still to settle; counted down by each commit, never below 0.
  std::int32_t settleFrames = 1;

  // As at program start: everything 0 but settleFrames 1, current band 29 to
  // 425 and both tints and the current sweep 1.
  void reset();
  void commit();
};

extern MenuState menuState;

extern std::uint8_t quitFlag;               // set by the quit box; the front end then leaves
extern std::int32_t modeChoice;             // the main menu's popup choice, 0 or 1
extern std::uint8_t careerMusicPending;     // the career hub asks for its music
extern std::uint8_t controllerPromptArmed;  // the no-controller box may show
extern std::uint8_t arcadeMatchPosted;      // the arcade ladder posted its first stage
extern std::int32_t saveAccessCount;        // open BeginSaveAccess brackets

// When the front end is entered: the menu inputs' latches and the quit and
// arcade flags cleared, the no-controller prompt armed.
void ResetMenuGlobals();
// Once a frame after every draw pass.
void CommitMenuState();

// Around storage use by the pages: the device opens on a begin and closes on
// the end that closes the outermost bracket. A begin answers the save
// manager's beginAccess (-1 while the boot has bound none); an end without a
// begin changes nothing and answers 0.
int BeginSaveAccess();
int EndSaveAccess();
