// The application's data-path operation as the toolkit's loaders receive it:
// writes the full path of a file under the data folder ("menu\res.ffn"), 0 or
// -1 when there is none.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ui {

using DataPath = std::function<int(std::string& out, std::string_view name)>;

}  // namespace ui
