/*
 * Reads a script through a sliding 512-byte window, cuts it into lines and runs the command lines
 * against a table. parse() takes a line from the window, handleLine() tells commands from section
 * headers, and executeLine() finds the command, has its arguments split into args_ and calls the
 * handler. The window and args_ are reused from line to line, and the table is held only while
 * parse() runs, so executeLine() finds no command outside it.
 */
#include "game/scene/stadium/stadium_script.h"

#include <cstring>

#include "engine/core/kernel/stream.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool EndsWord(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\0'; }

// Digits past the ninth would overflow the fraction's integer into a wrong
// real; they are below the precision of a float anyway.
constexpr int kFractionDigits = 9;

}  // namespace

// Chooses the kind of value by its first character: a quote, a letter, or a digit or minus sign.
// Values stored before a failure remain in the record, but executeLine() then does not call the
// handler.
int ScriptArgs::parse(char* text) {
  count = 0;
  auto store = [this](ScriptValue v) {
    // A 25th value fails the whole line rather than being dropped from it.
    if (count >= kCapacity) return false;
    values[count++] = v;
    return true;
  };
  char* p = text;
  while (*p != '\0') {
    const char c = *p;
    if (c == '"') {
      // string: up to the closing quote or the end of the line
      char* start = p + 1;
      char* end = start;
      while (*end != '"' && *end != '\n' && *end != '\r' && *end != '\0') ++end;
      if (*end == '\0') return -1;
      *end = '\0';
      ScriptValue v{};
      v.type = kScriptString;
      v.text = start;
      if (!store(v)) return -1;
      p = end + 1;
    } else if (IsLetter(c)) {
      char* start = p;
      char* end = start;
      while (!EndsWord(*end)) ++end;
      // Noted before the terminator overwrites the character that ended the word.
      const bool byBlank = *end == ' ';
      *end = '\0';
      ScriptValue v{};
      // The match is exact and in capitals; "True" is stored as a word.
      if (std::strcmp(start, "TRUE") == 0 || std::strcmp(start, "FALSE") == 0) {
        v.type = kScriptBoolean;
        v.boolean = start[0] == 'T' ? 1 : 0;
      } else {
        v.type = kScriptWord;
        v.text = start;
      }
      if (!store(v)) return -1;
      // A word not ended by a blank ends the line's arguments.
      if (!byBlank) return 0;
      p = end + 1;
    } else if (IsDigit(c) || c == '-') {
      // A number ends at the first character that is neither digit nor point, so "5-3" gives 5 and
      // -3. For "-12.5" whole reaches 12, fraction 5 and scale 0.1, which makes -12.5.
      const bool negative = c == '-';
      if (negative) {
        ++p;
        // A '-' at the very end has no digit to take.
        if (*p == '\0') return 0;
      }
      // The first character is taken as a digit whatever it is (after a '-').
      std::uint32_t whole = static_cast<std::uint32_t>(*p - '0');
      ++p;
      bool real = false;
      std::uint32_t fraction = 0;
      int fractionDigits = 0;
      float scale = 1.0f;
      for (;; ++p) {
        if (IsDigit(*p)) {
          const auto digit = static_cast<std::uint32_t>(*p - '0');
          if (!real) {
            whole = whole * 10u + digit;
          } else if (fractionDigits < kFractionDigits) {
            fraction = fraction * 10u + digit;
            scale *= 0.1f;
            ++fractionDigits;
          }
        } else if (*p == '.') {
          if (real) return -1;
          real = true;
        } else {
          break;
        }
      }
      ScriptValue v{};
      if (real) {
        float value = static_cast<float>(fraction) * scale + static_cast<float>(static_cast<std::int32_t>(whole));
        v.type = kScriptReal;
        v.real = negative ? -value : value;
      } else {
        v.type = kScriptInteger;
        // Unsigned arithmetic wraps where signed would be undefined: for -2147483648 whole is
        // 2147483648, and its negation converts to the lowest integer.
        v.integer = static_cast<std::int32_t>(negative ? 0u - whole : whole);
      }
      if (!store(v)) return -1;
    } else {
      // Commas, blanks and other characters that start no value are passed over as separators.
      ++p;
    }
  }
  return 0;
}

