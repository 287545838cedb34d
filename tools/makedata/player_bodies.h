// The sample players' models in "player": the six bodies in high and low
// detail (each skinned to the 20-node skeleton with its own bone offsets and
// a face that morphs between expressions), the head sets of men and women in
// both details (head variants 20.. differing in hair and headgear), the three
// ponytails and the shadow body. Written with the engine's skin and animation
// writers and the game's extension writers; needs a started engine.
#pragma once

#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

// The hair colour of predefined character 0..19's head set.
chunkwriter::Colour PlayerHairColour(int character);

bool AddPlayerModels(PackFiles& files);

}  // namespace makedata
