// The data-path callbacks every loader of the toolkit receives: the shell's
// data-path source, which writes the full path of a file or folder under the
// data folder ("menu\res.ffn"), 0 or -1 when there is none.
#pragma once

#include "data_path_source.h"

namespace ui {

using DataPath = DataPathSource;

}  // namespace ui
