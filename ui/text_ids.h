// Every text id the menus, the in-game interface and the boot ask the text
// table for. The sample data writes each of them, and a test checks the
// generated table against this list.
#pragma once

#include <cstdint>
#include <vector>

namespace ui {

// Ascending, without repeats.
const std::vector<std::int32_t>& RequiredTextIds();

// Display names of the shop items: base + item number.
inline constexpr std::int32_t kManClothingNames = 10000;    // 70 items
inline constexpr std::int32_t kWomanClothingNames = 11000;  // 92 items
inline constexpr std::int32_t kManShoeNames = 12000;        // 35 items
inline constexpr std::int32_t kWomanShoeNames = 13000;      // 27 items
inline constexpr std::int32_t kHeadgearNames = 14000;       // 21 items
inline constexpr std::int32_t kRacketNames = 15000;         // 10 items

}  // namespace ui
