// The two small boards the play modes open over a running match through the
// in-game menu: PAUSE with CONTINUE and QUIT (QUIT asks again in a dialog),
// carrying the blinking line that asks for a lost controller, and GAME OVER
// with RETRY and QUIT under the match result. Neither talks to the play
// mode: each keeps its answer, and the play mode polls it every step.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace ui {

// The keys the play modes pass on.
enum MenuKey : std::int32_t { kKeyUp = 0, kKeyDown = 1, kKeyConfirm = 2, kKeyBack = 3 };

class PauseMenu : public MenuPage, public PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  // The answer and the selection start afresh.
  void show() override;

  // With quitAsked the quit dialog opens at once and only it is seen; 1 then.
  std::uint8_t open(std::uint8_t quitAsked);
  void input(std::int32_t key);
  // 0 undecided, 1 continue, 2 quit; the answer stays until the next show.
  std::int32_t poll();
  // port 0..3 names the port; -1 only asks for START.
  void showPrompt(std::int32_t port);
  void hidePrompt();

  bool isOpen() const { return open_; }
  bool promptUp() const { return promptUp_; }
  std::int32_t selected() const { return selected_; }
  SpriteWidget& board() { return board_; }
  ColourRect& highlight() { return highlight_; }
  OwnedTextLabel& continueLabel() { return continueLabel_; }
  OwnedTextLabel& quitLabel() { return quitLabel_; }
  OwnedTextLabel& promptLabel() { return promptLabel_; }
  DialogBox& quitDialog() { return dialog_; }

 private:
  SpriteWidget board_;
  MenuImage boardImage_;
  ColourRect highlight_;
  ListContainer continueRow_, quitRow_;
  OwnedTextLabel continueLabel_, quitLabel_;
  OwnedTextLabel titleLabel_;
  ListContainer titleRow_;
  OwnedTextLabel promptLabel_;
  ListContainer promptRow_;
  DialogBox dialog_;
  std::int32_t selected_ = 0;
  std::int32_t result_ = -1;
  bool promptUp_ = false;
  bool confirmMode_ = false;
  bool open_ = false;
};

class GameOverMenu : public MenuPage, public PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  // Only the answer starts afresh: the selection is kept from the last use.
  void show() override;

  void input(std::int32_t key);
  // 0 undecided, 1 retry, 2 quit; answering hides the menu.
  std::int32_t poll();

  std::int32_t selected() const { return selected_; }
  OwnedTextLabel& titleLabel() { return titleLabel_; }
  ColourRect& highlight() { return highlight_; }
  OwnedTextLabel& retryLabel() { return retryLabel_; }
  OwnedTextLabel& quitLabel() { return quitLabel_; }

 private:
  SpriteWidget board_;
  MenuImage boardImage_;
  OwnedTextLabel titleLabel_;
  ListContainer titleRow_;
  ColourRect highlight_;
  ListContainer retryRow_, quitRow_;
  OwnedTextLabel retryLabel_, quitLabel_;
  std::int32_t selected_ = 0;
  std::int32_t result_ = -1;
};

}  // namespace ui
