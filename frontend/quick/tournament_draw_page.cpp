/*
 * Runs a knockout tournament as a state machine that draw() steps, while input and child events
 * mainly set the phase or a flag for draw() to act on. The phases go from kChoosing through
 * kStarting, then alternate between kPresenting and kRecording, one match at a time. present() has
 * the shared draw fill the shared match setup and gets the match simulated or posted as a start
 * request; record() gives the result back to the draw. layout() numbers the boxes round by round,
 * and currentCell_ steps through those numbers. build() must come first, because layout() takes
 * the box size from the first cell.
 */
#include "frontend/quick/tournament_draw_page.h"

#include <algorithm>
#include <cmath>

#include "career/ranking_list.h"
#include "career/tournament_draw.h"
#include "frontend/hub_links.h"
#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/match_setup.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

// Face colours of the bracket boxes: draw() gives the first to boxes up to and including
// currentCell_, the second to those after it.
constexpr std::uint32_t kPlayedFace = 0x295A76;
constexpr std::uint32_t kComingFace = 0xC9CED2;
constexpr std::uint32_t kNameFace = 0x1C3D51;
constexpr ui::IntRect kPortraitSource{16, 16, 95, 95};
constexpr float kPortraitX[4] = {75.0f, 125.0f, 470.0f, 520.0f};
// The match-player raster each portrait shows, by screen position.
constexpr std::int32_t kPortraitRaster[4] = {2, 0, 1, 3};
// The column is the side and the row the partner: P1 and P3 stand at x 180, P2 and P4 at x 360.
// setNames() relies on this when it takes i % 2 as the side.
constexpr float kNameX[4] = {180.0f, 360.0f, 180.0f, 360.0f};
constexpr float kNameY[4] = {373.0f, 373.0f, 393.0f, 393.0f};
const char16_t* const kNameCaptions[4] = {u"P1", u"P2", u"P3", u"P4"};

float Round(float v) { return std::round(v); }

// Player type 1 is the one counted as a computer. A single slot of another type makes the match a
// human one, and a setup with no used slots gives true.
bool AllComputer(const MatchSetup& setup) {
  for (int slot = 0; slot < setup.usedSlots(); ++slot)
    if (setup.getPlayerType(slot) != 1) return false;
  return true;
}

}  // namespace

// The 139 by 41 set here is the box size layout() reads back from the first cell, so changing it
// moves the whole bracket, connectors included.
int BracketCell::build() {
  setRect(0.0f, 0.0f, 139.0f, 41.0f);
  if (const int r = setText(u""); r != 0) return r;
  for (int i = 0; i < 2; ++i) {
    ui::OwnedTextLabel& n = names_[i];
    pageparts::BindLiteral(n, nullptr, 0.15f, 0xFFFFFF);
    n.setRect(12.0f, i == 0 ? 5.0f : 20.0f, 0.0f, 0.0f);
    n.hide(false);
    if (const int r = addChild(&n); r != 0) return r;
  }
  return 0;
}

void BracketCell::clearNames() {
  for (ui::OwnedTextLabel& n : names_) n.clear();
}

// Draws three straight pieces by pointing the base line at each in turn. With ends (169, 21) and
// (245, 46) the middle is 169 + 38 = 207, so the line runs along y 21 to x 207, down to y 46, then
// on to x 245.
int BracketConnector::draw() {
  const std::int32_t m = x1_ + static_cast<std::int32_t>(static_cast<float>(x2_ - x1_) * 0.5f);
  const std::int32_t points[4][2] = {{x1_, y1_}, {m, y1_}, {m, y2_}, {x2_, y2_}};
  // Zoomed out for five rounds a unit-wide line is thinner than a pixel and
  // drops out of the raster in places: keep it at least a pixel thick.
  const float unitWidth = width;
  // An effective scale of 0.15 gives max(1, 3.33) and so widens a unit line, while 0.58 gives 0.86
  // and leaves it at 1. The test also avoids a division by zero.
  if (effectiveScale_ > 0.0f) width = std::max(width, 0.5f / effectiveScale_);
  int result = 0;
  for (int s = 0; s < 3 && result == 0; ++s) {
    setStart(points[s][0], points[s][1]);
    setEnd(points[s + 1][0], points[s + 1][1]);
    result = ui::LineWidget::draw();
  }
  // Width and ends are put back even when a piece failed, since the loop stops without returning;
  // otherwise the widened width would carry over into the next draw.
  width = unitWidth;
  setStart(x1_, y1_);
  setEnd(x2_, y2_);
  return result;
}

