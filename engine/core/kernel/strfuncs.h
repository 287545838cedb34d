// The replaceable string table and the engine's own string helpers. The
// formatting, copy and append entries take the destination's capacity and
// always leave it terminated, since names come from files.
#pragma once

#include <cstdarg>
#include <cstddef>

struct StringFunctionTable {
  int (*print)(char* buffer, std::size_t capacity, const char* format, ...);
  int (*vprint)(char* buffer, std::size_t capacity, const char* format, std::va_list arguments);
  char* (*copy)(char* destination, std::size_t capacity, const char* source);
  char* (*copyBounded)(char* destination, const char* source, std::size_t count);
  char* (*append)(char* destination, std::size_t capacity, const char* source);
  char* (*appendBounded)(char* destination, const char* source, std::size_t count);
  char* (*findLastChar)(const char* text, int character);
  char* (*findFirstChar)(const char* text, int character);
  char* (*findSubstring)(const char* text, const char* pattern);
  int (*compare)(const char* a, const char* b);
  int (*compareNoCase)(const char* a, const char* b);
  std::size_t (*length)(const char* text);
  char* (*upperCase)(char* text);
  char* (*lowerCase)(char* text);
  char* (*tokenise)(char* text, const char* delimiters);
  int (*scan)(const char* text, const char* format, ...);
};

// The current instance's table.
StringFunctionTable* GetStringFunctions();
// Fills the defaults; true.
bool InstallStringFunctions();

// Folds 'A'..'Z' to lower case, compares the other bytes as signed values;
// 0 when equal or when either is null.
int CompareStringsNoCase(const char* a, const char* b);
char* UpperCaseString(char* text);
char* LowerCaseString(char* text);
// The terminator counts as part of the string.
char* FindFirstChar(const char* text, int character);
char* FindLastChar(const char* text, int character);

// The bounded defaults: truncate to capacity - 1 characters and terminate;
// nothing is written when capacity is 0. The copies return the destination.
int FormatString(char* buffer, std::size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatStringV(char* buffer, std::size_t capacity, const char* format, std::va_list arguments);
char* CopyString(char* destination, std::size_t capacity, const char* source);
char* AppendString(char* destination, std::size_t capacity, const char* source);
