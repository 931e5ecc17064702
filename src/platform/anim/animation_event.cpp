/*
 * Adds up update time from activation and, when the set time is reached, resolves each binding
 * through the type registry and calls its operation on the target's component. A binding that
 * cannot be resolved is logged and skipped, so the ones after it still run. Arguments that name
 * objects are looked up only at the call, through SceneReferences.
 */
#include "platform/anim/animation_event.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace qm {

namespace {

// Arguments that name objects are paths in the running scene (an authored event
// may hand an operation a place, "Levels/L3/Start").
class SceneReferences final : public BindContext {
 public:
  explicit SceneReferences(Engine& engine) : engine_(engine) {}
  // Runs the fixup at once instead of queueing it, so nothing is left pending after the call.
  void defer(std::function<void()> fixup) override { fixup(); }
  SceneObject& resolveObject(std::string_view path) override {
    if (SceneObject* o = engine_.find(path)) return *o;
    throw DataError("no object at path '" + std::string(path) + "' in the scene");
  }
  SceneObject& resolveTemplate(std::string_view name) override {
    return const_cast<SceneObject&>(engine_.templateAsset(name));
  }

 private:
  Engine& engine_;
};

}  // namespace

void AnimationEvent::reflect(TypeBuilder<AnimationEvent>& t) {
  t.field("time", &AnimationEvent::time).field("onTime", &AnimationEvent::onTime).op("Fire", &AnimationEvent::Fire);
}

void AnimationEvent::onEnable() {
  elapsed_ = 0;
  fired_ = false;
}

void AnimationEvent::onUpdate(float dt) {
  if (fired_) return;
  elapsed_ += dt;
  // The small allowance accepts a sum of float steps that lands just short of the time, which
  // would otherwise fire a frame late.
  if (elapsed_ + 1e-5f >= time) Fire();
}

void AnimationEvent::Fire() {
  // Set before any operation runs, so one that leads back into onUpdate does not fire the bindings
  // again.
  fired_ = true;
  const std::vector<Binding> bindings = onTime;  // an operation may change them
  Log& log = engine().log();
  for (const Binding& b : bindings) {
    const std::string what = b.component + "." + b.operation;
    SceneObject* target = b.target.get();
    const TypeInfo* type = Registry::global().find(b.component);
    Component* c = (target && type) ? target->getComponent(type->type) : nullptr;
    const OpInfo* op = type ? type->op(b.operation) : nullptr;
    // An unknown component type leaves both pointers null, so it is reported here as well.
    if (!c || !op) {
      log.error(describeComponent(*this) + ": " + (target ? "'" + target->path() + "' has no " : "no target for ") + what);
      continue;
    }
    SceneReferences refs(engine());
    const std::vector<Value> args = b.args ? *b.args : std::vector<Value>{};
    engine().guarded(*c, b.operation, [&] { op->call(*c, args, refs); });
  }
}

}  // namespace qm
