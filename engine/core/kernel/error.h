// The engine's error record: the first error recorded after the error module
// opens (at each StartEngine) stays in the instance's error slot.
#pragma once

#include <cstdint>

struct ErrorRecord {
  std::int32_t source;
  std::uint32_t code;
};

// Sources of non-shared codes; a plug-in uses its own id.
inline constexpr std::int32_t kErrorSourceCore = 1;
inline constexpr std::int32_t kErrorSourceWorld = 2;

// Codes with bit 31 set are shared by every module and stored with source 0.
inline constexpr std::uint32_t kErrorShared = 0x80000000u;
inline constexpr std::uint32_t ErrNone = 0x80000000u;
inline constexpr std::uint32_t ErrWrongStatus = 0x80000001u;
inline constexpr std::uint32_t ErrFileNotOpened = 0x80000002u;
inline constexpr std::uint32_t ErrBadMode = 0x80000003u;
inline constexpr std::uint32_t ErrBadChunkVersion = 0x80000004u;
inline constexpr std::uint32_t ErrOutOfMemory = 0x80000013u;
inline constexpr std::uint32_t ErrNullArgument = 0x80000016u;
inline constexpr std::uint32_t ErrPluginAttachWhileOpen = 0x80000017u;
inline constexpr std::uint32_t ErrEngineNotStarted = 0x80000018u;
inline constexpr std::uint32_t ErrShortRead = 0x8000001Au;
inline constexpr std::uint32_t ErrShortWrite = 0x8000001Cu;

// Core codes (source 1).
inline constexpr std::uint32_t ErrEndOfData = 5;
inline constexpr std::uint32_t ErrBadAccessMode = 13;
inline constexpr std::uint32_t ErrBadStreamType = 14;
inline constexpr std::uint32_t ErrNoCurrentCamera = 16;
inline constexpr std::uint32_t ErrSystemRequest = 24;
inline constexpr std::uint32_t ErrZeroLengthVector = 25;

// Stores the record when the slot holds no error and the error module is
// open; returns the record.
const ErrorRecord* SetEngineError(const ErrorRecord* record);

// What a refused call answers once its error is recorded: null, false or -1,
// whichever the function returns.
struct Refusal {
  template <class T>
  constexpr operator T*() const {
    return nullptr;
  }
  constexpr operator bool() const { return false; }
  constexpr operator std::int32_t() const { return -1; }
};

// The one way the engine records an error: `return SetError(ErrNullArgument);`.
// The source follows from the code: none for a shared code, the core for the others.
Refusal SetError(std::uint32_t code);

// Empties the error slot, so that diagnostics and tests can look at errors in turn.
void ClearEngineError();

// The error slot while the error module is open, else null. Nothing in the
// engine reads it; tests and diagnostics do.
const ErrorRecord* GetEngineErrorSlot();

// The error module's open and close (registered first among the core modules).
void* OpenErrorModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseErrorModule(void* instance, std::int32_t offset, std::int32_t size);
