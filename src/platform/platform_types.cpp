/*
 * Fills the global Registry with the component types of the engine layer. Most are added here one
 * by one, while the ad statics, physics and vehicle areas register through functions of their own.
 */
#include "platform/platform_types.h"

#include "platform/ads/ad_overlay_controls.h"
#include "platform/ads/ad_simulator.h"
#include "platform/anim/animated_joint.h"
#include "platform/anim/animation_event.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/road_renderer.h"
#include "platform/render/terrain_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_fade.h"
#include "platform/ui/ui_layout.h"
#include "platform/vehicle/vehicle_kit.h"

namespace qm {

// A new component in one of the areas listed here needs its own add line. There is no guard
// against a second call: each add and helper runs again, so the promise that repeating is harmless
// rests on them.
void registerPlatformTypes() {
  // Held by reference so that the adds reach the shared registry itself.
  Registry& r = Registry::global();

  // ads/
  r.add<AdOverlayControls>();
  registerAdStatics();

  // anim/
  r.add<Animator>();
  r.add<AnimationEvent>();
  r.add<AnimatedJoint>();

  // audio/
  r.add<AudioSource>();

  // render/
  r.add<ParticleSystem>();
  r.add<Camera>();
  r.add<Renderer>();
  r.add<MeshRenderer>();
  r.add<RoadRenderer>();
  r.add<TerrainRenderer>();
  r.add<Light>();
  r.add<RenderSettings>();

  // ui/
  r.add<Text>();
  r.add<Button>();
  r.add<Image>();
  r.add<Toggle>();
  r.add<Slider>();
  r.add<UICanvas>();
  r.add<UIFade>();
  r.add<UILayout>();

  // physics/ and vehicle/ keep their own lists
  registerPhysicsTypes();
  registerVehicleTypes();
}

}  // namespace qm
