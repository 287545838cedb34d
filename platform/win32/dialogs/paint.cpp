// Drawing dialogs: a picture per dialog in the classic grey look, text in
// DejaVu Sans through SDL2_ttf, shown on the dialog's window through an SDL
// renderer. The GDI calls of dialog procedures (gdi.cpp) draw onto the same picture.
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/internal/dialog_records.h"
#include "platform/win32/internal/window_records.h"
#include "platform/win32/sdl_bridge.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

namespace platform::dialogs {
namespace {

// Paints each dialog into an off-screen surface and copies that surface to the dialog's window.
// RenderDialog sizes the canvas through EnsureCanvas, clears it and draws the visible controls in
// list order with the fill, frame and text helpers, an open drop-down list last. PresentDialog
// draws nothing itself: it uploads the finished canvas to a texture and shows it. The canvas,
// renderer and texture stay with the Dialog until ReleaseSurfaces, while the fonts, the registered
// bitmaps and the single icon are shared by all dialogs.
const char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

constexpr std::uint32_t kFace = 0xD4D0C8;
constexpr std::uint32_t kHighlight = 0xFFFFFF;
constexpr std::uint32_t kShadow = 0x808080;
constexpr std::uint32_t kDarkShadow = 0x404040;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kGreyText = 0x808080;
constexpr std::uint32_t kWindow = 0xFFFFFF;
constexpr std::uint32_t kSelection = 0x0A246A;

// Made on the first call and never deleted, so it works from static initialisers and stays valid
// during static destruction. Map nodes do not move, so a pointer from FindBitmap survives later
// registrations of other ids.
std::map<int, Image>& bitmaps() {
  static auto* b = new std::map<int, Image>();
  return *b;
}
// Zero means that no icon is registered; ProgramIcon tests this id and not the image.
int g_iconId = 0;
Image g_icon;

TTF_Font* font(int px) {
  static auto* fonts = new std::map<int, TTF_Font*>();
  auto it = fonts->find(px);
  if (it != fonts->end()) return it->second;
  // A failed TTF_Init is not remembered, so the next call for this size tries again.
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  TTF_Font* f = TTF_OpenFont(kFontPath, px);
  (*fonts)[px] = f;  // a missing font is remembered too: text is then left out
  return f;
}

// ---- primitive drawing on a picture --------------------------------------

void fill(Canvas& cv, RECT r, std::uint32_t rgb) {
  r.left = std::max(r.left, cv.clip.left);
  r.top = std::max(r.top, cv.clip.top);
  r.right = std::min(r.right, cv.clip.right);
  r.bottom = std::min(r.bottom, cv.clip.bottom);
  // Right and bottom edges are exclusive. A rectangle outside the clip ends up with crossed edges:
  // 50 to 60 against a clip ending at 40 becomes left 50, right 40, and must not reach SDL as a
  // negative width.
  if (r.right <= r.left || r.bottom <= r.top) return;
  SDL_Rect sr{r.left, r.top, r.right - r.left, r.bottom - r.top};
  // The 0xRRGGBB value goes in unconverted, which is right only while the canvas is in RGB888
  // format.
  SDL_FillRect(cv.s, &sr, rgb);
}

void hline(Canvas& cv, int x0, int x1, int y, std::uint32_t c) { fill(cv, RECT{x0, y, x1, y + 1}, c); }
void vline(Canvas& cv, int x, int y0, int y1, std::uint32_t c) { fill(cv, RECT{x, y0, x + 1, y1}, c); }

// The top and left lines stop one pixel short, so the top right and bottom left corners take the
// bottomRight colour.
void frame(Canvas& cv, RECT r, std::uint32_t topLeft, std::uint32_t bottomRight) {
  hline(cv, r.left, r.right - 1, r.top, topLeft);
  vline(cv, r.left, r.top, r.bottom - 1, topLeft);
  hline(cv, r.left, r.right, r.bottom - 1, bottomRight);
  vline(cv, r.right - 1, r.top, r.bottom, bottomRight);
}

RECT inset(RECT r, int n) { return RECT{r.left + n, r.top + n, r.right - n, r.bottom - n}; }

void shift(RECT* r, int dx, int dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

// Two nested one-pixel frames, light from the top left. The bevel takes two pixels on each side
// and leaves the inside alone, so callers fill the background themselves.
void raised(Canvas& cv, RECT r) {
  frame(cv, r, kHighlight, kDarkShadow);
  frame(cv, inset(r, 1), kFace, kShadow);
}

void sunken(Canvas& cv, RECT r) {
  frame(cv, r, kShadow, kHighlight);
  frame(cv, inset(r, 1), kDarkShadow, kFace);
}

// Sets every second pixel, counted from the left and top edges, in plain text colour. Unlike the
// inverting focus rectangle of GDI, drawing it twice does not remove it; only a repaint does.
void dotted(Canvas& cv, RECT r) {
  for (int x = r.left; x < r.right; x += 2) {
    fill(cv, RECT{x, r.top, x + 1, r.top + 1}, kText);
    fill(cv, RECT{x, r.bottom - 1, x + 1, r.bottom}, kText);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    fill(cv, RECT{r.left, y, r.left + 1, y + 1}, kText);
    fill(cv, RECT{r.right - 1, y, r.right, y + 1}, kText);
  }
}

// Dropping '\r' makes CRLF and LF endings equal. The result has at least one line: empty text
// gives one empty line, and "a\n" gives "a" and an empty line, which counts towards the height.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char ch : text) {
    if (ch == '\r') continue;
    if (ch == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  lines.push_back(cur);
  return lines;
}

// Without a font, or when measuring fails, text counts as zero wide, so layout still goes through
// and textLine then draws nothing.
int widthAt(const std::string& s, int px) {
  TTF_Font* f = font(px);
  int w = 0, h = 0;
  if (!f || s.empty() || TTF_SizeText(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Breaks lines at blanks so that each fits the width.
std::vector<std::string> wrap(const std::vector<std::string>& lines, int width, int px) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (widthAt(line, px) <= width) {
      out.push_back(line);
      continue;
    }
    // Only lines that are too wide come here. Reading them word by word drops leading blanks and
    // shrinks runs of blanks to one; lines that fit keep their spacing.
    std::istringstream words(line);
    std::string word, cur;
    while (words >> word) {
      std::string next = cur.empty() ? word : cur + " " + word;
      // A word that is too wide by itself is not split but gets a line of its own, so the result
      // can still exceed the width. That is why fitText measures the wrapped lines again.
      if (!cur.empty() && widthAt(next, px) > width) {
        out.push_back(cur);
        cur = word;
      } else {
        cur = next;
      }
    }
    // This also runs with nothing collected: an overlong line of blanks becomes one empty line and
    // keeps its place in the height.
    out.push_back(cur);
  }
  return out;
}

// Lines and size belong together, because wrapped lines are broken for exactly this size.
struct Layout {
  int px;
  std::vector<std::string> lines;
};

// The largest text size down to 8 pixels at which every line fits; below
// that, the text is wrapped at the smallest size.
Layout fitText(const std::string& text, int width, int height, bool wordBreak) {
  std::vector<std::string> lines = splitLines(text);
  for (int px = kFontPx; px >= 8; --px) {
    std::vector<std::string> l = wordBreak ? wrap(lines, width, px) : lines;
    // A single line passes even in a box lower than the line. At 12 pixels a line takes 14, so in
    // a box 10 high one line passes (14 <= 14) while two fail (28 > 14) and a smaller size is
    // tried.
    bool fits = static_cast<int>(l.size()) * (px + 2) <= std::max(height, px + 2);
    for (const auto& s : l) fits = fits && widthAt(s, px) <= width;
    if (fits) return {px, l};
  }
  // Nothing fitted, so this layout may be larger than the box; only the canvas clip cuts it off.
  return {8, wordBreak ? wrap(lines, width, 8) : lines};
}

void textLine(Canvas& cv, const std::string& s, int x, int y, int px, std::uint32_t rgb) {
  TTF_Font* f = font(px);
  if (!f || s.empty()) return;
  // The casts keep the low byte of each shifted value: 0x0A246A gives red 0x0A, green 0x24 and
  // blue 0x6A.
  SDL_Color c{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255};
  SDL_Surface* t = TTF_RenderText_Blended(f, s.c_str(), c);
  if (!t) return;
  SDL_Rect clip{cv.clip.left, cv.clip.top, cv.clip.right - cv.clip.left, cv.clip.bottom - cv.clip.top};
  // The blit knows nothing of cv.clip, so the clip is set on the surface for this one call and
  // lifted afterwards; left in place, it would also limit the drawing of other controls.
  SDL_SetClipRect(cv.s, &clip);
  SDL_Rect dst{x, y, t->w, t->h};
  SDL_BlitSurface(t, nullptr, cv.s, &dst);
  SDL_SetClipRect(cv.s, nullptr);
  SDL_FreeSurface(t);
}

enum Align { kLeft = 0, kCenter = 1, kRight = 2 };

// Text in a box; returns the height used.
int textBox(Canvas& cv, const std::string& text, RECT r, int align, bool vcenter, bool wordBreak, std::uint32_t rgb) {
  int w = r.right - r.left, h = r.bottom - r.top;
  Layout l = fitText(text, w, h, wordBreak);
  int lineH = l.px + 2;
  int total = static_cast<int>(l.lines.size()) * lineH;
  // Text taller than the box starts above it, so that the excess is shared: a line of 14 in a
  // height of 10 starts 2 pixels above the top.
  int y = vcenter ? r.top + (h - total) / 2 : r.top;
  for (const std::string& s : l.lines) {
    int lw = widthAt(s, l.px);
    int x = align == kCenter ? r.left + (w - lw) / 2 : align == kRight ? r.right - lw : r.left;
    textLine(cv, s, x, y, l.px, rgb);
    y += lineH;
  }
  return total;
}

void arrowDown(Canvas& cv, int cx, int cy, std::uint32_t c) {
  // Four rows of 7, 5, 3 and 1 pixels, from cy - 1 down to cy + 2.
  for (int i = 0; i < 4; ++i) hline(cv, cx - 3 + i, cx + 4 - i, cy - 1 + i, c);
}

void checkMark(Canvas& cv, RECT box, std::uint32_t c) {
  int x = box.left + 3, y = box.top + 5;
  for (int i = 0; i < 7; ++i) {
    // The stroke goes down for three columns and up for four: dy runs 0, 1, 2, 1, 0, -1, -2. With
    // strokes three pixels high the mark covers pixels 3 to 9 both ways, clear of the two-pixel
    // border of a 13-pixel box.
    int dy = i < 3 ? i : 4 - i;
    vline(cv, x + i, y + dy, y + dy + 3, c);
  }
}

// ---- controls --------------------------------------------------------------

bool enabled(const Control& c) { return IsWindowEnabled(c.hwnd) != FALSE; }
bool focused(const Control& c) { return GetFocus() == c.hwnd; }

void drawButton(Canvas& cv, const Control& c, bool isDefault) {
  RECT r = c.rect;
  fill(cv, r, kFace);
  // The black frame takes its pixel from inside the control, so the bevel, label and focus dots
  // move in while the outer size stays the same.
  if (isDefault || focused(c)) {
    frame(cv, r, kText, kText);
    r = inset(r, 1);
  }
  if (c.pressed) {
    frame(cv, r, kShadow, kShadow);
  } else {
    raised(cv, r);
  }
  RECT t = inset(r, 3);
  // The label moves with the button face while it is held down.
  if (c.pressed) shift(&t, 1, 1);
  textBox(cv, c.text, t, kCenter, true, false, enabled(c) ? kText : kGreyText);
  if (focused(c)) dotted(cv, inset(r, 3));
}

void drawCheckBox(Canvas& cv, const Control& c) {
  RECT r = c.rect;
  int h = r.bottom - r.top;
  // The box is a fixed 13 pixels, centred in the height of the control: in a row 16 high it starts
  // (16 - 13) / 2 = 1 pixel down. The label begins 4 pixels to its right.
  RECT box{r.left, r.top + (h - 13) / 2, r.left + 13, r.top + (h - 13) / 2 + 13};
  fill(cv, box, enabled(c) && !c.pressed ? kWindow : kFace);
  sunken(cv, box);
  if (c.checked) checkMark(cv, box, enabled(c) ? kText : kGreyText);
  RECT t{r.left + 17, r.top, r.right, r.bottom};
  textBox(cv, c.text, t, kLeft, true, false, enabled(c) ? kText : kGreyText);
  if (focused(c)) {
    // The outline follows the text as measured at full size; the minimum keeps it within the
    // control when the label was too long and textBox shrank it.
    int tw = std::min<int>(widthAt(c.text, kFontPx) + 4, t.right - t.left);
    dotted(cv, RECT{t.left - 2, t.top + 1, t.left + tw, t.bottom - 1});
  }
}

void drawGroup(Canvas& cv, const Control& c) {
  RECT r = c.rect;
  // The top line runs through the middle of the caption's height. The inside of the group is not
  // filled, so controls drawn before it stay visible.
  int top = r.top + kFontPx / 2 + 1;
  frame(cv, RECT{r.left, top, r.right - 1, r.bottom - 1}, kShadow, kShadow);
  frame(cv, RECT{r.left + 1, top + 1, r.right, r.bottom}, kHighlight, kHighlight);
  // The highlight frame, one pixel down and right, crosses the shadow frame near the top right and
  // bottom left corners. Drawing the shadow again restores those pixels.
  frame(cv, RECT{r.left, top, r.right - 1, r.bottom - 1}, kShadow, kShadow);
  if (c.text.empty()) return;
  int tw = std::min<int>(widthAt(c.text, kFontPx), r.right - r.left - 16);
  // Clears the line behind the caption with two pixels to spare on each side, so it must come
  // after the frames and before the text.
  fill(cv, RECT{r.left + 6, r.top, r.left + 10 + tw, r.top + kFontPx + 4}, kFace);
  textLine(cv, c.text, r.left + 8, r.top, kFontPx, enabled(c) ? kText : kGreyText);
}

void drawCombo(Canvas& cv, const Control& c) {
  RECT r = c.rect;
  fill(cv, r, enabled(c) ? kWindow : kFace);
  sunken(cv, r);
  RECT button{r.right - 2 - 16, r.top + 2, r.right - 2, r.bottom - 2};
  fill(cv, button, kFace);
  if (c.dropped)
    frame(cv, button, kShadow, kShadow);
  else
    raised(cv, button);
  arrowDown(cv, (button.left + button.right) / 2, (button.top + button.bottom) / 2, enabled(c) ? kText : kGreyText);
  RECT field{r.left + 3, r.top + 3, button.left - 1, r.bottom - 3};
  // While the list is open, the highlight is shown on its hot row and not in the field.
  bool hilite = focused(c) && !c.dropped;
  if (hilite) fill(cv, field, kSelection);
  // With no valid selection, such as -1, the field stays blank.
  if (c.selected >= 0 && c.selected < static_cast<int>(c.items.size()))
    textBox(cv, c.items[c.selected].text, RECT{field.left + 2, field.top, field.right - 1, field.bottom}, kLeft, true,
            false,
            !enabled(c) ? kGreyText
            : hilite    ? kWindow
                        : kText);
  if (hilite) dotted(cv, field);
}

void drawList(Canvas& cv, Control& c) {
  const int row = kFontPx + 4;
  int n = static_cast<int>(c.items.size());
  // At least one row is shown, so an empty list still opens as a visible box. With 30 items and
  // ListRows giving 8 it shows 8 rows, with none it shows 1.
  int shown = std::max(1, std::min(n, ListRows(c)));
  // The list hangs below the control's own rectangle and covers whatever lies there. The 2 extra
  // pixels are for the frame.
  RECT box{c.rect.left, c.rect.bottom, c.rect.right, c.rect.bottom + shown * row + 2};
  fill(cv, box, kWindow);
  frame(cv, box, kText, kText);
  int first = c.top;
  for (int i = 0; i < shown && first + i < n; ++i) {
    int item = first + i;
    RECT line{box.left + 1, box.top + 1 + i * row, box.right - 1, box.top + 1 + (i + 1) * row};
    bool hot = item == c.hot;
    if (hot) fill(cv, line, kSelection);
    textBox(cv, c.items[item].text, RECT{line.left + 3, line.top, line.right - 2, line.bottom}, kLeft, true, false,
            hot ? kWindow : kText);
  }
}

void drawEdit(Canvas& cv, const Control& c) {
  RECT r = c.rect;
  bool readOnly = (c.style & ES_READONLY) != 0;
  // A read-only field gets the grey background but keeps black text; only a disabled one has grey
  // text as well.
  fill(cv, r, readOnly || !enabled(c) ? kFace : kWindow);
  sunken(cv, r);
  int align = (c.style & ES_CENTER) ? kCenter : kLeft;
  textBox(cv, c.text, RECT{r.left + 4, r.top + 2, r.right - 3, r.bottom - 2}, align, true, false,
          enabled(c) ? kText : kGreyText);
}

void drawStatic(Canvas& cv, const Control& c) {
  // The low bits of a static's style are a number and not flags, so the type is compared whole
  // after masking. SS_CENTERIMAGE lies outside the mask and is tested separately.
  DWORD type = c.style & SS_TYPEMASK;
  if (type == SS_BLACKFRAME) {
    frame(cv, c.rect, kText, kText);
    return;
  }
  int align = type == SS_CENTER ? kCenter : type == SS_RIGHT ? kRight : kLeft;
  textBox(cv, c.text, c.rect, align, (c.style & SS_CENTERIMAGE) != 0, true, enabled(c) ? kText : kGreyText);
}

void drawBitmap(Canvas& cv, const Control& c) {
  const Image* img = FindBitmap(c.bitmapId);
  if (!img) return;
  int x0 = c.rect.left, y0 = c.rect.top;
  if (c.style & SS_CENTERIMAGE) {
    // An image larger than the control gets a negative offset and sticks out evenly: 40 wide in a
    // control of 20 starts 10 pixels to the left. The clip does not stop it at the control's edge.
    x0 += ((c.rect.right - c.rect.left) - img->width) / 2;
    y0 += ((c.rect.bottom - c.rect.top) - img->height) / 2;
  }
  // The surface borrows the registered pixels without copying them. The blit only reads them,
  // which permits the const_cast, and SDL_FreeSurface leaves borrowed pixels alone.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(img->pixels.data()), img->width,
                                                      img->height, 32, img->width * 4, SDL_PIXELFORMAT_RGB888);
  if (!s) return;
  SDL_Rect clip{cv.clip.left, cv.clip.top, cv.clip.right - cv.clip.left, cv.clip.bottom - cv.clip.top};
  SDL_SetClipRect(cv.s, &clip);
  SDL_Rect dst{x0, y0, img->width, img->height};
  SDL_BlitSurface(s, nullptr, cv.s, &dst);
  SDL_SetClipRect(cv.s, nullptr);
  SDL_FreeSurface(s);
}

// These SDL back ends show nothing on a screen; for them PresentDialog goes straight to the
// software renderer.
bool useSoftwareRenderer() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

// After success the canvas matches the client area. A change of size frees the old surface and its
// drawing and leaves a blank grey one, so a surface pointer taken earlier must not be used after
// this call.
bool EnsureCanvas(Dialog& d) {
  RECT client{};
  GetClientRect(d.hwnd, &client);
  // A client area without width or height still gets a surface of at least one pixel.
  int w = std::max<int>(1, client.right), h = std::max<int>(1, client.bottom);
  if (d.canvas && d.canvas->w == w && d.canvas->h == h) return true;
  if (d.canvas) SDL_FreeSurface(d.canvas);
  d.canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  if (d.canvas) SDL_FillRect(d.canvas, nullptr, kFace);
  return d.canvas != nullptr;
}

void FillCanvas(Canvas& cv, RECT r, std::uint32_t rgb) { fill(cv, r, rgb); }

// The canvas is passed by value, so narrowing its clip below does not reach the caller.
int DrawCanvasText(Canvas cv, std::string s, RECT r, UINT format, std::uint32_t textRgb, const std::uint32_t* bkRgb) {
  int align = (format & DT_CENTER) ? kCenter : (format & DT_RIGHT) ? kRight : kLeft;
  bool single = (format & DT_SINGLELINE) != 0;
  if (single)
    for (char& ch : s)
      if (ch == '\n' || ch == '\r') ch = ' ';
  // DT_SINGLELINE overrides DT_WORDBREAK. Its line breaks have already become blanks, one for each
  // character, so "a\r\nb" is laid out with two blanks.
  Layout l = fitText(s, r.right - r.left, r.bottom - r.top, (format & DT_WORDBREAK) && !single);
  int lineH = l.px + 2;
  int total = static_cast<int>(l.lines.size()) * lineH;
  int y = r.top;
  // Vertical placement counts for single lines only, and DT_BOTTOM wins when both flags are given.
  if (single && (format & DT_VCENTER)) y = r.top + (r.bottom - r.top - total) / 2;
  if (single && (format & DT_BOTTOM)) y = r.bottom - total;
  if (!(format & DT_NOCLIP)) {
    cv.clip.left = std::max(cv.clip.left, r.left);
    cv.clip.top = std::max(cv.clip.top, r.top);
    cv.clip.right = std::min(cv.clip.right, r.right);
    cv.clip.bottom = std::min(cv.clip.bottom, r.bottom);
  }
  for (const std::string& line : l.lines) {
    int lw = widthAt(line, l.px);
    int x = align == kCenter ? r.left + (r.right - r.left - lw) / 2 : align == kRight ? r.right - lw : r.left;
    // The background covers the extent of each line, not the whole rectangle, and goes down before
    // the text.
    if (bkRgb) fill(cv, RECT{x, y, x + lw, y + lineH}, *bkRgb);
    textLine(cv, line, x, y, l.px, textRgb);
    y += lineH;
  }
  return total;
}

const Image* FindBitmap(int id) {
  auto it = bitmaps().find(id);
  return it == bitmaps().end() ? nullptr : &it->second;
}

const Image* ProgramIcon() { return g_iconId ? &g_icon : nullptr; }

int TextWidth(const std::string& text, int px) { return widthAt(text, px); }

void RenderDialog(Dialog& d) {
  if (!EnsureCanvas(d)) return;
  Canvas cv{d.canvas, RECT{0, 0, d.canvas->w, d.canvas->h}};
  fill(cv, cv.clip, kFace);
  // Held back until the loop is over, since controls later in the list would otherwise paint over
  // the open list.
  Control* dropped = nullptr;
  for (HWND h : d.controls) {
    Control* c = FindControl(h);
    if (!c || !IsWindowVisible(h)) continue;
    Canvas cc{d.canvas, cv.clip};
    switch (c->kind) {
      case Kind::PushButton: drawButton(cc, *c, c->isDefault); break;
      case Kind::CheckBox: drawCheckBox(cc, *c); break;
      case Kind::GroupBox: drawGroup(cc, *c); break;
      case Kind::Combo:
        drawCombo(cc, *c);
        if (c->dropped) dropped = c;
        break;
      case Kind::Edit: drawEdit(cc, *c); break;
      case Kind::Static: drawStatic(cc, *c); break;
      case Kind::Bitmap: drawBitmap(cc, *c); break;
      case Kind::OwnerDraw: {
        // The dialog procedure draws this control itself. The DC has its origin and clip at the
        // control, so rcItem starts at 0, 0 and not at the control's place in the dialog.
        HDC dc = OpenDialogDC(h);
        if (!dc) break;
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_STATIC;
        di.CtlID = static_cast<UINT>(c->id);
        di.itemAction = ODA_DRAWENTIRE;
        di.hwndItem = h;
        di.hDC = dc;
        di.rcItem = RECT{0, 0, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top};
        // The call returns only after the procedure has handled the message, so the structure may
        // live on the stack and the DC can be closed right after.
        SendMessageA(d.hwnd, WM_DRAWITEM, static_cast<WPARAM>(c->id), reinterpret_cast<LPARAM>(&di));
        // ReleaseDC would also present the dialog, here with the remaining controls not yet drawn.
        CloseDialogDC(dc);
        break;
      }
    }
  }
  if (dropped) drawList(cv, *dropped);
}

void PresentDialog(Dialog& d) {
  SDL_Window* win = PlatformSdlWindow(d.hwnd);
  if (!win || !d.canvas || !IsWindowVisible(d.hwnd)) return;
  // The renderer is tried once per dialog; after a failure later calls return without showing
  // anything.
  if (!d.rendererTried) {
    d.rendererTried = true;
    SDL_Window* glWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext glContext = SDL_GL_GetCurrentContext();
    if (!useSoftwareRenderer()) d.renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!d.renderer) d.renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    // Creating a renderer can make its own GL context current, so the context that was current
    // before is put back.
    if (glContext) SDL_GL_MakeCurrent(glWindow, glContext);
  }
  if (!d.renderer) return;
  if (!d.texture) {
    d.texture =
        SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, d.canvas->w, d.canvas->h);
    if (!d.texture) return;
  }
  int tw = 0, th = 0;
  SDL_QueryTexture(d.texture, nullptr, nullptr, &tw, &th);
  // The canvas has changed size since the texture was made. The second call makes a texture of the
  // canvas's size and so does not come here again.
  if (tw != d.canvas->w || th != d.canvas->h) {
    SDL_DestroyTexture(d.texture);
    d.texture = nullptr;
    PresentDialog(d);
    return;
  }
  SDL_Window* glWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext glContext = SDL_GL_GetCurrentContext();
  SDL_UpdateTexture(d.texture, nullptr, d.canvas->pixels, d.canvas->pitch);
  SDL_RenderClear(d.renderer);
  SDL_RenderCopy(d.renderer, d.texture, nullptr, nullptr);
  SDL_RenderPresent(d.renderer);
  // Presenting can switch the GL context as well; without this, GL calls made after a dialog
  // repaint would go to the wrong context.
  if (glContext && SDL_GL_GetCurrentContext() != glContext) SDL_GL_MakeCurrent(glWindow, glContext);
}

// The texture goes before its renderer, because destroying a renderer also destroys its textures.
// The cleared pointers leave a second call nothing to free. rendererTried stays set, so no new
// renderer is made for this Dialog afterwards.
void ReleaseSurfaces(Dialog& d) {
  ForgetDialogDCs(d.hwnd);
  if (d.texture) SDL_DestroyTexture(d.texture);
  if (d.renderer) SDL_DestroyRenderer(d.renderer);
  if (d.canvas) SDL_FreeSurface(d.canvas);
  d.texture = nullptr;
  d.renderer = nullptr;
  d.canvas = nullptr;
}

}  // namespace platform::dialogs

