/*
 * Supplies the engine's string functions and installs them as a table in the engine instance, from
 * which callers fetch them through GetStringFunctions. Some entries are thin wrappers over the C
 * library; the others are written here and add capacity limits or null handling.
 * InstallStringFunctions needs g_engineInstance to be set and has to run before the table is used.
 * The functions written here keep no state of their own.
 */
#include "engine/core/kernel/strfuncs.h"

#include <cstdio>
#include <cstring>

#include "engine/core/kernel/engine.h"

namespace {
// As strncpy does, this leaves no terminator when source has count or more characters, unlike
// CopyString.
char* DefaultCopyBounded(char* destination, const char* source, std::size_t count) {
  return std::strncpy(destination, source, count);
}
// Here count limits the characters taken from source, not the size of destination, which also
// needs room for the terminator.
char* DefaultAppendBounded(char* destination, const char* source, std::size_t count) {
  return std::strncat(destination, source, count);
}
char* DefaultFindSubstring(const char* text, const char* pattern) {
  return const_cast<char*>(std::strstr(text, pattern));
}
int DefaultCompare(const char* a, const char* b) { return std::strcmp(a, b); }
std::size_t DefaultLength(const char* text) { return std::strlen(text); }
// strtok writes terminators into text and remembers its place between calls, so two strings cannot
// be tokenised in turns.
char* DefaultTokenise(char* text, const char* delimiters) { return std::strtok(text, delimiters); }
int DefaultScan(const char* text, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int result = std::vsscanf(text, format, arguments);
  va_end(arguments);
  return result;
}
}  // namespace

int FormatStringV(char* buffer, std::size_t capacity, const char* format, std::va_list arguments) {
  if (buffer == nullptr || capacity == 0) return 0;
  const int written = std::vsnprintf(buffer, capacity, format, arguments);
  if (written < 0) {
    buffer[0] = '\0';
    return written;
  }
  // The characters actually stored, not the length that was wanted.
  return static_cast<std::size_t>(written) < capacity ? written : static_cast<int>(capacity - 1);
}

int FormatString(char* buffer, std::size_t capacity, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int result = FormatStringV(buffer, capacity, format, arguments);
  va_end(arguments);
  return result;
}

char* CopyString(char* destination, std::size_t capacity, const char* source) {
  if (destination == nullptr || capacity == 0) return destination;
  std::size_t n = 0;
  if (source != nullptr) {
    // Testing n + 1 keeps one place free for the terminator. A null source gives an empty string.
    while (n + 1 < capacity && source[n] != '\0') {
      destination[n] = source[n];
      ++n;
    }
  }
  destination[n] = '\0';
  return destination;
}

char* AppendString(char* destination, std::size_t capacity, const char* source) {
  if (destination == nullptr || capacity == 0) return destination;
  const std::size_t used = strnlen(destination, capacity);
  // No terminator within capacity: the text is cut at the last place and nothing is appended.
  if (used == capacity) {
    destination[capacity - 1] = '\0';
    return destination;
  }
  // With "abc" in a buffer of 8, CopyString gets 5 places: up to 4 characters and the terminator.
  CopyString(destination + used, capacity - used, source);
  return destination;
}

// Folds ASCII letters only. Bytes are compared as signed on every platform, so those above 0x7F
// sort before ASCII. A null on either side gives 0, the same as equal.
int CompareStringsNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  for (;; ++a, ++b) {
    signed char ca = static_cast<signed char>(*a);
    signed char cb = static_cast<signed char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<signed char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<signed char>(cb - 'A' + 'a');
    if (ca != cb) return ca - cb;
    if (ca == '\0') return 0;
  }
}

char* UpperCaseString(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return text;
}

char* LowerCaseString(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  return text;
}

char* FindFirstChar(const char* text, int character) {
  if (text == nullptr) return nullptr;
  const char c = static_cast<char>(character);
  for (const char* p = text;; ++p) {
    // Tested before the end check, so searching for '\0' gives the terminator's address.
    if (*p == c) return const_cast<char*>(p);
    if (*p == '\0') return nullptr;
  }
}

char* FindLastChar(const char* text, int character) {
  if (text == nullptr) return nullptr;
  const char c = static_cast<char>(character);
  const char* found = nullptr;
  for (const char* p = text;; ++p) {
    if (*p == c) found = p;
    if (*p == '\0') return const_cast<char*>(found);
  }
}

StringFunctionTable* GetStringFunctions() { return &g_engineInstance->stringFunctions; }

bool InstallStringFunctions() {
  // The order must follow the table's fields. FindLastChar and FindFirstChar share a signature, so
  // the compiler would not notice a swap.
  g_engineInstance->stringFunctions = {
      FormatString,         FormatStringV,        CopyString,           DefaultCopyBounded,
      AppendString,         DefaultAppendBounded, FindLastChar,         FindFirstChar,
      DefaultFindSubstring, DefaultCompare,       CompareStringsNoCase, DefaultLength,
      UpperCaseString,      LowerCaseString,      DefaultTokenise,      DefaultScan};
  return true;
}
