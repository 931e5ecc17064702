// The automation console: words, values, commands, exit statuses and messages.

#include "platform/automation/console.h"
#include "platform/core/engine.h"
#include "frontend/MainMenuManager.h"
#include "frontend/OrbitCameraMenu.h"
#include "platform/analytics/analytics.h"
#include "session/MConstants.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/support/test_components.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qm {
// Stands in namespace qm so that GoogleTest finds it through the argument's type. It shows the
// quoted flag, because two words with equal text can still differ in it.
void PrintTo(const ConsoleWord& w, std::ostream* os) {
  *os << ::testing::PrintToString(w.text) << (w.quoted ? " (quoted)" : "");
}
}  // namespace qm

namespace qm::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// ---- words -------------------------------------------------------------------------

struct TokenCase {
  const char* line;
  std::vector<ConsoleWord> words;
};

// Names a case by its input line, in place of the raw bytes GoogleTest would print for a struct it
// does not know.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << "line " << ::testing::PrintToString(c.line); }

class Tokenize : public ::testing::TestWithParam<TokenCase> {};

// Compares the words in order, each with its text and its quoted flag.
TEST_P(Tokenize, SplitsLikeTheDocsSay) {
  EXPECT_THAT(tokenizeConsoleLine(GetParam().line), ElementsAreArray(GetParam().words)) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Console, Tokenize,
    ::testing::Values(
        TokenCase{"", {}}, TokenCase{"   \t ", {}}, TokenCase{"# a comment", {}}, TokenCase{"  # indented", {}},
        TokenCase{"frames 3", {{"frames", false}, {"3", false}}},
        TokenCase{"frames\t3   ", {{"frames", false}, {"3", false}}},
        TokenCase{"echo a#b # the rest", {{"echo", false}, {"a#b", false}}},
        TokenCase{R"(label "HUD/Status Bar")", {{"label", false}, {"HUD/Status Bar", true}}},
        TokenCase{R"(echo "say \"hi\" \\ now")", {{"echo", false}, {R"(say "hi" \ now)", true}}},
        TokenCase{R"(echo "a\nb" c\d)", {{"echo", false}, {R"(a\nb)", true}, {R"(c\d)", false}}},
        TokenCase{R"(echo pre"mid dle"post)", {{"echo", false}, {"premid dlepost", true}}},
        TokenCase{R"(echo "" "#kept")", {{"echo", false}, {"", true}, {"#kept", true}}},
        TokenCase{R"(call Spawn VehicleSpawnPoint.SpawnTemplate {"template": "Truck 3"} [1, "a b"])",
                  {{"call", false}, {"Spawn", false}, {"VehicleSpawnPoint.SpawnTemplate", false},
                   {R"({"template": "Truck 3"})", false}, {R"([1, "a b"])", false}}},
        TokenCase{R"(expect label X "==" == x)",
                  {{"expect", false}, {"label", false}, {"X", false}, {"==", true}, {"==", false}, {"x", false}}}));

TEST(ConsoleTokenize, AnUnclosedQuoteNamesItsColumn) {
  try {
    // The opening quote is the sixth character, counting from 1. The last quote on the line is
    // escaped, so it does not close the word.
    tokenizeConsoleLine(R"(echo "open \")");
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("column 6 is not closed"));
  }
}

// ---- values ------------------------------------------------------------------------

struct WordValueCase {
  const char* word;
  Value value;
};

void PrintTo(const WordValueCase& c, std::ostream* os) { *os << "word " << ::testing::PrintToString(c.word); }

class WordValue : public ::testing::TestWithParam<WordValueCase> {};

TEST_P(WordValue, ReadsJsonOrKeepsTheWord) {
  const Value v = consoleWordValue(GetParam().word);
  // The kinds are compared first, so that a number read as a string fails with both kinds named.
  EXPECT_EQ(v.kindName(), GetParam().value.kindName()) << GetParam().word;
  EXPECT_EQ(v, GetParam().value) << GetParam().word << " read as " << v.toJson();
}

// A word becomes a JSON value only if all of it is valid JSON. So 01, 3 4, a lone minus and an
// unfinished array stay strings, as do plain names and paths. A string that looks like a number
// needs JSON quotes of its own, as in "3" with the quotes included.
INSTANTIATE_TEST_SUITE_P(
    Console, WordValue,
    ::testing::Values(WordValueCase{"3", Value(3)}, WordValueCase{"-2.5", Value(-2.5)},
                      WordValueCase{"true", Value(true)}, WordValueCase{"false", Value(false)},
                      WordValueCase{"null", Value()}, WordValueCase{"[1,2]", Value(Value::Array{1, 2})},
                      WordValueCase{R"("3")", Value("3")},
                      WordValueCase{R"({"template":"Bin"})", Value(Value::Object{{"template", "Bin"}})},
                      WordValueCase{"TRUCK_PARKING", Value("TRUCK_PARKING")}, WordValueCase{"01", Value("01")},
                      WordValueCase{"3 4", Value("3 4")}, WordValueCase{"-", Value("-")},
                      WordValueCase{"[1,", Value("[1,")}, WordValueCase{"", Value("")},
                      WordValueCase{"Canvas/Play", Value("Canvas/Play")}));

struct MatchCase {
  Value actual;
  Value expected;
  bool match;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.actual.toJson() << (c.match ? " matches " : " does not match ") << c.expected.toJson();
}

class ValuesMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ValuesMatch, ComparesNumbersWithATolerance) {
  const auto& c = GetParam();
  // The value found goes first and the expected one second, in the order of the fields of
  // MatchCase.
  EXPECT_EQ(consoleValuesMatch(c.actual, c.expected), c.match) << c.actual.toJson() << " vs " << c.expected.toJson();
}

INSTANTIATE_TEST_SUITE_P(
    Console, ValuesMatch,
    ::testing::Values(MatchCase{3, 3, true}, MatchCase{3, 4, false}, MatchCase{0.1f, 0.1, true},
                      MatchCase{100.0, 100.005, true}, MatchCase{100.0, 100.02, false},
                      MatchCase{1e-7, 0, true}, MatchCase{1e-3, 0, false}, MatchCase{3, 3.0, true},
                      MatchCase{Value::Array{1.0, 2.0}, Value::Array{1, 2.00001}, true},
                      MatchCase{Value::Array{1, 2}, Value::Array{1, 2, 3}, false},
                      MatchCase{Value::Object{{"a", 1}, {"b", 2}}, Value::Object{{"b", 2}, {"a", 1}}, true},
                      MatchCase{Value::Object{{"a", 1}}, Value::Object{{"a", 1}, {"b", 2}}, false},
                      MatchCase{"a", "a", true}, MatchCase{1, "1", false}, MatchCase{true, 1, false},
                      MatchCase{Value(), Value(), true}, MatchCase{Value(), 0, false}));

// ---- commands ----------------------------------------------------------------------

class ConsoleRun : public ::testing::Test {
 protected:
  // Also called from within tests to begin again with an empty output, a new engine and a console
  // that counts its lines from 1.
  void SetUp() override {
    out.str("");
    // The console refers to the engine, so it has to go before the engine is replaced.
    console.reset();
    engine = makeEngine();
    // The last argument is the script name that opens each failure message, as in "t.qms:4: ".
    console = std::make_unique<Console>(*engine, out, "t.qms");
  }
  // Static fields such as MConstants.CurrentGameMode outlive the engine, so a value set by one
  // script would otherwise leak into the next test.
  void TearDown() override { resetStatics(); }

  // Returns the exit status: 0 when all went well, 1 when the game did not do what was expected, 2
  // when the script itself is wrong. Line numbers and remembered values carry over to the next run
  // on the same console.
  int run(const std::string& script) {
    std::istringstream in(script);
    return console->run(in);
  }
  // Runs the script on a fresh console and engine with the menu loaded.
  int runOnMenu(const std::string& script) {
    SetUp();
    return run("load ConsoleMenu\n" + script);
  }

  // Members are destroyed in reverse order, so the console goes first, while the engine and the
  // stream it refers to still exist.
  std::ostringstream out;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Console> console;
};

struct StatusCase {
  const char* script;  // run after "load ConsoleMenu"
  int status;
};

TEST_F(ConsoleRun, ExpectationsPassAndFail) {
  // A comparison that comes out false gives 1, while one that cannot be made gives 2: no operator,
  // no value, several words where one value belongs, a quoted operator, a command that is not a
  // query, or an order between values that are not numbers.
  const StatusCase cases[] = {
      {"expect label Canvas/Title == Quillmoor", 0},
      {"expect label Canvas/Title == Quill", 1},
      {"expect label Canvas/Title != Quill", 0},
      {"expect label Canvas/Title != Quillmoor", 1},
      {R"(expect label "Canvas/Timer Panel/Clock" == "01 : 00")", 0},
      {R"(expect shown "Canvas/Timer Panel/Clock" == false)", 0},
      {"expect shown Canvas/Play == true", 0},
      {"expect count-tag MenuButton == 3", 0},
      {"expect count-tag Nothing == 0", 0},
      {"expect get MConstants.CurrentGameMode == TRUCK_PARKING", 0},
      {"expect get MConstants.CurrentGameMode == LEVEL", 1},
      {"expect get Canvas/Locked Button.interactable == false", 0},
      {"expect scene == ConsoleMenu", 0},
      {"frames 2\nexpect frame == 2\nexpect time == 0.0333333", 0},
      {"expect call Canvas/Play Button.click == true", 0},
      {"expect call Canvas/Locked Button.click == true", 1},
      {"set Canvas/Title Text.text 3\nexpect label Canvas/Title == 3", 0},
      {"expect log-has nothing like this == true", 1},
      {"expect count-tag MenuButton >= 3", 0},
      {"expect count-tag MenuButton > 3", 1},
      {"expect count-tag MenuButton < 4", 0},
      {"expect count-tag MenuButton <= 2", 1},
      {"expect label Canvas/Title > 3", 2},  // only numbers have an order
      // Malformed expectations are script errors.
      {"expect label Canvas/Title", 2},
      {"expect label Canvas/Title ==", 2},
      {"expect label Canvas/Title == Bin 1", 2},
      {R"(expect label Canvas/Title "==" Quillmoor)", 2},
      {"expect frames 1 == 1", 2},
      {"expect label == x", 2},
  };
  for (const auto& c : cases) {
    // Each case gets its own engine and menu, so a case that sets a text or runs frames does not
    // affect the next.
    EXPECT_EQ(runOnMenu(c.script), c.status) << c.script << "\n" << out.str();
  }
}

