/*
 * Draws the background behind the front-end screens and the animated title logo. For both widgets
 * build wires the parts together, load fills their models and draw recomputes what changes. The
 * globe's draw turns the models by the UI clock, lays out the band from menuState's current
 * values, then lets applyScheme pick colours and visibility for the mode. The logo keeps a morph
 * clock of its own, which draw advances and writes into the mask's atomics before drawing mask and
 * box.
 */
#include "frontend/root/globe_background.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "frontend/root/front_end_menu.h"
#include "frontend/root/menu_globals.h"
#include "frontend/shared_records.h"
#include "game/sim/arcade_setup.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace {

struct Scheme {
  std::uint32_t a, b;
  const std::uint32_t* strips;
  int stripCount;
};

constexpr std::uint32_t kArcadeStrips[] = {0xFF650708, 0xFF761715, 0xFF892723};
constexpr std::uint32_t kQuickGameStrips[] = {0xFF355021, 0xFF405D2C, 0xFF486735, 0xFF4F703C};
constexpr std::uint32_t kCareerStrips[] = {0xFFE1920B, 0xFFE49B1D, 0xFFE6A22B, 0xFFE8AA3A, 0xFFEAB148, 0xFFEBB651};
constexpr std::uint32_t kOptionsStrips[] = {0xFF2D304A, 0xFF363953, 0xFF3E405A, 0xFF454761, 0xFF4B4C67};

// Indexed by the mode, 0 to 3. Each count bounds the page index in applyScheme, so a strip array
// and its page constant in GlobeBackground must change together.
constexpr Scheme kSchemes[4] = {
    {0x892723, 0x650807, kArcadeStrips, GlobeBackground::kArcadePages},
    {0x50713D, 0x334E1F, kQuickGameStrips, GlobeBackground::kQuickGamePages},
    {0xEBB753, 0xD7860F, kCareerStrips, GlobeBackground::kCareerPages},
    {0x4C4D68, 0x2B2E48, kOptionsStrips, GlobeBackground::kOptionsPages},
};

// Every colour the globe draws leaves the grey towards the mode's colour by
// the band's tint.
std::uint32_t Tinted(std::uint32_t colour) { return BlendColour(kGlobeGrey, colour, menuState.bandTint.current); }

}  // namespace

// Blending 0x9B9B9B towards 0x892723 at t 0.5 gives 0x92615F: red is (155 + 137) / 2 = 146.
std::uint32_t BlendColour(std::uint32_t a, std::uint32_t b, float t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>(a >> shift & 0xFF), cb = static_cast<float>(b >> shift & 0xFF);
    const float c = t * cb + (1.0f - t) * ca;
    out |= (static_cast<std::uint32_t>(static_cast<std::int32_t>(c)) & 0xFF) << shift;
  }
  return out;
}

// ---- backdrop ------------------------------------------------------------------------------------

int BackdropWidget::draw() {
  backdrop_.update(ui::uiFrameTime);
  backdrop_.render();
  return 0;
}

int BackdropWidget::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  const int r = backdrop_.load(*ui::sharedDataPath, sharedMenuCamera);
  if (r < 0) return r;
  loaded_ = true;
  return 0;
}

void BackdropWidget::release() {
  backdrop_.release();
  loaded_ = false;
}

// ---- globe ---------------------------------------------------------------------------------------

GlobeBackground::GlobeBackground() {
  // These go to next, so the layout reads them after the following commit; until then reset's
  // current rows, 29 and 425, stand.
  menuState.bandTop.next = 49;
  menuState.bandBottom.next = 425;
}

