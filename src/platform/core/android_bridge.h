#pragma once
// The bridge to Android classes, as the desktop build provides it. The game builds
// an intent (an object of "android.content.Intent"), sets its action, type and text
// extras from the class's static fields, and asks the current activity to start it.
// Here the started intent is recorded, logged at information level and, for a
// plain-text send, its text is put on the clipboard (when a window has installed
// one, see Engine::setClipboardHandler).

#include "platform/core/engine.h"

#include <map>
#include <string>
#include <vector>

namespace qm {

// An Android Java object of the intent class, with the calls made on it.
class AndroidIntent {
 public:
  // Only "android.content.Intent" is known; another class name throws.
  explicit AndroidIntent(const std::string& className);

  void setAction(const std::string& action) { action_ = action; }
  void setType(const std::string& type) { type_ = type; }
  void putExtra(const std::string& key, const std::string& value) { extras_[key] = value; }

  const std::string& action() const { return action_; }
  const std::string& type() const { return type_; }
  // The extra of that key, empty when it was not put.
  std::string extra(const std::string& key) const;

 private:
  std::string action_, type_;
  std::map<std::string, std::string> extras_;
};

// One intent the current activity was asked to start.
struct StartedIntent {
  std::string action, type, subject, text;
};

class AndroidBridge : public EngineSystem {
 public:
  explicit AndroidBridge(Engine& engine) : engine_(engine) {}

  // The value of a static field of an Android class: "ACTION_SEND", "EXTRA_SUBJECT"
  // and "EXTRA_TEXT" of "android.content.Intent". Others throw.
  static std::string GetStatic(const std::string& className, const std::string& field);

  // startActivity on the current activity.
  void startActivity(const AndroidIntent& intent);

  const std::vector<StartedIntent>& started() const { return started_; }

 private:
  Engine& engine_;
  std::vector<StartedIntent> started_;
};

}  // namespace qm