void TournamentDrawPage::sendToOwner(std::int32_t code) { pageparts::SendToOwner(*this, code); }

int TournamentDrawPage::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  const ui::WidgetRect bands[3] = {{-700, 360, 1400, 2}, {-700, 362, 1400, 49}, {-700, 411, 1400, 2}};
  const std::uint32_t bandColours[3] = {0xFF478FB8, 0xFF295A76, 0xFF478FB8};
  for (int i = 0; i < 3; ++i) {
    band_[i].setRect(bands[i].x, bands[i].y, bands[i].width, bands[i].height);
    band_[i].setColour(bandColours[i]);
    band_[i].blend = true;
    if (const int r = addChild(&band_[i]); r != 0) return r;
  }
  if (const int r = pageparts::BuildTitle(title_, 305); r != 0) return r;
  if (const int r = addChild(&title_); r != 0) return r;
  for (int i = 0; i < 4; ++i) {
    portraitImages_[i].setSourceRect(kPortraitSource);
    portraits_[i].setImage(&portraitImages_[i]);
    portraits_[i].setRect(kPortraitX[i], 364.0f, 45.0f, 45.0f);
    if (const int r = addChild(&portraits_[i]); r != 0) return r;
  }
  for (int i = 0; i < 4; ++i) {
    // The four frames share one image and sit exactly on the portraits' rectangles, so a change of
    // place or size has to be made to both.
    frames_[i].setImage(&frameImage_);
    frames_[i].setRect(kPortraitX[i], 364.0f, 45.0f, 45.0f);
    if (const int r = addChild(&frames_[i]); r != 0) return r;
  }
  pageparts::BindLiteral(hint_, u"Press A to proceed", 0.25f, 0xFFFFFF);
  hint_.setRect(380.0f, 320.0f, 0.0f, 0.0f);
  hint_.hide(false);
  if (const int r = addChild(&hint_); r != 0) return r;
  hintButton_.setImage(&hintImage_);
  hintButton_.setRect(442.0f, 315.0f, 32.0f, 33.0f);
  hintButton_.hide(false);
  if (const int r = addChild(&hintButton_); r != 0) return r;

  matchPanel_.setRect(0.0f, 0.0f, 640.0f, 480.0f);
  versus_.setImage(&versusImage_);
  versus_.setRect(288.0f, 374.0f, 64.0f, 22.0f);
  if (const int r = matchPanel_.addChild(&versus_); r != 0) return r;
  for (int i = 0; i < 4; ++i) {
    ui::MenuButton& b = names_[i];
    b.setRect(kNameX[i], kNameY[i], 100.0f, 5.0f);
    if (const int r = b.setText(kNameCaptions[i]); r != 0) return r;
    b.setFaceColour(kNameFace);
    b.setHalfHeights(8.0f, 9.0f);
    b.setTextScale(0.2f);
    b.setTextTop(-4);
    b.centreText();
    // A long name gives up its first name's letters, then its end.
    b.setShorten(true, 96);
    if (const int r = matchPanel_.addChild(&b); r != 0) return r;
  }
  if (const int r = addChild(&matchPanel_); r != 0) return r;

  // The career page has no row for choosing rounds, so load(), show() and draw() test career_ as
  // well before using it.
  if (!career_) {
    if (const int r = roundsRow_.build(&rowSelected_, &rowNormal_, 100, 3, 5); r != 0) return r;
    roundsRow_.setRect(60.0f, 370.0f, 500.0f, 30.0f);
    if (const int r = addChild(&roundsRow_); r != 0) return r;
  }

  // The bracket takes 63 connectors and 63 cells, 126 children in all, so the extra slots must be
  // handed over before the first addChild().
  bracket_.setOverflow(bracketSlots_, 150 - ui::kInlineChildren);
  for (int i = 0; i < kCells; ++i) {
    if (const int r = cells_[i].build(); r != 0) return r;
    cells_[i].hide(false);
    connectors_[i].hide(false);
    connectors_[i].colour = 0xC9CED2;
    connectors_[i].width = 1.0f;
    if (const int r = bracket_.addChild(&connectors_[i]); r != 0) return r;
  }
  for (BracketCell& c : cells_)
    if (const int r = bracket_.addChild(&c); r != 0) return r;
  if (const int r = addChild(&bracket_); r != 0) return r;
  // A starting arrangement of four rounds. It has to follow the cells' build(), which sets the
  // size used here.
  layout(3);
  if (!career_) roundsRow_.activate();
  return 0;
}