int GlobeBackground::build() {
  const float top = static_cast<float>(menuState.bandTop.current);
  backdrop_.setRect(0, 0, 640, 480);
  band_.setRect(0, top + 1, 640, 376);
  topLine_.setRect(0, top, 640, 3);
  bottomLine_.setRect(0, static_cast<float>(menuState.bandBottom.current), 640, 3);
  for (ui::ColourRect* line : {&topLine_, &bottomLine_}) {
    line->setColour(0xFFFFFFFF);
    line->blend = true;
    line->setOverlayPass(true);
  }
  upperArea_.setRect(0, 0, 640, top);
  lowerArea_.setRect(0, top + 377, 640, 51);
  upperArea_.setColour(0xFF000000 | kGlobeGrey);
  lowerArea_.setColour(0xFF000000 | kGlobeGrey);
  lowerStrip_.setRect(0, top + 357, 640, 20);
  lowerStrip_.setColour(0xFF9B009B);
  highlight_.setRect(0, top + 1, 640, 25);
  highlight_.setColour(0xFFFFFFFF);
  highlight_.blend = true;
  highlight_.setAlpha(0.2f);

  ui::ModelView* views[3] = {&globeView_, &outerView_, &innerView_};
  for (ui::ModelView* v : views) {
    v->setRect(70, 320, 100, 100);
    v->setModelScale(1.75f);
    v->setDepth(-3000.0f);
  }
  globeView_.setModel(&globe_);
  // One model serves two views. innerView_ reverses the culling to show the faces outerView_
  // drops, and the list below puts it before the globe and outerView_ after, so the globe sits
  // between the two.
  outerView_.setModel(&outer_);
  innerView_.setModel(&outer_);
  innerView_.setReverseCulling(true);

  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&backdrop_), static_cast<ui::MenuWidget*>(&innerView_),
                            static_cast<ui::MenuWidget*>(&globeView_), static_cast<ui::MenuWidget*>(&outerView_),
                            static_cast<ui::MenuWidget*>(&band_), static_cast<ui::MenuWidget*>(&upperArea_),
                            static_cast<ui::MenuWidget*>(&lowerArea_), static_cast<ui::MenuWidget*>(&topLine_),
                            static_cast<ui::MenuWidget*>(&bottomLine_), static_cast<ui::MenuWidget*>(&lowerStrip_),
                            static_cast<ui::MenuWidget*>(&highlight_)})
    if (const int r = addChild(w); r != 0) return r;
  return 0;
}

int GlobeBackground::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  // Each step runs only while r is 0. On a failure release undoes whatever was loaded, so it must
  // also cope with models whose load never ran.
  int r = backdrop_.load();
  if (r == 0 && globe_.load(*ui::sharedDataPath, "globe", true) < 0) r = -1;
  if (r == 0 && outer_.load(*ui::sharedDataPath, "glober", true) < 0) r = -1;
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void GlobeBackground::release() {
  backdrop_.release();
  globe_.release();
  outer_.release();
  loaded_ = false;
}

void GlobeBackground::applyScheme(std::int32_t mode) {
  if (mode == -1) {
    // Covers the whole screen, replacing the layout draw has just made, so applyScheme has to run
    // after that layout.
    band_.setRect(0, 0, 640, 480);
    band_.show();
    band_.setColour(0xFF000000 | kGlobeGrey);
    lowerStrip_.hide(false);
    highlight_.hide(false);
    upperArea_.hide(false);
    lowerArea_.hide(false);
    const bool lines = menuState.mainPhase.current == 2 && menuState.settleFrames == 0;
    for (ui::ColourRect* line : {&topLine_, &bottomLine_}) {
      if (lines) {
        line->show();
      } else {
        line->hide(false);
      }
    }
    return;
  }
  if (mode < 0 || mode > 3) return;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&band_), static_cast<ui::MenuWidget*>(&lowerStrip_),
                            static_cast<ui::MenuWidget*>(&highlight_), static_cast<ui::MenuWidget*>(&topLine_),
                            static_cast<ui::MenuWidget*>(&bottomLine_), static_cast<ui::MenuWidget*>(&upperArea_),
                            static_cast<ui::MenuWidget*>(&lowerArea_)})
    w->show();
  const Scheme& s = kSchemes[mode];
  const std::uint32_t a = 0xFF000000 | Tinted(s.a), b = 0xFF000000 | Tinted(s.b);
  band_.setCornerColours(a, b, b, a);
  const std::int32_t page = menuState.hubPage.current;
  // A page outside the list keeps the strip's previous colours; the check also guards the array
  // read.
  if (page >= 0 && page < s.stripCount) {
    // The list entries carry alpha 0xFF and the grey carries 0, so the alpha of n rises with the
    // tint: 127 at 0.5, 255 at 1.
    const std::uint32_t n = Tinted(s.strips[page]);
    lowerStrip_.setCornerColours(a, b, n, n);
  }
}

