#include "app/framework/system_setup.h"

int SystemSetup::startGraphics() {
  if (started_) return -1;
  return -1;
}

int SystemSetup::stopGraphics() {
  if (!started_) return -1;
  closeGame();
  started_ = false;
  return 0;
}

int SystemSetup::setClientSize(int width, int height) {
  int oldW = width_, oldH = height_;
  width_ = width;
  height_ = height;
  if (resize() != 1) {
    width_ = oldW;
    height_ = oldH;
    return -1;
  }
  return 0;
}