using namespace platform::dialogs;

void RegisterBitmapResource(int id, int width, int height, std::vector<std::uint32_t> pixels) {
  // A picture whose pixel count does not match its size is dropped without notice, since drawing
  // relies on width * height pixels. The cast makes the product a size_t, beyond the range of int.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return;
  bitmaps()[id] = Image{width, height, std::move(pixels)};
}

void RegisterIconResource(int id, int width, int height, std::vector<std::uint32_t> pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return;
  // There is one icon slot, so the last valid registration wins.
  g_iconId = id;
  g_icon = Image{width, height, std::move(pixels)};
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
  // The handle is the resource id itself, given only for registered ids; names passed as strings
  // are refused.
  return FindBitmap(id) ? reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(id)) : nullptr;
}

// ---- test views -------------------------------------------------------------

namespace win32test {

Picture DialogPicture(HWND dialog) {
  Picture p;
  Dialog* d = FindDialog(dialog);
  if (!d || !d->canvas) return p;
  p.width = d->canvas->w;
  p.height = d->canvas->h;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  // Copied row by row, because the surface's pitch may be larger than width * 4.
  for (int y = 0; y < p.height; ++y)
    std::memcpy(&p.pixels[static_cast<size_t>(y) * p.width],
                static_cast<const std::uint8_t*>(d->canvas->pixels) + y * d->canvas->pitch, p.width * 4u);
  // The top byte of an RGB888 pixel carries no colour, so it is cleared to let pictures be
  // compared by value.
  for (auto& px : p.pixels) px &= 0xFFFFFF;
  return p;
}

Picture CaptureDialogWindow(HWND dialog) {
  Picture p;
  Dialog* d = FindDialog(dialog);
  // The renderer and texture come from PresentDialog, so the picture is empty until the dialog has
  // been presented.
  if (!d || !d->renderer || !d->texture || !d->canvas) return p;
  // Drawn again and read back before it is shown: the renderer's target is the window itself.
  SDL_UpdateTexture(d->texture, nullptr, d->canvas->pixels, d->canvas->pitch);
  SDL_RenderClear(d->renderer);
  SDL_RenderCopy(d->renderer, d->texture, nullptr, nullptr);
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(d->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * h);
  if (SDL_RenderReadPixels(d->renderer, nullptr, SDL_PIXELFORMAT_RGB888, p.pixels.data(), w * 4) != 0) {
    // Drops the size already filled in, so a failed read gives an empty picture and not a black
    // one.
    p = Picture{};
    return p;
  }
  SDL_RenderPresent(d->renderer);
  for (auto& px : p.pixels) px &= 0xFFFFFF;
  return p;
}

}  // namespace win32test
