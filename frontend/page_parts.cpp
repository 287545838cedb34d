/*
 * Sets up titles, literal labels and menu textures from the shared text renderer, text table and
 * data path, and sends page events to the page's owner.
 */
#include "frontend/page_parts.h"

#include "ui/menu_globals.h"

namespace pageparts {

int BuildTitle(ui::TextLabel& title, std::int32_t textId) {
  if (const int r = title.setSource(ui::sharedTextRenderer, ui::sharedTextTable, textId, 1); r != 0) return r;
  title.setScale(0.25f);
  title.setColour(0xFFFFFF);
  title.setAlignment(1);
  title.setRect(587.0f, 57.0f, 0.0f, 0.0f);
  return 0;
}

void SendToOwner(ui::MenuWidget& page, std::int32_t code) {
  // A listener takes the parent's place, so one event is not delivered to both; with neither set
  // it is dropped.
  if (page.listener() != nullptr) {
    page.notify(code, page.listener());
  } else if (page.parent() != nullptr) {
    page.notify(code, page.parent());
  }
}

int LoadTexture(ui::MenuImage& image, const char* name, std::int32_t width, std::int32_t height) {
  if (ui::sharedDataPath == nullptr) return -1;
  return image.load(*ui::sharedDataPath, name, ui::IntRect{0, 0, width, height});
}

void BindLiteral(ui::OwnedTextLabel& label, const char16_t* text, float scale, std::uint32_t colour) {
  label.bind(ui::sharedTextRenderer, text, 50);
  label.setScale(scale);
  label.setColour(colour);
}

}  // namespace pageparts
