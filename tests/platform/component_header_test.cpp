// A component written the way the game writes one: the class against
// platform/core/component.h alone (what a component's header includes), the bodies
// against the headers component.h names for them. A look-up or engine call that
// needs a definition from yet another header fails to compile or link here first.

#include "platform/core/component.h"

#include <string>

namespace qm::test {
namespace {

class HeaderOnlyLight : public Component {
  QM_COMPONENT(HeaderOnlyLight, Component)

  float brightness = 1;
  void dim() { brightness = 0.5f; }
};

class HeaderOnlySwitch : public Component {
  QM_COMPONENT(HeaderOnlySwitch, Component)

  std::string seen;

  void onStart() override;
  void turnOff();
  int blinks = 0;

 private:
  Routine blink();
};

}  // namespace
}  // namespace qm::test

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

void HeaderOnlySwitch::onStart() {
  // The accessors a component uses: its own object, a sibling component, the
  // engine and its services, a scheduled call and a routine.
  if (auto* light = getComponent<HeaderOnlyLight>()) light->brightness = 2;
  seen = object().name() + " in " + (engine().findObjectOfType<HeaderOnlyLight>() ? "a lit scene" : "the dark");
  engine().log().info("switch started");
  invoke("turnOff", 0.1);
  startRoutine(blink());
}

void HeaderOnlySwitch::turnOff() {
  if (auto* light = object().getComponent<HeaderOnlyLight>()) light->dim();
}

Routine HeaderOnlySwitch::blink() {
  co_await waitSeconds(0.05);
  ++blinks;
}

void HeaderOnlyLight::reflect(TypeBuilder<HeaderOnlyLight>& t) {
  t.field("brightness", &HeaderOnlyLight::brightness).op("dim", &HeaderOnlyLight::dim);
}

void HeaderOnlySwitch::reflect(TypeBuilder<HeaderOnlySwitch>& t) { t.op("turnOff", &HeaderOnlySwitch::turnOff); }

TEST(ComponentHeader, IsEnoughToWriteRegisterAndRunAComponent) {
  Registry::global().add<HeaderOnlyLight>();
  Registry::global().add<HeaderOnlySwitch>();
  Engine engine;
  SceneObject& lamp = engine.createObject("Lamp");
  auto& light = lamp.addComponent<HeaderOnlyLight>();
  auto& sw = lamp.addComponent<HeaderOnlySwitch>();

  engine.frame(1.0 / 60.0);
  EXPECT_EQ(light.brightness, 2.0f);
  EXPECT_EQ(sw.seen, "Lamp in a lit scene");

  for (int i = 0; i < 12; ++i) engine.frame(1.0 / 60.0);
  EXPECT_EQ(light.brightness, 0.5f);
  EXPECT_EQ(sw.blinks, 1);
  EXPECT_EQ(light.type().name, "HeaderOnlyLight");
  EXPECT_NE(light.type().field("brightness"), nullptr);
}

}  // namespace
}  // namespace qm::test
