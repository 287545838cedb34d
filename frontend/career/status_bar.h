// The strip under the tournament, event and training pages: the player, the
// hired partner, the world rank, the career date and the account, read from
// the profile every frame.
#pragma once

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace career {

class CareerStatusBar : public ui::SpriteWidget, public ui::PageResources {
 public:
  // Binds and places the nine labels; 0 or -1 when one cannot be added.
  int build() override;
  int load() override;
  void release() override;
  int draw() override;

  ui::OwnedTextLabel& moneyValue() { return money_; }
  ui::OwnedTextLabel& dateValue() { return date_; }
  ui::OwnedTextLabel& rankValue() { return rank_; }
  ui::OwnedTextLabel& playerValue() { return player_; }
  ui::OwnedTextLabel& partnerValue() { return partner_; }

 private:
  ui::MenuImage strip_;
  ui::OwnedTextLabel partnerCaption_, playerCaption_, dateCaption_, accountCaption_;
  ui::OwnedTextLabel money_, date_, rank_, player_, partner_;
};

}  // namespace career
