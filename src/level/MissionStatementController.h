#pragma once

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace qm {

// Puts the mission text into the mission panel's labels.
class MissionStatementController : public Component {
  QM_COMPONENT(MissionStatementController, Component)

  std::vector<Ref<Text>> missionText;

  void SetMissionText();
  void onStart() override;
};

}  // namespace qm
