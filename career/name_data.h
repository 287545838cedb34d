// The name tables: men's cells of first name and surname, women's first
// names, the regional pools and the star players.
#pragma once

#include <array>
#include <string>

namespace names {

inline constexpr int kMenRows = 141;
inline constexpr int kWomenRows = 15;
inline constexpr int kColumns = 8;

struct PoolEntry {
  int firstRow;    // 1-based; -1 ends the pool
  int surnameRow;  // 1-based, into the men's table
};

// Texts of the cells, 0-based rows.
const std::u16string& MenFirstName(int row, int column);
const std::u16string& Surname(int row, int column);
const std::u16string& WomenFirstName(int row, int column);

// Pool of a sex (1 men, 0 women) and mix 0..3, ended by a first row of -1.
const PoolEntry* Pool(int sex, int mix);
int PoolSize(int sex, int mix);

const char16_t* StarPlayer(int character);

}  // namespace names
