#include "platform/platform_types.h"

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/vehicle/vehicle_kit.h"

namespace qm {

void registerPlatformTypes() {
  Registry& r = Registry::global();

  // ui/
  r.add<Text>();
  r.add<Button>();
  r.add<Image>();
  r.add<Toggle>();
  r.add<Slider>();

  // audio/
  r.add<AudioSource>();

  // anim/
  r.add<Animator>();

  // render/
  r.add<ParticleSystem>();
  r.add<Camera>();
  r.add<Renderer>();
  r.add<MeshRenderer>();

  // physics/ and vehicle/ keep their own lists
  registerPhysicsTypes();
  registerVehicleTypes();
}

}  // namespace qm
