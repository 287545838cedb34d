// A player character shown as a live model in the menus, dressed in the
// looks asked for and playing an endless cycle of tennis strokes, in one of
// the model pass's fixed viewports. The models are the player loader's two
// preview models; the box names which one it uses and never destroys it.
#pragma once

#include <array>
#include <cstdint>

#include "game/scene/player_appearance.h"
#include "ui/widgets/menu_widget.h"

class PlayerModel;
class PlayerLoader;
struct ModelHolder;

// The stroke cycle, by the animation set's names.
inline constexpr int kPreviewCycleLength = 31;
extern const std::array<const char*, kPreviewCycleLength> kPreviewCycle;
// The animation id of cycle entry i, -1 for a name the set does not know.
int PreviewAnimationId(int i);

class PlayerModelView : public ui::MenuWidget {
 public:
  static constexpr float kBlendValue = 8.0f;
  static constexpr float kKeepInView = 20.0f;

  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }

  void setModel(PlayerModel* model, ModelHolder* racket) {
    model_ = model;
    racket_ = racket;
  }
  void setPlacement(float a, float yaw, float c) { placement_ = {a, yaw, c}; }
  PlayerModel* model() const { return model_; }
  ModelHolder* racket() const { return racket_; }
  float clock() const { return clock_; }
  std::int32_t animIndex() const { return animIndex_; }
  bool restartPending() const { return restart_ != 0; }

 protected:
  // Starts cycle entry animIndex at 0 when nothing runs or a restart is due.
  void startIfNeeded();
  // The model's share of the frame: clock, cycle, placement, fade, render.
  int drawModel();

  PlayerModel* model_ = nullptr;
  ModelHolder* racket_ = nullptr;
  std::array<float, 3> placement_{0.0f, 0.0f, 0.0f};
  float clock_ = 0.0f;
  std::int32_t animIndex_ = 0;
  std::uint8_t restart_ = 0;
};

class PlayerPreviewBox : public PlayerModelView {
 public:
  // Registered in the main pass, drawn in the model pass when the front end's
  // selectors still name the box, in the viewport (640 x 480 layout units)
  // the front end gives that selector, framed as below.
  struct Registration {
    std::int32_t rectX, selectorA, selectorB;
    ui::IntRect viewport;
    float framing;
  };
  // The join panels' windows, 173 units high with the feet on their bottom
  // edge, were laid out for figures of about 100 units; the players stand
  // 185. Those windows see 1.85 times as far about the middle of their
  // bottom edge, so that a player shows whole, at the share of the window
  // the layout gives him, through every stroke.
  static constexpr float kJoinPanelFraming = 1.85f;
  static constexpr std::array<Registration, 5> kRegistrations{{{314, 1, -1, {205, 110, 220, 173}, kJoinPanelFraming},
                                                               {188, 2, -1, {80, 110, 220, 173}, kJoinPanelFraming},
                                                               {213, 3, -1, {10, 88, 315, 305}, 1.0f},
                                                               {212, 4, -1, {10, 88, 289, 305}, 1.0f},
                                                               {448, -1, 1, {338, 110, 220, 173}, kJoinPanelFraming}}};
  // The registration of selector A 1..4 or of selector B 1; null for another value.
  static const Registration* forSelectorA(std::int32_t a);
  static const Registration* forSelectorB(std::int32_t b);

  int draw() override;
  int drawModelTree() override;
  void show() override;

  void setPreviewSlot(std::int32_t slot) { previewSlot_ = slot & 1; }
  std::int32_t previewSlot() const { return previewSlot_; }
  // Ignored for a character of 20 or above.
  void setOutfitLooks(std::int32_t character, std::int32_t outfit);
  void setAppearanceLooks(std::int32_t character, const PlayerAppearance* appearance);
  void setLooks(std::int32_t character, const PlayerAppearance* appearance, ModelHolder* racket);
  void clearLooks() { character_ = -1; }
  std::int32_t character() const { return character_; }
  std::int32_t outfit() const { return outfit_; }
  // The registration of this box's rect x, null when it has none.
  const Registration* registration() const;

 private:
  PlayerLoader* loader() const;

  std::int32_t character_ = -1;
  std::int32_t outfit_ = 0;
  const PlayerAppearance* appearance_ = nullptr;
  PlayerAppearance shownLook_;
  std::int32_t previewSlot_ = 0;
};
