/*
 * Flattens the canvas trees into a list of screen rectangles in draw order, then searches that
 * list from its end to find what the pointer touches. endFrame drives the input: a touch that
 * begins on an interactable control becomes a Press in begin, its later phases go to move or end,
 * and release lets the control go and empties the Press. The list is cached in frame_ for the
 * frame, while the const queries lay out afresh on every call.
 */
#include "platform/ui/ui_system.h"

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_canvas.h"
#include "platform/vehicle/driving_button.h"
#include "platform/vehicle/steering_wheel_control.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qm {

namespace {

// Controls that take the pointer.
Component* controlOn(const SceneObject& o) {
  // The order of these checks decides which control takes the pointer when one object carries
  // several.
  if (auto* b = o.getComponent<Button>()) return b;
  if (auto* t = o.getComponent<Toggle>()) return t;
  if (auto* s = o.getComponent<Slider>()) return s;
  if (auto* d = o.getComponent<DrivingButton>()) return d;
  if (auto* w = o.getComponent<SteeringWheelControl>()) return w;
  return nullptr;
}

bool isPointerTarget(const SceneObject& o) {
  // An Image decides alone: with raycastTarget off, or the Image inactive, the object is no target
  // even if it also carries an active Button.
  if (const Image* img = o.getComponent<Image>()) return img->raycastTarget && img->isActive();
  const Component* c = controlOn(o);
  return c && c->isActive();
}

// Horizontal anchors that replace those of a slider's fill or handle, as fractions of the parent's
// width.
struct SliderAnchors {
  float min, max;
};

// Walks one canvas tree at a time, depth first, appending to the caller's list. canvas() sets the
// scale and slider overrides that visit and push rely on, so it has to come first for each tree.
class LayoutWalk {
 public:
  explicit LayoutWalk(std::vector<UIElement>& out) : out_(out) {}

  void canvas(UICanvas& c, Vec2 screen) {
    canvas_ = &c;
    scale_ = c.scaleFor(screen);
    overrides_.clear();
    // Collected before the walk, so the overrides are ready when visit reaches the parts. At a
    // normalized value of 0.25 the fill spans anchors 0 to 0.25 and the handle has both anchors at
    // 0.25.
    for (Slider* s : c.object().getComponentsInChildren<Slider>()) {
      const float t = s->normalizedValue();
      if (s->fillRect) overrides_[s->fillRect.get()] = {0, t};
      if (s->handleRect) overrides_[s->handleRect.get()] = {t, t};
    }
    // The walk works in reference pixels and push multiplies back: at scale 2 a 1280 x 720 screen
    // gives a 640 x 360 root, and x 100 lands on pixel 200.
    const UIRect root{{0, 0}, screen / scale_};
    push(c.object(), root);
    // Starts at the children because the canvas object takes the whole screen, whatever UILayout
    // it may carry.
    for (const auto& child : c.object().children()) visit(*child, root);
  }

 private:
  void visit(SceneObject& o, const UIRect& parent) {
    // Returning here also leaves out the whole subtree, since children are reached only through
    // their parent.
    if (!o.shown()) return;
    UIRect r = parent;
    if (const UILayout* l = o.getComponent<UILayout>()) {
      Vec2 anchorMin = l->anchorMin, anchorMax = l->anchorMax;
      // Only the x anchors are replaced; the y anchors and both offsets still come from the
      // layout.
      if (auto it = overrides_.find(&o); it != overrides_.end()) {
        anchorMin.x = it->second.min;
        anchorMax.x = it->second.max;
      }
      r = UILayout::rectFor(parent, anchorMin, anchorMax, l->offsetMin, l->offsetMax);
      const Vec3 s = o.localScale();
      if (s.x != 1 || s.y != 1) {
        // On x, a rectangle from 100 to 200 with pivot 0.5 and scale 2 becomes 50 to 250. The
        // scaled rectangle is then the parent rectangle for the children.
        const Vec2 pivot = r.min + l->pivot * r.size();
        r.min = pivot + (r.min - pivot) * Vec2(s.x, s.y);
        r.max = pivot + (r.max - pivot) * Vec2(s.x, s.y);
      }
    }
    push(o, r);
    for (const auto& child : o.children()) visit(*child, r);
  }