int TournamentDrawPage::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  for (BracketCell& c : cells_)
    if (const int r = c.load(*ui::sharedDataPath); r != 0) return r;
  if (const int r = pageparts::LoadTexture(cursorImage_, "ecur", 32, 32); r != 0) return r;
  // These images get their rasters from present() through setRaster() instead of from a data file,
  // so they are reset here and in release().
  for (ui::RasterImage& p : portraitImages_) p.reset();
  if (const int r = pageparts::LoadTexture(frameImage_, "etcel", 45, 45); r != 0) return r;
  if (!career_) {
    if (const int r = pageparts::LoadTexture(rowNormal_, "obart01", 500, 30); r != 0) return r;
    if (const int r = pageparts::LoadTexture(rowSelected_, "obart01a", 500, 30); r != 0) return r;
    if (const int r = roundsRow_.load("eticon"); r != 0) return r;
  }
  if (const int r = pageparts::LoadTexture(hintImage_, "xcbuta", 32, 32); r != 0) return r;
  if (const int r = pageparts::LoadTexture(versusImage_, "etvs", 64, 22); r != 0) return r;
  for (ui::MenuButton& b : names_)
    if (const int r = b.load(*ui::sharedDataPath); r != 0) return r;
  // Reached only when every load above succeeded; an early return leaves the flag as it was.
  loaded_ = true;
  return 0;
}

void TournamentDrawPage::release() {
  for (BracketCell& c : cells_) c.release();
  cursorImage_.release();
  for (ui::RasterImage& p : portraitImages_) p.reset();
  frameImage_.release();
  rowNormal_.release();
  rowSelected_.release();
  roundsRow_.release();
  hintImage_.release();
  versusImage_.release();
  for (ui::MenuButton& b : names_) b.release();
  loaded_ = false;
}

// Places 2^n boxes in the first column, half as many in each next one, and a last single box. For
// n = 3 that is 8 + 4 + 2 + 1 = 15 cells and 14 connectors; n = 5 uses exactly the 63 cells there
// are.
void TournamentDrawPage::layout(std::int32_t n) {
  const float w = cells_[0].rect().width;
  const float h = cells_[0].rect().height;
  const float ox = originX_ + panX_;
  const float oy = originY_ + panY_;
  // s is the vertical step between boxes, c the step to the next column, and x, y the column's top
  // box. The xp, yp and sp below keep the previous column's values, from which connect() starts
  // its lines.
  float s = h + 10.0f, c = w + 40.0f, x = 0.0f, y = 0.0f;
  float xp = 0.0f, yp = 0.0f, sp = 0.0f;
  bool first = true;
  std::int32_t used = 0, lines = 0;
  auto connect = [&](std::int32_t k, float toY) {
    // Box k is fed by boxes 2k and 2k + 1 of the previous column: two lines leave the middle of
    // their right edges and meet at the middle of its left edge.
    for (int j = 0; j < 2 && lines < kCells; ++j) {
      BracketConnector& line = connectors_[static_cast<std::size_t>(lines++)];
      line.setEnds(static_cast<std::int32_t>(Round(ox + xp + w)),
                   static_cast<std::int32_t>(Round(oy + yp + static_cast<float>(2 * k + j) * sp + h / 2.0f)),
                   static_cast<std::int32_t>(Round(ox + x)), static_cast<std::int32_t>(Round(toY + h / 2.0f)));
      line.show();
    }
  };
  auto place = [&](float cx, float cy) {
    BracketCell& cell = cells_[static_cast<std::size_t>(used++)];
    cell.setRect(Round(cx), Round(cy), w, h);
    cell.show();
  };
  // The strict comparison keeps one cell free for the final placed after the loop. An n of 6 would
  // need 64 cells at once, so the loop is skipped and just that single box appears.
  for (; n >= 1 && used + (1 << n) < kCells; --n) {
    for (std::int32_t k = 0; k < (1 << n); ++k) {
      place(ox + x, oy + y + static_cast<float>(k) * s);
      if (!first) connect(k, oy + y + static_cast<float>(k) * s);
    }
    xp = x;
    yp = y;
    sp = s;
    // Moving down half a step centres each box between its two feeders: with s = 51 the first
    // column starts at 0 and 51, the second at 25.5 with a step of 102.
    y += s / 2.0f;
    s *= 2.0f;
    c *= 1.2f;
    x += c;
    first = false;
  }
  place(ox + x, oy + y);
  if (!first) connect(0, oy + y);
  usedCells_ = used;
  // Cells and connectors left over from a larger bracket are hidden, because layout() runs again
  // whenever the number of rounds changes.
  for (std::int32_t i = used; i < kCells; ++i) cells_[static_cast<std::size_t>(i)].hide(false);
  for (std::int32_t i = lines; i < kCells; ++i) connectors_[static_cast<std::size_t>(i)].hide(false);
}

