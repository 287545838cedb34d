/*
 * Small helpers for the career pages: they reach the shared profile, data path and stadium models,
 * set up labels and titles, and append formatted values. The label helpers draw on the shared text
 * renderer, and text is formatted in local buffers before it is handed to a widget.
 */
#include "frontend/career/page_kit.h"

#include <cstdio>
#include <string>

#include "career/career_profile.h"
#include "frontend/root/front_end_menu.h"
#include "frontend/shared_records.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace career {

CareerProfile* Profile() { return sharedCareerProfile; }

int LoadMenuImage(ui::MenuImage& image, const char* name, const ui::IntRect& source) {
  if (ui::sharedDataPath == nullptr) return -1;
  return image.load(*ui::sharedDataPath, name, source);
}

void BindLabel(ui::OwnedTextLabel& label, const char16_t* text, float x, float y, float scale, std::uint32_t colour,
               std::int32_t alignment) {
  label.bind(ui::sharedTextRenderer, text, kCodedFont);
  label.setRect(x, y, 0.0f, 0.0f);
  label.setScale(scale);
  label.setColour(colour);
  label.setAlignment(alignment);
}

int AskToSpend(ui::DialogBox& box, const char16_t* title, const char16_t* ask, const CareerProfile& profile,
               int price) {
  char16_t money[ui::kFormatBufferSize];
  // Both sentences format into the same buffer, so the first amount must be copied into its string
  // before the second call overwrites it.
  const std::u16string cost = std::u16string(ask) + u" " + ui::FormatMoney(price, money) + u"?";
  const bool ends = profile.spendingEndsCareer(price);
  const std::u16string left = u"You would have " + std::u16string(ui::FormatMoney(profile.money() - price, money)) +
                              (ends ? u" left:" : u" left.");
  return box.setTexts(title, cost.c_str(), left.c_str(), ends ? u"too little to enter, the career ends." : nullptr);
}

int BindTitle(ui::TextLabel& title, std::int32_t textId) {
  if (const int r = title.setSource(ui::sharedTextRenderer, ui::sharedTextTable, textId, 1); r != 0) return r;
  title.setAlignment(1);
  title.setScale(0.25f);
  title.setColour(kWhite);
  title.setRect(587.0f, 57.0f, 0.0f, 0.0f);
  return 0;
}

// The format must take exactly one int. Text beyond 63 characters is cut off, and the widening
// goes through unsigned char so that bytes above 127 do not turn into sign-extended values.
void AppendFormatted(ui::OwnedTextLabel& label, const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  char16_t wide[64];
  std::size_t n = 0;
  for (; text[n] != '\0' && n + 1 < sizeof wide / sizeof wide[0]; ++n)
    wide[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
  wide[n] = u'\0';
  label.append(wide);
}

void AppendMoney(ui::OwnedTextLabel& label, int amount) {
  char16_t money[ui::kFormatBufferSize];
  label.append(ui::FormatMoney(amount, money));
}

ui::ModelSlot* StadiumModel(int stadium) {
  // Tested while still signed: after the cast, -1 would become a huge index.
  if (stadium < 0 || stadium >= kStadiumModelCount) return nullptr;
  return &stadiumModels[static_cast<std::size_t>(stadium)];
}

}  // namespace career
