// The wardrobe's clothing textures in "player\textures\" (BMP), one small
// picture for every name of the clothing lists: skin tones; faces with eyes,
// brows and mouth (some with a beard, glasses or freckles) in the skin tone
// their name ends in, with the hair of the character they belong to along
// the top, where the ponytails sample it; shoes, socks and bands in
// colours; tops by stem (shirts, polos with a collar line, tanks, dresses,
// sleeves) in colours and stripes, the women's variants a..d each their own
// colouring; shorts and skirts with a waistband; headgear colours ("nogear"
// plain white); the rackets' frame colours over a string grid.
//
// The pictures follow the sample bodies' texture coordinates: a top's rows
// run from the waist (top row) to the shoulders, its columns round the body
// with the front a quarter of the way in; a face's columns run round the
// head with the nose in the middle, its rows from the crown to the chin.
#pragma once

#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

// Where the face pictures' hair lies: the ponytails sample it there.
inline constexpr float kFaceHairU = 0.5f, kFaceHairV = 0.03f;

// Needs a started engine for the BMP writer. False when a picture fails.
bool AddClothingTextures(PackFiles& files);

}  // namespace makedata
