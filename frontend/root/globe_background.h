// The background behind every front-end screen and the title above the main
// menu. The globe is a function of the shared menu state, gameMode and the UI
// clock every frame: the animated backdrop, a band across the middle between
// grey areas, two white lines along the band's edges sweeping in from the
// right, a darker strip along its lower edge and three turning globe models.
// The title logo is three key-frame animated parts and two morphing models,
// one drawn as a depth-only mask over the other.
#pragma once

#include <cstdint>

#include "game/scene/screen/menu_backdrop.h"
#include "ui/data_path.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_widget.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"

inline constexpr std::uint32_t kGlobeGrey = 0x9B9B9B;

// Per channel of two 0xAARRGGBB words: t x b + (1 - t) x a, truncated.
std::uint32_t BlendColour(std::uint32_t a, std::uint32_t b, float t);

// The menu backdrop, drawn in the backdrop pass only.
class BackdropWidget : public ui::MenuWidget, public ui::PageResources {
 public:
  using ui::PageResources::build;
  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }
  int drawBackdropTree() override { return MenuWidget::drawTree(); }
  int drawTree() override { return 0; }

  // In the front-end state's own camera (sharedMenuCamera).
  int load() override;
  void release() override;
  MenuBackdrop& backdrop() { return backdrop_; }

 private:
  MenuBackdrop backdrop_;
};

class GlobeBackground : public ui::MenuWidget, public ui::PageResources {
 public:
  // Hub pages of each mode whose strip colour is known.
  static constexpr int kArcadePages = 3;
  static constexpr int kQuickGamePages = 4;
  static constexpr int kCareerPages = 6;
  static constexpr int kOptionsPages = 5;

  // The first committed frame shows the band from 49 to 425.
  GlobeBackground();

  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }

  int build() override;
  int load() override;
  void release() override;

  BackdropWidget& backdrop() { return backdrop_; }
  ui::ColourRect& band() { return band_; }
  ui::ColourRect& topLine() { return topLine_; }
  ui::ColourRect& bottomLine() { return bottomLine_; }
  ui::ColourRect& upperArea() { return upperArea_; }
  ui::ColourRect& lowerArea() { return lowerArea_; }
  ui::ColourRect& lowerStrip() { return lowerStrip_; }
  ui::ColourRect& highlight() { return highlight_; }
  ui::ModelSlot& globeModel() { return globe_; }
  ui::ModelSlot& outerModel() { return outer_; }

 private:
  void applyScheme(std::int32_t mode);

  BackdropWidget backdrop_;
  ui::ColourRect band_;
  ui::ColourRect topLine_;
  ui::ColourRect bottomLine_;
  ui::ColourRect upperArea_;
  ui::ColourRect lowerArea_;
  ui::ColourRect lowerStrip_;
  ui::ColourRect highlight_;
  ui::ModelSlot globe_;
  ui::ModelView globeView_;
  ui::ModelSlot outer_;
  ui::ModelView outerView_;
  ui::ModelView innerView_;
};

class TitleLogo : public ui::MenuWidget, public ui::PageResources {
 public:
  // Morph frames a second of the UI frame time, and the longest step a frame takes.
  static constexpr float kMorphRate = 6.0f;
  static constexpr float kLongestStep = 0.2f;
  static constexpr float kStartFrame = 17.0f;

  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }

  int build() override;
  int load() override;
  void release() override;

  // When a hub closes: the key animations from their start, the morph too.
  void restart();
  void resetMorph();
  void advanceMorph(float step);
  float morphTime() const { return morphTime_; }

  ui::AnimPlayer& key(int i) { return keys_[i < 0 ? 0 : i > 2 ? 2 : i]; }
  ui::ModelSlot& mask() { return mask_; }
  ui::ModelSlot& box() { return box_; }

 private:
  void showMorph();

  ui::MenuImage spriteImages_[2];
  ui::SpriteWidget sprites_[2];
  ui::AnimPlayer keys_[3];
  ui::ModelView keyViews_[3];
  ui::ModelSlot mask_;
  ui::ModelView maskView_;
  ui::ModelSlot box_;
  ui::ModelView boxView_;
  float morphTime_ = 0.0f;
};