  void push(SceneObject& o, const UIRect& r) {
    UIElement e;
    e.object = &o;
    e.canvas = canvas_;
    e.scale = scale_;
    e.rect = {r.min * scale_, r.max * scale_};
    out_.push_back(e);
  }

  std::vector<UIElement>& out_;
  UICanvas* canvas_ = nullptr;
  float scale_ = 1;
  std::unordered_map<const SceneObject*, SliderAnchors> overrides_;
};

// The result points into `elements`, so it must not outlive that list.
const UIElement* topTarget(const std::vector<UIElement>& elements, Vec2 p) {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (it->rect.contains(p) && isPointerTarget(*it->object)) return &*it;
  }
  return nullptr;
}

Component* controlFor(const UIElement& e) {
  // Climbs from the object that was hit, so a label inside a button leads to the button. The
  // canvas object is still checked, but nothing above it.
  for (SceneObject* o = e.object; o; o = o->parent()) {
    if (Component* c = controlOn(*o)) return c;
    if (o == &e.canvas->object()) break;
  }
  return nullptr;
}

Component* controlAtIn(const std::vector<UIElement>& elements, Vec2 p) {
  const UIElement* e = topTarget(elements, p);
  return e ? controlFor(*e) : nullptr;
}

const UIElement* elementOf(const std::vector<UIElement>& elements, const SceneObject* o) {
  for (const UIElement& e : elements) {
    if (e.object == o) return &e;
  }
  return nullptr;
}

// The result lies between -180 and 180 degrees; a point straight below the centre gives 90.
float angleAround(Vec2 centre, Vec2 p) {
  // Screen y runs down, so this grows clockwise, the way the wheel turns right.
  return glm::degrees(std::atan2(p.y - centre.y, p.x - centre.x));
}

void slideTo(Slider& s, Vec2 p, const std::vector<UIElement>& elements) {
  // Along the handle's parent (its slide area) when there is one, else the slider.
  const SceneObject* area = &s.object();
  if (s.handleRect && s.handleRect->parent()) area = s.handleRect->parent();
  const UIElement* e = elementOf(elements, area);
  // The slide area may be missing from the list, when hidden for example; the slider's own
  // rectangle then stands in.
  if (!e) e = elementOf(elements, &s.object());
  if (!e || e->rect.size().x <= 0) return;
  // With an area from x 100 to 300, a pointer at 150 sets 0.25; beyond either end the value stays
  // at 0 or 1. The width check above keeps the division valid.
  s.setNormalizedValue(std::clamp((p.x - e->rect.min.x) / e->rect.size().x, 0.0f, 1.0f));
}

}  // namespace

bool controlInteractable(const Component& control) {
  if (!control.isActive()) return false;
  if (auto* b = dynamic_cast<const Button*>(&control)) return b->interactable;
  if (auto* t = dynamic_cast<const Toggle*>(&control)) return t->interactable;
  if (auto* s = dynamic_cast<const Slider*>(&control)) return s->interactable;
  return true;
}

UISystem::UISystem(Engine& engine) : engine_(engine) {}

void UISystem::setScreenSize(Vec2 size) {
  // Written as a negated test so that NaN sizes are rejected too. An unchanged size keeps the
  // cached layout.
  if (!(size.x > 0 && size.y > 0) || size == screen_) return;
  screen_ = size;
  frameValid_ = false;
}

const std::vector<UIElement>& UISystem::frameLayout() {
  const std::uint64_t frame = engine_.clock().frameCount;
  // The freed count matters within a frame as well, because the cached elements hold raw pointers
  // to scene objects.
  if (!frameValid_ || frameOf_ != frame || freedAt_ != engine_.objectsFreed()) {
    frame_ = layout();
    frameValid_ = true;
    frameOf_ = frame;
    freedAt_ = engine_.objectsFreed();
  }
  return frame_;
}