int StadiumScript::open(const char* path) {
  if (stream_ != nullptr || path == nullptr) return -1;
  stream_ = OpenStream(kStreamFileName, kStreamRead, path);
  return stream_ != nullptr ? 0 : -1;
}

int StadiumScript::openStream(BinaryStream* stream) {
  if (stream_ != nullptr || stream == nullptr) return -1;
  stream_ = stream;
  return 0;
}

int StadiumScript::close() {
  if (stream_ != nullptr) CloseStream(stream_, nullptr);
  stream_ = nullptr;
  return 0;
}

// Tops the window up from offset at and returns the new fill. One byte is kept for the terminator:
// at 411 the room is 512 - 1 - 411 = 100.
std::uint32_t StadiumScript::fill(std::uint32_t at) {
  const std::uint32_t room = kWindowSize - 1 - at;
  std::uint32_t got = room != 0 ? ReadStream(stream_, window_ + at, room) : 0;
  if (got > room) got = room;
  window_[at + got] = '\0';
  return at + got;
}

void StadiumScript::handleLine(char* line) {
  if (line[0] == '#') {
    executeLine(line + 1);
  } else if (line[0] == '[') {
    const char* name = line + 1;
    std::size_t n = 0;
    while (name[n] != ']' && name[n] != '\0') ++n;
    // Names of up to 61 characters are taken; a longer one leaves the previous section in force.
    // Without a closing bracket the name is the rest of the line.
    if (n < sizeof section_ - 2) {
      std::memcpy(section_, name, n);
      section_[n] = '\0';
    }
  }
}

int StadiumScript::parse(const ScriptCommandEntry* table, int count) {
  if (stream_ == nullptr) return 0;
  table_ = table;
  // Without a table the lines are still read and sections followed, but no command is found.
  tableCount_ = table != nullptr && count > 0 ? count : 0;
  std::uint32_t filled = fill(0);
  for (;;) {
    auto* newline = static_cast<char*>(std::memchr(window_, '\n', filled));
    if (newline == nullptr) {
      // the last line, or one too long for the window: handled, then the end
      handleLine(window_);
      break;
    }
    *newline = '\0';
    handleLine(window_);
    const auto used = static_cast<std::uint32_t>(newline - window_) + 1;
    // The unread rest moves to the front; the ranges may overlap, hence memmove. With 511 bytes
    // filled and the newline at index 99, 411 bytes move and up to 100 are read after them. The
    // move overwrites the text that the last line's arguments point into.
    std::memmove(window_, window_ + used, filled - used);
    filled = fill(filled - used);
  }
  table_ = nullptr;
  tableCount_ = 0;
  return 0;
}

int StadiumScript::executeLine(char* text) {
  if (text == nullptr) return -1;
  char* blank = std::strchr(text, ' ');
  const std::size_t wordLength = blank != nullptr ? std::size_t(blank - text) : std::strlen(text);
  if (wordLength == 0) return -1;
  const ScriptCommandEntry* found = nullptr;
  for (int i = 0; i < tableCount_ && found == nullptr; ++i) {
    // Comparing lengths first keeps a command from matching a longer name that begins with it. The
    // first matching row wins.
    const char* name = table_[i].name;
    if (std::strlen(name) == wordLength && std::memcmp(name, text, wordLength) == 0) found = &table_[i];
  }
  if (found == nullptr || found->command == nullptr) return -1;
  args_.count = 0;
  // A command without a blank after it still runs, with no arguments.
  if (blank != nullptr && args_.parse(blank + 1) != 0) return -1;
  found->command->handle(args_);
  return 0;
}
