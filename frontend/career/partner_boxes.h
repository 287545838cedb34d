// The two cards of the partner page that it fills but never shows: the
// focused player's name, rank and skills with the contract and account
// (the info box), and the player's own standing (the status box).
#pragma once

#include <cstdint>

#include "game/sim/player_attributes.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

struct WideName;

namespace career {

class PartnerInfoBox : public ui::MenuWidget, public ui::PageResources {
 public:
  enum Mode : std::uint8_t { kProfile = 0, kPartner = 1 };

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  void show() override;
  bool handleInput(ui::MenuInput& input) override;

  // The attribute row goes to the skills panel as well.
  void setData(const PlayerAttributes* attributes, const WideName* name, std::int32_t rank);
  void setContract(std::int32_t rank, std::int32_t days, std::int32_t cost) {
    rank_ = rank;
    duration_ = days;
    cost_ = cost;
  }
  void refreshRank();

  ui::OwnedTextLabel& name() { return name_; }
  ui::OwnedTextLabel& rankValue() { return rankValue_; }
  ui::OwnedTextLabel& duration() { return durationLabel_; }
  ui::OwnedTextLabel& cost() { return costLabel_; }
  ui::OwnedTextLabel& account() { return accountLabel_; }
  ui::CaptionedPanel& skills() { return skills_; }

 private:
  ui::SpriteWidget sprites_[4];
  ui::MenuImage images_[4];
  std::int32_t rank_ = 0;
  std::int32_t cost_ = 0;
  std::int32_t duration_ = 0;
  PlayerAttributes attributes_{};
  ui::RightAlignContainer rankHolder_;
  ui::ListContainer nameRow_;
  ui::ListContainer closeRow_;  // never attached
  ui::OwnedTextLabel name_;
  ui::TextLabel rankCaption_;
  ui::TextLabel closeCaption_;
  ui::OwnedTextLabel rankValue_;
  ui::OwnedTextLabel durationLabel_, costLabel_, accountLabel_;
  ui::CaptionedPanel skills_;
  std::uint8_t mode_ = kPartner;
};

class PartnerStatusBox : public ui::MenuWidget, public ui::PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;
  int draw() override { return 0; }
  bool handleInput(ui::MenuInput&) override { return false; }

  // Mode 1 (the ranking): the player's own name, rank, partner, partnership
  // and money; mode 0 (the offers): the rank of offer `index`.
  void update(std::int32_t index, std::int32_t mode);

  ui::OwnedTextLabel& rank() { return rank_; }
  ui::OwnedTextLabel& name() { return name_; }
  ui::OwnedTextLabel& partner() { return partner_; }
  ui::OwnedTextLabel& partnership() { return partnership_; }
  ui::OwnedTextLabel& money() { return money_; }

 private:
  ui::OwnedTextLabel rank_, name_, partner_, partnership_, accountCaption_, money_;
  ui::ListContainer nameRow_;
  ui::SpriteWidget sprite_;
  ui::MenuImage image_;
};

}  // namespace career
