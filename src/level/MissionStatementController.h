#pragma once

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace qm {

// Puts the mission text into the mission panel's labels.
class MissionStatementController : public Component {
 public:
  std::vector<Ref<Text>> missionText;

  void SetMissionText();
  void onStart() override;

  static void reflect(TypeBuilder<MissionStatementController>& t) {
    t.field("missionText", &MissionStatementController::missionText)
        .op("SetMissionText", &MissionStatementController::SetMissionText);
  }
};

}  // namespace qm
