// Test hooks of the DirectShow layer. Music renders offline through the
// DirectSound layer's hooks (dsoundtest::UseOfflineMixer, dsoundtest::Render).
#pragma once

#include <cstddef>
#include <string>

#include "platform/dshow/dshow.h"

namespace dshowtest {

// The next `count` calls of `call` (after `skip` successful ones) answer `result`.
// Calls: "AddSourceFilter", "Render", "Run", "CoCreateInstance" (the filter graph). One list with dsoundtest's
// failures.
void InjectFailure(const std::string& call, HRESULT result, int count = 1, int skip = 0);
void ClearFailures();

// Graphs, filters, pins and enumerators alive now.
std::size_t LiveObjectCount();

void ResetAll();

}  // namespace dshowtest
