/*
 * Turns one integer of mode bits into the arguments of CreateFileA, then passes reads, writes and
 * seeks to the handle it got. validFlags runs first, so the translation in open meets only
 * combinations that agree with each other. A null handle means closed; size, seek, tell, truncate,
 * read and write then throw File_General, while close just answers 0. A failed CreateFileA is
 * sorted by cause, but failures of the later calls are File_General.
 */
#include "app/file/file.h"

#include "platform/win32/winbase.h"

namespace StdLib {

namespace {

// The system's "file invalid" code, which the kernel layer may not name.
constexpr DWORD kErrorFileInvalid = 1006;

// Must run straight after the failed call, since another API call may replace the last error.
[[noreturn]] void throwForLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND: throw File_NotFound{};
    case ERROR_HANDLE_DISK_FULL: throw File_DiskFull{};
    case ERROR_FILE_EXISTS: throw File_Exists{};
    case kErrorFileInvalid: throw File_Invalid{};
    default: throw File_General{};
  }
}

bool hasWrite(int flags) { return (flags & File::kAccessMask) >= 2; }

}  // namespace

bool File::validFlags(int flags) {
  const int access = flags & kAccessMask;
  const int creation = flags & kCreationMask;
  if ((flags & kPatternMask) == kPatternMask) return false;
  // The creation bits are one choice, not a set: 0x30, new plus create or replace, is refused
  // here.
  if (creation != 0 && creation != kOpenAlways && creation != kCreateNew && creation != kCreateAlways &&
      creation != kOpenExisting)
    return false;
  if ((flags & kAppend) && (flags & kTruncate)) return false;
  // Append needs write-only access, so 0x202 passes and 0x203 does not.
  if (flags & kAppend) {
    if (access != 2 || (flags & kTemporary) || creation == kCreateNew || creation == kCreateAlways) return false;
  }
  if (flags & kTruncate) {
    if (!hasWrite(flags) || (flags & kTemporary) || creation == kCreateNew || creation == kCreateAlways ||
        creation == kOpenAlways)
      return false;
  }
  if ((flags & kTemporary) && !hasWrite(flags)) return false;
  return true;
}

File::~File() { close(); }

void File::open(const char* path, int flags, int /*reserved*/) {
  if (!validFlags(flags)) throw InvalidArg{};
  // The mode is checked before this point, so a bad one leaves the current file open; a failed
  // CreateFileA leaves the object closed.
  if (isOpen()) close();

  DWORD access = 0, share = 0;
  switch (flags & kAccessMask) {
    case 2:
      access = GENERIC_WRITE;
      share = FILE_SHARE_WRITE;
      break;
    case 3:
      access = GENERIC_READ | GENERIC_WRITE;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    default:
      access = GENERIC_READ;
      share = FILE_SHARE_READ;
      break;
  }
  DWORD creation = OPEN_ALWAYS;
  switch (flags & kCreationMask) {
    case kCreateNew: creation = CREATE_NEW; break;
    case kCreateAlways: creation = CREATE_ALWAYS; break;
    case kOpenExisting: creation = OPEN_EXISTING; break;
    default: creation = OPEN_ALWAYS; break;
  }
  // Replaces the choice made above: 0x402 gives TRUNCATE_EXISTING, so the file must already exist.
  if (flags & kTruncate) creation = TRUNCATE_EXISTING;

  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (flags & kRandomAccess) attributes |= FILE_FLAG_RANDOM_ACCESS;
  if (flags & kSequentialScan) attributes |= FILE_FLAG_SEQUENTIAL_SCAN;
  if (flags & kTemporary) attributes |= FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE;
  if (flags & kWriteThrough) attributes |= FILE_FLAG_WRITE_THROUGH;
  if (flags & kNoBuffering) attributes |= FILE_FLAG_NO_BUFFERING;

  HANDLE h = CreateFileA(path, access, share, nullptr, creation, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) throwForLastError();
  handle_ = h;
  flags_ = flags;
  if (flags & kAppend) {
    if (SetFilePointer(handle_, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
      close();
      throw File_General{};
    }
  }
}

int File::close() {
  if (!handle_) return 0;
  int result = CloseHandle(handle_);
  handle_ = nullptr;
  flags_ = 0;
  return result;
}

std::uint32_t File::size() {
  // 0xFFFFFFFF can be a real result as well as the failure mark, so the last error decides and is
  // cleared first.
  SetLastError(NO_ERROR);
  DWORD n = handle_ ? GetFileSize(handle_, nullptr) : INVALID_FILE_SIZE;
  if (n == INVALID_FILE_SIZE && (!handle_ || GetLastError() != NO_ERROR)) throw File_General{};
  return n;
}

std::uint32_t File::seek(std::int32_t offset, int origin) {
  DWORD method = origin == 1 ? FILE_CURRENT : origin == 2 ? FILE_END : FILE_BEGIN;
  if (!handle_ || origin < 0 || origin > 2) throw File_General{};
  SetLastError(NO_ERROR);
  DWORD pos = SetFilePointer(handle_, offset, nullptr, method);
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) throw File_General{};
  return pos;
}

std::uint32_t File::tell() { return seek(0, 1); }

// Cuts or extends the file at the current position, so seek comes first.
void File::truncate() {
  if (!handle_ || !SetEndOfFile(handle_)) throw File_General{};
}

// A short count is not a failure: at the end of the file the result is less than count, or 0.
std::uint32_t File::read(void* buffer, std::uint32_t count) {
  DWORD got = 0;
  if (!handle_ || !ReadFile(handle_, buffer, count, &got, nullptr)) throw File_General{};
  return got;
}

std::uint32_t File::write(const void* buffer, std::uint32_t count) {
  DWORD put = 0;
  if (!handle_ || !WriteFile(handle_, buffer, count, &put, nullptr)) throw File_General{};
  return put;
}

}  // namespace StdLib