std::vector<UIElement> UISystem::layout() const {
  std::vector<UICanvas*> canvases;
  for (UICanvas* c : engine_.findObjectsOfType<UICanvas>()) {
    if (!c->isActive()) continue;
    // A canvas inside another canvas's tree is laid out as part of that tree.
    const SceneObject* up = c->object().parent();
    if (up && up->getComponentInParent<UICanvas>()) continue;
    canvases.push_back(c);
  }
  // A stable sort keeps canvases of equal sortOrder in the order they were found.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const UICanvas* a, const UICanvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<UIElement> out;
  LayoutWalk walk(out);
  for (UICanvas* c : canvases) walk.canvas(*c, screen_);
  return out;
}

// Leaves `out` untouched when it returns false.
bool UISystem::screenRect(const SceneObject& object, UIRect& out) const {
  const std::vector<UIElement> elements = layout();
  if (const UIElement* e = elementOf(elements, &object)) {
    out = e->rect;
    return true;
  }
  return false;
}

SceneObject* UISystem::targetAt(Vec2 point) const {
  const std::vector<UIElement> elements = layout();
  const UIElement* e = topTarget(elements, point);
  return e ? e->object : nullptr;
}

Component* UISystem::controlAt(Vec2 point) const { return controlAtIn(layout(), point); }

void UISystem::begin(const Touch& t, const std::vector<UIElement>& elements) {
  Component* c = controlAtIn(elements, t.position);
  // Without a Press, the later phases of this touch are ignored, even if the control becomes
  // interactable meanwhile.
  if (!c || !controlInteractable(*c)) return;
  moved_ = true;
  Press p;
  p.id = t.id;
  p.control = Ref<Component>(c);
  if (auto* s = dynamic_cast<Slider*>(c)) slideTo(*s, t.position, elements);
  if (auto* d = dynamic_cast<DrivingButton*>(c)) d->press();
  if (auto* w = dynamic_cast<SteeringWheelControl*>(c)) {
    // Records where the wheel was grabbed, so that only the drag after it turns the wheel.
    if (const UIElement* e = elementOf(elements, &w->object())) p.lastAngle = angleAround(e->rect.center(), t.position);
    w->setAngle(w->angle);
  }
  presses_.push_back(p);
}

void UISystem::move(Press& p, const Touch& t, const std::vector<UIElement>& elements) {
  Component* c = p.control.get();
  if (!c) return;
  if (auto* s = dynamic_cast<Slider*>(c)) {
    // Checked again on each move, as the slider may have been switched off while held; the Press
    // stays.
    if (s->interactable && s->isActive()) {
      slideTo(*s, t.position, elements);
      moved_ = true;
    }
  }
  if (auto* w = dynamic_cast<SteeringWheelControl*>(c)) {
    const UIElement* e = elementOf(elements, &w->object());
    if (!e) return;
    const float a = angleAround(e->rect.center(), t.position);
    float delta = a - p.lastAngle;
    // Takes the short way across the jump at 180: from 170 to -170 the raw difference is -340,
    // which becomes 20. This presumes less than half a turn between two calls.
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    p.lastAngle = a;
    w->setAngle(w->angle + delta);
  }
}

void UISystem::end(Press& p, const Touch& t, const std::vector<UIElement>& elements, bool inside) {
  Component* c = p.control.get();
  // A press dragged off its control and let go elsewhere clicks nothing.
  if (c && inside && controlAtIn(elements, t.position) == c) {
    if (auto* b = dynamic_cast<Button*>(c)) {
      b->click();
    } else if (auto* tg = dynamic_cast<Toggle*>(c)) {
      tg->click();
    }
  }
  release(p);
}