int GlobeBackground::draw() {
  // rotation
  const float angle = ui::uiClock * -16.0f;
  for (ui::ModelView* v : {&globeView_, &outerView_, &innerView_}) v->setRotation(10.0f, angle, 15.0f);

  // layout
  const std::int32_t top = menuState.bandTop.current, bottom = menuState.bandBottom.current;
  const float sweep = menuState.lineSweep.current;
  // A sweep of 0.25 gives x0 = 480, so the right quarter is covered; 0 puts the lines off screen
  // at 640. The cast keeps the edge on a whole pixel.
  const float x0 = 640.0f - static_cast<float>(static_cast<std::int32_t>(sweep * 640.0f));
  const float t = static_cast<float>(top), b = static_cast<float>(bottom);
  // Both edge rows belong to the band: 49 to 425 makes 377 rows, with the upper area ending at 49
  // and the lower starting at 426.
  band_.setRect(0, t, 640, b - t + 1);
  upperArea_.setRect(0, -10, 640, t + 10);
  lowerArea_.setRect(0, b + 1, 640, 510);
  topLine_.setRect(x0, t, 640, 2);
  bottomLine_.setRect(x0, b, 640, 2);
  // With bottom at 425 the strip covers rows 406 to 425. The highlight below is 30 rows high until
  // the edges come closer than 49 rows; 40 apart leaves 21.
  lowerStrip_.setRect(0, b - 19, 640, 20);
  // A band closed onto one row has no room for the highlight.
  highlight_.setRect(0, t + 1, 640, static_cast<float>(std::clamp(bottom - top - 19, 0, 30)));
  topLine_.setAlpha(menuState.bandTint.current);
  bottomLine_.setAlpha(menuState.bandTint.current);
  highlight_.setAlpha(menuState.bandTint.current * 0.2f);

  // colours
  std::int32_t mode = ui::gameMode;
  // A posted match with no complete setup behind it is dropped here. The grey state lasts for this
  // frame alone: the next one finds the flag cleared and, with gameMode still 0, uses the arcade
  // colours.
  if (mode == 0 && arcadeMatchPosted != 0) {
    const bool complete = sharedArcadeSetup != nullptr && sharedArcadeSetup->isComplete();
    if (!complete) {
      arcadeMatchPosted = 0;
      mode = -1;
    }
  }
  applyScheme(mode);
  return 0;
}

// ---- title logo ----------------------------------------------------------------------------------

namespace {

// The morph frame int(time) blended towards the next; past the last target
// the model holds it.
Atomic* ShowMorphFrame(Atomic* atomic, void* data) {
  // Atomics without a second morph target are returned untouched. With 30 targets, time 17.25
  // blends target 17 towards 18 at 0.25; with 10, both ends are target 9 and the position is 0.
  const float time = *static_cast<const float*>(data);
  const Geometry* g = atomic->geometry;
  if (g == nullptr || g->morphTargetCount <= 1) return atomic;
  const int last = g->morphTargetCount - 1;
  const float whole = std::floor(std::max(time, 0.0f));
  // The cap comes before the cast because converting a float beyond the int range is undefined,
  // and the time keeps growing while the logo is drawn.
  const int from = std::clamp(static_cast<int>(std::min(whole, 1.0e6f)), 0, last);
  const int to = std::min(from + 1, last);
  Interpolator& in = atomic->interpolator;
  in.startTarget = static_cast<std::int16_t>(from);
  in.endTarget = static_cast<std::int16_t>(to);
  in.time = 1;
  in.recipTime = 1;
  in.position = from == to ? 0.0f : std::clamp(time - whole, 0.0f, 1.0f);
  in.flags |= kInterpolatorInstanceStale | kInterpolatorSphereStale;
  return atomic;
}

}  // namespace

