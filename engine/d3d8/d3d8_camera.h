// The per-frame standard functions: clear camera, begin and end the camera
// update, and present.
#pragma once

#include <cstdint>

#include "engine/d3d8/d3d8_device.h"

std::int32_t ClearD3D8Camera(void* camera, void* colour, std::int32_t flags);
std::int32_t BeginD3D8CameraUpdate(void* ignored, void* camera, std::int32_t unused);
std::int32_t EndD3D8CameraUpdate(void* ignored, void* camera, std::int32_t unused);
std::int32_t ShowD3D8Raster(void* raster, void* window, std::int32_t flags);

// Follows the window's client size in windowed mode (a reset when it
// changed); false when the frame cannot be drawn: a zero-sized or minimised
// window, or a reset that failed.
bool CheckD3D8Window();
// Whether the running camera update draws to the back buffer and copies
// into its camera texture at the end.
bool IsD3D8CopyBackPending();
// At stop: no camera update survives the device.
void ForgetD3D8CameraUpdate();
