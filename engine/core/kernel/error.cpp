/*
 * Keeps the first error in a record inside the engine instance. OpenErrorModule notes the record's
 * offset and empties it; SetError builds a record from a code and passes it to SetEngineError,
 * which stores it through Slot if the module is open.
 */
#include "engine/core/kernel/error.h"

#include "engine/core/kernel/engine.h"

namespace {
std::int32_t s_errorOffset = -1;
// Opens minus closes; the slot is only written while the module is open, so
// errors before StartEngine or after StopEngine never touch freed memory.
std::int32_t s_errorOpenCount = 0;

ErrorRecord* Slot() {
  if (s_errorOpenCount <= 0 || s_errorOffset < 0 || g_engineInstance == nullptr) return nullptr;
  return GetEngineModuleData<ErrorRecord>(s_errorOffset);
}
}  // namespace

const ErrorRecord* SetEngineError(const ErrorRecord* record) {
  ErrorRecord* slot = Slot();
  if (slot == nullptr || record == nullptr) return record;
  // The first error wins: once code 5 is stored with source 1, a later ErrOutOfMemory is dropped
  // until the slot is cleared or the module reopens.
  if (slot->source != 0 || slot->code != ErrNone) return record;
  slot->source = (record->code & kErrorShared) ? 0 : record->source;
  slot->code = record->code;
  return record;
}

Refusal SetError(std::uint32_t code) {
  const ErrorRecord record{(code & kErrorShared) ? 0 : kErrorSourceCore, code};
  SetEngineError(&record);
  return {};
}

void ClearEngineError() {
  if (ErrorRecord* slot = Slot()) *slot = ErrorRecord{0, ErrNone};
}

const ErrorRecord* GetEngineErrorSlot() { return Slot(); }

void* OpenErrorModule(void* instance, std::int32_t offset, std::int32_t) {
  s_errorOffset = offset;
  ErrorRecord* slot = GetEngineModuleData<ErrorRecord>(instance, offset);
  slot->source = 0;
  slot->code = ErrNone;
  ++s_errorOpenCount;
  return instance;
}

void* CloseErrorModule(void* instance, std::int32_t, std::int32_t) {
  --s_errorOpenCount;
  return instance;
}
