// Shared by the stadium tests: scripts run from memory through a table of
// recording commands, and the values they were handed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/kernel/stream.h"
#include "game/scene/stadium/stadium_script.h"

namespace stadium_test {

// One value as the handler saw it: its type and the value written out.
struct Seen {
  std::int32_t type;
  std::string text;  // strings and words
  std::int32_t integer = 0;
  float real = 0;
  // Reals are built digit by digit in single precision: equal to a few units
  // of the last place.
  bool operator==(const Seen& o) const {
    return type == o.type && text == o.text && integer == o.integer &&
           std::fabs(real - o.real) <= 4e-7f * std::max(1.0f, std::fabs(o.real));
  }
};

inline void PrintTo(const Seen& s, std::ostream* os) {
  static const char* const kNames[] = {"bool", "int", "real", "string", "word"};
  *os << (s.type >= 0 && s.type < 5 ? kNames[s.type] : "?") << ' ';
  if (s.type == kScriptReal)
    *os << s.real;
  else if (s.type >= kScriptString)
    *os << '"' << s.text << '"';
  else
    *os << s.integer;
}

inline Seen Int(std::int32_t v) { return {kScriptInteger, "", v, 0}; }
inline Seen Real(float v) { return {kScriptReal, "", 0, v}; }
inline Seen Str(const char* v) { return {kScriptString, v, 0, 0}; }
inline Seen Word(const char* v) { return {kScriptWord, v, 0, 0}; }
inline Seen Bool(bool v) { return {kScriptBoolean, "", v ? 1 : 0, 0}; }

inline std::vector<Seen> Values(const ScriptArgs& args) {
  std::vector<Seen> out;
  for (int i = 0; i < args.count; ++i) {
    const ScriptValue& v = args.values[i];
    switch (v.type) {
      case kScriptBoolean: out.push_back(Bool(v.boolean != 0)); break;
      case kScriptInteger: out.push_back(Int(v.integer)); break;
      case kScriptReal: out.push_back(Real(v.real)); break;
      default: out.push_back({v.type, v.text, 0, 0}); break;
    }
  }
  return out;
}

class RecordingCommand : public ScriptCommand {
 public:
  explicit RecordingCommand(std::string name) : name_(std::move(name)) {}
  int handle(const ScriptArgs& args) override {
    calls.push_back({name_, Values(args)});
    if (log != nullptr) log->push_back(name_);
    return 0;
  }
  struct Call {
    std::string name;
    std::vector<Seen> values;
  };
  std::vector<Call> calls;
  std::vector<std::string>* log = nullptr;

 private:
  std::string name_;
};

inline ScriptCommandEntry Entry(const char* name, ScriptCommand* command) {
  ScriptCommandEntry e{};
  std::strncpy(e.name, name, sizeof e.name - 1);
  e.command = command;
  return e;
}

// Runs the text as a script through the table; false when the stream could
// not be opened.
inline bool RunScript(const std::string& text, const std::vector<ScriptCommandEntry>& table,
                      StadiumScript* script = nullptr) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
  if (stream == nullptr) return false;
  StadiumScript own;
  StadiumScript& s = script != nullptr ? *script : own;
  if (s.openStream(stream) != 0) return false;
  s.parse(table.data(), static_cast<int>(table.size()));
  s.close();
  return true;
}

}  // namespace stadium_test
