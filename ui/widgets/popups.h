// The framed box of the menus and the popups built on it: a three-piece fill
// and outline stretched to a height, a title and a caption line and the
// "Select" hint; a popup box placed absolutely over everything in the overlay
// pass, with a turning symbol and up to three lines; the yes/no dialog and
// the message box that answer with events.
#pragma once

#include <cstdint>

#include "ui/models/menu_model.h"
#include "ui/models/shared_models.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_widget.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace ui {

class SelectBar : public MenuWidget, public PageResources {
 public:
  static constexpr std::uint32_t kTopColour = 0xFFC9CED2;
  static constexpr std::uint32_t kMiddleColour = 0xFF29243F;
  static constexpr std::uint32_t kBottomColour = 0xFFC9CED2;
  // The top and bottom pieces' height.
  static constexpr float kEndHeight = 24.0f;

  SelectBar();
  ~SelectBar() override { releasePieces(); }

  int draw() override;
  bool handleInput(MenuInput&) override { return false; }
  void setRect(float x, float y, float width, float height) override;
  void setRect(const IntRect& rect) override;

  using PageResources::build;
  using PageResources::load;
  // Lays the bar out at its rect with the two texts; the first failure. A
  // second build lays it out afresh.
  int build(const char16_t* title, const char16_t* caption);
  // The pieces through the shared data path: the fill's plain where its flag
  // is clear, as an outline where set; the outline always; then the A button.
  int load(float boxHeight, bool outlineTop, bool outlineMiddle, bool outlineBottom);
  void release() override;

  void setBoxHeight(float height);
  void setInset(std::int32_t inset);
  void setTitle(const char16_t* text);
  void setCaption(const char16_t* text);
  // -1 for an id the table does not hold (the caption stays as it was).
  int setCaptionId(std::int32_t id);
  void setCaptionCentred(bool on) { captionRow_.setCentre(on); }
  void setPieceHidden(std::int32_t piece, bool hidden);
  void setFrameColour(std::int32_t piece, std::uint32_t colour) { fill_.setPieceColour(piece, colour); }
  void placeHintAt(float y);
  std::int32_t height() const { return static_cast<std::int32_t>(rect_.height); }

  bool showHint = false;

  SevenPartFrame& fill() { return fill_; }
  SevenPartFrame& outline() { return outline_; }
  ListContainer& titleRow() { return titleRow_; }
  ListContainer& captionRow() { return captionRow_; }
  TextLabel& titleLabel() { return titleIsLiteral_ ? titleLiteral_ : titleById_; }
  TextLabel& captionLabel() { return captionIsLiteral_ ? captionLiteral_ : captionById_; }
  OwnedTextLabel& mark() { return mark_; }
  SpriteWidget& hintButton() { return aSprite_; }
  OwnedTextLabel& hint() { return hint_; }

 private:
  void releasePieces();

  SevenPartFrame fill_, outline_;
  SpriteWidget fillSprite_, outlineSprite_;
  ListContainer titleRow_, captionRow_;
  OwnedTextLabel titleLiteral_, captionLiteral_;
  TextLabel titleById_, captionById_;
  OwnedTextLabel mark_;
  bool titleIsLiteral_ = true;
  bool captionIsLiteral_ = true;
  std::int32_t inset_ = 0;
  MenuImage aImage_;
  SpriteWidget aSprite_;
  OwnedTextLabel hint_;
};

class PopupBox : public MenuWidget, public PageResources {
 public:
  static constexpr float kX = 192.0f;
  static constexpr float kY = 188.0f;
  static constexpr float kWidth = 256.0f;
  static constexpr float kHeight = 60.0f;
  // Before the menu camera at z = 500 and inside its clip range: the box laid
  // out by ids nearer than the one laid out by texts.
  static constexpr float kDepthByIds = 400.0f;
  static constexpr float kDepthByTexts = 300.0f;

  PopupBox();
  ~PopupBox() override { ownModel_.release(); }

  int draw() override;
  bool handleInput(MenuInput&) override { return false; }

  // Line 3 may be -1 (two lines); the first failure of a binding.
  int setupIds(std::int32_t title, std::int32_t line1, std::int32_t line2, std::int32_t line3);
  // Line 3 may be null.
  int setupTexts(const char16_t* title, const char16_t* line1, const char16_t* line2, const char16_t* line3);
  int load() override;
  void release() override;
  // Appended to the widget when it has no parent yet; shown and activated.
  int open(MenuWidget* over);
  void close();
  void setLineScale(float scale);

  SelectBar& bar() { return bar_; }
  ModelView& symbol() { return view_; }
  ListContainer& lineRow(std::int32_t i) { return lineRows_[i]; }
  TextLabel& line(std::int32_t i) { return byIds_ ? lineById_[i] : lineLiteral_[i]; }
  TextLabel& title() { return byIds_ ? titleById_ : titleLiteral_; }

 protected:
  int layOut(bool byIds, bool thirdLine);

  SelectBar bar_;
  ModelSlot ownModel_;
  ModelView view_;
  ListContainer titleRow_;
  TextLabel titleById_;
  OwnedTextLabel titleLiteral_;
  TextLabel lineById_[3];
  OwnedTextLabel lineLiteral_[3];
  ListContainer lineRows_[3];
  bool byIds_ = true;
};

inline constexpr IntRect kAnswerButtonSource{0, 0, 32, 32};

// A question answered with A (event 7) or B (event 8).
class DialogBox : public PopupBox {
 public:
  ~DialogBox() override { releaseButtons(); }
  bool handleInput(MenuInput& input) override;
  int setTextIds(std::int32_t title, std::int32_t line1, std::int32_t line2, std::int32_t line3);
  int setTexts(const char16_t* title, const char16_t* line1, const char16_t* line2, const char16_t* line3);
  void setAnswerCaptionY(float y);
  int load() override;
  void release() override;

  TextLabel& captionA() { return captionA_; }
  TextLabel& captionB() { return captionB_; }
  SpriteWidget& buttonA() { return spriteA_; }
  SpriteWidget& buttonB() { return spriteB_; }

 private:
  int layOutAnswers();
  void releaseButtons();

  TextLabel captionA_, captionB_;
  OwnedTextLabel letterA_, letterB_;
  MenuImage imageA_, imageB_;
  SpriteWidget spriteA_, spriteB_;
};

// A notice dismissed with A (event 9); back does nothing.
class MessageBox : public PopupBox {
 public:
  ~MessageBox() override { imageA_.release(); }
  bool handleInput(MenuInput& input) override;
  int setTextIds(std::int32_t title, std::int32_t line1, std::int32_t line2, std::int32_t line3);
  int setTexts(const char16_t* title, const char16_t* line1, const char16_t* line2, const char16_t* line3);
  int load() override;
  void release() override;

  TextLabel& caption() { return caption_; }
  SpriteWidget& button() { return spriteA_; }

 private:
  int layOutAnswer();

  TextLabel caption_;
  MenuImage imageA_;
  SpriteWidget spriteA_;
};

}  // namespace ui
