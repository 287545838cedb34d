// The textures of the sample data: effect pictures as BMP files, DDS
// textures with DXT blocks and mip levels, and a texture dictionary, each
// made by the engine's own writers (the dictionary's native textures on the
// real device) or by the project's DDS writer.
#pragma once

#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

// Needs a started engine on the Direct3D 8 layer.
PackFiles BuildTextureFiles();

// Adds "effects\textures\<name>.bmp" (or <folder><name>.bmp) written by the
// engine's BMP writer (needs a started engine).
bool AddBmpPicture(PackFiles& files, const char* name, const ddswriter::Picture& picture, const char* folder = nullptr);
// The same into another folder ("spect\\textures\\", with its separator).
bool AddBmpPictureIn(PackFiles& files, const char* folder, const char* name, const ddswriter::Picture& picture);

// Starts such an engine for the time it takes; false with a message on
// stderr when the device or a writer fails.
bool AddTextureFiles(PackFiles& files);

}  // namespace makedata