TEST_F(ConsoleRun, ABadSceneFileFailsItsLineAndTheSessionGoesOn) {
  const auto dir = freshDataDir();
  std::filesystem::create_directories(dir / "scenes");
  // 1e400 is well-formed JSON but too large for a double, so it gets past the grammar and must be
  // refused as a value. The column in the message, 37, is where the number begins.
  std::ofstream(dir / "scenes" / "Huge.json") << R"({"objects": [{"name": "A", "layer": 1e400}]})";
  EngineConfig cfg;
  cfg.contentDir = dir;
  cfg.dataDir = dir / "data";
  engine = std::make_unique<Engine>(cfg);
  // The console stays bound to the engine it was built with, so a new engine needs a new console.
  console = std::make_unique<Console>(*engine, out, "t.qms");
  console->setKeepGoing(true);
  // The status is still 1 although errors are allowed and the last line succeeds: allowing logged
  // errors does not turn a failed load into a success.
  EXPECT_EQ(run("allow-errors on\nload Huge\necho still here\n"), 1);
  EXPECT_THAT(out.str(), HasSubstr("t.qms:2: scene 'Huge' was not loaded: " + (dir / "scenes" / "Huge.json").string() +
                                   ": invalid JSON at line 1, column 37 (objects[0].layer): the number 1e400"));
  EXPECT_THAT(out.str(), HasSubstr("still here"));
}

TEST(ConsoleCommandLine, ADataDirectoryThatIsNoDirectoryIsABadCommandLine) {
  const auto dir = freshDataDir();
  // A plain file stands where the program needs a directory.
  std::ofstream(dir / "file") << "x";
  std::ofstream(dir / "s.qms") << "frames 1\n";
  const ProcessResult r = runProcess({QM_GAME_EXE, "--data-dir", (dir / "file").string(), "--script",
                                      (dir / "s.qms").string()},
                                     dir / "run.log");
  // The real program uses the same status for a bad command line as for a bad script.
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_THAT(r.output, HasSubstr("--data-dir: cannot use '" + (dir / "file").string() + "'"));
}

TEST_F(ConsoleRun, AMismatchNamesScriptLineAndBothValues) {
  EXPECT_EQ(run("load ConsoleMenu\n# a comment\n\nexpect label Canvas/Title == \"Quill moor\"\necho not reached\n"), 1);
  // The whole output is compared, which also proves that the echo after the failure did not run.
  EXPECT_EQ(out.str(), "t.qms:4: expected \"Quill moor\", found \"Quillmoor\"\n");
  // The console stays at the line that failed.
  EXPECT_EQ(console->lineNumber(), 4);
}

struct MessageCase {
  const char* line;  // after "load ConsoleMenu" on line 1
  int status;
  const char* message;
};

