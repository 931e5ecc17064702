#pragma once
// Components that exist only in tests: they write what happens to them into a
// journal that tests compare against.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/binding.h"

#include <string>
#include <vector>

namespace qm::test {

// Lines like "a.create", "b.update" in call order.
std::vector<std::string>& journal();
// Only the journal lines with this suffix ("update", "start"...).
std::vector<std::string> journalOf(const std::string& hook);

// Notes every hook it gets, as "<id>.<hook>".
class Recorder : public Component {
 public:
  std::string id;
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onFixedUpdate(float) override { note("fixed"); }
  void onUpdate(float) override { note("update"); }
  void onLateUpdate(float) override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { note("ping"); }

  static void reflect(TypeBuilder<Recorder>& t) { t.field("id", &Recorder::id).op("Ping", &Recorder::Ping); }

 private:
  void note(const char* hook) { journal().push_back(id + "." + hook); }
};

// Only notes creation and start; overrides no per-frame hook.
class Quiet : public Component {
 public:
  std::string id;
  void onStart() override { journal().push_back(id + ".start"); }
  static void reflect(TypeBuilder<Quiet>& t) { t.field("id", &Quiet::id); }
};

// Holds one of each kind of field, to check binding and copying.
class Holder : public Component {
 public:
  bool flag = false;
  std::int32_t count = 0;
  float amount = 0;
  std::string label;
  Vec3 offset{0, 0, 0};
  Quat turn{1, 0, 0, 0};
  std::vector<float> weights;
  Ref<SceneObject> target;
  Ref<Holder> peer;
  std::vector<Ref<SceneObject>> targets;
  Ref<SceneObject> blueprint;

  std::int32_t Add(std::int32_t a, std::int32_t b) { return a + b; }
  void Bump() { ++count; }

  static void reflect(TypeBuilder<Holder>& t) {
    t.field("flag", &Holder::flag)
        .field("count", &Holder::count)
        .field("amount", &Holder::amount)
        .field("label", &Holder::label)
        .field("offset", &Holder::offset)
        .field("turn", &Holder::turn)
        .field("weights", &Holder::weights)
        .field("target", &Holder::target)
        .field("peer", &Holder::peer)
        .field("targets", &Holder::targets)
        .field("blueprint", &Holder::blueprint)
        .op("Add", &Holder::Add)
        .op("Bump", &Holder::Bump);
  }
};

// Fires its bindings `after` seconds of game time after it starts (a stand-in for
// an animation's event, for example the end of the parking intro).
class CallLater : public Component {
 public:
  float after = 0;
  std::vector<Binding> calls;
  void onStart() override {
    schedule(after, [this] { fireAll(calls, *this); }, "CallLater");
  }
  static void reflect(TypeBuilder<CallLater>& t) { t.field("after", &CallLater::after).field("calls", &CallLater::calls); }
};

void registerTestTypes();

}  // namespace qm::test
