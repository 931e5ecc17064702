#pragma once
// A pick-up stop: the truck holds still in the stop's volume while the HUD's ring
// fills (8/3 a second); when it is full the truck is frozen and hidden and the
// selected truck's cut-scene plays under its own camera; 13 s later the truck
// comes back with the load on it, and one frame after that control returns.
// In free roam each stop adds 320 to 479 kg to the load, and a full truck sends
// the player to the drop-off points.

#include "missions/GoodsBehaviourController.h"
#include "missions/PassengersSitting.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"

#include <string>
#include <vector>

namespace qm {

class PickPassengers : public Component {
  QM_COMPONENT(PickPassengers, Component)

  Ref<Image> pickRadial;           // the HUD's shared ring, on pickProgress
  Ref<SceneObject> fadeImage;      // not used
  Vec3 parkPosition{0, 0, 0};      // not read
  std::vector<Ref<PassengersSitting>> passenger;
  bool hidePassengar = false;      // hide the figures when the stop starts
  bool check = false;              // fired; never fires again
  bool checkForPassengerSit = false;  // the end of the stop is still to be scheduled
  Ref<qm::Camera> mainCam;         // the "MainCamera" camera
  Ref<SceneObject> player;         // the truck's root, "PlayerMain"
  Ref<SceneObject> innerCam;       // the cut-scene's camera object
  std::string name;                // not used
  bool isReady = false;            // the truck is inside the volume
  Ref<SceneObject> GoodsToHide;    // hidden when the stop fires
  Ref<SceneObject> GoodsToShow;    // shown when the stop ends
  bool load = true;                // loader (true) or unloader cut-scene
  Ref<GoodsBehaviourController> instance;
  bool camChanged = false;         // this stop took the camera out of first person

  void Method();
  void BackOnTrack();

  void onStart() override;
  void onUpdate(float dt) override;
  void onDisable() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void fire();
  void findPlayerAndCamera();
  void setInnerCamera(bool on);
  void showCutScene(bool on);

  // The truck carries several "PlayerCollider" colliders: the ring reacts to the
  // truck as a whole (first one in, last one out, one fill per physics step).
  int inside_ = 0;
  double lastFillStep_ = -1;
};

}  // namespace qm