// Portraits and frames are children of the page and not of matchPanel_, so hiding the panel alone
// would leave them on screen.
void TournamentDrawPage::hidePanel() {
  matchPanel_.hide(false);
  for (ui::MenuButton& b : names_) b.hide(false);
  for (ui::SpriteWidget& p : portraits_) p.hide(false);
  for (ui::SpriteWidget& f : frames_) f.hide(false);
}

void TournamentDrawPage::show() {
  phase_ = kChoosing;
  currentCell_ = -1;
  if (!career_) roundsRow_.activate();
  // Without this reset a second visit would carry on with the flags of the last tournament;
  // finished_ in particular keeps draw() from presenting anything.
  applied_ = simulated_ = finished_ = 0;
  previewRequested_ = proceed_ = getReady_ = 0;
  matchTime_ = 0.0f;
  // Name buttons 2 and 3 and the outer portraits 0 and 3 are for doubles; present() shows them
  // again when the mode needs them.
  for (int i : {2, 3}) names_[static_cast<std::size_t>(i)].hide(false);
  for (int i : {0, 3}) {
    portraits_[static_cast<std::size_t>(i)].hide(false);
    frames_[static_cast<std::size_t>(i)].hide(false);
  }
  for (BracketCell& c : cells_) c.clearNames();
  ui::MenuWidget::show();
}

void TournamentDrawPage::setNames() {
  const MatchSetup& setup = *sharedMatchSetup;
  // In doubles slots 0 and 1 are partners against 2 and 3, so P2 is slot 2 and P3 is slot 1. In
  // singles P2 is slot 1 and the loop stops after two buttons.
  const bool singles = setup.mode == 0;
  // By button: P1, P2, P3, P4.
  const int slots[4] = {0, singles ? 1 : 2, 1, 3};
  const int winner = setup.result.secondSideWins() ? 1 : 0;
  for (int i = 0; i < (singles ? 2 : 4); ++i) {
    ui::MenuButton& b = names_[static_cast<std::size_t>(i)];
    // P1 and P3 play on side 0, P2 and P4 on side 1.
    const int side = i % 2;
    // The caption needs a result to exist: a computer match is simulated before setNames() is
    // called, while a human match has getReady_ set at this point and keeps its names.
    if (matchTime_ > 1.0f && getReady_ == 0 && side == winner) {
      b.setLiteral(u"Winner");
    } else if (const WideName* name = setup.getName(slots[i])) {
      b.setCountedText(name);
    } else {
      b.setLiteral(kNameCaptions[i]);
    }
  }
}