int TitleLogo::build() {
  for (int i = 0; i < 2; ++i) {
    sprites_[i].setRect(0, 0, 472, 160);
    sprites_[i].setImage(&spriteImages_[i]);
  }
  ui::ModelView* views[5] = {&keyViews_[0], &keyViews_[1], &keyViews_[2], &maskView_, &boxView_};
  for (ui::ModelView* v : views) {
    v->setRect(235, 75, 100, 100);
    v->setModelScale(0.24f);
  }
  for (int i = 0; i < 3; ++i) {
    keyViews_[i].setModel(&keys_[i]);
    if (const int r = addChild(&keyViews_[i]); r != 0) return r;
  }
  // Neither mask nor box becomes a child here. draw attaches each just while drawing it, which
  // fixes their order and keeps the tree walk from drawing them as well.
  maskView_.setModel(&mask_);
  // Fully transparent, so whatever blend the pipeline picks leaves the
  // colour; only its depth masks what follows.
  maskView_.setAlpha(0.0f);
  boxView_.setModel(&box_);
  return 0;
}

int TitleLogo::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  static constexpr const char* kKeys[3] = {"logokey1", "logokey2", "logokey3"};
  int r = 0;
  for (int i = 0; i < 3 && r == 0; ++i)
    if (keys_[i].load(*ui::sharedDataPath, kKeys[i]) < 0) r = -1;
  if (r == 0 && mask_.load(*ui::sharedDataPath, "logover", true) < 0) r = -1;
  if (r == 0 && box_.load(*ui::sharedDataPath, "logobox", true) < 0) r = -1;
  if (r != 0) {
    release();
    return r;
  }
  // This must follow the mask's load, as showMorph does nothing before it. The reset drops the
  // time of an earlier load, so the morph begins at frame 17, while restart begins at 0.
  resetMorph();
  advanceMorph(kStartFrame);
  loaded_ = true;
  return 0;
}

void TitleLogo::release() {
  for (ui::MenuImage& image : spriteImages_) image.release();
  for (ui::AnimPlayer& key : keys_) key.release();
  mask_.release();
  box_.release();
  loaded_ = false;
}

void TitleLogo::showMorph() {
  if (mask_.isLoaded()) ForEachAtomic(mask_.group().group(), ShowMorphFrame, &morphTime_);
}

void TitleLogo::resetMorph() {
  morphTime_ = 0.0f;
  showMorph();
}

void TitleLogo::advanceMorph(float step) {
  morphTime_ += step;
  showMorph();
}

void TitleLogo::restart() {
  for (ui::AnimPlayer& key : keys_) key.setTime(0.0f);
  resetMorph();
}

int TitleLogo::draw() {
  // A frame of 1/60 second moves the morph by 0.1; a stall of a whole second moves it 1.2 instead
  // of 6.
  advanceMorph(std::min(ui::uiFrameTime, kLongestStep) * kMorphRate);
  layout();

  // The mask writes depth and no colour, hiding what is drawn behind it.
  if (addChild(&maskView_) == 0) {
    void* src = nullptr;
    void* dst = nullptr;
    GetRenderState(kRenderStateSrcBlend, &src);
    GetRenderState(kRenderStateDestBlend, &dst);
    SetRenderState(kRenderStateZTestEnable, RenderStateValue(1));
    SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
    SetRenderState(kRenderStateDestBlend, RenderStateValue(2));
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(1));
    SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(1));
    maskView_.drawTree();
    SetRenderState(kRenderStateSrcBlend, src);
    SetRenderState(kRenderStateDestBlend, dst);
    removeChild(&maskView_);
  }
  // The box comes second because the mask's depth must already be in place to hide parts of it.
  if (addChild(&boxView_) == 0) {
    boxView_.drawTree();
    removeChild(&boxView_);
  }
  return 0;
}
