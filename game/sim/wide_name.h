// A display name: up to 30 UTF-16 units, zero-terminated, with its length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class ByteReader;
class ByteWriter;

struct WideName {
  static constexpr int kMaxLength = 30;
  static constexpr int kUnits = 32;
  static constexpr std::size_t kFileBytes = 68;

  std::int32_t length = 0;
  std::array<char16_t, kUnits> text{};

  void clear();
  // Copies `count` units and terminates them; a null text clears every unit.
  // A count outside 0..30 leaves the name as it was and gives -1.
  int set(const char16_t* units, int count);

  // A name read from a file is usable only when its length is 0..30 and the
  // unit after the text is the terminator.
  bool isValid() const;

  void writeTo(ByteWriter& out) const;
  void readFrom(ByteReader& in);

  bool operator==(const WideName&) const = default;
};

// A record's two leading words by which it is bound to what it works with:
// the collaborator and the word beside it.
template <typename First, typename Second>
struct WordPair {
  First first{};
  Second second{};
};

template <typename First, typename Second>
void ClearPair(WordPair<First, Second>& pair) {
  pair.first = First{};
  pair.second = Second{};
}

// Binding to one collaborator leaves the second word empty.
template <typename First, typename Second>
void BindPair(WordPair<First, Second>& pair, First pointer) {
  pair.first = pointer;
  pair.second = Second{};
}

// What a record holding 128 names does when it is made: its leading word
// becomes 0 and every name is cleared.
inline constexpr std::size_t kNameBlockNames = 128;
template <typename Word>
void ClearNameBlock(Word& leading, std::span<WideName, kNameBlockNames> names) {
  leading = Word{};
  for (WideName& name : names) name.clear();
}
