// The seed generator of a fuzz target: fuzz/NAME.seeds.cpp defines
// fuzz::WriteSeeds, which builds valid inputs with the project's own writers.
// The build runs it into <build>/fuzz/seeds/NAME; nothing it makes is committed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

class Seeds {
 public:
  // One input named `name` (a plain file name): the selector bytes a target
  // reads first, then the body.
  void add(std::string name, std::initializer_list<std::uint8_t> prefix, std::span<const std::uint8_t> body);
  void add(std::string name, std::span<const std::uint8_t> body) { add(std::move(name), {}, body); }
  void add(std::string name, std::string_view text);

  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& all() const { return seeds_; }

 private:
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds_;
};

void WriteSeeds(Seeds& seeds);

}  // namespace fuzz
