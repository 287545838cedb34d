// LoadLibraryA over the built-in module table; nothing is loaded from disk.
#include "platform/win32/builtin_modules.h"
#include "platform/win32/win32_testhooks.h"

#include <strings.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// "EAX.DLL", "eax" and "Eax.dll" all name the module "eax".
std::string moduleKey(const char* name) {
  std::string s(name);
  // Both separators count, so "C:\game\EAX.DLL" and "lib/eax.dll" both reduce to "eax".
  auto slash = s.find_last_of("\\/");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  // Only a name longer than the suffix loses it: a bare ".dll" stays as it is and never becomes an
  // empty key.
  if (s.size() > 4 && ::strcasecmp(s.c_str() + s.size() - 4, ".dll") == 0) s.resize(s.size() - 4);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Holds names already reduced by moduleKey, so every lookup has to use the same reduced form.
std::set<std::string>& hiddenModules() {
  static std::set<std::string> hidden;
  return hidden;
}

// A module handle is the address of the first table entry of that module.
const platform::BuiltinExport* findModule(const std::string& key) {
  // Bound by reference because the entry's address leaves the function as the handle.
  for (const auto& e : platform::BuiltinExports())
    if (moduleKey(e.module) == key) return &e;
  return nullptr;
}

// Compares addresses without dereferencing the handle, so a stale or made-up value can be tested
// here before GetProcAddress reads through it.
bool isModuleHandle(HMODULE module) {
  for (const auto& e : platform::BuiltinExports())
    if (reinterpret_cast<HMODULE>(const_cast<platform::BuiltinExport*>(&e)) == module) return true;
  return false;
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string key = moduleKey(fileName);
  // Hiding only affects new loads; a handle obtained earlier still resolves in GetProcAddress,
  // which does not consult the hidden set.
  const platform::BuiltinExport* e = hiddenModules().count(key) ? nullptr : findModule(key);
  if (!e) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(const_cast<platform::BuiltinExport*>(e));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  // Win32 callers may pass an ordinal in place of a name pointer; values up to 0xffff are turned
  // away before strcmp would read them as an address.
  if (!module || !isModuleHandle(module) || !procName || reinterpret_cast<uintptr_t>(procName) <= 0xffff) {
    SetLastError(module && isModuleHandle(module) ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::string key = moduleKey(reinterpret_cast<const platform::BuiltinExport*>(module)->module);
  // The handle marks one entry only, so the whole table is scanned for its module; export names,
  // unlike module names, must match in case.
  for (const auto& e : platform::BuiltinExports())
    if (moduleKey(e.module) == key && std::strcmp(e.name, procName) == 0) return e.function;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (!module || !isModuleHandle(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;  // built-in modules never unload
}

void win32test::HideBuiltinModule(const std::string& module, bool hidden) {
  if (hidden)
    hiddenModules().insert(moduleKey(module.c_str()));
  else
    hiddenModules().erase(moduleKey(module.c_str()));
}
