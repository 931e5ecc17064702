/*
 * Stands in for the few Android calls a share needs: GetStatic hands out the intent constants, an
 * AndroidIntent collects action, type and extras, and startActivity reads them back into a
 * StartedIntent that is logged and kept. The subject and text are found only when they were put
 * under the keys GetStatic returned.
 */
#include "platform/core/android_bridge.h"

#include <stdexcept>

namespace qm {

namespace {
constexpr const char* kIntentClass = "android.content.Intent";
constexpr const char* kActionSend = "android.intent.action.SEND";
constexpr const char* kExtraSubject = "android.intent.extra.SUBJECT";
constexpr const char* kExtraText = "android.intent.extra.TEXT";
}  // namespace

AndroidIntent::AndroidIntent(const std::string& className) {
  if (className != kIntentClass) throw std::invalid_argument("the Android bridge knows no class '" + className + "'");
}

std::string AndroidIntent::extra(const std::string& key) const {
  auto it = extras_.find(key);
  return it == extras_.end() ? std::string() : it->second;
}

std::string AndroidBridge::GetStatic(const std::string& className, const std::string& field) {
  if (className == kIntentClass) {
    if (field == "ACTION_SEND") return kActionSend;
    if (field == "EXTRA_SUBJECT") return kExtraSubject;
    if (field == "EXTRA_TEXT") return kExtraText;
  }
  throw std::invalid_argument("the Android bridge knows no static field " + className + "." + field);
}

void AndroidBridge::startActivity(const AndroidIntent& intent) {
  StartedIntent s{intent.action(), intent.type(), intent.extra(kExtraSubject), intent.extra(kExtraText)};
  engine_.log().info("share: action " + s.action + ", type " + s.type + ", subject \"" + s.subject + "\", text \"" +
                     s.text + "\"");
  // Both must match exactly: "text/html" or another action is logged and recorded but leaves the
  // clipboard alone.
  if (s.action == kActionSend && s.type == "text/plain") engine_.setClipboardText(s.text);
  started_.push_back(std::move(s));
}

}  // namespace qm
