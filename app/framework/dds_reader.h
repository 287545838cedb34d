// Compressed textures on a device that has them: ".dds" files become textures
// straight from their blocks through the engine's texture-read hook, tried
// after the engine's own reader.
#pragma once

struct Texture;

// 0 when installed (or installed already), -1 when the device has no
// compressed textures or the engine no reader of its own to try first.
int InstallDdsReader();
bool IsDdsReaderInstalled();
// Puts the engine's own reader back (an engine that is going away keeps no
// hook into a reader of the one before it).
void UninstallDdsReader();

// The saved reader first; else the DDS file along the first element of the
// image search path, then along the rest. The search path is restored.
Texture* ReadTextureWithDds(const char* name, const char* maskName);
