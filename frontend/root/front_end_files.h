// Every data file the front end's root and its pages of this folder read by
// name, as data paths ("menu\stad01.dff"), in name order; beside them the menu
// sound bank (scene 30) and the music tracks 5 and 13 outside the pack. The
// sample data writes each of them, and a test checks the pack.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& RequiredFrontEndFiles();
