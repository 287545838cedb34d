/*
 * Finds the text of a result code's constant by a linear search of tables built from the same
 * lists that declare the constants.
 */
#include "sound/sondrel_results.h"

#include <array>
#include <utility>

namespace {

using NamedCode = std::pair<std::uint32_t, const char*>;

// Each list entry becomes a value and its name as text; the trailing comma parts the rows, and
// std::array deduces the count.
#define SONDREL_ROW(name, value) NamedCode{value, #name},
constexpr std::array kResultNames{SONDREL_RESULTS(SONDREL_ROW)};
constexpr std::array kFileResultNames{SONDREL_FILE_RESULTS(SONDREL_ROW)};
constexpr std::array kParseResultNames{SONDREL_PARSE_RESULTS(SONDREL_ROW)};
#undef SONDREL_ROW

template <std::size_t N>
const char* find(const std::array<NamedCode, N>& table, std::uint32_t code) {
  for (const NamedCode& row : table)
    if (row.first == code) return row.second;
  return nullptr;
}

}  // namespace

const char* SondrelResultName(SondrelResult code) { return find(kResultNames, code); }
const char* SondrelFileResultName(SondrelFileResult code) { return find(kFileResultNames, code); }
const char* SondrelParseResultName(SondrelParseResult code) { return find(kParseResultNames, code); }