void TournamentDrawPage::present() {
  MatchSetup& setup = *sharedMatchSetup;
  TournamentDraw& draw = *sharedTournamentDraw;
  matchTime_ += ui::uiFrameTime;
  // applied_ limits this to once per match, although present() runs on every draw() until the
  // delay is over; record() clears it to let the next match in.
  if (applied_ == 0) {
    // A draw that did not start (or has nothing left) has no match to show:
    // back to whoever filled it, rather than a stale match and a loop that
    // never ends.
    if (draw.applyTo(setup) != 0) {
      ui::PlayErrorSound();
      // Neither draw() nor handleInput() acts on this phase, so the page stays idle until show()
      // sets it back to kChoosing.
      phase_ = kRefused;
      hidePanel();
      sendToOwner(ui::kEventBack);
      return;
    }
    applied_ = 1;
    ++currentCell_;
  }
  const bool computers = AllComputer(setup);
  float delay = 3.0f;
  if (computers) {
    // Confirm cuts the one-second wait to nothing. record() leaves proceed_ set, so one press runs
    // through all following computer matches until a human match or show() clears it.
    delay = proceed_ != 0 ? 0.0f : 1.0f;
    if (simulated_ == 0) {
      SimulateComputerMatch(setup);
      simulated_ = 1;
    }
  } else {
    // A human match keeps its full three seconds: an earlier press is dropped here, and getReady_
    // changes the hint to "Get ready..".
    proceed_ = 0;
    getReady_ = 1;
  }
  if (previewRequested_ == 0) {
    // Asked for once per match; the panel stays hidden until PortraitsReady() answers, but the
    // match clock runs on meanwhile.
    hub::RequestPortraits(setup.mode == 0);
    previewRequested_ = 1;
  }
  setNames();
  if (hub::PortraitsReady()) {
    const bool singles = setup.mode == 0;
    matchPanel_.show();
    for (int i = 0; i < 4; ++i) {
      const bool shown = i < 2 || !singles;
      // Portraits by screen position: the middle two in singles, all four in doubles.
      const bool portraitShown = i == 1 || i == 2 || !singles;
      if (shown)
        names_[static_cast<std::size_t>(i)].show();
      else
        names_[static_cast<std::size_t>(i)].hide(false);
      // In doubles slots 0 to 3 go to rasters 2, 0, 1, 3, and this table undoes that, so the
      // screen shows slots 0, 1, 2, 3 from left to right. In singles positions 1 and 2 show
      // rasters 0 and 1.
      portraitImages_[static_cast<std::size_t>(i)].setRaster(hub::MatchPlayerRaster(kPortraitRaster[i]));
      if (portraitShown) {
        portraits_[static_cast<std::size_t>(i)].show();
        frames_[static_cast<std::size_t>(i)].show();
      } else {
        portraits_[static_cast<std::size_t>(i)].hide(false);
        frames_[static_cast<std::size_t>(i)].hide(false);
      }
    }
  }
  if (matchTime_ > delay) {
    if (!computers) {
      getReady_ = 0;
      startRequest.post(-1);
    }
    // record() runs on the next draw(), so the shared setup must hold the match's result by then.
    phase_ = kRecording;
    simulated_ = 0;
  }
}

void TournamentDrawPage::record() {
  MatchSetup& setup = *sharedMatchSetup;
  TournamentDraw& draw = *sharedTournamentDraw;
  matchTime_ = 0.0f;
  previewRequested_ = 0;
  hidePanel();
  const int r = draw.recordResult(setup);
  applied_ = 0;
  // The page stops presenting when the draw rejects the result, when the match was quit or when no
  // human is left in the tournament.
  if (r != 0 || setup.quit != 0 || draw.humansLeft() == 0) finished_ = 1;
  if (finished_ == 0) {
    phase_ = kPresenting;
    return;
  }
  // The loop below reuses the same setup for other matches, so the quit flag is kept aside and put
  // back for the owner to read.
  const std::uint8_t abandoned = setup.quit;
  // The rest of the draw decided at once; any answer but "go on" ends it, so
  // a draw that cannot go on cannot hold the screen.
  while (r == 0 && draw.currentRound() != draw.roundCount()) {
    if (draw.applyTo(setup) != 0) break;
    SimulateComputerMatch(setup);
    if (draw.recordResult(setup) != 0) break;
  }
  setup.quit = abandoned;
  // With finished_ set this phase presents nothing more; it only takes the page out of kRecording,
  // so the result is not recorded twice.
  phase_ = kPresenting;
  sendToOwner(ui::kEventForward);
}

