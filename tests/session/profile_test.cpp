// The profile owner: the first start, loading, saving, unreadable files and the
// console's Profile fields.

#include "platform/automation/console.h"
#include "platform/core/engine.h"
#include "platform/save/save_file.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Runs the profile's owner against real files, giving each engine a data directory and comparing
// the record in memory with what is on disk. Creating the owner from its template already loads
// the profile, or builds and saves a fresh one, so a test must put its files in place before it
// calls createOwner. Later steps change the record directly or through the console, and only Save
// carries direct changes to disk. PlayerDataController::Instance is shared by the whole process
// and empties when its engine is destroyed.
PlayerDataController& createOwner(Engine& engine) {
  SceneObject& o = engine.instantiate(engine.templateAsset("TestProfileOwner"));
  PlayerDataController* c = o.getComponent<PlayerDataController>();
  if (!c) throw std::runtime_error("no PlayerDataController on the template");
  return *c;
}

// Decodes the file without going through the owner, so comparing the result with playerData tests
// what was really written.
PlayerDataSerializeable readProfile(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = readWholeFile(file);
  return nrbf::decode(bytes, PlayerDataSerializeable::recordType());
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and an
// engine can read it straight away. Existing content is replaced.
void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Directory order is unspecified, so the names are sorted and tests may index them: "GameState.Gd"
// comes before "GameState.Gd.unreadable-...", which it is a prefix of. Hidden files are listed
// too, which lets tests notice leftover temporary files.
std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Profile, FirstStartBuildsTheProfileFromTheDefaultDataAndSavesIt) {
  auto engine = makeEngine();
  const fs::path file = engine->dataDirectory() / "GameState.Gd";
  ASSERT_FALSE(fs::exists(file));
  PlayerDataController& owner = createOwner(*engine);

  ASSERT_TRUE(fs::exists(file)) << "written at once";
  // The owner logs "Path " and the file's name when it reads an existing profile.
  EXPECT_FALSE(engine->log().contains("Path ")) << "there was no file to read";
  EXPECT_EQ(PlayerDataController::Instance.get(), &owner);
  const PlayerDataSerializeable& p = owner.playerData;
  EXPECT_EQ(readProfile(file), p);
  EXPECT_EQ(p.PlayerGold, 250) << "from PlayerData, not the record's 10000";
  EXPECT_EQ(p.PlayerCash, 750) << "from PlayerData, not the record's 100000";
  EXPECT_EQ(p.Rank, 1);
  EXPECT_EQ(p.LastUnlockedLevel, 1);
  EXPECT_EQ(p.LastUnlockedMountainLevel, 1);
  EXPECT_EQ(p.CurrentSelectedVehicle, 1);

  ASSERT_EQ(p.CarsList.size(), 3u);
  EXPECT_EQ(p.CarsList[0], (PlayerCar{1, 0, 100, 0, 0.25f, 0.5f, 0.75f, 0.125f, false, false}));
  EXPECT_EQ(p.CarsList[1], (PlayerCar{2, 300, 200, 3, 1, 1, 1, 1, true, true})) << "configured fully upgraded";
  EXPECT_EQ(p.CarsList[2].ID, 3);
  // As in a .NET List, the first append makes room for four and each append raises the counter by
  // one: three cars give capacity 4 and version 3. Both numbers are part of the saved bytes.
  EXPECT_EQ(p.CarsList.capacity(), 4);
  EXPECT_EQ(p.CarsList.version(), 3) << "filled by appending";
  ASSERT_EQ(p.envioronmentList.size(), 2u);
  EXPECT_EQ(p.envioronmentList[0], (PlayerEnvironment{1, 0, false}));
  EXPECT_EQ(p.envioronmentList[1], (PlayerEnvironment{2, 1200, true}));
}

