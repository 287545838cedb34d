// The popup of the world ranking and partner page: a ranked player's name,
// rank and skills, or an offered partner's with the contract and its cost,
// closed with back (or confirm in the ranking) and closed with the buy flag
// set by confirm on an offer.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

struct PlayerAttributes;

namespace career {

// The skill panel's sixteen values from a 64-byte attribute row.
void FillSkillPanel(ui::CaptionedPanel& panel, const PlayerAttributes& attributes);

class PartnerOfferDialog : public ui::MenuWidget, public ui::PageResources {
 public:
  enum Mode : std::uint8_t { kPartner = 0, kRanking = 1 };

  // Lays the dialog out for the mode; 0 or the first failure.
  int setup(std::uint8_t mode);
  int load() override;
  void release() override;
  // Ranking: a position in the player's sex; partner: an offer, -1 the
  // hired partner.
  void setOffer(std::int32_t index);
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;

  bool buyFlag() const { return buy_ != 0; }
  void clearBuyFlag() { buy_ = 0; }
  std::int32_t offerIndex() const { return index_; }
  ui::OwnedTextLabel& name() { return name_; }
  ui::OwnedTextLabel& rankValue() { return rankValue_; }
  ui::OwnedTextLabel& durationValue() { return durationValue_; }
  ui::OwnedTextLabel& costValue() { return costValue_; }
  ui::OwnedTextLabel& buttonCaption() { return buttons_; }
  ui::SpriteWidget& secondButton() { return secondSprite_; }
  ui::CaptionedPanel& skills() { return skills_; }

 private:
  ui::SevenPartFrame outline_, inner_;
  ui::SpriteWidget outlineSprite_, innerSprite_;
  std::int32_t index_ = 0;
  std::uint8_t mode_ = kRanking;
  ui::ListContainer nameRow_;
  ui::OwnedTextLabel name_;
  ui::TextLabel rankCaption_, closeCaption_;
  ui::OwnedTextLabel rankValue_;
  ui::OwnedTextLabel durationCaption_, durationValue_, costCaption_, costValue_;
  ui::OwnedTextLabel buttons_;
  ui::MenuImage firstImage_, secondImage_;
  ui::SpriteWidget firstSprite_, secondSprite_;
  std::uint8_t buy_ = 0;
  ui::CaptionedPanel skills_;
};

}  // namespace career
