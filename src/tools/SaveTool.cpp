/*
 * Converts save files to JSON and back through an in-memory record. Showing parses the bytes to a
 * graph, picks the record class from the root's name, binds the graph to a new record and prints
 * that; writing runs the other way, from JSON through a record to bytes. Helpers report failure by
 * throwing, and saveToolMain turns that into one line of text and an exit status.
 */
#include "tools/SaveTool.h"

#include "monetisation/PromoDataSrialized.h"
#include "platform/save/record_value.h"
#include "platform/save/save_file.h"
#include "session/PlayerDataSerializeable.h"

#include <ostream>
#include <string_view>

namespace qm {

namespace {

constexpr const char* kUsage =
    "usage: quillmoor save show FILE\n"
    "       quillmoor save write JSON_FILE OUT_FILE\n";

// Exception text may span lines; swapping each break for a space keeps an error on one line.
std::string oneLine(std::string s) {
  for (char& c : s) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

const nrbf::RecordClass& profileClass() { return PlayerDataSerializeable::recordType(); }
const nrbf::RecordClass& promoClass() { return PromoDataSrialized::recordType(); }

// Reads a saved file of either kind into a document value.
Value showFile(const std::string& file) {
  const std::vector<std::uint8_t> bytes = readWholeFile(file);
  // The file's kind is known only after parsing, so the schema has to cover both classes.
  static const nrbf::Schema both({&profileClass(), &promoClass()});
  const nrbf::Graph graph = nrbf::parse(bytes, both);
  const std::string_view root = nrbf::rootClassName(graph);
  const nrbf::RecordClass* cls = nullptr;
  if (root == profileClass().name()) cls = &profileClass();
  if (root == promoClass().name()) cls = &promoClass();
  if (!cls) {
    const std::string found = root.empty() ? std::string("not a class object") : "class '" + std::string(root) + "'";
    throw DataError("the root object is " + found + ", neither " + profileClass().name() + " (a profile) nor " +
                    promoClass().name() + " (a promotion list)");
  }
  // The record is untyped from here on, so the class that made it must also be the one passed to
  // bind and toValue.
  std::shared_ptr<void> record = cls->make();
  nrbf::bind(graph, *cls, record.get());
  return nrbf::toValue(*cls, record.get());
}

std::vector<std::uint8_t> encodeJson(const std::string& jsonFile) {
  const std::vector<std::uint8_t> text = readWholeFile(jsonFile);
  const Value doc = Value::parseJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!doc.isObject()) throw DataError("expected a JSON object, found " + std::string(doc.kindName()));
  // Only the member's presence decides: an object without it, even {}, is encoded as a profile.
  const nrbf::RecordClass& cls = doc.find("PromoListList") ? promoClass() : profileClass();
  std::shared_ptr<void> record = cls.make();
  nrbf::fromValue(cls, record.get(), doc);
  return nrbf::encode(cls, record.get());
}

}  // namespace

int saveToolMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string command = args.empty() ? std::string() : args[0];
  if (command == "help" || command == "--help" || command == "-h") {
    out << kUsage;
    return 0;
  }
  // The count includes the command word itself. A wrong count falls through to the usage text and
  // status 2.
  if (command == "show" && args.size() == 2) {
    try {
      out << showFile(args[1]).toPrettyJson() << "\n";
      return 0;
    } catch (const std::exception& e) {
      err << oneLine(args[1] + ": " + e.what()) << "\n";
      return 1;
    }
  }
  if (command == "write" && args.size() == 3) {
    std::vector<std::uint8_t> bytes;
    // Encoding finishes before the output is touched, so bad JSON leaves an existing OUT_FILE as
    // it was. Two try blocks let the message name the file that failed, input or output.
    try {
      bytes = encodeJson(args[1]);
    } catch (const std::exception& e) {
      err << oneLine(args[1] + ": " + e.what()) << "\n";
      return 1;
    }
    try {
      writeFileAtomically(args[2], bytes);
    } catch (const std::exception& e) {
      err << oneLine(args[2] + ": " + e.what()) << "\n";
      return 1;
    }
    return 0;
  }
  err << kUsage;
  return 2;
}

}  // namespace qm
