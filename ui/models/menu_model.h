// 3D models in the menus: a model slot holding one model of the menu folder,
// an animation player playing a key-frame animation on one, the widget that
// shows either at its rectangle's place in the menu camera, and the world
// with the two lights the menu models are lit by.
#pragma once

#include <cstdint>

#include "handles/engine_handles.h"
#include "ui/data_path.h"
#include "ui/widgets/menu_widget.h"

struct Animation;
struct AnimHierarchy;
struct Frame;

namespace ui {

// What a ModelView shows: a model behind the one operation the view calls.
class MenuModel {
 public:
  MenuModel() = default;
  MenuModel(const MenuModel&) = delete;
  MenuModel& operator=(const MenuModel&) = delete;
  virtual ~MenuModel() = default;

  // Renders the model (the whole group when asked); a player steps its
  // animation first.
  virtual int render(bool whole) = 0;

  const AtomicGroupHandle& group() const { return group_; }
  bool isLoaded() const { return group_.isValid(); }

 protected:
  AtomicGroupHandle group_;
};

class ModelSlot : public MenuModel {
 public:
  int render(bool whole) override;
  // "menu\<name>.dff", its textures from "menu\textures\" when asked: 0, 1
  // when the slot already holds a model (nothing changes), or the failure.
  int load(DataPath& dataPath, const char* name, bool withTextures);
  void release() { group_.release(); }
};

// Plays the model's animation once and holds its last pose, or follows the
// UI clock.
class AnimPlayer : public MenuModel {
 public:
  ~AnimPlayer() override { release(); }

  int render(bool whole) override { return update(whole); }
  // Steps the animation (by uiFrameTime, or to uiClock on the clock), poses
  // the model and renders it.
  virtual int update(bool whole);

  // "menu\<name>.dff" with its textures and "menu\<name>.anm" on the first
  // frame of the model that carries an animation hierarchy. 0; 1 when one is
  // loaded already; -1 when the model has no hierarchy or the animation cannot
  // be read or played. A failed load keeps nothing.
  int load(DataPath& dataPath, const char* name);
  void release();

  void setUseClock(bool on) { useClock_ = on; }
  void setTime(float time) { time_ = time; }
  float time() const { return time_; }
  const Animation* animation() const { return animation_; }
  AnimHierarchy* hierarchy() const { return hierarchy_; }

 private:
  AnimHierarchy* hierarchy_ = nullptr;
  Animation* animation_ = nullptr;
  bool useClock_ = false;
  float time_ = 0.0f;
};

class ModelView : public MenuWidget {
 public:
  // Not owned; may be null.
  void setModel(MenuModel* model) { model_ = model; }
  MenuModel* model() const { return model_; }
  // Degrees; rebuilds the model's transform.
  void setRotation(float x, float y, float z);
  float rotation(int axis) const { return rotation_[axis < 0 ? 0 : axis > 2 ? 2 : axis]; }
  int draw() override;
  bool handleInput(MenuInput&) override { return false; }

  void setDepth(float z) { offset_[2] = z; }
  float depth() const { return offset_[2]; }
  // Model units per screen unit in x and y.
  void setModelScale(float scale) { modelScale_ = scale; }
  float modelScale() const { return modelScale_; }
  // The model is stored lying down: stand it up first.
  void setUpright(bool on) { upright_ = on; }
  void setReverseCulling(bool on) { reverseCulling_ = on; }

 private:
  void placeModel();

  MenuModel* model_ = nullptr;
  float offset_[3] = {0.0f, 0.0f, 0.0f};
  float modelScale_ = 1.0f;
  float rotation_[3] = {0.0f, 0.0f, 0.0f};
  bool upright_ = false;
  bool reverseCulling_ = false;
};

// The world and the two lights the menu models are lit by.
class MenuScene {
 public:
  MenuScene() = default;
  MenuScene(const MenuScene&) = delete;
  MenuScene& operator=(const MenuScene&) = delete;
  ~MenuScene() { release(); }

  // 0, or the failure with nothing left behind.
  int create();
  void release();
  bool isValid() const { return world_.isValid(); }
  World* world() const { return world_.world(); }

 private:
  WorldHandle world_;
  LightHandle ambient_;
  // Hangs on its own frame, turned to light the models from above and behind.
  LightHandle directional_;
};

}  // namespace ui
