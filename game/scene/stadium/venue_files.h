// The stadium files the venue loader and the boot step look up by name: each
// venue's world, collision world, model, description script, court, crowd
// and prop markers, and the shared sky. The sample data writes each of them, and a test checks the
// generated pack against this list (and the files the scripts name).
#pragma once

#include <string>
#include <vector>

// Data paths ("stadium\stad01.bsp"), in name order.
const std::vector<std::string>& RequiredVenueFiles();
// What the court dressing, the props, the court surface and the crowd may
// read: every name of their tables, as data paths in name order.
const std::vector<std::string>& RequiredDressingFiles();