int TournamentDrawPage::draw() {
  ui::previewViewport = ui::IntRect{0, 90, 640, 260};
  if (sharedMatchSetup == nullptr || sharedTournamentDraw == nullptr) return 0;
  if (phase_ == kPresenting && finished_ == 0 && proceed_ == 0 && getReady_ == 0) {
    hint_.setText(u"Press A to proceed");
    hint_.setRect(380.0f, 320.0f, 0.0f, 0.0f);
    hint_.show();
    hintButton_.show();
  } else if (getReady_ != 0) {
    hint_.setText(u"Get ready..");
    hint_.setRect(460.0f, 320.0f, 0.0f, 0.0f);
    hint_.show();
    hintButton_.hide(false);
  } else {
    hint_.hide(false);
    hintButton_.hide(false);
  }
  // In game mode 2 the number of rounds comes from careerN_, and this same call goes on through
  // kStarting to the first present().
  if (ui::gameMode == 2 && !career_) roundsRow_.hide(false);
  if (phase_ == kChoosing) {
    title_.setTextId(305);
    if (ui::gameMode == 2) {
      n_ = careerN_;
      layout(n_);
      phase_ = kStarting;
      hidePanel();
    } else {
      if (!career_) roundsRow_.show();
      hidePanel();
      // The row counts rounds while n_ is one less: a value of 4 gives n_ = 3, and setRoundCount()
      // below gets 4 again.
      if (!career_) n_ = roundsRow_.value() - 1;
    }
  }
  layout(n_);
  struct Placement {
    float x, y, zoom;
  };
  // The zoom shrinks as the first column grows. For n_ = 4 it is 15 * 51 + 41 = 806 units tall,
  // which at 0.32 is about 258 and fits the viewport's 260. Other values of n_ keep the last zoom.
  Placement p{40.0f, 90.0f, zoom_};
  switch (n_) {
    case 2: p = {40.0f, 137.0f, 0.8f}; break;
    case 3: p = {40.0f, 104.0f, 0.58f}; break;
    case 4: p = {100.0f, 91.0f, 0.32f}; break;
    case 5: p = {200.0f, 91.0f, 0.15f}; break;
    default: break;
  }
  bracket_.setRect(p.x, p.y, 640.0f, 480.0f);
  if (p.zoom != zoom_ || bracket_.scale() != p.zoom) {
    zoom_ = p.zoom;
    bracket_.setScale(zoom_);
  }
  if (phase_ == kStarting) {
    title_.setTextId(306);
    if (!career_) roundsRow_.hide(false);
    sharedTournamentDraw->setRoundCount(n_ + 1);
    // A career page sets just the round count, so its draw must have been started before;
    // otherwise applyTo() refuses and present() sends the player back.
    if (!career_) sharedTournamentDraw->start();
    applied_ = 0;
    phase_ = kPresenting;
  }
  if (phase_ == kPresenting && finished_ == 0) {
    present();
  } else if (phase_ == kRecording) {
    record();
  }
  for (std::int32_t i = 0; i < usedCells_; ++i) {
    BracketCell& c = cells_[static_cast<std::size_t>(i)];
    // Selection is changed only where it differs, so select() and deselect() are not called again
    // on each frame.
    if (i == currentCell_) {
      if (!c.isSelected()) c.select();
    } else if (c.isSelected()) {
      c.deselect();
    }
    c.setFaceColour(i <= currentCell_ ? kPlayedFace : kComingFace);
  }
  return 0;
}

// Back is answered only while choosing; once matches are being presented, confirm is the one input
// with an effect.
bool TournamentDrawPage::handleInput(ui::MenuInput& input) {
  if (phase_ == kChoosing) {
    if (input.backPressed()) {
      ui::PlayBackSound();
      sendToOwner(ui::kEventBack);
    } else if (input.confirmPressed()) {
      ui::PlayAcceptSound();
      phase_ = kStarting;
    }
  } else if (phase_ == kPresenting && input.confirmPressed()) {
    ui::PlayAcceptSound();
    proceed_ = 1;
  }
  return false;
}

void TournamentDrawPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender != &roundsRow_) return;
  if (code == ui::kEventChosen) {
    phase_ = kStarting;
    // The row stops taking part once the rounds are chosen; show() activates it again for the next
    // visit.
    roundsRow_.deactivate();
    currentCell_ = -1;
  } else if (code == ui::kEventBack) {
    sendToOwner(ui::kEventBack);
  }
}
