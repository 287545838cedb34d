// Pages: containers that group the widgets of one screen, hand their input
// to their first child and pass their children's events on; the resource
// interface every page, hub and resource-owning widget is built, loaded,
// released and left through; and the two containers that lay their children
// out centred or flush right.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_widget.h"

namespace ui {

class MenuPage : public MenuWidget {
 public:
  int draw() override { return 0; }
  // Activates the first child, so that the next frame's input reaches it.
  bool handleInput(MenuInput& input) override;
  std::int32_t kind() const override { return kWidgetPage; }
  // To the listener when set, else up to the parent with the page as sender.
  void onChildEvent(MenuWidget* sender, std::int32_t code) override;
};

// Build, leave, load and release, each stopping at the first failure and
// returning it. The loaded flag is the only state kept here; the overriding
// load and release maintain it.
class PageResources {
 public:
  virtual ~PageResources() = default;

  // Loads when not loaded yet.
  virtual int build() { return loaded_ ? 0 : load(); }
  virtual void leave() {
    if (loaded_) release();
  }
  virtual int load() { return 0; }
  virtual void release() {}

  bool isLoaded() const { return loaded_; }

 protected:
  bool loaded_ = false;
};

inline constexpr float kListGap = 7.0f;

class ListContainer : public MenuPage {
 public:
  enum Mode : std::int32_t { kRow = 1, kColumn = 2, kCentred = 3 };

  void setMode(std::int32_t mode) { mode_ = mode; }
  std::int32_t mode() const { return mode_; }
  void setCentre(bool on) { centre_ = on; }
  void setRightAlign(bool on) { rightAlign_ = on; }
  int drawTree() override;
  // Placed there too: a row drawn in the overlay pass (a tab's caption) is
  // reached only through it.
  int drawOverlayTree() override;

 private:
  void placeChildren();

  bool centre_ = true;
  bool rightAlign_ = false;
  std::int32_t mode_ = kRow;
};

class RightAlignContainer : public MenuPage {
 public:
  void setEnabled(bool on) { enabled_ = on; }
  int drawTree() override;

 private:
  bool enabled_ = true;
};

}  // namespace ui