TEST(Profile, TheOwnerAndItsRecordOutliveSceneLoads) {
  auto engine = makeEngine();
  PlayerDataController& owner = createOwner(*engine);
  // The address is kept, not a copy, because the test is about identity: code holding a reference
  // to the record must still see the live one after a scene load or another Load.
  const PlayerDataSerializeable* record = &owner.playerData;
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  ASSERT_TRUE(PlayerDataController::Instance);
  EXPECT_EQ(&PlayerDataController::Instance->playerData, record);
  owner.Load();
  EXPECT_EQ(&owner.playerData, record) << "loading again keeps the same record object";
}

TEST(Profile, ANewRunReadsWhatWasSavedAndNothingElse) {
  const fs::path dir = freshDataDir();
  {
    // The block ends the first run: its engine and owner are destroyed before the second engine
    // opens the same directory, so values can only travel through the file.
    auto engine = makeEngineOn(dir);
    PlayerDataController& owner = createOwner(*engine);
    owner.playerData.PlayerGold = 4321;
    owner.playerData.CarsList[2].isLocked = false;
    owner.Save();
    owner.playerData.CurrentSelectedVehicle = 3;  // browsing the garage: not saved
  }
  EXPECT_FALSE(PlayerDataController::Instance) << "gone with its engine";
  auto engine = makeEngineOn(dir);
  PlayerDataController& owner = createOwner(*engine);
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "Path " + (dir / "GameState.Gd").string()));
  EXPECT_EQ(owner.playerData.PlayerGold, 4321);
  EXPECT_FALSE(owner.playerData.CarsList[2].isLocked);
  EXPECT_EQ(owner.playerData.CurrentSelectedVehicle, 1) << "the change was never saved";
}

// The file stores a list's capacity and change counter beside its entries. Here two cars sit in
// room for 16 with the counter at 9.
TEST(Profile, ListsLongerThanTheirEntriesLoadAndSaveAsTheyWere) {
  const fs::path dir = freshDataDir();
  PlayerDataSerializeable earlier;
  earlier.PlayerGold = 77;
  earlier.CarsList.assign({std::make_shared<PlayerCar>(PlayerCar{1, 0, 10, 0, 0.5f, 0.5f, 0.5f, 0.5f, false, false}),
                           std::make_shared<PlayerCar>(PlayerCar{2, 5, 10, 0, 0.5f, 0.5f, 0.5f, 0.5f, true, false})},
                          16, 9);
  const std::vector<std::uint8_t> bytes = nrbf::encode(PlayerDataSerializeable::recordType(), earlier);
  writeBytes(dir / "GameState.Gd", bytes);

  auto engine = makeEngineOn(dir);
  PlayerDataController& owner = createOwner(*engine);
  EXPECT_EQ(owner.playerData.CarsList.size(), 2u) << "exactly _size entries";
  EXPECT_EQ(owner.playerData.CarsList.capacity(), 16);
  EXPECT_EQ(owner.playerData.CarsList.version(), 9);
  // Nothing was changed, so saving must reproduce the file byte for byte. Trimming the capacity to
  // 2 or restarting the counter would alter it.
  owner.Save();
  EXPECT_EQ(readWholeFile(dir / "GameState.Gd"), bytes) << "capacity and change counter kept";
}

// Whatever the damage, the owner renames the old file, writes a fresh profile under the usual name
// and logs one reason that names the kept file.
TEST(Profile, AFileThatCannotBeReadIsKeptAsideAndAFreshProfileIsUsed) {
  const std::vector<std::uint8_t> good = readWholeFile(testDataDir() / "saves/profile-typical.Gd");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // Each case fails at a different stage: a valid start that stops after 700 bytes, a readable
  // file holding another type of object, bytes with no valid header, and no bytes at all. The last
  // column is a part of the expected warning.
  const Case cases[] = {
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 700), "the input ends inside"},
      {"a promotion file", readWholeFile(testDataDir() / "saves/promo-three.Gd"), "a PlayerDataSerializeable object"},
      {"text", {'{', '}', '\n'}, "not a SerializedStreamHeader"},
      {"empty", {}, "the input is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = freshDataDir();
    writeBytes(dir / "GameState.Gd", c.bytes);
    auto engine = makeEngineOn(dir);
    PlayerDataController& owner = createOwner(*engine);

    EXPECT_EQ(owner.playerData.PlayerGold, 250) << "a fresh profile from the default data";
    EXPECT_EQ(readProfile(dir / "GameState.Gd"), owner.playerData);
    const std::vector<fs::path> files = filesIn(dir);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "GameState.Gd");
    // Only the start of the name is compared; the rest is left open.
    EXPECT_EQ(files[1].string().rfind("GameState.Gd.unreadable-", 0), 0u) << files[1];
    EXPECT_EQ(readWholeFile(dir / files[1]), c.bytes) << "kept as it was";
    EXPECT_TRUE(engine->log().contains(LogLevel::Warning, c.reason));
    EXPECT_TRUE(engine->log().contains(LogLevel::Warning, files[1].string()));
  }
}

