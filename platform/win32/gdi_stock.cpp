// Stock GDI objects as tokens: the window class keeps the brush it is given,
// nothing here paints with it.
#include "platform/win32/winuser.h"

HGDIOBJ WINAPI GetStockObject(int object) {
  if (object < WHITE_BRUSH || object > NULL_BRUSH) return nullptr;
  return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x300000 + object));
}
