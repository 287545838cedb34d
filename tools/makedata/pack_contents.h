// The files that go into "drix.pak". Each generator adds the files of its
// format under the names the game looks up ('\' separators, relative to the
// data folder); the list is written in name order, so the pack is the same
// bytes on every run.
#pragma once

#include <vector>

#include "tools/packwriter/packwriter.h"

namespace makedata {

using PackFiles = std::vector<packwriter::PackSource>;

// Plain text files.
void AddTextFiles(PackFiles& files);

// Every generator in turn.
PackFiles CollectPackFiles();

}  // namespace makedata
