/*
 * Runs the body and passes its result through; a throw becomes a modal message box and -1.
 * Handlers are tried in order, so the specific one stands first and the catch-all takes what is no
 * std::exception.
 */
#include "app/framework/guarded_main.h"

#include "app/framework/exceptions.h"
#include "platform/win32/windows.h"

#include <exception>
#include <string>

int GuardedMain(const std::function<int()>& body) {
  try {
    return body();
  } catch (const SingleInstance& e) {
    MessageBoxA(nullptr, e.what(), "Courtmarch", MB_OK | MB_ICONERROR);
    return -1;
  } catch (const std::exception& e) {
    std::string text = std::string("The game stopped on an unexpected error: ") + e.what();
    MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    return -1;
  } catch (...) {
    MessageBoxA(nullptr, "The game stopped on an unexpected error", "Error", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    return -1;
  }
}