TEST_F(ConsoleRun, FailuresExplainThemselves) {
  // Status 2 goes to lines that cannot work as written, such as a wrong name, number or argument
  // count; status 1 to lines that are right but meet a game that refuses the click, logs an error
  // or cannot load the scene. A suggestion is added only where a known name is close.
  const MessageCase cases[] = {
      {"bogus", 2, "unknown command 'bogus'"},
      {"clik Canvas/Play", 2, "unknown command 'clik' - did you mean 'click'?"},
      {"frames", 2, "usage: frames <n>"},
      {"frames x", 2, "the number of frames must be a whole number, found 'x'"},
      {"timescale -1", 2, "the time scale must not be negative, found -1"},
      {"timescale 1e300", 2, "the time scale must be from 0 to 100, found 1e300"},
      {"framedt 0", 2, "the frame duration must be more than 0 seconds, found 0"},
      {"echo \"open", 2, "the double quote at column 6 is not closed"},
      {"click Canvas/Nope", 2,
       "no object 'Canvas/Nope': 'Canvas' has no child 'Nope' (children: Title, Play, Locked, Broken, Timer Panel)"},
      {"click Canvs/Play", 2, "no object 'Canvs/Play' in scene 'ConsoleMenu' (roots: Canvas) - did you mean 'Canvas'?"},
      {"label Canvas/Title/Deeper", 2, "no object 'Canvas/Title/Deeper': 'Canvas/Title' has no children"},
      {"click Canvas/Title", 2, "'Canvas/Title' has no Button component (it has Text)"},
      {"get Canvas/Title Text.txt", 2, "Text has no field 'txt' (fields: text, fontSize, color, align, verticalAlign, bold) - did you mean 'text'?"},
      {"get Canvas/Title Txt.text", 2, "unknown component type 'Txt' - did you mean 'Text'?"},
      {"get Canvas/Title Text", 2, "expected Type.field, found 'Text'"},
      {"call Canvas/Play Button.press", 2, "Button has no operation 'press' (operations: click)"},
      {"call Canvas/Play Button.click now", 2, "Button.click takes 0 argument(s), given 1"},
      {"get MConstants.Mode", 2, "MConstants has no field 'Mode' (fields: CurrentLevelNumber, "},
      {"get Constants.CurrentGameMode", 2, "no static class 'Constants' - did you mean 'MConstants'?"},
      {"set MConstants.CurrentGameMode SIDEWAYS", 2,
       "cannot set MConstants.CurrentGameMode to SIDEWAYS: 'SIDEWAYS' is not a value of GAME_MODES (FREE, LEVEL, "
       "TRUCK_PARKING, MOUNTAIN_LEVELS)"},
      {"set Canvas/Locked Button.interactable maybe", 2,
       "cannot set Button.interactable of 'Canvas/Locked' to maybe: expected a boolean"},
      {"press Spcae", 2, "unknown key 'Spcae' - did you mean 'Space'?"},
      {"allow-errors maybe", 2, "usage: allow-errors on|off"},
      {"timescale 0\nseconds 1", 2, "the game clock is stopped (time scale 0)"},
      {"click Canvas/Locked", 1, "'Canvas/Locked' did not take the click: it is not interactable"},
      {R"(click "Canvas/Timer Panel/Clock")", 1, "'Canvas/Timer Panel/Clock' did not take the click: it is hidden"},
      {"click Canvas/Broken", 1,
       "the game logged an error: Button on 'Canvas/Broken': 'Canvas/Title' has no Button.click"},
      {"load Missing", 1, "scene 'Missing' was not loaded: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runOnMenu(c.line), c.status) << c.line;
    const int line = 2 + static_cast<int>(std::count(c.line, c.line + std::strlen(c.line), '\n'));
    // Only the start is compared, so a case may leave out the end of a long message. It also shows
    // that nothing was printed before the failure.
    EXPECT_THAT(out.str(), StartsWith("t.qms:" + std::to_string(line) + ": " + c.message)) << c.line;
  }
}

TEST_F(ConsoleRun, FieldsAndOperationsThroughTheRegistry) {
  // C has no Holder on purpose: further down it is the object that cannot serve as a peer.
  loadScene(*engine, R"({"objects": [
    {"name": "A", "components": [{"type": "Holder"}]},
    {"name": "B", "components": [{"type": "Holder", "count": 4}]},
    {"name": "C"}
  ]})");
  EXPECT_EQ(run("set A Holder.count 5\n"
                "get A Holder.count\n"
                "set A Holder.label 42\n"
                "get A Holder.label\n"
                "set A Holder.offset [1,2.5,3]\n"
                "get A Holder.offset\n"
                "set A Holder.weights \"[0.5, 1]\"\n"
                "get A Holder.weights\n"
                "set A Holder.target B\n"
                "get A Holder.target\n"
                "set A Holder.peer B\n"
                "get A Holder.peer\n"
                "set A Holder.target null\n"
                "get A Holder.target\n"
                "call A Holder.Add 2 3\n"
                "call A Holder.Bump\n"
                "get A Holder.count\n"),
            0)
      << out.str();
  // Only the queries and the call with a result print. The field's type decides how a word is
  // stored, so 42 becomes the string "42" in a label. The closing 5 and 6 are the sum from Add and
  // the count after Bump, which itself prints nothing.
  EXPECT_EQ(out.str(), "5\n\"42\"\n[1,2.5,3]\n[0.5,1]\n\"B\"\n\"B\"\nnull\n5\n6\n");
  Holder* a = objectAt(*engine, "A").getComponent<Holder>();
  Holder* b = objectAt(*engine, "B").getComponent<Holder>();
  ASSERT_TRUE(a && b);
  // Clearing target did not touch peer, although both had named the same object.
  EXPECT_EQ(a->peer.get(), b);

  out.str("");
  EXPECT_FALSE(console->execute("set A Holder.target Nowhere"));
  EXPECT_FALSE(console->execute("set A Holder.peer C"));
  // The word two stays a string, and a string is not converted to the integer that Add needs.
  EXPECT_FALSE(console->execute("call A Holder.Add two 3"));
  EXPECT_EQ(out.str(),
            "t.qms:18: cannot set Holder.target of 'A' to Nowhere: no object 'Nowhere' in scene 'Inline' (roots: A, "
            "B, C)\n"
            "t.qms:19: cannot set Holder.peer of 'A' to C: object 'C' has no Holder component\n"
            "t.qms:20: Holder.Add on 'A': expected an integer, found a string\n");
}

TEST_F(ConsoleRun, ToggleClicksLikeAButton) {
  loadScene(*engine, R"({"objects": [{"name": "Sound", "components": [{"type": "Toggle"}]}]})");
  // The first toggle turns it on. Once it is not interactable the second one is refused, with
  // status 1 because the command itself is right.
  EXPECT_EQ(run("toggle Sound\n"
                "expect get Sound Toggle.isOn == true\n"
                "set Sound Toggle.interactable false\n"
                "toggle Sound\n"),
            1);
  EXPECT_EQ(out.str(), "t.qms:4: 'Sound' did not take the click: it is not interactable\n");
}

TEST_F(ConsoleRun, SecondsFollowTheGameClockAndRealSecondsTheRealOne) {
  loadScene(*engine, R"({"objects": []})");
  EXPECT_EQ(run("timescale 0.5\nseconds 1\n"), 0);
  // A frame lasts 1/60 s of real time, which at half speed is 1/120 s of game time, so one game
  // second takes 120 frames.
  EXPECT_EQ(engine->clock().frameCount, 120u);
  EXPECT_NEAR(engine->time(), 1.0, 1e-9);
  EXPECT_EQ(run("framedt 0.1\ntimescale 1\nseconds 1\n"), 0);
  // Frames of 0.1 s at full speed add ten more.
  EXPECT_EQ(engine->clock().frameCount, 130u);
  EXPECT_EQ(run("timescale 0\nrealseconds 0.5\n"), 0);
  // With the game clock stopped, real time still moves: 0.5 s in frames of 0.1 s are five frames,
  // and the game time stays at 2.
  EXPECT_EQ(engine->clock().frameCount, 135u);
  EXPECT_NEAR(engine->time(), 2.0, 1e-9);
  // The sum of the three runs: 120 / 60 = 2 s, then 1 s, then 0.5 s.
  EXPECT_NEAR(engine->realtime(), 3.5, 1e-9);
}