// Can run twice on one Press, as it does for an ended touch: the second time the control is null
// and every cast yields null. The entry stays in presses_ until endFrame erases it.
void UISystem::release(Press& p) {
  Component* c = p.control.get();
  if (c) moved_ = true;  // a click, or a control let go, may show or hide things
  if (auto* d = dynamic_cast<DrivingButton*>(c)) d->release();
  if (auto* w = dynamic_cast<SteeringWheelControl*>(c)) w->release();
  p.control = Ref<Component>();
}

void UISystem::updateButtons(const std::vector<UIElement>& elements, const std::vector<Touch>& touches) {
  std::vector<Component*> over;
  if (touches.empty()) {
    if (Component* c = controlAtIn(elements, engine_.input().pointer())) over.push_back(c);
  }
  for (const Touch& t : touches) {
    // An ended touch no longer hovers over anything.
    if (t.phase == TouchPhase::Ended) continue;
    if (Component* c = controlAtIn(elements, t.position)) over.push_back(c);
  }
  for (const UIElement& e : elements) {
    for (Button* b : e.object->getComponents<Button>()) {
      const bool hovered = std::find(over.begin(), over.end(), b) != over.end();
      const bool pressed = std::any_of(presses_.begin(), presses_.end(),
                                       [&](const Press& p) { return p.control.get() == b; });
      b->setPointerState(hovered, pressed);
    }
  }
}

void UISystem::endFrame() {
  Input& in = engine_.input();
  std::vector<Touch> touches = in.touches();
  // The pointer alone (a script or a device that writes no touches) acts as touch -1.
  const bool down = in.pointerDown();
  // Real touches take precedence, and the pointer is also ignored on the frame after them, so one
  // that followed a finger does not add a second release.
  if (touches.empty() && !touchesLastFrame_ && (down || pointerWasDown_)) {
    Touch t;
    t.id = -1;
    t.position = in.pointer();
    t.phase = down && !pointerWasDown_ ? TouchPhase::Began : down ? TouchPhase::Moved : TouchPhase::Ended;
    touchesLastFrame_ = false;
    pointerWasDown_ = down;
    touches.push_back(t);
  } else {
    touchesLastFrame_ = !touches.empty();
    pointerWasDown_ = down;
  }
  // Held presses need the full pass even without touches, since that is where they are released.
  if (touches.empty() && presses_.empty()) {
    // Only hover to keep up to date.
    if (engine_.findObjectOfType<Button>()) updateButtons(frameLayout(), touches);
    return;
  }

  // A copy: what the presses call may lay the frame out again.
  const std::vector<UIElement> elements = frameLayout();
  moved_ = false;
  for (const Touch& t : touches) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.id == t.id; });
    if (t.phase == TouchPhase::Began) {
      if (it != presses_.end()) release(*it);  // a new touch reusing the id
      if (it != presses_.end()) presses_.erase(it);
      begin(t, elements);
      // Pressed and let go within one frame: a tap.
    } else if (it != presses_.end()) {
      if (t.phase == TouchPhase::Ended) {
        end(*it, t, elements, true);
      } else {
        move(*it, t, elements);
      }
    }
  }
  // Touches that are gone without ending (or ended) let go of what they held.
  for (Press& p : presses_) {
    // An ended touch counts as absent, so its Press is let go even if end was not reached.
    const bool present = std::any_of(touches.begin(), touches.end(),
                                     [&](const Touch& t) { return t.id == p.id && t.phase != TouchPhase::Ended; });
    if (!present) release(p);
  }
  std::erase_if(presses_, [](const Press& p) { return !p.control; });
  // Runs after the erase, so buttons just let go no longer show as pressed.
  updateButtons(elements, touches);
  if (moved_) frameValid_ = false;
}

// Forgets presses without calling release on their controls, and clears the pointer history so
// that no stale edge reaches the next scene.
void UISystem::sceneUnloading() {
  frameValid_ = false;
  presses_.clear();
  pointerWasDown_ = false;
  touchesLastFrame_ = false;
}

}  // namespace qm