// Opening a pipe for reading normally blocks until someone opens it for writing, and no one does
// here. The owner has to check the kind of file before reading, or this test would hang.
TEST(Profile, APipeInPlaceOfTheFileIsUnreadableAndNothingWaitsForIt) {
  const fs::path dir = freshDataDir();
  ASSERT_EQ(::mkfifo((dir / "GameState.Gd").c_str(), 0600), 0);
  auto engine = makeEngineOn(dir);
  PlayerDataController& owner = createOwner(*engine);
  EXPECT_EQ(owner.playerData.PlayerGold, 250) << "a fresh profile from the default data";
  // A regular file must have taken the pipe's place by now, since this read would wait on a pipe
  // as well.
  EXPECT_EQ(readProfile(dir / "GameState.Gd"), owner.playerData);
  const std::vector<fs::path> files = filesIn(dir);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].string().rfind("GameState.Gd.unreadable-", 0), 0u) << files[1];
  EXPECT_TRUE(fs::is_fifo(dir / files[1])) << "kept as it was";
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "is not a regular file"));
}

// A leftover is a regular file named with a dot, the profile's file name, ".tmp-" and exactly six
// characters.
TEST(Profile, TemporaryFilesOfSavesCutShortAreRemovedAtStartAndNothingElse) {
  const fs::path dir = freshDataDir();
  const std::vector<std::string> leftovers = {".GameState.Gd.tmp-a1B2c3", ".GameState.Gd.tmp-ZZZZZZ"};
  // Each name misses the pattern in one way: five characters, seven characters, no leading dot,
  // another file's name, and an unrelated file.
  const std::vector<std::string> others = {".GameState.Gd.tmp-short", ".GameState.Gd.tmp-abcdefg",
                                           "GameState.Gd.tmp-abcdef", ".Other.Gd.tmp-abcdef", "notes.txt"};
  for (const auto& name : leftovers) writeBytes(dir / name, {1, 2, 3});
  for (const auto& name : others) writeBytes(dir / name, {4});
  // The name fits with its six characters, but a directory is not a save's temporary file and must
  // stay.
  fs::create_directories(dir / ".GameState.Gd.tmp-dir123");
  auto engine = makeEngineOn(dir);
  createOwner(*engine);
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir / ".GameState.Gd.tmp-dir123"));
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "removed 2 temporary file(s) left by an unfinished save"));
}

TEST(Profile, SavingLeavesNoTemporaryFilesAndAFailedSaveChangesNothing) {
  auto engine = makeEngine();
  const fs::path dir = engine->dataDirectory();
  PlayerDataController& owner = createOwner(*engine);
  for (int i = 0; i < 3; ++i) {
    // Three rounds of 10 give the 30 read back below, so the last save has replaced the earlier
    // ones.
    owner.playerData.xpoints += 10;
    owner.Save();
  }
  EXPECT_EQ(filesIn(dir), std::vector<fs::path>{"GameState.Gd"});
  EXPECT_EQ(readProfile(dir / "GameState.Gd").xpoints, 30);

  // Something that is not a file is in the way: the save fails and says so.
  fs::remove(dir / "GameState.Gd");
  // A directory with content cannot be replaced by renaming a file over it, so the save fails at
  // its last step.
  fs::create_directories(dir / "GameState.Gd" / "inside");
  // Leaves only messages from the failing save.
  engine->log().clear();
  owner.Save();
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "Saving the profile to " + (dir / "GameState.Gd").string()));
  // The temporary file is gone after the failure too.
  EXPECT_EQ(filesIn(dir), std::vector<fs::path>{"GameState.Gd"});
  EXPECT_TRUE(fs::exists(dir / "GameState.Gd" / "inside"));
}

