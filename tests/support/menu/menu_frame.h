// The menus' frame for tests: a 640 x 480 window on the real Direct3D 8 layer
// with the world and animation plug-ins, the generated data pack mounted when
// the build made one, and the five camera passes drawn in the front end's
// order: backdrop camera; main pass in the menu camera; preview sub-camera at
// the shared preview viewport (seeing that window of the screen in place);
// model pass in a second sub-camera; overlay in
// the menu camera again. Pixels are read back from the frame and saved as PNG
// pictures into the build's test-artifacts folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/menu/data_paths.h"
#include "ui/widgets/menu_widget.h"

struct Camera;
struct Frame;
struct Raster;
struct RasterRect;
struct World;

namespace test_support {

class MenuFrame {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  struct Options {
    bool mountPack = true;
    std::uint32_t arenaSize = 0x400000;
    // The random numbers' plug-in as well (the career's world needs it).
    bool randomPlugin = false;
    // In place of the world and animation plug-ins (the player models need
    // the game's extensions); true when everything attached.
    std::function<bool()> attach;
    // After the engine started (the game's settings of its extensions).
    std::function<void()> started;
    // The model pass sees the 640 x 480 layout in screen units, as the
    // front end's overlay camera does, rather than the menu window.
    bool layoutModelCamera = false;
    // Textures that are not DDS files are read through the engine's image
    // formats (the player's clothing pictures are BMP files).
    bool imageFormats = false;
  };

  MenuFrame() = default;
  MenuFrame(const MenuFrame&) = delete;
  MenuFrame& operator=(const MenuFrame&) = delete;
  ~MenuFrame() { close(); }

  // Empty on success, else why it could not open (what it did open is closed).
  std::string open(const Options& options);
  std::string open() { return open(Options{}); }
  // Releases everything; the count of Direct3D objects still alive after.
  std::size_t close();
  bool isOpen() const { return reached_ >= 3 && menuCamera_ != nullptr; }
  bool packMounted() const { return mounted_; }

  // Clears to the colour (0xAARRGGBB) and runs the five passes of the root.
  // Returns the first non-zero result of a pass (the later passes still run).
  int drawPasses(ui::MenuWidget& root, std::uint32_t clearColour = 0xFF000000);
  // One pass's draw bracketed by the menu camera alone, after a clear.
  bool drawInMenuCamera(const std::function<void()>& draw, std::uint32_t clearColour = 0xFF000000);
  // What the last frame left in the back buffer, 0x00RRGGBB rows top-down.
  std::vector<std::uint32_t> pixels() const;
  // As pixels(), saved under the artifacts folder; false without one.
  bool save(const std::string& fileName) const;

  Camera* menuCamera() const { return menuCamera_; }
  Camera* backdropCamera() const { return backdropCamera_; }
  // The world the menu camera sees lit models in: a test's menu scene joins it
  // with setWorld (null detaches).
  void setWorld(World* world);
  // Where the model pass draws, in screen units.
  void setModelViewport(const ui::IntRect& rect) { modelViewport_ = rect; }
  // The model pass as a caller runs it (the front end's, once for each
  // registration): given the root and a drawer of the model tree at a
  // viewport in screen units, cut to it as the program's camera cuts, and
  // framed about its bottom edge as the overlay camera frames. Null: once at
  // the model viewport.
  using ModelDrawer = std::function<int(const ui::IntRect&, float framing)>;
  std::function<int(ui::MenuWidget& root, const ModelDrawer& drawAt)> modelPasses;
  const ui::IntRect& lastPreviewViewport() const { return lastPreview_; }

  // Every pass in the order drawn, for tests that check it.
  std::vector<std::string> passLog;

 private:
  bool placeSubCamera(Camera* camera, Raster*& colour, Raster*& depth, const ui::IntRect& rect, float framing = 1);
  void placeLayoutCamera(Camera* camera, const RasterRect& pixels, float framing);

  void* window_ = nullptr;
  void* platform_[1] = {nullptr};
  int reached_ = 0;
  bool sdl_ = false;
  bool mounted_ = false;
  Raster* colour_ = nullptr;
  Raster* depth_ = nullptr;
  Camera* menuCamera_ = nullptr;
  Camera* backdropCamera_ = nullptr;
  Camera* previewCamera_ = nullptr;
  Camera* modelCamera_ = nullptr;
  Raster* previewColour_ = nullptr;
  Raster* previewDepth_ = nullptr;
  Raster* modelColour_ = nullptr;
  Raster* modelDepth_ = nullptr;
  World* world_ = nullptr;
  ui::IntRect modelViewport_{0, 0, kWidth, kHeight};
  ui::IntRect lastPreview_{0, 0, kWidth, kHeight};
  bool layoutModelCamera_ = false;
};

// A colour's channels, 0x00RRGGBB.
inline int Red(std::uint32_t c) { return (c >> 16) & 0xFF; }
inline int Green(std::uint32_t c) { return (c >> 8) & 0xFF; }
inline int Blue(std::uint32_t c) { return c & 0xFF; }

}  // namespace test_support
