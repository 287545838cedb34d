/*
 * Puts ReadTextureWithDds in the engine's texture-read hook and keeps the reader it replaced in
 * g_saved. That pointer is both the mark of being installed and the reader tried first, so it must
 * stay non-null while the hook is in place. The image path is engine-wide state, changed during a
 * DDS read and put back afterwards.
 */
#include "app/framework/dds_reader.h"

#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/d3d8/d3d8_state.h"
#include "engine/d3d8/d3d8_texture_data.h"

#include <string>

namespace {

TextureReadCallback g_saved = nullptr;

}  // namespace

int InstallDdsReader() {
  if (g_saved != nullptr) return 0;
  if (!SupportsDxt()) {
    g_saved = nullptr;
    return -1;
  }
  g_saved = GetTextureReadCallback();
  if (g_saved == nullptr || !SetTextureReadCallback(ReadTextureWithDds)) {
    g_saved = nullptr;
    return -1;
  }
  return 0;
}

bool IsDdsReaderInstalled() { return g_saved != nullptr; }

void UninstallDdsReader() {
  if (g_saved == nullptr) return;
  // A different hook set in the meantime is left alone.
  if (GetTextureReadCallback() == ReadTextureWithDds) SetTextureReadCallback(g_saved);
  g_saved = nullptr;
}

Texture* ReadTextureWithDds(const char* name, const char* maskName) {
  if (g_saved != nullptr) {
    if (Texture* t = g_saved(name, maskName)) return t;
  }
  // The path is made of data folders and may be longer than any fixed buffer:
  // it is copied whole.
  const char* current = GetImagePath();
  const std::string saved = current != nullptr ? current : "";
  const std::size_t semicolon = saved.find(';');
  // "a;b;c" gives first "a" and rest "b;c"; a leading semicolon leaves first whole.
  const bool split = semicolon != std::string::npos && semicolon != 0;
  const std::string first = split ? saved.substr(0, semicolon) : saved;
  const std::string rest = semicolon != std::string::npos ? saved.substr(semicolon + 1) : saved;

  SetImagePath(first.c_str());
  Texture* texture = ReadDdsTexture(name, maskName);
  if (texture == nullptr) {
    SetImagePath(rest.c_str());
    texture = ReadDdsTexture(name, maskName);
  }
  SetImagePath(saved.c_str());
  return texture;
}