// Covers a missing slash, a climb to the parent, a subfolder, a slash alone, "/.." and the empty
// name. The "/.." case shows that a slash followed by text without another slash is not enough.
TEST(Profile, FileNamesThatLeaveTheDataDirectoryAreRefused) {
  for (const char* name : {"GameState.Gd", "/../GameState.Gd", "/saves/GameState.Gd", "/", "/..", ""}) {
    SCOPED_TRACE(name);
    auto engine = makeEngine();
    const fs::path dir = engine->dataDirectory();
    // The name must be set before the owner starts, so it comes as a template override in a scene
    // instead of through createOwner. toJson adds the quotes and any escapes.
    const std::string scene =
        R"({"objects": [{"name": "Owner", "template": "TestProfileOwner",
             "overrides": {"": {"PlayerDataController": {"fileName": )" +
        Value(std::string(name)).toJson() + "}}}}]}";
    loadScene(*engine, scene);
    EXPECT_TRUE(engine->log().contains(LogLevel::Error, "must be '/' followed by a plain file name"));
    // A refused name writes nothing, not even under the default file name.
    EXPECT_TRUE(filesIn(dir).empty());
    EXPECT_FALSE(fs::exists(dir.parent_path() / "GameState.Gd"));
  }
}

TEST(Profile, TheConsoleReadsAndSetsProfileFields) {
  auto engine = makeEngine();
  std::ostringstream out;
  Console console(*engine, out, "profile");

  // Before an owner exists, reading a field gives null while setting one fails with a message.
  ASSERT_TRUE(console.execute("expect get Profile.PlayerGold == null")) << out.str();
  EXPECT_FALSE(console.execute("set Profile.PlayerGold 4000"));
  EXPECT_NE(out.str().find("no PlayerDataController has been created"), std::string::npos) << out.str();

  PlayerDataController& owner = createOwner(*engine);
  // Drops the earlier error so that a failure below prints only its own output.
  out.str("");
  EXPECT_TRUE(console.execute("expect get Profile.PlayerGold == 250")) << out.str();
  EXPECT_TRUE(console.execute("set Profile.PlayerGold 4000")) << out.str();
  EXPECT_EQ(owner.playerData.PlayerGold, 4000);
  EXPECT_TRUE(console.execute("set Profile.SensivityValue 0.3")) << out.str();
  EXPECT_EQ(owner.playerData.SensivityValue, 0.3f);
  // A list is compared as compact JSON text, with its keys in this order.
  EXPECT_TRUE(console.execute(R"(expect get Profile.envioronmentList == "[{\"ID\":1,\"UnlockPrice\":0,\"isLocked\":false},{\"ID\":2,\"UnlockPrice\":1200,\"isLocked\":true}]")"))
      << out.str();
  // Setting a list replaces it whole: two entries become one, and the UnlockPrice left out reads
  // as 0.
  EXPECT_TRUE(console.execute(R"(set Profile.envioronmentList "[{\"ID\":9,\"isLocked\":true}]")")) << out.str();
  ASSERT_EQ(owner.playerData.envioronmentList.size(), 1u);
  EXPECT_EQ(owner.playerData.envioronmentList[0], (PlayerEnvironment{9, 0, true}));
  // Above 2147483647, the largest signed 32-bit value. The command is refused and Rank keeps its 1
  // instead of wrapping.
  EXPECT_FALSE(console.execute("set Profile.Rank 3000000000"));
  EXPECT_EQ(owner.playerData.Rank, 1);
}

}  // namespace
}  // namespace qm::test
