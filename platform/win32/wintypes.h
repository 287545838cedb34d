// Basic Windows types on 64-bit Linux: 32-bit DWORD/UINT/LONG/BOOL/HRESULT,
// pointer-sized handles and message parameters.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using FLOAT = float;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using WCHAR = char16_t;  // UTF-16, 16 bits as on Windows
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;

// Plain `long` is 8 bytes on 64-bit Linux, so the aliases use fixed-width types; an alias changed
// to `long` would stop the build here.
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(BOOL) == 4 && sizeof(HRESULT) == 4);
// Message parameters may carry pointers, which a narrower type would truncate.
static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));

#ifndef TRUE
// BOOL is an integer, so a nonzero answer other than 1, such as the -1 of GetMessageA, passes an
// `if` but does not equal TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Distinct opaque handle types, as in the original headers.
#define CM_DECLARE_HANDLE(name) \
  struct name##__;              \
  using name = name##__*
// Each handle points to its own struct that is never defined, so passing an HDC where an HWND is
// expected does not compile.
CM_DECLARE_HANDLE(HWND);
CM_DECLARE_HANDLE(HINSTANCE);
CM_DECLARE_HANDLE(HICON);
CM_DECLARE_HANDLE(HCURSOR);
CM_DECLARE_HANDLE(HBRUSH);
CM_DECLARE_HANDLE(HMENU);
CM_DECLARE_HANDLE(HDC);
CM_DECLARE_HANDLE(HBITMAP);
CM_DECLARE_HANDLE(HGDIOBJ);
CM_DECLARE_HANDLE(HFONT);
CM_DECLARE_HANDLE(HMONITOR);
#undef CM_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HANDLE = void*;
// All bits set rather than null, so a null check does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
// 4 + 2 + 2 + 8 bytes, leaving no padding.
static_assert(sizeof(GUID) == 16);
using REFGUID = const GUID&;
using IID = GUID;
using REFIID = const GUID&;
using CLSID = GUID;
using REFCLSID = const GUID&;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
// A palette entry: red, green, blue and flags (Direct3D keeps alpha in the flags).
struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// Both views share the same 8 bytes. With LowPart first this relies on little-endian order:
// QuadPart 0x100000002 reads as HighPart 1 and LowPart 2. HighPart is signed because it holds the
// sign of the whole value.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// The cast to 32 signed bits makes codes with the top bit set negative: 0x80004005 becomes
// -2147467259.
#define E_FAIL ((HRESULT)0x80004005)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_NOTIMPL ((HRESULT)0x80004001)
// Tests only the sign, so S_FALSE (1) counts as success too; compare with S_OK to tell them apart.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Counts the terminating null, leaving 259 characters for the path.
#define MAX_PATH 260

#define WINAPI
#define CALLBACK
#define APIENTRY
