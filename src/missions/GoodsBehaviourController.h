#pragma once
// A stop's (or finish point's) cut-scenes: one loader and one unloader per truck
// of the garage, chosen by the spawner's vehicle index, shown together with the
// level's pick sound.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <vector>

namespace qm {

class GoodsBehaviourController : public Component {
  QM_COMPONENT(GoodsBehaviourController, Component)

  std::vector<Ref<SceneObject>> loadItemList;    // by vehicle index
  std::vector<Ref<SceneObject>> unloadItemList;  // by vehicle index

  void ShowLoader() { showCutScene(loadItemList, true); }
  void HideLoader() { showCutScene(loadItemList, false); }
  void ShowUnLoader() { showCutScene(unloadItemList, true); }
  void HideUnLoader() { showCutScene(unloadItemList, false); }

 private:
  void showCutScene(const std::vector<Ref<SceneObject>>& list, bool on);
};

}  // namespace qm