TEST_F(ConsoleRun, AnErrorLoggedDuringALongWaitStopsItAtThatFrame) {
  loadScene(*engine, R"({"objects": [{"name": "A", "components": [{"type": "Holder"}]}]})");
  Holder* a = objectAt(*engine, "A").getComponent<Holder>();
  ASSERT_NE(a, nullptr);
  // Set up before the script runs, so the error comes up in the middle of the ten-second wait.
  a->schedule(0.5, [this] { engine->log().error("the truck fell over"); });
  EXPECT_EQ(run("seconds 10\n"), 1);
  // The tolerance is a little over one frame of 1/60 s: the wait ends in the frame that logged the
  // error, not after its ten seconds.
  EXPECT_NEAR(engine->time(), 0.5, 0.02);
  EXPECT_EQ(out.str(), "t.qms:1: the game logged an error: the truck fell over\n");
}

TEST_F(ConsoleRun, AllowedErrorsAreKeptForLogHas) {
  EXPECT_EQ(run("load ConsoleMenu\n"
                "allow-errors on\n"
                "click Canvas/Broken\n"
                "expect log-has has no Button.click == true\n"
                "allow-errors off\n"
                "click Canvas/Broken\n"),
            1);
  EXPECT_THAT(out.str(), StartsWith("t.qms:6: the game logged an error:"));
}

TEST_F(ConsoleRun, LinesFromBeforeTheScriptAreNotItsErrors) {
  engine->log().error("left over from setting up");
  // A console counts errors from the moment it is made, so it must be created after the line
  // above. log-has still searches the whole log.
  Console fresh(*engine, out, "t.qms");
  EXPECT_TRUE(fresh.execute("frames 1"));
  EXPECT_TRUE(fresh.execute("expect log-has left over == true"));
}

TEST_F(ConsoleRun, LogPrintsOnlyNewLines) {
  engine->log().info("one");
  // The second log has nothing new to print, and the position is kept between runs, so the later
  // call prints the warning alone.
  EXPECT_EQ(run("log\nlog\n"), 0);
  engine->log().warning("two");
  EXPECT_TRUE(console->execute("log"));
  EXPECT_EQ(out.str(), "[info] one\n[warning] two\n");
}

TEST_F(ConsoleRun, InputCommandsWriteTheInputState) {
  loadScene(*engine, R"({"objects": []})");
  // Neither command runs a frame, so the state can be read just as it was written.
  EXPECT_EQ(run("press Space\naxis Throttle 0.75\n"), 0);
  const Input& in = engine->input();
  EXPECT_TRUE(in.isDown(Key::Space));
  EXPECT_FLOAT_EQ(in.axis("Throttle"), 0.75f);
  // A tap presses the key, runs one frame and releases it. That is why Return is up again but
  // still counts as released in this frame, and why the frame count below is 1.
  EXPECT_EQ(run("release Space\ntap Return\n"), 0);
  EXPECT_FALSE(in.isDown(Key::Space));
  EXPECT_FALSE(in.isDown(Key::Return));
  EXPECT_TRUE(in.wentUp(Key::Return));
  EXPECT_EQ(engine->clock().frameCount, 1u);
  // back is a tap of Escape, so it also takes one frame.
  EXPECT_EQ(run("back\n"), 0);
  EXPECT_TRUE(in.wentUp(Key::Escape));
  EXPECT_EQ(engine->clock().frameCount, 2u);
}

TEST_F(ConsoleRun, PointerCommandsWriteTouchesAndThePointer) {
  loadScene(*engine, R"({"objects": []})");
  const Input& in = engine->input();
  // No frame has run yet, so the touch is still in its first phase.
  EXPECT_EQ(run("touch-down 100 200\n"), 0);
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(in.touches()[0].position, Vec2(100, 200));
  EXPECT_EQ(in.pointer(), Vec2(100, 200));
  EXPECT_TRUE(in.pointerDown());
  // The optional last number is the finger, 0 when left out. Both moves belong to the frame after
  // the touch began, so their changes add up from (100, 200) to (130, 215).
  EXPECT_EQ(run("frames 1\ntouch-move 110 205\ntouch-move 130 215\ntouch-down 5 5 1\n"), 0);
  ASSERT_EQ(in.touches().size(), 2u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(30, 15)) << "moves within one frame add up";
  EXPECT_EQ(in.touches()[1].id, 1);
  EXPECT_EQ(run("touch-up\n"), 0);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  // The pointer follows finger 0 alone: it is up although finger 1 is still down, and it stays
  // where finger 0 was lifted.
  EXPECT_FALSE(in.pointerDown());
  EXPECT_EQ(in.pointer(), Vec2(130, 215));
  // An ended touch is still listed until the next frame has passed, so the list is empty only
  // after the frame that follows each release.
  EXPECT_EQ(run("frames 1\ntouch-up 1\nframes 1\nscroll -0.5\n"), 0);
  EXPECT_TRUE(in.touches().empty());
  EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), -0.5f);
  EXPECT_EQ(run("frames 1\n"), 0);
  EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 0.0f) << "the wheel turns for one frame";

  const MessageCase cases[] = {
      {"touch-move 1 1 1", 2, "finger 1 is not down (use touch-down first)"},
      {"touch-down 1 1\ntouch-down 2 2", 2, "finger 0 is already down"},
      {"touch-up", 2, "finger 0 is not down"},
      {"touch-down 1 1 12", 2, "the finger number must be from 0 to 9, found 12"},
      {"drag 0 0 10 10 0", 2, "a drag takes from 1 to 100000 frames, found 0"},
      {"touch-down 1e9 0", 2, "x must be within a million pixels, found 1e9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runOnMenu(c.line), c.status) << c.line;
    const int line = 2 + static_cast<int>(std::count(c.line, c.line + std::strlen(c.line), '\n'));
    EXPECT_THAT(out.str(), StartsWith("t.qms:" + std::to_string(line) + ": " + c.message)) << c.line;
  }
}

