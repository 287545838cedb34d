// What every career page shares: the profile and records it reads, label and
// image helpers, the front end's stadium models, and the small interfaces
// through which a page reaches the pieces it shows but does not own (the
// player preview, the tournament draw screen).
#pragma once

#include <cstdint>

#include "frontend/setup/player_preview_box.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_widget.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/text_label.h"

class CareerProfile;
struct PlayerAppearance;

namespace career {

inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::int32_t kCodedFont = 50;

// The game's profile (null until the boot set it).
CareerProfile* Profile();

// "menu\textures\<name>" in the source rect; -1 without a data path.
int LoadMenuImage(ui::MenuImage& image, const char* name, const ui::IntRect& source);

// A literal label in font 50 at (x, y).
void BindLabel(ui::OwnedTextLabel& label, const char16_t* text, float x, float y, float scale, std::uint32_t colour,
               std::int32_t alignment = 0);
// A page title: text id in font 1, scale 0.25, white, ending at (587, 57).
int BindTitle(ui::TextLabel& title, std::int32_t textId);
// printf of one int, widened and appended.
void AppendFormatted(ui::OwnedTextLabel& label, const char* format, int value);
void AppendMoney(ui::OwnedTextLabel& label, int amount);

// A purchase's question: "<ask> <price>?", the money it would leave, and
// when that is less than every entry still open, that the career ends with
// it. 0 or the box's failure.
int AskToSpend(ui::DialogBox& box, const char16_t* title, const char16_t* ask, const CareerProfile& profile, int price);

// The front end's model of match venue 0..23; null for any other stadium (an
// offer may name none, and the training venues have no model).
ui::ModelSlot* StadiumModel(int stadium);

// What a page asks of its live 3D preview of a player: the looks to show.
class LooksPreview {
 public:
  virtual void setOutfitLooks(int character, int outfit) = 0;
  // The appearance stays where it is while the preview shows it.
  virtual void setAppearanceLooks(int character, const PlayerAppearance& appearance) = 0;

 protected:
  ~LooksPreview() = default;
};

// The pages' own preview: the front end's preview box, placed as the career
// shows its players.
class CareerPreview final : public LooksPreview {
 public:
  CareerPreview() { box_.setPlacement(0.0f, -20.0f, 0.0f); }
  void setOutfitLooks(int character, int outfit) override { box_.setOutfitLooks(character, outfit); }
  void setAppearanceLooks(int character, const PlayerAppearance& appearance) override {
    box_.setAppearanceLooks(character, &appearance);
  }
  PlayerPreviewBox& box() { return box_; }

 private:
  PlayerPreviewBox box_;
};

// The career variant of the tournament draw screen: it plays the draw the
// profile built and reports to its parent when the tournament is over.
class CareerDrawScreen {
 public:
  virtual ui::MenuWidget& screen() = 0;
  // The round count - 1 the screen lays the bracket out for.
  virtual void setCareerRounds(int n) = 0;
  // The screen's own resources, which the page builds, loads and releases
  // with its own; 0 or the first failure.
  virtual int buildScreen() { return 0; }
  virtual int loadScreen() { return 0; }
  virtual void releaseScreen() {}

 protected:
  ~CareerDrawScreen() = default;
};

}  // namespace career
