// quillmoor save show / save write.

#include "platform/save/save_file.h"
#include "session/PlayerDataSerializeable.h"
#include "session/SaveTool.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

#include <fstream>
#include <sstream>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// What one call of the tool leaves behind. The two streams are kept apart so that a test can
// demand an empty out beside a filled err.
struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Calls saveToolMain inside the test process with string streams for its output. The arguments
// begin at the subcommand, with no program name before it. Across these tests status 0 means done,
// 1 means an input that could not be used, and 2 means wrong usage.
ToolRun saveTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  ToolRun r;
  r.status = saveToolMain(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

fs::path saves() { return testDataDir() / "saves"; }

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a tool run that follows reads the complete text. Binary mode keeps line breaks exactly
// as given.
void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The whole output is compared, so the indentation, the order of members and the final line break
// are all part of what show promises.
TEST(SaveTool, ShowsAPromotionFileAsJson) {
  const ToolRun r = saveTool({"show", (saves() / "promo-three.Gd").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"({
  "PromoListList": [
    {
      "Id": 1,
      "gameLink": "https://example.com/one",
      "isPromoClicked": false
    },
    {
      "Id": 2,
      "gameLink": "https://example.com/two",
      "isPromoClicked": true
    },
    {
      "Id": 3,
      "gameLink": "https://example.com/three",
      "isPromoClicked": false
    }
  ]
}
)");
}

TEST(SaveTool, ShowsAProfileWithItsMembersInFileOrderAndOnlyTheListsEntries) {
  const ToolRun r = saveTool({"show", (saves() / "profile-capacity.Gd").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Value v = Value::parseJson(r.out);
  const auto& fields = PlayerDataSerializeable::recordType().fields();
  // This has to stop the test on a mismatch, because the loop below indexes the JSON members by
  // field position and would run past the end of a shorter object.
  ASSERT_EQ(v.asObject().size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(v.asObject()[i].first, fields[i].name);
  // The count printed is the list's own size. The unused slots of its larger backing array must
  // not turn up as extra entries.
  EXPECT_EQ(v.find("CarsList")->asArray().size(), 5u) << "5 entries in an array of 261";
  EXPECT_EQ(v.find("envioronmentList")->asArray().size(), 4u);
  // Single-precision values read back exactly from their shortest text.
  EXPECT_NE(r.out.find("\"BestTime\": 123.456,"), std::string::npos) << r.out;
  // The comma in the searched text pins the end of the number. Had 0.8f been widened to a double
  // before printing, it would read 0.800000011920929 and the search would fail.
  EXPECT_NE(r.out.find("\"SensivityValue\": 0.8,"), std::string::npos) << r.out;
}

// Goes full circle for each file: show prints JSON, write turns that JSON into a new file, and the
// two files must agree byte for byte.
TEST(SaveTool, WhatShowPrintsWritesTheSameFileBack) {
  for (const char* name : {"profile-typical.Gd", "promo-three.Gd", "promo-nulls.Gd"}) {
    SCOPED_TRACE(name);
    // A new directory for each name means out.Gd cannot be left over from the previous pass.
    const fs::path dir = freshDataDir();
    const ToolRun shown = saveTool({"show", (saves() / name).string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    writeText(dir / "in.json", shown.out);
    const ToolRun written = saveTool({"write", (dir / "in.json").string(), (dir / "out.Gd").string()});
    ASSERT_EQ(written.status, 0) << written.err;
    // The bytes also hold list capacity and version, which the JSON does not carry. That is why
    // the profile with 5 entries in an array of 261 is not among the names: five appended entries
    // give a capacity of 8.
    EXPECT_EQ(readWholeFile(dir / "out.Gd"), readWholeFile(saves() / name))
        << "lists filled by appending match the files the runtime wrote that way";
  }
}

// Covers the ends of the float range, where printing too few digits or rounding the wrong way
// would show first.
TEST(SaveTool, EverySingleThatShowPrintsReadsBackAndTextRoundingToOneIsTaken) {
  struct Case {
    const char* text;
    float value;
  };
  const float largest = std::numeric_limits<float>::max();
  // Each text must land on exactly this float. For example, 1e-45 is about 0.7 of the smallest
  // denormal, 1.4e-45, so it rounds up to that value and not down to zero.
  const Case cases[] = {
      {"3.4028235e+38", largest},
      {"-3.4028235e+38", -largest},
      {"3.40282356e38", largest},  // just below half a step above the largest: rounds down to it
      {"1e-45", std::numeric_limits<float>::denorm_min()},
      {"1.1754944e-38", std::numeric_limits<float>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path dir = freshDataDir();
    writeText(dir / "in.json", std::string(R"({"BestTime": )") + c.text + "}");
    ASSERT_EQ(saveTool({"write", (dir / "in.json").string(), (dir / "a.Gd").string()}).status, 0);
    // Compared with EXPECT_EQ and not EXPECT_FLOAT_EQ, because a neighbouring float would already
    // be a failure here.
    EXPECT_EQ(nrbf::decode(readWholeFile(dir / "a.Gd"), PlayerDataSerializeable::recordType()).BestTime, c.value);
    // Show, write what it printed, and the file is the same again.
    const ToolRun shown = saveTool({"show", (dir / "a.Gd").string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    writeText(dir / "again.json", shown.out);
    const ToolRun again = saveTool({"write", (dir / "again.json").string(), (dir / "b.Gd").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    // Equal files show that the printed text, which may differ from the text in the case, still
    // names the same float.
    EXPECT_EQ(readWholeFile(dir / "b.Gd"), readWholeFile(dir / "a.Gd"));
  }
  // From half a step above the largest float on, the text rounds to infinity.
  const fs::path dir = freshDataDir();
  // The midpoint above the largest float is about 3.40282357e38. The table's 3.40282356e38 lies
  // just under it and is accepted, while this number lies over it and must be refused.
  writeText(dir / "in.json", R"({"BestTime": 3.4028236e38})");
  const ToolRun r = saveTool({"write", (dir / "in.json").string(), (dir / "a.Gd").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("BestTime: number out of range for a 32-bit float"), std::string::npos) << r.err;
}

// A JSON file may name just a few members. The rest take the defaults of a new record, not zero,
// and the same goes for members left out of a list entry.
TEST(SaveTool, WriteGivesMissingMembersTheRecordsDefaults) {
  const fs::path dir = freshDataDir();
  writeText(dir / "in.json", R"({"Rank": 4, "CarsList": [{"ID": 1}, {"ID": 2, "Speed": 0.1},
                                 {"ID": 3}, {"ID": 4}, {"ID": 5, "isLocked": true}]})");
  ASSERT_EQ(saveTool({"write", (dir / "in.json").string(), (dir / "out.Gd").string()}).status, 0);
  const PlayerDataSerializeable p =
      nrbf::decode(readWholeFile(dir / "out.Gd"), PlayerDataSerializeable::recordType());
  EXPECT_EQ(p.Rank, 4);
  EXPECT_EQ(p.PlayerGold, 10000);
  EXPECT_EQ(p.PlayerCash, 100000);
  EXPECT_EQ(p.BestTime, 500000.0f);
  EXPECT_TRUE(p.isSoundOn);
  ASSERT_EQ(p.CarsList.size(), 5u);
  // The JSON text 0.1 has to be stored as the nearest float, so it is compared exactly with 0.1f.
  EXPECT_EQ(p.CarsList[1].Speed, 0.1f);
  EXPECT_TRUE(p.CarsList[4].isLocked);
  // Five entries are the fewest that show the growth by doubling: capacity goes from 0 to 4, and
  // the fifth append takes it to 8. The version below counts one for each append.
  EXPECT_EQ(p.CarsList.capacity(), 8);
  EXPECT_EQ(p.CarsList.version(), 5);
  // A list missing from the JSON stays as a new record has it, with no backing array allocated.
  EXPECT_EQ(p.envioronmentList.capacity(), 0);
}

// Each bad input must give status 1, nothing on out, a single line on err that begins with the
// file's path, and no output file.
TEST(SaveTool, BadInputGivesOneLineNamingTheProblemAndWritesNothing) {
  const fs::path dir = freshDataDir();
  const std::vector<std::uint8_t> good = readWholeFile(saves() / "profile-typical.Gd");
  {
    // The inner scope closes the stream, so all 900 bytes are on disk before the tool reads them.
    // The expected message reports byte 831, which is before the cut and not the end of the input.
    std::ofstream cut(dir / "cut.Gd", std::ios::binary);
    cut.write(reinterpret_cast<const char*>(good.data()), 900);
  }
  {
    // A stream whose root is a class of another kind.
    nrbf::Writer w;
    // The stream is well formed from header to end, so the class name of its root is the one thing
    // left to object to. The Int32 value has to follow the class record that declares it.
    w.header(1);
    w.library(2, kRecordLibrary);
    const nrbf::Writer::Member members[] = {{"Id", nrbf::MemberType::primitiveOf(nrbf::PrimitiveType::Int32)}};
    w.classWithMembersAndTypes(1, "PlayerCar", members, 2);
    w.int32(1);
    w.end();
    const auto bytes = w.take();
    std::ofstream(dir / "car.Gd", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  writeText(dir / "syntax.json", "{\"Rank\": 4,\n \"PlayerGold\": }");
  writeText(dir / "unknown.json", R"({"Gold": 4})");
  writeText(dir / "type.json", R"({"CarsList": [{"ID": 1}, {"Speed": "fast"}]})");
  // One more than the largest 32-bit signed integer, 2147483647.
  writeText(dir / "range.json", R"({"PlayerCash": 2147483648})");
  writeText(dir / "entry.json", R"({"PromoListList": [{"Id": 1}, 7]})");
  writeText(dir / "array.json", "[1, 2]");
  writeText(dir / "link.json", R"({"PromoListList": [{"gameLink": 5}]})");
  // The depth limit has to end the parse long before 200000 levels are reached. The text before
  // the first bracket takes 13 columns and its brace is level 1, so 511 brackets fit and the
  // 512th, at column 13 + 512 = 525, is the one reported.
  writeText(dir / "deep.json", "{\"CarsList\": " + std::string(200000, '[') + "}");
  writeText(dir / "twice.json", R"({"Rank": 4, "Rank": 5})");
  // Opening a pipe for reading normally waits until a writer appears, and there is none here. The
  // tool therefore has to refuse it by its kind, or the test would hang.
  ASSERT_EQ(::mkfifo((dir / "pipe.Gd").c_str(), 0600), 0);
  fs::create_directories(dir / "folder.json");

  // args[1] is the input file, also used as the trace label. The message starts with the bare file
  // name, and the loop puts the directory in front of it.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string out = (dir / "out.Gd").string();
  // Show given JSON text reads the first byte as a record type, and the opening brace is 123 in
  // ASCII, hence that message. All write cases share one output path, so a file created by any of
  // them would fail the check at once.
  const Case cases[] = {
      {{"show", (dir / "missing.Gd").string()}, "missing.Gd: cannot open"},
      {{"show", (dir / "cut.Gd").string()}, "cut.Gd: at byte 831: the input ends inside a SystemClassWithMembersAndTypes record"},
      {{"show", (dir / "car.Gd").string()},
       "car.Gd: the root object is class 'PlayerCar', neither PlayerDataSerializeable (a profile) nor "
       "PromoDataSrialized (a promotion list)"},
      {{"show", (dir / "syntax.json").string()}, "syntax.json: at byte 0: the stream starts with record type 123"},
      {{"write", (dir / "syntax.json").string(), out}, "syntax.json: "},
      {{"write", (dir / "unknown.json").string(), out}, "unknown.json: PlayerDataSerializeable has no member 'Gold'"},
      {{"write", (dir / "type.json").string(), out}, "type.json: CarsList[1].Speed: expected a number"},
      {{"write", (dir / "range.json").string(), out}, "range.json: PlayerCash: integer 2147483648 does not fit"},
      {{"write", (dir / "entry.json").string(), out}, "entry.json: PromoListList[1]: expected an object"},
      {{"write", (dir / "array.json").string(), out}, "array.json: expected a JSON object, found an array"},
      {{"write", (dir / "link.json").string(), out}, "link.json: PromoListList[0].gameLink: expected a string"},
      {{"write", (dir / "missing.json").string(), out}, "missing.json: cannot open"},
      {{"write", (dir / "deep.json").string(), out},
       "deep.json: invalid JSON at line 1, column 525: nesting deeper than 512 levels"},
      {{"write", (dir / "twice.json").string(), out}, "twice.json: invalid JSON (Rank): the key \"Rank\" appears twice"},
      {{"show", (dir / "pipe.Gd").string()}, "pipe.Gd: " + (dir / "pipe.Gd").string() + " is not a regular file"},
      {{"write", (dir / "folder.json").string(), out}, "folder.json: " + (dir / "folder.json").string() +
                                                           " is a directory, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ToolRun r = saveTool(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // rfind with position 0 tests for a prefix. Joining dir and message gives the full path of the
    // input followed by the start of the error text.
    EXPECT_EQ(r.err.rfind((dir / c.message).string(), 0), 0u) << r.err;
    // The first line break must also be the last character, which rules out both a second line and
    // a missing line end.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  // A failed write leaves an existing file as it was.
  writeText(out, "keep me");
  // type.json fails in its second list entry, after the first has parsed. The output must
  // therefore not be opened for writing until the whole input has been accepted.
  EXPECT_EQ(saveTool({"write", (dir / "type.json").string(), out}).status, 1);
  EXPECT_EQ(readWholeFile(out), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

// Wrong arguments have a status of their own, so a script can tell them from a bad file. The cases
// are no command, too few operands for show and for write, an unknown command, and one operand too
// many.
TEST(SaveTool, WrongUsageIsStatusTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"show"}, {"write", "a.json"}, {"dump", "x"}, {"show", "a", "b"}}) {
    const ToolRun r = saveTool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: quillmoor save show FILE"), std::string::npos);
  }
}

}  // namespace
}  // namespace qm::test
