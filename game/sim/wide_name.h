// A display name: up to 30 UTF-16 units, zero-terminated, with its length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// The game's block of names: a count and 128 cleared names.
struct NameBlock {
  std::int32_t count = 0;
  std::array<WideName, 128> names{};
};
