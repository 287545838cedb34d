/*
 * Builds a framed bar with title, caption and button hint, and on top of it popups that show a few
 * lines of text beside a turning 3D symbol and wait for an answer. Setting the texts rebuilds a
 * popup's child list, load fetches its pictures, and open hangs it under another widget and makes
 * it active so that input reaches it. An answer goes to the parent as an event; the popup does not
 * close itself, which is left to a call of close. Most steps return 0 or pass the first error on.
 */
#include "ui/widgets/popups.h"

#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace ui {

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kPopupMiddle = 0xFFC33B32;
// Source areas within the piece pictures. Pieces 0 and 2 use the end area and piece 1 the middle
// one; setPieceHeight is applied to piece 1 alone.
constexpr IntRect kEndPiece{0, 0, 237, 24};
constexpr IntRect kMiddlePiece{0, 0, 237, 32};
// Text id the by-id labels hold until they are given another.
constexpr std::int32_t kBlankText = 32;
// The sample symbols are about one unit tall: this stands them as high as
// the box's middle, behind its lines.
constexpr float kSymbolScale = 64.0f;
constexpr float kButtonWidth = 23.94f;
constexpr float kButtonHeight = 24.57f;

// So that laying a widget out again starts from no children.
void ClearChildren(MenuWidget& w) {
  while (w.childCount() > 0) {
    MenuWidget* c = w.child(w.childCount() - 1);
    // Taking the last child each time means nothing has to be shifted. A null slot ends the loop,
    // because removeChild writes to the child it finds.
    if (c == nullptr || w.removeChild(c) != 0) break;
  }
}

// The row shows `to` in the place of `from`.
void SwapLabel(MenuWidget& row, TextLabel& from, TextLabel& to) {
  // Without this test a second call would list the label twice.
  if (row.hasChild(&to)) return;
  row.removeChild(&from);
  // Going in first keeps the label ahead of whatever else the row holds, such as mark_ in the
  // title row.
  row.insertFirstChild(&to);
}

int Add(MenuWidget& parent, MenuWidget& child) { return parent.hasChild(&child) ? 0 : parent.addChild(&child); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// SelectBar

SelectBar::SelectBar() {
  aSprite_.clamp = true;
  // The shared renderer is not used this early; build binds the label again with it.
  hint_.bind(nullptr, u"Select", 50);
}

void SelectBar::setRect(float x, float y, float width, float height) {
  MenuWidget::setRect(x, y, width, height);
  // Runs after the base has stored the rectangle, since setBoxHeight takes the caption's width
  // from rect_.
  setBoxHeight(height);
}

void SelectBar::setRect(const IntRect& r) {
  setRect(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width), static_cast<float>(r.height));
}

// Needs the rectangle to be set beforehand, as the frames and rows take their size from it.
// Clearing the lists first lets it run again on the same bar. An error part way leaves the
// children added so far, and the next build clears them.
int SelectBar::build(const char16_t* title, const char16_t* caption) {
  ClearChildren(*this);
  ClearChildren(titleRow_);
  ClearChildren(captionRow_);
  titleIsLiteral_ = captionIsLiteral_ = true;
  const float w = rect_.width;
  const float h = rect_.height;

  // the frames, outline on top
  fillSprite_.setImage(&fill_);
  outlineSprite_.setImage(&outline_);
  // Children are visited in the order they are added, so the fill comes before the outline and
  // both come before the texts.
  for (SpriteWidget* s : {&fillSprite_, &outlineSprite_}) {
    s->setRect(0.0f, 0.0f, w, h);
    if (const int r = addChild(s); r != 0) return r;
  }
  // title and caption rows
  titleLiteral_.bind(sharedTextRenderer, title != nullptr ? title : u"", 50);
  titleLiteral_.setScale(0.2f);
  titleRow_.setRect(0.0f, 3.0f, w, 10.0f);
  mark_.bind(sharedTextRenderer, u"", 50);
  mark_.setScale(0.15f);
  if (const int r = titleRow_.addChild(&titleLiteral_); r != 0) return r;
  if (const int r = titleRow_.addChild(&mark_); r != 0) return r;
  if (const int r = addChild(&titleRow_); r != 0) return r;
  captionLiteral_.bind(sharedTextRenderer, caption != nullptr ? caption : u"", 50);
  captionLiteral_.setScale(0.2f);
  captionRow_.setRect(0.0f, h - kEndHeight, w, 10.0f);
  if (const int r = captionRow_.addChild(&captionLiteral_); r != 0) return r;
  if (const int r = addChild(&captionRow_); r != 0) return r;
  // These two are prepared but not added to a row: the literal labels start out there, and
  // setCaptionId later swaps captionById_ in.
  for (TextLabel* label : {&titleById_, &captionById_}) {
    if (const int r = label->setSource(sharedTextRenderer, sharedTextTable, kBlankText, 1); r != 0) return r;
    label->setScale(0.2f);
  }
  fill_.setPieceColour(0, kTopColour);
  fill_.setPieceColour(1, kMiddleColour);
  fill_.setPieceColour(2, kBottomColour);
  // Stretches the middle pieces and moves the caption row from the place given above to its final
  // one, h + kEndHeight.
  setBoxHeight(h);
  // the hint
  aSprite_.setRect(-9.0f, 223.0f, 32.0f, 33.0f);
  aSprite_.setImage(&aImage_);
  if (const int r = addChild(&aSprite_); r != 0) return r;
  hint_.bind(sharedTextRenderer, u"Select", 50);
  hint_.setScale(0.2f);
  hint_.setColour(kBlack);
  hint_.setRect(23.0f, 229.0f, 0.0f, 0.0f);
  return addChild(&hint_);
}

