#include "app/framework/instance_guard.h"

#include "app/framework/exceptions.h"

namespace {
HINSTANCE g_instance = nullptr;
std::string g_commandLine;
int g_showCommand = 0;
std::string g_programFolder;
InstanceGuard* g_guard = nullptr;
HANDLE g_mutex = nullptr;

// The module file name without its file part, separator kept; any length.
std::string moduleFolder() {
  std::string buf(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  auto sep = buf.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : buf.substr(0, sep + 1);
}
}  // namespace

InstanceGuard::InstanceGuard(HINSTANCE instance, const char* commandLine, int showCommand) {
  if (g_guard) throw SingleInstance();
  g_mutex = CreateMutexA(nullptr, TRUE, kMutexName);
  // Without the lock nothing tells this copy from a second one: it stops as a
  // second copy would, rather than risk two of them writing the same saves.
  if (!g_mutex) throw SingleInstance(kInstanceLockFailed);
  // The refused instance keeps its handle until the process ends.
  if (GetLastError() == ERROR_ALREADY_EXISTS) throw SingleInstance();
  g_instance = instance;
  g_commandLine = commandLine ? commandLine : "";
  g_showCommand = showCommand;
  g_programFolder = moduleFolder();
  g_guard = this;
}

InstanceGuard::~InstanceGuard() {
  if (g_mutex) {
    ReleaseMutex(g_mutex);
    CloseHandle(g_mutex);
    g_mutex = nullptr;
  }
  g_guard = nullptr;
}

HINSTANCE InstanceGuard::instance() { return g_instance; }
const std::string& InstanceGuard::commandLine() { return g_commandLine; }
int InstanceGuard::showCommand() { return g_showCommand; }
const std::string& InstanceGuard::programFolder() { return g_programFolder; }
InstanceGuard* InstanceGuard::current() { return g_guard; }
HANDLE InstanceGuard::mutexHandle() { return g_mutex; }
