// Small pieces the front-end pages share: the page title, the events a page
// sends its owner, and loading a menu texture through the shared data path.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/text_label.h"

namespace pageparts {

// Font 1, scale 0.25, white, the text ending at (587, 57); 0 or the binding's -1.
int BuildTitle(ui::TextLabel& title, std::int32_t textId);
// To the listener when set, else to the parent, with the page as sender.
void SendToOwner(ui::MenuWidget& page, std::int32_t code);
// "menu\textures\<name>"; -1 without a shared data path.
int LoadTexture(ui::MenuImage& image, const char* name, std::int32_t width, std::int32_t height);
// Binds a literal label to the shared renderer (font 50).
void BindLiteral(ui::OwnedTextLabel& label, const char16_t* text, float scale, std::uint32_t colour);

}  // namespace pageparts