// The flags choose pictures for the fill only; the outline takes the outlined set whatever they
// are. With true, false, false the fill loads xoutlct, xoutlm and xoutlb.
int SelectBar::load(float boxHeight, bool outlineTop, bool outlineMiddle, bool outlineBottom) {
  releasePieces();
  if (sharedDataPath == nullptr) return -1;
  DataPath& path = *sharedDataPath;
  const IntRect sources[3] = {kEndPiece, kMiddlePiece, kEndPiece};
  const char* plain[3] = {"xoutlt", "xoutlm", "xoutlb"};
  const char* outlined[3] = {"xoutlct", "xoutlcm", "xoutlcb"};
  const bool flags[3] = {outlineTop, outlineMiddle, outlineBottom};
  int r = 0;
  // Testing r in the loop condition stops at the first failure and keeps its code for the return.
  for (int i = 0; i < 3 && r == 0; ++i) r = fill_.loadPart(path, flags[i] ? outlined[i] : plain[i], sources[i]);
  for (int i = 0; i < 3 && r == 0; ++i) r = outline_.loadPart(path, outlined[i], sources[i]);
  if (r == 0) r = aImage_.load(path, "xcbuta", kAnswerButtonSource);
  if (r != 0) {
    // Nothing half loaded stays behind.
    releasePieces();
    return r;
  }
  fill_.setPieceHeight(1, boxHeight);
  outline_.setPieceHeight(1, boxHeight);
  loaded_ = true;
  return 0;
}

void SelectBar::releasePieces() {
  fill_.release();
  outline_.release();
  aImage_.release();
}

void SelectBar::release() {
  releasePieces();
  loaded_ = false;
}

// The height is that of the middle piece alone, so the caption starts kEndHeight below it. The
// inset is taken off both sides: width 240 with inset 10 gives a row at x 10 that is 220 wide.
// rect_ itself is not changed.
void SelectBar::setBoxHeight(float height) {
  fill_.setPieceHeight(1, height);
  outline_.setPieceHeight(1, height);
  const float inset = static_cast<float>(inset_);
  captionRow_.setRect(inset, height + kEndHeight, rect_.width - 2.0f * inset, 10.0f);
}

void SelectBar::setInset(std::int32_t inset) {
  // Kept so that a later setBoxHeight narrows the caption row by the same amount.
  inset_ = inset;
  const float i = static_cast<float>(inset);
  captionRow_.setRect(i, rect_.height - kEndHeight, rect_.width - 2.0f * i, 10.0f);
}

void SelectBar::setTitle(const char16_t* text) {
  // The swap is needed only when the by-id label is in the row; otherwise the literal one just
  // gets new text.
  if (!titleIsLiteral_) SwapLabel(titleRow_, titleById_, titleLiteral_);
  titleIsLiteral_ = true;
  titleLiteral_.setText(text);
}

void SelectBar::setCaption(const char16_t* text) {
  if (!captionIsLiteral_) SwapLabel(captionRow_, captionById_, captionLiteral_);
  captionIsLiteral_ = true;
  captionLiteral_.setText(text);
}

