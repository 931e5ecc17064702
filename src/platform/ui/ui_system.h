#pragma once
// The interface system: lays out every shown canvas tree on the screen and hands
// the pointer to its controls. The mouse acts as a touch; clicks reach controls
// through a hit test on the laid-out rectangles, headless runs included, so
// scripts can click at screen coordinates (pixels, origin top left, y down).
//
// Draw order: canvases by sortOrder (then scene order), each tree in hierarchy
// order (parent before children, siblings in order). The last drawn shown object
// under the pointer that is a pointer target takes it: an object with an Image
// whose raycastTarget is set, or a control (Button, Toggle, Slider, DrivingButton,
// SteeringWheelControl) without an Image. The pointer goes to the nearest control
// on that object or above it in its tree; a non-interactable control takes the
// pointer and does nothing with it.
//
// Buttons and toggles fire on release inside the control that was pressed;
// sliders follow the press and drags along their rectangle; driving buttons are
// held while pressed; the steering wheel turns with the drag around its centre.

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/ui/ui_layout.h"

#include <vector>

namespace qm {

class UICanvas;

struct UIElement {
  SceneObject* object = nullptr;
  UICanvas* canvas = nullptr;
  UIRect rect;      // screen pixels
  float scale = 1;  // screen pixels per reference pixel
};

class UISystem : public EngineSystem {
 public:
  static constexpr Vec2 kDefaultScreen{1280, 720};

  explicit UISystem(Engine& engine);

  // The screen the interface is laid out on (the window's drawable size); headless
  // runs use 1280 x 720.
  void setScreenSize(Vec2 size);
  Vec2 screenSize() const { return screen_; }

  // Every shown object of every shown canvas tree in draw order, laid out now.
  std::vector<UIElement> layout() const;
  // The frame's layout: made once a frame, by the end-of-frame hit test or by the
  // first caller after it (the renderer), and made again only when something may
  // have moved it since: a press, drag or click handled, a component gone
  // inactive, objects freed, a scene change or another screen size.
  const std::vector<UIElement>& frameLayout();
  // The object's rectangle on the screen; false when it is not laid out (hidden or
  // not under a canvas).
  bool screenRect(const SceneObject& object, UIRect& out) const;

  // The topmost pointer target at a screen point, or nullptr.
  SceneObject* targetAt(Vec2 point) const;
  // The control that a press at the point would reach (possibly not interactable),
  // or nullptr.
  Component* controlAt(Vec2 point) const;

  // Takes the frame's touches and pointer (before their edges are cleared).
  void endFrame() override;
  void sceneUnloading() override;
  void componentInactive(Component&) override { frameValid_ = false; }

 private:
  struct Press {
    int id = 0;
    Ref<Component> control;
    float lastAngle = 0;  // steering wheel: pointer angle around the centre (degrees)
  };
  void begin(const Touch& t, const std::vector<UIElement>& elements);
  void move(Press& p, const Touch& t, const std::vector<UIElement>& elements);
  void end(Press& p, const Touch& t, const std::vector<UIElement>& elements, bool inside);
  void release(Press& p);
  void updateButtons(const std::vector<UIElement>& elements, const std::vector<Touch>& touches);

  Engine& engine_;
  Vec2 screen_ = kDefaultScreen;
  std::vector<Press> presses_;
  bool pointerWasDown_ = false;
  bool touchesLastFrame_ = false;
  std::vector<UIElement> frame_;
  bool frameValid_ = false;
  std::uint64_t frameOf_ = 0;    // the engine frame it was made in
  std::uint64_t freedAt_ = 0;    // the engine's count of freed objects then
  bool moved_ = false;           // the frame's presses may have moved something
};

// Whether an interface control takes clicks (interactable, where it has the flag).
bool controlInteractable(const Component& control);

}  // namespace qm
