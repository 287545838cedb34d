// The career pages' pictures in "menu\textures\" (32-bit DDS with alpha): the
// status strip "cbotbar" (with the rank's caption lettered in), the offer
// cards "cbigbar"/"cbigbara", the training cards "ctrabar"/"ctrabara", the
// shop's item box "cmpbox", the grids' boxes "cgbox1".."cgbox4" and the
// category buttons "cibut1".."cibut4" with their selected ("a") and icon
// ("i") forms; and the menu models, standing up along y: one icon per training
// "t01".."t08" and the 17 gear models of the shop, each a simple shape of its
// item, white and textured so that the item's texture dresses it.
#pragma once

#include <string>
#include <vector>

#include "tools/makedata/pack_contents.h"

namespace makedata {

// Every data path written.
const std::vector<std::string>& CareerMenuFileNames();
// False (with a message on stderr) when the lettering font cannot be read.
bool AddCareerMenus(PackFiles& files);

}  // namespace makedata
