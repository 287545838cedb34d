/*
 * Fills two boards shown over the court: one introduces a match and later gives its score by sets,
 * the other briefs a training and later reports its outcome. In both, build() places the widgets
 * and attaches them, load() reads the pictures they point at, and the setters change texts,
 * positions and stored figures. What depends on resultMode is settled afresh in draw() and
 * drawTree(), so the owner can flip that flag without building again. Progress and skills come
 * from records, which may be null, so its use is guarded throughout.
 */
#include "game/hud/result_pages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "game/hud/hud_text.h"
#include "game/scene/stadium_table.h"
#include "game/sim/match_score.h"
#include "game/sim/player_attributes.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"

namespace ui {

std::uint8_t hudAttractDemo = 0;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr IntRect kPortraitSource{19, 20, 88, 105};
constexpr float kPortraitWidth = 70.0f;
constexpr float kPortraitHeight = 75.0f;
constexpr float kPortraitY = 43.0f;

// Sets visibility in both directions, so a later draw() undoes what an earlier one chose.
void ShowIf(MenuWidget& w, bool shown) {
  if (shown) {
    w.show();
  } else {
    w.hide(true);
  }
}

// A label in font 50 at (x, y), white unless told.
void Owned(OwnedTextLabel& l, const char16_t* text, float x, float y, float scale, std::uint32_t colour = kWhite) {
  l.bind(sharedTextRenderer, text, 50);
  l.setRect(x, y, 0.0f, 0.0f);
  l.setScale(scale);
  l.setColour(colour);
}

// A row centred across the page at y with one label.
int CentredRow(ListContainer& row, OwnedTextLabel& label, float x, float y, float width, float height,
               const char16_t* text, float scale, std::uint32_t colour) {
  row.setMode(ListContainer::kRow);
  row.setCentre(true);
  row.setRect(x, y, width, height);
  // The label's own place is 0, 0 because x, y, width and height belong to the row that centres
  // it.
  Owned(label, text, 0.0f, 0.0f, scale, colour);
  return row.addChild(&label);
}

// Attaches in list order and stops at the first refusal, returning its code; the children before
// it stay attached.
int AddAll(MenuWidget& parent, std::initializer_list<MenuWidget*> children) {
  for (MenuWidget* c : children) {
    if (const int r = parent.addChild(c); r != 0) return r;
  }
  return 0;
}

// Skills of one group.
struct SkillSet {
  // Indexes into PlayerAttributes::skills. Mean() reads the first count entries, so the zeros that
  // pad a shorter group do not bring skill 0 in.
  int skills[4];
  int count;
};

// The mean of some skills as the result's figures take it, in single precision.
float Mean(const PlayerAttributes& a, const SkillSet& set) {
  float sum = 0.0f;
  for (int i = 0; i < set.count; ++i) sum += a.skills[std::size_t(set.skills[i])];
  // The groups hold 2, 3 or 4 skills, and whatever is not 2 or 4 is divided as 3. Skills of 40, 50
  // and 60 sum to 150 and give 50.
  if (set.count == 2) return sum * 0.5f;
  if (set.count == 4) return sum * 0.25f;
  return sum * 0.33333334f;
}

// Copies unit for unit, which is right for ASCII such as digits and a dash. The room includes the
// ending zero, so 24 takes 23 characters at most, and it must be at least 1 because the zero is
// written even for empty text.
char16_t* Widen(const char* narrow, char16_t* out, int room) {
  int i = 0;
  for (; i + 1 < room && narrow[i] != 0; ++i) out[i] = static_cast<char16_t>(narrow[i]);
  out[i] = 0;
  return out;
}

// Indexed by a plate's slot number: 0 is the computer, 1 to 4 are the players. draw() checks the
// range before it looks here.
const char16_t* const kPlayerCaptions[] = {u"COM", u"P1", u"P2", u"P3", u"P4"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// MatchResultPage

int MatchResultPage::build() {
  // Any failing step returns its code at once. The page's own children are attached in the last
  // statement, so an earlier failure leaves the page without them.
  topBar_.setRect(0.0f, 0.0f, 472.0f, 32.0f);
  topBar_.setImage(&topImage_);
  body_.setRect(0.0f, 26.0f, 472.0f, 141.0f);
  body_.setImage(&bodyFrame_);

  // Items 0 and 1 are the left side's names, 2 and 3 the right side's, each pair 15 units apart.
  static const float kItemRects[kPlayers][2] = {{-4.0f, 125.0f}, {-4.0f, 140.0f}, {321.0f, 125.0f}, {321.0f, 140.0f}};
  static const char16_t* const kFirstNames[kPlayers] = {u"Player1", u"Player2", u"Player3", u"Player4"};
  for (std::int32_t i = 0; i < kPlayers; ++i) {
    FontTextItem& item = items_[i];
    item.setRect(kItemRects[i][0], kItemRects[i][1], 140.0f, 20.0f);
    if (const int r = item.setText(nullptr, nullptr, kFirstNames[i]); r != 0) return r;
    item.setColour(kWhite);
    item.setTextScale(0.17f);
    item.setTextTop(1);
    if (i < 2) {
      item.setIndent(10);
    } else {
      item.rightAlignText();
    }
    // The limit of 130 is the item's width of 140 less the left side's indent of 10.
    item.setShorten(true, 130);
    portraitImages_[i].setSourceRect(kPortraitSource);
    portraits_[i].setImage(&portraitImages_[i]);
  }
  // The portraits have no rectangle up to here; this call gives them the doubles layout.
  setSingles(false);

  if (const int r = leftHeading_.setSource(sharedTextRenderer, sharedTextTable, 32, 1); r != 0) return r;
  leftHeading_.setRect(5.0f, -2.0f, 0.0f, 0.0f);
  leftHeading_.setScale(0.3f);
  leftHeading_.setColour(kBlack);
  if (const int r = rightHeading_.setSource(sharedTextRenderer, sharedTextTable, 32, 1); r != 0) return r;
  rightHeading_.setRect(467.0f, 5.0f, 0.0f, 0.0f);
  // The text ends at its x, so 467 leaves the same 5 units to the page edge at 472 as the left
  // heading has on its side.
  rightHeading_.setAlignment(1);
  rightHeading_.setScale(0.18f);
  rightHeading_.setColour(kWhite);

  // The entries hold references, so the loop sets up the page's own rows and labels rather than
  // copies. Except for the result caption, the texts are samples that setMatch() and draw() write
  // over.
  const struct {
    ListContainer& row;
    OwnedTextLabel& label;
    float x, y, width, height;
    const char16_t* text;
    float scale;
    std::uint32_t colour;
  } rows[] = {
      {teamRows_[0], teamLabels_[0], 3.0f, 26.0f, 140.0f, 140.0f, u"TEAM 1", 0.18f, kBlack},
      {teamRows_[1], teamLabels_[1], 329.0f, 26.0f, 140.0f, 140.0f, u"TEAM 2", 0.18f, kBlack},
      {scoreRow_, scoreLabel_, 0.0f, 142.0f, 472.0f, 0.0f, u"results", 0.2f, kWhite},
      {resultRow_, resultLabel_, 0.0f, 123.0f, 472.0f, 0.0f, u"Match result :", 0.2f, kWhite},
      {typeRow_, typeLabel_, 0.0f, 55.0f, 472.0f, 0.0f, u"Womens single", 0.2f, kWhite},
      {stadiumRow_, stadiumLabel_, 0.0f, 72.0f, 472.0f, 0.0f, u"Stadium", 0.2f, kWhite},
      {surfaceRow_, surfaceLabel_, 0.0f, 89.0f, 472.0f, 0.0f, u"Surface", 0.2f, kWhite},
  };
  for (const auto& r : rows) {
    if (const int e = CentredRow(r.row, r.label, r.x, r.y, r.width, r.height, r.text, r.scale, r.colour); e != 0)
      return e;
  }

  // Never shown: it keeps the player numbers and the singles flag.
  record_.setRect(0.0f, 160.0f, 640.0f, 480.0f);
  // HudPanel::build() works out the places of its right-hand plates from the panel's width, so the
  // rectangle has to be set before this call.
  if (const int r = record_.build(); r != 0) return r;

  // The panel is not in this list, which is what keeps it undrawn. The labels of the rows are
  // missing too, because CentredRow() has already attached them to their rows.
  return AddAll(*this, {&topBar_, &body_, &items_[0], &items_[1], &items_[2], &items_[3], &portraits_[0],
                        &portraits_[1], &portraits_[2], &portraits_[3], &leftHeading_, &rightHeading_, &teamRows_[0],
                        &teamRows_[1], &scoreRow_, &resultRow_, &typeRow_, &stadiumRow_, &surfaceRow_});
}

int MatchResultPage::load() {
  if (sharedDataPath == nullptr) return -1;
  // Both are emptied first because loadPart() adds a piece to the frame: without this a second
  // load would leave four pieces where two belong.
  topImage_.release();
  bodyFrame_.release();
  if (const int r = topImage_.load(*sharedDataPath, "ibtop", {0, 0, 472, 32}); r != 0) return r;
  // Two pieces of 236 make up the page's width of 472.
  for (const char* piece : {"igbb01", "igbb02"}) {
    if (const int r = bodyFrame_.loadPart(*sharedDataPath, piece, {0, 0, 236, 128}); r != 0) return r;
  }
  if (const int r = record_.load(); r != 0) return r;
  // Portraits do not survive a load, so setPortrait() has to be called after it.
  for (RasterImage& p : portraitImages_) p.reset();
  loaded_ = true;
  return 0;
}

// Gives up the pictures but leaves texts, positions and children alone, so a later load() needs no
// second build(). The portraits have to be handed over again.
void MatchResultPage::release() {
  bodyFrame_.release();
  topImage_.release();
  record_.release();
  for (RasterImage& p : portraitImages_) p.reset();
  loaded_ = false;
}

void MatchResultPage::setName(std::int32_t item, const WideName* name) {
  if (item < 0 || item >= kPlayers) return;
  // A slot without a name shows none rather than the last match's.
  static const WideName kNone{};
  items_[item].setCountedText(name != nullptr ? name : &kNone);
}

void MatchResultPage::setPortrait(std::int32_t index, Raster* raster) {
  if (index < 0 || index >= kPlayers) return;
  portraitImages_[index].setRaster(raster);
  // Given again with each raster, so the cut does not depend on what a reset() or an earlier
  // picture left in the image.
  portraitImages_[index].setSourceRect(kPortraitSource);
}

void MatchResultPage::setSingles(bool singles) {
  // The flag is kept in the panel alone, and draw() reads it back from there, so the captions
  // follow the same layout as the portraits.
  record_.setSingles(singles);
  if (singles) {
    // Portraits and names are numbered differently in singles: the opponent's portrait is number
    // 1, while the opponent's name is item 2. In doubles portrait 1 belongs to the left side
    // instead, so the owner must hand over portraits to suit the layout.
    for (MenuWidget* w : {static_cast<MenuWidget*>(&portraits_[2]), static_cast<MenuWidget*>(&portraits_[3]),
                          static_cast<MenuWidget*>(&items_[1]), static_cast<MenuWidget*>(&items_[3])})
      w->hide(true);
    // The left portrait spans 38 to 108 and so shares its middle, 73, with the doubles pair that
    // spans 3 to 143.
    portraits_[0].setRect(38.0f, kPortraitY, kPortraitWidth, kPortraitHeight);
    portraits_[1].setRect(364.0f, kPortraitY, kPortraitWidth, kPortraitHeight);
  } else {
    // The portraits of a side touch: 3 + 70 = 73 and 327 + 70 = 397.
    static const float kXs[kPlayers] = {3.0f, 73.0f, 327.0f, 397.0f};
    for (std::int32_t i = 0; i < kPlayers; ++i) {
      portraits_[i].show();
      items_[i].show();
      portraits_[i].setRect(kXs[i], kPortraitY, kPortraitWidth, kPortraitHeight);
    }
  }
}

void MatchResultPage::setHeadings(const MatchSetup& setup) {
  // The demo comes before any game mode and returns early, so the switch and the round below never
  // touch its headings.
  if (hudAttractDemo != 0) {
    leftHeading_.setTextId(326);
    rightHeading_.setTextId(32);
    demoHeading_ = true;
    return;
  }
  // A mode that leaves the heading as it is must not keep the demo's.
  if (demoHeading_) leftHeading_.setTextId(32);
  demoHeading_ = false;
  // Set by the cases whose right heading is a round of the draw. The text they put there first
  // stays if the round turns out to be unusable.
  bool roundStep = false;
  switch (gameMode) {
    case 0: {
      // Without records both numbers become -1 and fail the range checks, so the headings stay as
      // they are. Difficulty 2 gives text 63 and stage 4 gives text 332.
      const int difficulty = records != nullptr ? records->arcadeDifficulty() : -1;
      const int stage = records != nullptr ? records->arcadeStage() : -1;
      if (difficulty >= 0 && difficulty <= 3) leftHeading_.setTextId(61 + difficulty);
      if (stage >= 0 && stage <= 4) rightHeading_.setTextId(328 + stage);
      break;
    }
    case 1:
      leftHeading_.setTextId(81);
      if (records == nullptr || !records->quickGameTournament()) {
        rightHeading_.setTextId(32);
      } else {
        rightHeading_.setTextId(60);
        roundStep = true;
      }
      break;
    case 2:
      if (setup.matchKind == 0) {
        leftHeading_.setTextId(33);
        rightHeading_.setTextId(32);
      } else {
        leftHeading_.setTextId(327);
        rightHeading_.setTextId(315);
        roundStep = true;
      }
      break;
    default: break;
  }
  if (!roundStep || records == nullptr) return;
  // The last round is tested after the plain one because it overrides it. Round 2 gives text 74,
  // but in a draw of 3 rounds 2 + 1 equals the count and text 332 replaces it.
  const int round = records->drawRound();
  if (round >= 0 && round <= 4) rightHeading_.setTextId(72 + round);
  if (records->drawRoundCount() == round + 1) rightHeading_.setTextId(332);
}

void MatchResultPage::setMatch(const MatchSetup& setup) {
  const PlayerAttributes* first = setup.getAttributes(0);
  // Without the first player's record the sex is unknown: the type stays.
  if (setup.mode == 0 && first != nullptr) {
    // A sex other than 0 selects the men's text. Player 0 decides for the whole match, and the
    // mixed case below needs no player record.
    typeLabel_.setText(first->sex != 0 ? u"Men's single" : u"Women's single");
  } else if (setup.mode == 1 && first != nullptr) {
    typeLabel_.setText(first->sex != 0 ? u"Men's double" : u"Women's double");
  } else if (setup.mode == 2) {
    typeLabel_.setText(u"Mixed double");
  }

  // A stadium outside the table, or one without a name, shows the placeholder.
  const StadiumInfo* info = GetStadiumInfo(setup.stadium);
  if (info != nullptr && info->displayName != nullptr && info->displayName[0] != 0) {
    stadiumLabel_.setText(info->displayName);
  } else {
    stadiumLabel_.setText(u"Stadium");
  }

  static const char16_t* const kSurfaces[] = {u"Carpet", u"Synthetic", u"Clay", u"Grass"};
  // A court type outside 0 to 3 leaves the surface text from before.
  if (setup.courtType >= 0 && setup.courtType <= 3) surfaceLabel_.setText(kSurfaces[setup.courtType]);

  // Slots 0 and 2 are the first players of the two sides, so each stands for its side. draw()
  // turns these numbers into team captions when the match kind is 2.
  entrant_[0] = setup.getEntrantId(0);
  entrant_[1] = setup.getEntrantId(2);
  matchKind_ = setup.matchKind;
}

int MatchResultPage::draw() {
  ShowIf(resultLabel_, resultMode);
  ShowIf(scoreLabel_, resultMode);

  // team captions
  if (record_.singles()) {
    for (int side = 0; side < 2; ++side) {
      // Plates 0 and 2 carry the two singles players. A number outside 0 to 4 leaves the caption
      // unchanged.
      const std::int32_t n = record_.slot(side * 2);
      if (n >= 0 && n <= 4) teamLabels_[side].setText(kPlayerCaptions[n]);
    }
  } else {
    for (int side = 0; side < 2; ++side) {
      // One human is enough to make a side a numbered team; only two computer players give COM.
      const bool human = record_.slot(side * 2) != 0 || record_.slot(side * 2 + 1) != 0;
      if (!human) {
        teamLabels_[side].setText(u"COM");
      } else {
        // For match kind 2 the number is the entrant's, counted from 1, so entrant 5 reads TEAM 6.
        // Other kinds number the sides 1 and 2.
        const int team = matchKind_ == 2 ? entrant_[side] + 1 : side + 1;
        teamLabels_[side].setText(FormatHud("TEAM %d", team).units);
      }
    }
  }

  // the score by sets
  scoreLabel_.clear();
  // With no current score the label stays empty after the clear above.
  if (const MatchScore* score = currentMatchScore) {
    for (int set = 0; set < 5; ++set) {
      const int a = std::max(score->getGames(0, set), 0), b = std::max(score->getGames(1, set), 0);
      // A set at 0-0 adds nothing, which leaves out the sets not yet begun. Negative counts have
      // already become 0, so they are skipped the same way. Sets of 6-4, 3-6 and 7-5 read "6-4 3-6
      // 7-5".
      if (a == 0 && b == 0) continue;
      if (set != 0) scoreLabel_.append(u" ");
      char narrow[24] = {};
      // Neither number is negative here, so each has 10 digits at most: 10 + 1 + 10 and the ending
      // zero make 22, which fits the 24 of both buffers.
      std::snprintf(narrow, sizeof narrow, "%d-%d", a, b);
      char16_t wide[24];
      scoreLabel_.append(Widen(narrow, wide, 24));
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// TrainingResultPage

namespace {

// The goal line's text id by mode 0..6 and level 0..3.
constexpr std::int32_t kGoals[7][4] = {
    {272, 273, 274, 275}, {272, 274, 276, 277}, {273, 274, 277, 280}, {275, 281, 282, 283},
    {272, 273, 274, 276}, {272, 274, 275, 276}, {274, 275, 276, 278},
};

// The target challenge's briefing by level.
constexpr std::int32_t kTargetLines[4][6] = {
    {232, 233, 234, 235, 273, 237},
    {238, 239, 240, 241, 274, 243},
    {244, 245, 246, 247, 276, 249},
    {313, 314, 246, 247, 280, 249},
};

constexpr float kGroupScale = 0.2f;
// The distance from a group's labelX to its gainX, 94 to 194 or 294 to 394. fitGroupLabels()
// shares it between the name and the figure.
constexpr float kGroupColumn = 100.0f;
constexpr float kGroupGap = 6.0f;

// Names start at labelX, while gains end at gainX. The skills for the gain and for the bar are
// listed apart because they can differ: the first group gains over skills 0, 1 and 2, but its bar
// shows just 1 and 2.
struct Group {
  SkillSet gainSkills;
  SkillSet barSkills;
  float labelX, labelY, gainX, gainY, barX, barY;
};

const Group kGroupTable[TrainingResultPage::kGroups] = {
    {{{0, 1, 2}, 3}, {{1, 2}, 2}, 94, 99, 194, 99, 94, 120},
    {{{3, 7, 8, 12}, 4}, {{3, 7, 8, 12}, 4}, 94, 127, 194, 127, 94, 148},
    {{{9, 10, 11}, 3}, {{9, 10, 11}, 3}, 294, 99, 394, 99, 294, 120},
    {{{4, 5, 6}, 3}, {{4, 5, 6}, 3}, 294, 127, 394, 127, 294, 148},
};

}  // namespace

int TrainingResultPage::build() {
  frameSprite_.setRect(0.0f, 0.0f, 472.0f, 141.0f);
  frameSprite_.setImage(&frame_);
  for (std::int32_t i = 0; i < kLines; ++i) {
    TextLabel& l = lines_[i];
    if (const int r = l.setSource(sharedTextRenderer, sharedTextTable, 32, 1); r != 0) return r;
    l.setRect(10.0f, 30.0f + 20.0f * float(i), 0.0f, 0.0f);
    l.setScale(0.2f);
    l.setColour(kWhite);
  }
  if (const int r = typeLabel_.setSource(sharedTextRenderer, sharedTextTable, 85, 1); r != 0) return r;
  typeLabel_.setRect(5.0f, -2.0f, 0.0f, 0.0f);
  typeLabel_.setScale(0.28f);
  typeLabel_.setColour(kWhite);
  if (const int r = levelLabel_.setSource(sharedTextRenderer, sharedTextTable, 167, 1); r != 0) return r;
  levelLabel_.setRect(390.0f, 5.0f, 0.0f, 0.0f);
  levelLabel_.setScale(0.18f);
  levelLabel_.setColour(kWhite);

  // The result rows at 30, 50 and 70 lie exactly on the first three briefing lines. draw() shows
  // one set and hides the other, so the two never overlap.
  Owned(pointsCaption_, u"Points :", 10.0f, 30.0f, 0.2f);
  Owned(pointsValue_, u"100", 460.0f, 30.0f, 0.2f);
  Owned(neededCaption_, u"Points needed :", 10.0f, 50.0f, 0.2f);
  Owned(neededValue_, u"500", 460.0f, 50.0f, 0.2f);
  Owned(resultCaption_, u"Result :", 10.0f, 70.0f, 0.2f);
  Owned(outcome_, u"Training Completed", 460.0f, 70.0f, 0.2f);
  // The values end at x = 460, so figures of any length keep a straight right edge.
  for (OwnedTextLabel* l : {&pointsValue_, &neededValue_, &outcome_}) l->setAlignment(1);
  for (std::int32_t g = 0; g < kGroups; ++g) {
    const Group& k = kGroupTable[g];
    Owned(gainLabels_[g], u"+0", k.gainX, k.gainY, 0.2f);
    gainLabels_[g].setAlignment(1);
    TextLabel& l = groupLabels_[g];
    // Groups 0 to 3 take texts 183 to 186, so the order of kGroupTable has to match the order of
    // those texts.
    if (const int r = l.setSource(sharedTextRenderer, sharedTextTable, 183 + g, 1); r != 0) return r;
    l.setRect(k.labelX, k.labelY, 0.0f, 0.0f);
    l.setScale(0.2f);
    l.setColour(kWhite);
  }
  bar_.setColour(0xFFFFFFFF);
  // Blending is needed for the unfilled part of a bar, which drawTree() draws at alpha 0.3.
  bar_.blend = true;
  bar_.opaque = false;

  if (const int r =
          AddAll(*this, {&frameSprite_, &lines_[0], &lines_[1], &lines_[2], &lines_[3], &lines_[4], &lines_[5],
                         &pointsCaption_, &pointsValue_, &neededCaption_, &neededValue_, &resultCaption_, &outcome_});
      r != 0)
    return r;
  // This makes 23 children. bar_ is in neither list, because drawTree() attaches it for a moment
  // as the 24th, so room for one more must remain.
  return AddAll(*this, {&groupLabels_[0], &groupLabels_[1], &groupLabels_[2], &groupLabels_[3], &gainLabels_[0],
                        &gainLabels_[1], &gainLabels_[2], &gainLabels_[3], &typeLabel_, &levelLabel_});
}

int TrainingResultPage::load() {
  if (sharedDataPath == nullptr) return -1;
  frame_.release();
  if (const int r = frame_.loadPart(*sharedDataPath, "ibtop", {0, 0, 472, 32}); r != 0) return r;
  if (const int r = frame_.loadPart(*sharedDataPath, "ibmidt", {0, 0, 472, 32}); r != 0) return r;
  if (const int r = frame_.loadPart(*sharedDataPath, "ibbot", {0, 0, 472, 8}); r != 0) return r;
  // Piece 1 is the second one loaded, so the order of the three loads matters. It is stretched
  // from 32 to 125 units, while the top and bottom pieces keep their heights.
  frame_.setPieceHeight(1, 125.0f);
  loaded_ = true;
  return 0;
}

void TrainingResultPage::release() {
  frame_.release();
  loaded_ = false;
}

// Asks the records anew on each call, so nothing here goes stale. The -1 for a missing training
// fails the range checks of its callers.
int TrainingResultPage::mode() const {
  const TrainingSetup* t = records != nullptr ? records->trainingSetup() : nullptr;
  return t != nullptr ? t->mode : -1;
}

int TrainingResultPage::level() const {
  const TrainingSetup* t = records != nullptr ? records->trainingSetup() : nullptr;
  return t != nullptr ? t->level : -1;
}

void TrainingResultPage::setBriefing() {
  const int m = mode(), l = level();
  // Every mode's lines come with its level's goal: a level outside the table
  // has none, and the lines stay as they were.
  if (m < 0 || m > 7 || l < 0 || l > 3) return;
  using Lines = std::array<std::int32_t, kLines>;
  // kGoals has rows for modes 0 to 6. Mode 7 must not index it, and takes its goal from within
  // kTargetLines.
  const std::int32_t goal = m < 7 ? kGoals[m][l] : 0;
  Lines ids{};
  switch (m) {
    case 0: ids = Lines{190, 191, 192, 193, goal, 195}; break;
    // The goal is the fourth or the fifth line, depending on the mode. Mode 1 at level 2 finds
    // goal 276 and shows 196, 197, 198, 276, 200 and 201.
    case 1: ids = Lines{l == 0 ? 325 : 196, 197, 198, goal, 200, 201}; break;
    case 2: ids = Lines{l >= 2 ? 202 : 320, l >= 2 ? 203 : 321, 204, goal, 206, 207}; break;
    case 3: ids = Lines{208, 209, 210, 211, goal, 213}; break;
    case 4: ids = Lines{214, 215, 216, 217, goal, 219}; break;
    case 5: ids = Lines{220, 221, 222, goal, 224, 225}; break;
    case 6: ids = Lines{226, 227, 228, 229, goal, 231}; break;
    default: std::copy_n(kTargetLines[l], kLines, ids.begin()); break;
  }
  for (std::int32_t i = 0; i < kLines; ++i) lines_[i].setTextId(ids[i]);
}

void TrainingResultPage::setResult(bool success, std::int32_t points, std::int32_t needed) {
  resultMode = true;
  success_ = success;
  points_ = points;
  needed_ = needed;
  // Cleared before the checks below, so an early return leaves zeros rather than the gains of the
  // last training.
  for (std::int32_t& g : gains_) g = 0;

  const TrainingSetup* t = records != nullptr ? records->trainingSetup() : nullptr;
  const int m = mode(), l = level();
  // Outside the gain table, or without the trainee's record, nothing is gained.
  if (t == nullptr || t->attributes == nullptr || m < 0 || m > 7 || l < 0 || l > 3) return;
  const PlayerAttributes& before = *t->attributes;
  // The gain is applied to a copy, and the trainee's own record stays as it was. The figures start
  // from the attributes as they stand at this call, so it makes a difference whether they have
  // been raised already.
  PlayerAttributes after = before;
  records->addTrainingGain(after, m, l);
  for (std::int32_t g = 0; g < kGroups; ++g) {
    // The fraction is dropped: a group of four whose sum goes from 200 to 207 moves its mean from
    // 50 to 51.75 and shows a gain of 1.
    const float d = Mean(after, kGroupTable[g].gainSkills) - Mean(before, kGroupTable[g].gainSkills);
    // Converting a float that is not a number or does not fit the integer is undefined in C++. The
    // finite test and the clamp keep the conversion defined.
    gains_[g] = std::isfinite(d) ? static_cast<std::int32_t>(std::clamp(d, -1000.0f, 1000.0f)) : 0;
  }
}

std::int32_t TrainingResultPage::barLevel(std::int32_t group) const {
  const PlayerAttributes* career = records != nullptr ? records->careerAttributes() : nullptr;
  if (career == nullptr) return 0;
  // The clamp to 0..100 matters to drawTree(), which uses the value as a width and 100 less the
  // value as the width of the rest.
  const float v = Mean(*career, kGroupTable[group & 3].barSkills);
  return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(v, 0.0f, 100.0f)) : 0;
}

int TrainingResultPage::draw() {
  if (resultMode) {
    for (TextLabel& l : lines_) l.hide(true);
    for (MenuWidget* w : {&pointsCaption_, &pointsValue_, &neededCaption_, &neededValue_, &resultCaption_, &outcome_})
      w->show();
    for (std::int32_t g = 0; g < kGroups; ++g) {
      groupLabels_[g].show();
      gainLabels_[g].show();
    }
    // A pulse at its darkest keeps the last colour.
    if (const std::uint32_t pulse = MenuPulseGrey(); pulse != 0) outcome_.setColour(pulse);
    outcome_.setText(success_ ? u"Training Completed" : u"Training Failed");
    pointsValue_.setText(FormatHud("%d", points_).units);
    neededValue_.setText(FormatHud("%d", needed_).units);
    for (std::int32_t g = 0; g < kGroups; ++g) {
      // Gains are worked out for a failed training too, so the failure is turned into +0 here.
      gainLabels_[g].setText(FormatHud("+%d", success_ ? gains_[g] : 0).units);
    }
    // Has to follow the loop above, because it measures the gain texts just written.
    fitGroupLabels();
  } else {
    for (TextLabel& l : lines_) l.show();
    for (MenuWidget* w : {&pointsCaption_, &pointsValue_, &neededCaption_, &neededValue_, &resultCaption_, &outcome_})
      w->hide(true);
    for (std::int32_t g = 0; g < kGroups; ++g) {
      groupLabels_[g].hide(true);
      gainLabels_[g].hide(true);
    }
  }
  const int l = level(), m = mode();
  if (l >= 0 && l <= 4) levelLabel_.setTextId(167 + l);
  // The same mode has two texts: mode 3 uses 253 on the result and 175 on the briefing. Out of
  // range, both labels keep their text.
  if (m >= 0 && m <= 7) typeLabel_.setTextId(resultMode ? 250 + m : 172 + m);
  return 0;
}

void TrainingResultPage::fitGroupLabels() {
  // A group's name and its gain share 100 units. A name wider than the room
  // left of its gain is drawn smaller rather than under the figure, and the
  // other three follow it, so that the four names stay one size.
  float scale = kGroupScale;
  for (std::int32_t g = 0; g < kGroups; ++g) {
    const TextLabel& label = groupLabels_[g];
    TextRenderer* renderer = label.renderer();
    if (renderer == nullptr || label.text() == nullptr) continue;
    const OwnedTextLabel& gain = gainLabels_[g];
    const int gainWidth =
        renderer->textWidth(gain.characters(), std::uint32_t(gain.count()), gain.font(), gain.scale(), gain.spacing());
    // Measured at the full scale, not at the label's present one, so a name shrunk in the last
    // frame is not shrunk again.
    const int nameWidth = renderer->textWidth(label.text(), label.length(), label.font(), kGroupScale, label.spacing());
    const float room = kGroupColumn - float(gainWidth) - kGroupGap;
    // A gain 24 wide leaves 100 - 24 - 6 = 70. A name of 84 then needs 0.2 * 70 / 84, about 0.167,
    // and the smallest such scale wins. Without any room left the group is passed over, as the
    // scale would be zero or negative.
    if (nameWidth > 0 && float(nameWidth) > room && room > 0.0f)
      scale = std::min(scale, kGroupScale * room / float(nameWidth));
  }
  // Runs even when every name fits, which brings the labels back to full size after a wider gain
  // has gone.
  for (TextLabel& label : groupLabels_) label.setScale(scale);
}

int TrainingResultPage::drawTree() {
  if (!isVisible()) return 0;
  if (const int r = MenuPage::drawTree(); r != 0) return r;
  // Visibility is asked again because drawing the page may have changed it.
  if (!(success_ && resultMode) || !isVisible()) return 0;
  // One rectangle serves all the bars. It is a child only during this loop, so the page's own
  // drawing above does not draw it as well. If it cannot be attached, the bars are left out and
  // the page still counts as drawn.
  if (addChild(&bar_) != 0) return 0;
  for (std::int32_t g = 0; g < kGroups; ++g) {
    const Group& k = kGroupTable[g];
    const float v = float(barLevel(g));
    bar_.setAlpha(1.0f);
    // At level 60 the first group's solid part runs from 94 to 154, and the faint rest covers the
    // 40 units up to 194.
    bar_.setRect(k.barX, k.barY, v, 4.0f);
    bar_.drawTree();
    bar_.setAlpha(0.3f);
    bar_.setRect(k.barX + v, k.barY, 100.0f - v, 4.0f);
    bar_.drawTree();
  }
  // Must come off again, or the next frame would draw it with the ordinary children and try to
  // attach it twice.
  removeChild(&bar_);
  return 0;
}

}  // namespace ui
