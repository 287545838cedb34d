// The menu's drawn pictures in "menu\textures\" (32-bit DDS with alpha): the
// white disc "xcircle" whose halves and centre column the capsules stretch, the
// blue and red bars "itopbarb" and "itopbarr", the option rows' arrows
// "xsarowr" (pointing right) and "xsarowl" (pointing left), and the glassy
// button plate "blankbut", a rim and a sheen clear in the middle, since it is
// drawn over the caption of the entry it frames. The player preview's
// backdrops: the studio gradient "backd01" and the plain red and blue fields
// "xcelcr" and "xcelcb".
#pragma once

#include "tools/makedata/pack_contents.h"

namespace makedata {

inline constexpr const char* kMenuPictures[] = {"xcircle", "itopbarb", "itopbarr", "xsarowr", "xsarowl", "blankbut"};
inline constexpr const char* kPreviewBackdrops[] = {"backd01", "xcelcr", "xcelcb"};

void AddMenuTextures(PackFiles& files);

}  // namespace makedata
