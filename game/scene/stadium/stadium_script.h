// The venue's description script: plain-text lines, each "#Command args",
// handed to the handler of a table by name. The reader knows nothing of the
// commands; unknown or malformed lines are skipped and a script never fails
// a load.
#pragma once

#include <cstdint>

struct BinaryStream;

enum ScriptValueType : std::int32_t {
  kScriptBoolean = 0,
  kScriptInteger = 1,
  kScriptReal = 2,
  kScriptString = 3,
  kScriptWord = 4,
};

struct ScriptValue {
  std::int32_t type;
  union {
    std::uint8_t boolean;
    std::int32_t integer;
    float real;
    const char* text;  // inside the line, valid during the handler call only
  };
};

// The arguments of one line.
struct ScriptArgs {
  static constexpr int kCapacity = 24;

  std::int32_t count = 0;
  ScriptValue values[kCapacity]{};

  // 0, or -1 on an unterminated string, a number with two decimal points or
  // more values than the record holds. The text is cut in place: strings and
  // words point into it.
  int parse(char* text);

  bool is(int i, std::int32_t type) const { return i < count && values[i].type == type; }
  std::int32_t integer(int i) const { return values[i].integer; }
  float real(int i) const { return values[i].real; }
  const char* text(int i) const { return values[i].text; }
};

class ScriptCommand {
 public:
  virtual ~ScriptCommand() = default;
  // The result is not looked at.
  virtual int handle(const ScriptArgs& args) = 0;
};

struct ScriptCommandEntry {
  char name[64];
  ScriptCommand* command;
};

class StadiumScript {
 public:
  static constexpr int kWindowSize = 512;
  // The longest line that still has room for its newline in the window.
  static constexpr int kLongestLine = kWindowSize - 2;

  StadiumScript() = default;
  StadiumScript(const StadiumScript&) = delete;
  StadiumScript& operator=(const StadiumScript&) = delete;
  ~StadiumScript() { close(); }

  // 0 when the file is open for reading, -1 otherwise.
  int open(const char* path);
  // Takes a stream opened for reading (a memory stream, say); -1 for null
  // or when a script is already open, and the stream is then not taken.
  int openStream(BinaryStream* stream);
  // Reads the whole script and runs its command lines in file order; 0, also
  // when nothing is open.
  int parse(const ScriptCommandEntry* table, int count);
  int close();
  bool isOpen() const { return stream_ != nullptr; }

  // The text after '#': -1 when the command is unknown or its arguments do not
  // parse, else the handler is called and 0 returned.
  int executeLine(char* text);

  // The last section header's name ("" before any).
  const char* section() const { return section_; }

 private:
  std::uint32_t fill(std::uint32_t at);
  void handleLine(char* line);

  BinaryStream* stream_ = nullptr;
  char window_[kWindowSize]{};
  char section_[64]{};
  const ScriptCommandEntry* table_ = nullptr;
  int tableCount_ = 0;
  ScriptArgs args_;
};
