/*
 * Collects the text ids into one sorted vector on the first call and returns that same vector from
 * then on. Fixed ids come from a table, while shop item names are generated as runs of consecutive
 * ids from the bases in the header.
 */
#include "ui/text_ids.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace ui {

namespace {

// Menu, page, dialog, heads-up and training texts.
constexpr std::int32_t kFixedTexts[] = {
    13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  35,
    47,  48,  49,  50,  51,  52,  53,  54,  56,  57,  59,  60,  61,  62,  63,  64,  65,  71,  72,  73,  74,  75,
    76,  78,  79,  81,  82,  83,  84,  85,  86,  87,  88,  90,  94,  95,  96,  97,  98,  99,  100, 104, 105, 106,
    107, 108, 114, 130, 131, 132, 133, 134, 135, 136, 137, 140, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153,
    154, 155, 156, 157, 158, 159, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 182, 183,
    184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 195, 196, 197, 198, 200, 201, 202, 203, 204, 206, 207, 208,
    209, 210, 211, 213, 214, 215, 216, 217, 219, 220, 221, 222, 224, 225, 226, 227, 228, 229, 231, 232, 233, 234,
    235, 237, 238, 239, 240, 241, 243, 244, 245, 246, 247, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259,
    260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 280, 281, 282,
    283, 284, 285, 286, 293, 294, 295, 296, 297, 298, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311,
    313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 330, 331, 332, 333, 334,
    335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353,
};

}  // namespace

const std::vector<std::int32_t>& RequiredTextIds() {
  static const std::vector<std::int32_t> ids = [] {
    std::vector<std::int32_t> out;
    out.assign(std::begin(kFixedTexts), std::end(kFixedTexts));
    // Only the first entry names std::pair, which gives the list its element type. The counts must
    // match the number of items: a new item past the end is not listed until its count is raised.
    // Bases lie 1000 apart, so a longer run would spill into the next.
    for (auto [base, count] : {std::pair{kManClothingNames, 70},
                               {kWomanClothingNames, 92},
                               {kManShoeNames, 35},
                               {kWomanShoeNames, 27},
                               {kHeadgearNames, 21},
                               {kRacketNames, 10}}) {
      // For base 10000 and count 70 this adds 10000 to 10069.
      for (std::int32_t i = 0; i < count; ++i) out.push_back(base + i);
    }
    std::sort(out.begin(), out.end());
    // unique drops only neighbouring repeats, so the sort has to come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return ids;
}

}  // namespace ui