TEST_F(ConsoleRun, DragsAndTheWheelReachTheGarageOrbitCamera) {
  // The truck is the point the camera orbits, and the small distanceMax lets a single turn of the
  // wheel reach the limit.
  loadScene(*engine, R"({"objects": [
    {"name": "Truck", "position": [0, 1, 0]},
    {"name": "GarageCam", "components": [{"type": "OrbitCameraMenu", "target": "Truck", "distanceMax": 3}]}
  ]})");
  // The first frame lets the camera take its place before let remembers it. The finger then rests
  // for a frame before it moves, so that only the movement can account for the change.
  EXPECT_EQ(run("frames 1\n"
                "let place get GarageCam Transform.position\n"
                "touch-down 100 100\nframes 1\n"
                "expect get GarageCam Transform.position == $place\n"  // a finger that rests turns nothing
                "touch-move 150 100\nframes 1\n"
                "expect get GarageCam Transform.position != $place\n"
                "touch-up\nframes 120\n"),
            0)
      << out.str();
  const OrbitCameraMenu& cam = *objectAt(*engine, "GarageCam").getComponent<OrbitCameraMenu>();
  // Read after 120 frames without a finger down, so that the swing of the first drag has eased off
  // and does not add to the second.
  const float yaw = cam.rotationYAxis;
  // Scrolling by -1 moves the camera away, and the distance stops at the scene's limit of 3.
  EXPECT_EQ(run("drag 100 100 400 100 20\nscroll -1\nframes 1\n"
                "expect get GarageCam OrbitCameraMenu.distance == 3\n"),
            0)
      << out.str();
  EXPECT_GT(cam.rotationYAxis - yaw, 5.0f) << "300 pixels to the right turn six degrees and more as the swing eases";
}

TEST_F(ConsoleRun, PlacesEnabledSwitchesAndAudioAreObservable) {
  loadScene(*engine, R"({"objects": [
    {"name": "Parent", "position": [1, 0, 0], "rotation": [0, 90, 0], "children": [
      {"name": "Child", "position": [0, 0, 2], "components": [{"type": "Holder"}]}]},
    {"name": "Horn", "components": [{"type": "AudioSource", "clip": "sounds/horn.wav", "playOnAwake": false}]}
  ]})");
  // The parent stands at x = 1 and is turned by 90 degrees about y, so the child's local z of 2
  // points along world x: 1 + 2 = 3. Setting the world position converts back through the parent,
  // and a local turn of -90 cancels the parent's. Doubling the parent's scale carries the child
  // from y = 4 to 8. plays counts the calls of Play, also those made while the sound is already
  // playing.
  EXPECT_EQ(run("expect get Parent/Child Transform.localPosition == [0, 0, 2]\n"
                "expect get Parent/Child Transform.position == [3, 0, 0]\n"
                "expect get Parent/Child Transform.rotation == [0, 90, 0]\n"
                "set Parent/Child Transform.position [1, 4, 0]\n"
                "expect get Parent/Child Transform.localPosition == [0, 4, 0]\n"
                "set Parent/Child Transform.localRotation [0, -90, 0]\n"
                "expect get Parent/Child Transform.rotation == [0, 0, 0]\n"
                "set Parent Transform.localScale [2, 2, 2]\n"
                "expect get Parent/Child Transform.position == [1, 8, 0]\n"
                "expect get Parent/Child Holder.enabled == true\n"
                "set Parent/Child Holder.enabled false\n"
                "expect get Parent/Child Holder.enabled == false\n"
                "expect playing Horn == false\nexpect plays Horn == 0\n"
                "call Horn AudioSource.Play\ncall Horn AudioSource.Play\n"
                "expect playing Horn == true\nexpect plays Horn == 2\n"
                "call Horn AudioSource.Stop\nexpect playing Horn == false\n"),
            0)
      << out.str();
  // Reads the component directly, so the check does not rest on the console's own query.
  EXPECT_FALSE(objectAt(*engine, "Parent/Child").getComponent<Holder>()->enabled());
  EXPECT_EQ(run("get Parent Transform.pos\n"), 2);
  EXPECT_THAT(out.str(), HasSubstr("Transform has no field 'pos' (fields: position, rotation, localPosition, "
                                   "localRotation, localScale)"));
}

