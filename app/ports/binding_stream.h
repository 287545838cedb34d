// Stream operations of the binding records. The record moves as 16 or 64 bytes whose first
// word, the in-memory operations pointer, is written as 0 and skipped when read: a stream
// never decides which code a record runs.
#pragma once

#include "controls.h"

int ReadRecord16(void* record, BinaryStream* stream);
int WriteRecord16(const void* record, BinaryStream* stream);
int ReadRecord64(void* record, BinaryStream* stream);
int WriteRecord64(const void* record, BinaryStream* stream);

extern const BindingStreamOps kKeyboardBindingOps;
extern const BindingStreamOps kJoystickBindingOps;
