// Every model and animation file of the menu folder that the toolkit's
// loaders ask for by name, and the pictures its entries, lists, popups and the
// heads-up display draw. The sample data writes each of them, and a test
// checks the generated pack against this list.
#pragma once

#include <string>
#include <vector>

namespace ui {

// Data paths ("menu\quest.dff"), in name order.
const std::vector<std::string>& RequiredMenuFiles();

}  // namespace ui