TEST_F(ConsoleRun, WaitUntilRunsFramesUntilTheConditionOrTheTimeOut) {
  loadScene(*engine, R"({"objects": [{"name": "A", "components": [{"type": "Holder"}]}]})");
  EXPECT_EQ(run("wait-until 5 time >= 2\n"), 0) << out.str();
  // The wait ends at the first frame in which the condition holds, so it can overshoot by up to
  // one frame.
  EXPECT_NEAR(engine->time(), 2.0, 1.0 / 60.0 + 1e-9);
  const std::uint64_t frames = engine->clock().frameCount;
  EXPECT_EQ(run("wait-until 0 time >= 1\n"), 0) << "a condition that holds runs no frame";
  EXPECT_EQ(engine->clock().frameCount, frames);
  // Running out of time is status 1, like any expectation that does not hold. The limit counts
  // from the start of this wait, so the clock goes from 2 to 3.
  EXPECT_EQ(run("wait-until 1 get A Holder.count == 3\n"), 1);
  EXPECT_THAT(out.str(), HasSubstr("t.qms:3: waited 1 s of game time for get A Holder.count == 3: expected 3, found 0"));
  EXPECT_NEAR(engine->time(), 3.0, 1.0 / 60.0 + 1e-9);
  SetUp();
  loadScene(*engine, R"({"objects": []})");
  // Here the status is 2: with the clock stopped neither the condition nor the time limit could
  // ever be reached, so the wait is refused instead of running for ever.
  EXPECT_EQ(run("timescale 0\nwait-until 1 time > 5\n"), 2);
  EXPECT_THAT(out.str(), HasSubstr("the game clock is stopped (time scale 0)"));
}

TEST_F(ConsoleRun, LetRemembersAValueForLaterLines) {
  loadScene(*engine, R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 4, "label": "a b"}]}]})");
  // The count goes from 4 to 5, so $before+1 matches it. The last line fails because what follows
  // the sign must be a single number, and 0.5+1.5 is not.
  EXPECT_EQ(run("let before get A Holder.count\n"
                "let text get A Holder.label\n"
                "call A Holder.Bump\n"
                "expect get A Holder.count == $before+1\n"
                "expect get A Holder.count != $before\n"
                "expect get A Holder.count > $before\n"
                "expect get A Holder.count == $before-0.5+1.5\n"),
            2)
      << "an offset is one number";
  EXPECT_THAT(out.str(), HasSubstr("t.qms:7: the amount after $before must be a number, found '0.5+1.5'"));
  SetUp();
  loadScene(*engine, R"({"objects": [{"name": "A", "components": [{"type": "Holder", "label": "a b"}]}]})");
  // A value with a space still counts as one word when $text stands for it, so the set gets "a b"
  // whole. Inside quotes the name is not replaced, as the echo shows.
  EXPECT_EQ(run("let text get A Holder.label\nset A Holder.label $text\nexpect get A Holder.label == $text\n"
                "echo \"$text\" $text\n"),
            0)
      << out.str();
  EXPECT_THAT(out.str(), HasSubstr("$text a b"));
  EXPECT_EQ(run("expect get A Holder.count == $cuont\n"), 2);
  EXPECT_THAT(out.str(), HasSubstr("no value named 'cuont' (remember one with 'let cuont <query>')"));
  // A minus sign cannot be part of a name, since after a name it begins an offset, as in
  // $before-0.5.
  EXPECT_EQ(run("let 9-lives frame\n"), 2);
  EXPECT_THAT(out.str(), HasSubstr("a name for let is letters, digits and '_', found '9-lives'"));
}

TEST_F(ConsoleRun, EnumerationsCompareByNameOrNumber) {
  EXPECT_EQ(runOnMenu("set MConstants.CurrentGameMode 1\n"
                      "expect get MConstants.CurrentGameMode == LEVEL\n"
                      "expect get MConstants.CurrentGameMode == 1\n"
                      "expect get MConstants.CurrentGameMode != 2\n"
                      "expect get MConstants.CurrentGameMode == 2\n"),
            1);
  // An expectation written as a number is answered with a number, not with the name.
  EXPECT_THAT(out.str(), HasSubstr("t.qms:6: expected 2, found 1"));
}

TEST_F(ConsoleRun, AnalyticsEventsOfTheRunAreQueries) {
  loadScene(*engine, R"({"objects": []})");
  // The events are sent through the engine's own service, so the queries see what game code would
  // have recorded.
  AnalyticsService& analytics = engine->system<AnalyticsService>();
  (void)analytics.customEvent("level_start", {{"level_index", "3"}});
  (void)analytics.customEvent("garage_open", {});
  (void)analytics.customEvent("level_start", {{"level_index", "4"}});
  // Without a name event-count counts every event. A name that never occurred gives 0, not an
  // error. events keeps the order in which they were sent.
  EXPECT_EQ(run("expect event-count == 3\n"
                "expect event-count level_start == 2\n"
                "expect event-count level_complete == 0\n"
                "expect events garage_open == [{\"event\": \"garage_open\", \"params\": {}}]\n"
                "events level_start\n"),
            0)
      << out.str();
  EXPECT_THAT(out.str(), HasSubstr(R"([{"event":"level_start","params":{"level_index":"3"}},)"
                                   R"({"event":"level_start","params":{"level_index":"4"}}])"));
}

