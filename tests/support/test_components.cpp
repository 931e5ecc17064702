/*
 * Keeps one journal for the whole process and registers the test components by name.
 */
#include "tests/support/test_components.h"

#include "platform/core/registry.h"

namespace qm::test {

std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// The suffix must follow a dot: for "update", "a.update" matches but "a.lateupdate" does not. Call
// order is kept.
std::vector<std::string> journalOf(const std::string& hook) {
  std::vector<std::string> out;
  for (const std::string& l : journal()) {
    if (l.size() > hook.size() && l.compare(l.size() - hook.size(), hook.size(), hook) == 0 &&
        l[l.size() - hook.size() - 1] == '.')
      out.push_back(l);
  }
  return out;
}

void registerTestTypes() {
  Registry& r = Registry::global();
  r.add<Recorder>("Recorder");
  r.add<Quiet>("Quiet");
  r.add<Holder>("Holder");
  r.add<CallLater>("CallLater");
}

}  // namespace qm::test