int SelectBar::setCaptionId(std::int32_t id) {
  if (captionIsLiteral_) SwapLabel(captionRow_, captionLiteral_, captionById_);
  captionIsLiteral_ = false;
  return captionById_.setTextId(id);
}

void SelectBar::setPieceHidden(std::int32_t piece, bool hidden) {
  static constexpr std::uint32_t kDefaults[3] = {kTopColour, kMiddleColour, kBottomColour};
  if (piece < 0 || piece > 2) return;
  // Hiding works through a zero colour on the fill, and the outline piece is untouched. Showing
  // the piece again restores the colour build gave it, not one set since.
  fill_.setPieceColour(piece, hidden ? 0u : kDefaults[piece]);
}

void SelectBar::placeHintAt(float y) {
  aSprite_.setRect(-9.0f, y, 32.0f, 33.0f);
  // The text sits 6 below the top of the button picture, the same offset as in build, where 223
  // goes with 229.
  hint_.setRect(23.0f, y + 6.0f, hint_.rect().width, hint_.rect().height);
}

// The tree passes call draw before they visit the children, so a change of showHint takes effect
// in the same pass.
int SelectBar::draw() {
  if (showHint) {
    aSprite_.show();
    hint_.show();
  } else {
    aSprite_.hide(true);
    hint_.hide(true);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// PopupBox

PopupBox::PopupBox() {
  // A popup stands at a fixed place on the screen: its layout ignores the position, scale and
  // alpha of the widget it is opened over.
  setRelative(false);
  MenuWidget::setRect(kX, kY, kWidth, kHeight);
}

// Both setup functions end here, after giving the labels their text. The child lists are emptied
// first, so a popup can be given new texts repeatedly, and a derived box has to add its own
// children after this returns.
int PopupBox::layOut(bool byIds, bool thirdLine) {
  byIds_ = byIds;
  ClearChildren(*this);
  ClearChildren(titleRow_);
  for (ListContainer& row : lineRows_) ClearChildren(row);

  // Comes before build, which reads the bar's width and height.
  bar_.setRect(0.0f, 0.0f, kWidth, kHeight);
  if (const int r = bar_.build(u"", u""); r != 0) return r;
  // Has to follow build, which gives the pieces their default colours.
  bar_.setFrameColour(1, kPopupMiddle);

  titleRow_.setRect(0.0f, 3.0f, kWidth, 10.0f);
  TextLabel& t = title();
  t.setScale(0.2f);
  t.setColour(kBlack);
  if (const int r = titleRow_.addChild(&t); r != 0) return r;

  setRelative(false);
  MenuWidget::setRect(kX, kY, kWidth, kHeight);

  // Two lines stand 20 apart; three stand 15 apart in smaller type, so the last moves from 50 to
  // 60 rather than 70.
  const float ys2[3] = {30.0f, 50.0f, 70.0f};
  const float ys3[3] = {30.0f, 45.0f, 60.0f};
  const int lines = thirdLine ? 3 : 2;
  for (int i = 0; i < lines; ++i) {
    lineRows_[i].setRect(0.0f, thirdLine ? ys3[i] : ys2[i], kWidth, 10.0f);
    TextLabel& l = line(i);
    l.setScale(thirdLine ? 0.16f : 0.2f);
    l.setColour(kWhite);
    if (const int r = lineRows_[i].addChild(&l); r != 0) return r;
  }

  view_.setRect(128.0f, 55.0f, 100.0f, 100.0f);
  view_.setModel(&questModel);
  view_.setModelScale(kSymbolScale);
  view_.setUpright(true);
  view_.setDepth(byIds ? kDepthByIds : kDepthByTexts);

  for (MenuWidget* c :
       {static_cast<MenuWidget*>(&bar_), static_cast<MenuWidget*>(&view_), static_cast<MenuWidget*>(&titleRow_),
        static_cast<MenuWidget*>(&lineRows_[0]), static_cast<MenuWidget*>(&lineRows_[1])}) {
    if (const int r = addChild(c); r != 0) return r;
  }
  if (thirdLine) {
    if (const int r = addChild(&lineRows_[2]); r != 0) return r;
  }
  // Marks only the children present now, so derived boxes call it again after adding theirs. From
  // here on drawOverlayTree, not drawTree, calls draw for these widgets.
  setOverlayPass(true);
  return 0;
}

int PopupBox::setupIds(std::int32_t title, std::int32_t line1, std::int32_t line2, std::int32_t line3) {
  if (const int r = titleById_.setSource(sharedTextRenderer, sharedTextTable, title, 1); r != 0) return r;
  const std::int32_t ids[3] = {line1, line2, line3};
  for (int i = 0; i < 3; ++i) {
    if (const int r = lineById_[i].setSource(sharedTextRenderer, sharedTextTable, ids[i], 1); r != 0) return r;
  }
  // A third id of -1 selects the two-line layout; its label has been given a source but is not
  // placed in a row.
  return layOut(true, line3 != -1);
}

int PopupBox::setupTexts(const char16_t* title, const char16_t* line1, const char16_t* line2, const char16_t* line3) {
  titleLiteral_.bind(sharedTextRenderer, title, 50);
  const char16_t* texts[3] = {line1, line2, line3};
  for (int i = 0; i < 3; ++i) lineLiteral_[i].bind(sharedTextRenderer, texts[i], 50);
  return layOut(false, line3 != nullptr);
}

int PopupBox::load() {
  const int r = bar_.load(kHeight, false, false, false);
  loaded_ = r == 0;
  return r;
}

void PopupBox::release() {
  bar_.release();
  loaded_ = false;
}

// A popup that already has a parent stays under it, and `over` is then ignored. If it cannot be
// attached, the error is returned before it is shown or activated.
int PopupBox::open(MenuWidget* over) {
  if (parent_ == nullptr) {
    if (over == nullptr) return -1;
    if (const int r = over->addChild(this); r != 0) return r;
  }
  show();
  activate();
  return 0;
}

void PopupBox::close() {
  // Passing false keeps the parent from receiving kEventClosed for a close requested by code.
  hide(false);
  deactivate();
  // This also clears parent_, so the next open needs a widget to attach to.
  if (parent_ != nullptr) parent_->removeChild(this);
}

// Covers the labels of both kinds, so it works however the texts were given. layOut sets the scale
// of the lines it places, so call this after the texts are set.
void PopupBox::setLineScale(float scale) {
  for (int i = 0; i < 3; ++i) {
    lineById_[i].setScale(scale);
    lineLiteral_[i].setScale(scale);
  }
}

int PopupBox::draw() {
  // The angle comes straight from uiClock instead of being added up per draw, so the speed does
  // not depend on the frame rate: at uiClock 10 it is 160.
  view_.setRotation(20.0f, 16.0f * uiClock, 0.0f);
  view_.setUpright(true);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// DialogBox

int DialogBox::setTextIds(std::int32_t title, std::int32_t line1, std::int32_t line2, std::int32_t line3) {
  if (const int r = setupIds(title, line1, line2, line3); r != 0) return r;
  // Must come second, because setupIds empties the child list that the answers are added to.
  return layOutAnswers();
}

int DialogBox::setTexts(const char16_t* title, const char16_t* line1, const char16_t* line2, const char16_t* line3) {
  if (const int r = setupTexts(title, line1, line2, line3); r != 0) return r;
  return layOutAnswers();
}

int DialogBox::layOutAnswers() {
  if (const int r = captionA_.setSource(sharedTextRenderer, sharedTextTable, 135, 1); r != 0) return r;
  if (const int r = captionB_.setSource(sharedTextRenderer, sharedTextTable, 136, 1); r != 0) return r;
  captionA_.setRect(234.0f, 83.0f, 256.0f, 10.0f);
  captionA_.setAlignment(1);
  captionB_.setRect(20.0f, 83.0f, 256.0f, 10.0f);
  for (TextLabel* c : {&captionA_, &captionB_}) {
    c->setColour(kBlack);
    c->setScale(0.2f);
  }
  // The letters are on the button pictures; these labels are kept for pages
  // that print them.
  letterA_.bind(sharedTextRenderer, u"A", 50);
  letterB_.bind(sharedTextRenderer, u"B", 50);
  letterA_.setRect(63.0f, 82.0f, 0.0f, 0.0f);
  letterB_.setRect(188.0f, 82.0f, 0.0f, 0.0f);
  for (OwnedTextLabel* l : {&letterA_, &letterB_}) {
    l->setScale(0.2f);
    l->setColour(kBlack);
  }
  spriteA_.setImage(&imageA_);
  spriteB_.setImage(&imageB_);
  spriteA_.setRect(238.0f, 82.0f, kButtonWidth, kButtonHeight);
  spriteB_.setRect(-6.0f, 82.0f, kButtonWidth, kButtonHeight);
  spriteA_.clamp = spriteB_.clamp = true;
  // letterA_ and letterB_ are not among the children added here.
  for (MenuWidget* c : {static_cast<MenuWidget*>(&captionA_), static_cast<MenuWidget*>(&captionB_),
                        static_cast<MenuWidget*>(&spriteA_), static_cast<MenuWidget*>(&spriteB_)}) {
    if (const int r = Add(*this, *c); r != 0) return r;
  }
  setOverlayPass(true);
  return 0;
}

// Moves the captions only; the button pictures stay where they are. Setting the texts again puts
// the captions back at 83.
void DialogBox::setAnswerCaptionY(float y) {
  captionA_.setRect(captionA_.rect().x, y, captionA_.rect().width, captionA_.rect().height);
  captionB_.setRect(captionB_.rect().x, y, captionB_.rect().width, captionB_.rect().height);
}

int DialogBox::load() {
  releaseButtons();
  if (sharedDataPath == nullptr) return -1;
  int r = imageA_.load(*sharedDataPath, "xcbuta", kAnswerButtonSource);
  if (r == 0) r = imageB_.load(*sharedDataPath, "xcbutb", kAnswerButtonSource);
  // Loaded last, so a failure here leaves just the two button pictures to undo: SelectBar::load
  // drops its own pieces when it fails.
  if (r == 0) r = PopupBox::load();
  if (r != 0) releaseButtons();
  return r;
}

void DialogBox::releaseButtons() {
  imageA_.release();
  imageB_.release();
}

void DialogBox::release() {
  releaseButtons();
  PopupBox::release();
}

bool DialogBox::handleInput(MenuInput& input) {
  // Confirm wins when both are pressed in the same input. The answer travels as an event to the
  // parent, whose default handler passes it to its listener; the return value is false either way.
  if (input.confirmPressed()) {
    PlayAcceptSound();
    notify(kEventAnswerA, parent_);
  } else if (input.backPressed()) {
    PlayBackSound();
    notify(kEventAnswerB, parent_);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// MessageBox

int MessageBox::setTextIds(std::int32_t title, std::int32_t line1, std::int32_t line2, std::int32_t line3) {
  if (const int r = setupIds(title, line1, line2, line3); r != 0) return r;
  return layOutAnswer();
}

int MessageBox::setTexts(const char16_t* title, const char16_t* line1, const char16_t* line2, const char16_t* line3) {
  if (const int r = setupTexts(title, line1, line2, line3); r != 0) return r;
  return layOutAnswer();
}

int MessageBox::layOutAnswer() {
  if (const int r = caption_.setSource(sharedTextRenderer, sharedTextTable, 140, 1); r != 0) return r;
  caption_.setRect(230.0f, 83.0f, 256.0f, 10.0f);
  caption_.setAlignment(1);
  caption_.setColour(kBlack);
  caption_.setScale(0.2f);
  spriteA_.setImage(&imageA_);
  spriteA_.setRect(238.0f, 82.0f, kButtonWidth, kButtonHeight);
  spriteA_.clamp = true;
  if (const int r = Add(*this, caption_); r != 0) return r;
  if (const int r = Add(*this, spriteA_); r != 0) return r;
  // Replaces the model that layOut has just set, so it has to come after the setup call.
  view_.setModel(&expoModel);
  setOverlayPass(true);
  return 0;
}

int MessageBox::load() {
  imageA_.release();
  if (sharedDataPath == nullptr) return -1;
  int r = imageA_.load(*sharedDataPath, "xcbuta", kAnswerButtonSource);
  // As in DialogBox, the shared box comes last so that only the button picture needs releasing on
  // failure.
  if (r == 0) r = PopupBox::load();
  if (r != 0) imageA_.release();
  return r;
}

void MessageBox::release() {
  imageA_.release();
  PopupBox::release();
}

// Only confirm is answered; back does nothing here, so the message stays until it is acknowledged
// or closed by code.
bool MessageBox::handleInput(MenuInput& input) {
  if (input.confirmPressed()) {
    PlayAcceptSound();
    notify(kEventMessageDismissed, parent_);
  }
  return false;
}

}  // namespace ui