TEST_F(ConsoleRun, PureHelpersAndReturnRequestsAreStatic) {
  // A Type.operation without an object path calls a static operation. The time format needs its
  // quotes, because a word that starts with # would begin a comment. 75.5 seconds become 1:15 with
  // the fraction dropped, and 400 degrees lose a full turn and give 40, which lies between -20 and
  // 80.
  EXPECT_EQ(runOnMenu("expect call GameOverMenuManager.FloatToTime 75.5 \"#0:00\" == \"1:15\"\n"
                      "expect call OrbitCameraMenu.ClampAngle 400 -20 80 == 40\n"
                      "set MainMenuManager.isGoToGrage true\n"
                      "expect get MainMenuManager.isGoToGrage == true\n"
                      "call MainMenuManager.ResetReturnRequests\n"
                      "expect get MainMenuManager.isGoToGrage == false\n"),
            0)
      << out.str();
  // The same kinds of failure as for operations of an object, but the message says that the class
  // was searched for a static one. A path without an operation gets the usage line.
  const MessageCase cases[] = {
      {"call OrbitCameraMenu.Clamp 1 2 3", 2,
       "OrbitCameraMenu has no static operation 'Clamp' (operations: ClampAngle)"},
      {"call OrbitCameraMenu.ClampAngle 1", 2, "OrbitCameraMenu.ClampAngle takes 3 argument(s), given 1"},
      {"call Canvas/Play", 2, "usage: call <path> <Type>.<op> [args...]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runOnMenu(c.line), c.status) << c.line;
    EXPECT_THAT(out.str(), StartsWith("t.qms:2: " + std::string(c.message))) << c.line;
  }
  resetStatics();
}

TEST_F(ConsoleRun, DumpListsShownObjectsWithTheirTextsAndTheStatics) {
  // Neither load nor frames prints anything, so the output is the dump alone and parses as one
  // JSON value.
  ASSERT_EQ(run("load ConsoleMenu\nframes 2\ndump\n"), 0);
  const Value dump = Value::parseJson(out.str());
  EXPECT_EQ(*dump.find("scene"), Value("ConsoleMenu"));
  EXPECT_EQ(*dump.find("frame"), Value(2));
  EXPECT_EQ(*dump.find("statics")->find("MConstants")->find("CurrentGameMode"), Value("TRUCK_PARKING"));
  std::vector<std::string> paths;
  for (const Value& o : dump.find("objects")->asArray()) paths.push_back(o.find("path")->asString());
  // The Timer Panel and the Clock inside it are hidden and therefore left out. A parent comes
  // before its children, which the indices below rely on.
  EXPECT_THAT(paths, ElementsAreArray({"Canvas", "Canvas/Title", "Canvas/Play", "Canvas/Locked", "Canvas/Broken"}));
  EXPECT_EQ(*dump.find("objects")->asArray()[1].find("text"), Value("Quillmoor"));
  // find() gives a null pointer for an absent key: an object that shows no text has no text entry,
  // not an empty one.
  EXPECT_EQ(dump.find("objects")->asArray()[0].find("text"), nullptr);
}

TEST_F(ConsoleRun, DumpOfOneObjectHasEveryComponentField) {
  ASSERT_EQ(run("load ConsoleMenu\ndump Canvas/Locked\n"), 0);
  const Value dump = Value::parseJson(out.str());
  EXPECT_EQ(*dump.find("path"), Value("Canvas/Locked"));
  EXPECT_EQ(*dump.find("tag"), Value("MenuButton"));
  // Unlike the full dump, a dump of one object lists its components, each with its type and its
  // fields side by side.
  const auto& components = dump.find("components")->asArray();
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(*components[0].find("type"), Value("Button"));
  EXPECT_EQ(*components[0].find("interactable"), Value(false));
  // An empty list of actions is written as an empty array, so the field can be told from one that
  // does not exist.
  EXPECT_EQ(*components[0].find("onClick"), Value::array());
  EXPECT_EQ(*components[1].find("text"), Value("Locked"));
}

TEST_F(ConsoleRun, AScriptStopsAtItsFirstFailureUnlessKeepingGoing) {
  const std::string script = "echo one\nbogus\necho two\nexpect frame == 9\nquit\necho three\n";
  EXPECT_EQ(run(script), 2);
  EXPECT_EQ(out.str(), "one\nt.qms:2: unknown command 'bogus' (try 'help')\n");

  SetUp();
  console->setKeepGoing(true);
  console->setPrompt(true);
  EXPECT_EQ(run(script), 2);  // the first failure's status
  // quit ends the script even when failures do not, so the last echo is not reached.
  EXPECT_TRUE(console->quitRequested());
  // A prompt is printed for each line read. The fifth belongs to quit, which prints nothing after
  // it.
  EXPECT_EQ(out.str(),
            "> one\n> t.qms:2: unknown command 'bogus' (try 'help')\n> two\n> t.qms:4: expected 9, found 0\n> ");
}

TEST_F(ConsoleRun, QueriesPrintCompactJsonAndCallsOnlyARealResult) {
  // echo joins its words with single spaces, so the extra ones are lost; quotes would keep them.
  // The call prints true because click returns a value.
  EXPECT_EQ(run("load ConsoleMenu\n"
                "label Canvas/Title\n"
                "shown Canvas/Play\n"
                "scene\n"
                "frame\n"
                "count-tag MenuButton\n"
                "get MConstants.CurrentLevelNumber\n"
                "call Canvas/Play Button.click\n"
                "echo  spaced   out \n"),
            0);
  EXPECT_EQ(out.str(), "\"Quillmoor\"\ntrue\n\"ConsoleMenu\"\n0\n3\n1\ntrue\nspaced out\n");
}

}  // namespace
}  // namespace qm::test
