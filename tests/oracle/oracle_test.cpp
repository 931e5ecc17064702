// Our reader and writer against the runtime's binary formatter (Debian's mono),
// both ways: files it wrote in its different styles read as it meant them and
// write back byte for byte as it writes them, and files we wrote read in it and
// come out of it unchanged. Oracle.cs says what its cases hold.

#include "monetisation/PromoDataController.h"
#include "platform/core/engine.h"
#include "platform/save/record_value.h"
#include "platform/save/save_file.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

#ifdef QM_ORACLE_DIR

// The oracle is a separate process that shares nothing with the test but the files in dir. A
// failed ASSERT leaves only this helper, so the calling test carries on.
void runOracle(const std::string& command, const fs::path& dir) {
  const ProcessResult r =
      runProcess({QM_MONO, std::string(QM_ORACLE_DIR) + "/Oracle.exe", command, dir.string()}, dir / "oracle.log");
  ASSERT_EQ(r.status, 0) << "mono Oracle.exe " << command << ": " << r.output;
}

// Same members and values; numbers compare at single precision, since the runtime
// prints floats its own way.
void expectSameJson(const Value& a, const Value& b, const std::string& where) {
  // Numbers come before the kind check, since one side may hold 1 and the other 1.0. Two integers
  // compare exactly. Otherwise both go through float: 0.1 and 0.10000000149 differ as doubles but
  // are the same float.
  if (a.isNumber() && b.isNumber()) {
    if (a.isInt() && b.isInt()) {
      EXPECT_EQ(a.asInt(), b.asInt()) << where;
    } else {
      EXPECT_EQ(static_cast<float>(a.asDouble()), static_cast<float>(b.asDouble())) << where;
    }
    return;
  }
  // The kinds must agree before asArray or asObject is called on both sides below.
  ASSERT_EQ(a.kindName(), b.kindName()) << where << ": " << a.toJson() << " vs " << b.toJson();
  if (a.isArray()) {
    // The sizes must match before the loop indexes both arrays by the same i.
    ASSERT_EQ(a.asArray().size(), b.asArray().size()) << where;
    for (std::size_t i = 0; i < a.asArray().size(); ++i)
      expectSameJson(a.asArray()[i], b.asArray()[i], where + "[" + std::to_string(i) + "]");
  } else if (a.isObject()) {
    ASSERT_EQ(a.asObject().size(), b.asObject().size()) << where;
    for (std::size_t i = 0; i < a.asObject().size(); ++i) {
      // Members are compared by position, so a different order fails too. The path grows with each
      // level, as in "profile-typical.CarsList[0]", so that a failure names the exact spot.
      EXPECT_EQ(a.asObject()[i].first, b.asObject()[i].first) << where;
      expectSameJson(a.asObject()[i].second, b.asObject()[i].second, where + "." + a.asObject()[i].first);
    }
  } else {
    EXPECT_EQ(a, b) << where;
  }
}

// The "check" command leaves its results beside each file, with the suffix added to the full name:
// played-profile.Gd gives played-profile.Gd.json, or played-profile.Gd.error when reading failed.
// On an error the failure is recorded here and a null Value comes back.
Value monoJson(const fs::path& file) {
  const fs::path error = file.string() + ".error";
  if (fs::exists(error)) {
    const auto text = readWholeFile(error);
    ADD_FAILURE() << file.filename() << ": the runtime could not read it: " << std::string(text.begin(), text.end());
    return Value();
  }
  const auto text = readWholeFile(file.string() + ".json");
  return Value::parseJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

// The three numbers a runtime list carries into the file. Capacity is the length of its item array
// and version counts its changes, so both have to survive decoding for the bytes to come out the
// same.
struct ListState {
  std::size_t size;
  std::int32_t capacity;
  std::int32_t version;
};

void expectList(const nrbf::RecordListBase& l, ListState want, const char* what) {
  EXPECT_EQ(l.size(), want.size) << what;
  EXPECT_EQ(l.capacity(), want.capacity) << what;
  EXPECT_EQ(l.version(), want.version) << what;
}

// "write" makes the runtime's files, then "check" reads them back and leaves its JSON and its own
// rewritten copy. Our decoder is held against the JSON, and our encoder against both the first
// file and the copy.
TEST(Oracle, FilesTheRuntimeWroteReadAsMeantAndWriteBackAsItWritesThem) {
  const fs::path dir = freshDataDir();
  runOracle("write", dir);
  runOracle("check", dir);

  struct ProfileCase {
    const char* file;
    // Only a typed file must equal our output byte for byte. For the others the runtime's
    // rewritten copy is the sole reference.
    bool typed;
    ListState cars, environments;
  };
  // Five plain additions give {5, 8, 5}: the array grows from 4 to 8 slots and the version rises
  // by one each time. In profile-capacity the unused slots number 261 - 5 = 256 and 259 - 4 = 255,
  // on either side of the largest run of nulls that a one-byte count can hold.
  const ProfileCase profiles[] = {
      {"profile-typical", true, {5, 8, 5}, {4, 4, 4}},
      {"profile-untyped", false, {5, 8, 5}, {4, 4, 4}},
      {"profile-capacity", true, {5, 261, 7}, {4, 259, 4}},
      {"profile-empty", true, {0, 0, 0}, {0, 0, 0}},
      {"profile-shared", true, {4, 4, 4}, {4, 4, 4}},
  };
  for (const ProfileCase& c : profiles) {
    SCOPED_TRACE(c.file);
    const fs::path file = dir / (std::string(c.file) + ".Gd");
    const std::vector<std::uint8_t> bytes = readWholeFile(file);
    const auto& type = PlayerDataSerializeable::recordType();
    PlayerDataSerializeable p;
    // A file that cannot be decoded fails its own case and the loop goes on to the next one.
    try {
      p = nrbf::decode(bytes, type);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    expectList(p.CarsList, c.cars, "CarsList");
    expectList(p.envioronmentList, c.environments, "envioronmentList");
    expectSameJson(nrbf::toValue(type, p), monoJson(file), c.file);
    const std::vector<std::uint8_t> ours = nrbf::encode(type, p);
    if (c.typed) {
      EXPECT_TRUE(ours == bytes) << "not byte for byte what the runtime wrote";
    }
    EXPECT_TRUE(ours == readWholeFile(file.string() + ".roundtrip")) << "not what the runtime writes for this graph";
  }

  struct PromoCase {
    const char* file;
    bool typed;
    ListState games;
  };
  // Null entries count towards the size, so the two promo-nulls files still have five games.
  const PromoCase promos[] = {
      {"promo-unicode", true, {6, 8, 6}},
      {"promo-untyped", false, {6, 8, 6}},
      {"promo-three", true, {3, 4, 3}},
      {"promo-empty", true, {0, 0, 0}},
      {"promo-nulls", true, {5, 8, 5}},
      {"promo-nulls-untyped", false, {5, 8, 5}},
  };
  for (const PromoCase& c : promos) {
    SCOPED_TRACE(c.file);
    const fs::path file = dir / (std::string(c.file) + ".Gd");
    const std::vector<std::uint8_t> bytes = readWholeFile(file);
    const auto& type = PromoDataSrialized::recordType();
    PromoDataSrialized p;
    try {
      p = nrbf::decode(bytes, type);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    expectList(p.PromoListList, c.games, "PromoListList");
    expectSameJson(nrbf::toValue(type, p), monoJson(file), c.file);
    const std::vector<std::uint8_t> ours = nrbf::encode(type, p);
    if (c.typed) {
      EXPECT_TRUE(ours == bytes) << "not byte for byte what the runtime wrote";
    }
    EXPECT_TRUE(ours == readWholeFile(file.string() + ".roundtrip")) << "not what the runtime writes for this graph";
  }

  // The same truck listed three times is one object, as the runtime made it.
  const PlayerDataSerializeable shared =
      nrbf::decode(readWholeFile(dir / "profile-shared.Gd"), PlayerDataSerializeable::recordType());
  // entry() is compared for identity here, not for equal values: places 0, 1 and 3 must share one
  // object, and place 2 must be another.
  EXPECT_EQ(shared.CarsList.entry(0), shared.CarsList.entry(1));
  EXPECT_EQ(shared.CarsList.entry(0), shared.CarsList.entry(3));
  EXPECT_NE(shared.CarsList.entry(0), shared.CarsList.entry(2));
  // Strings beyond ASCII and the null string.
  const PromoDataSrialized unicode =
      nrbf::decode(readWholeFile(dir / "promo-unicode.Gd"), PromoDataSrialized::recordType());
  // The literal is split after \xBC because a hex escape takes as many hex digits as follow, and
  // the b and e of "ber" would be read as part of it.
  EXPECT_EQ(unicode.PromoListList[0].gameLink, "https://example.com/\xC3\xBC" "ber?q=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  // A null string and an empty one are different records in the file, so entry 1 must have no
  // value while entry 2 holds "".
  EXPECT_FALSE(unicode.PromoListList[1].gameLink.has_value());
  EXPECT_EQ(unicode.PromoListList[2].gameLink, "");
  // The format stores a string's length in groups of seven bits. 18000 is above 16383, so this one
  // needs a three-byte length.
  EXPECT_EQ(unicode.PromoListList[5].gameLink->size(), 18000u);
  // Null entries stay null, in their places.
  const PromoDataSrialized nulls = nrbf::decode(readWholeFile(dir / "promo-nulls.Gd"), PromoDataSrialized::recordType());
  // Gathered into one vector so that a mismatch prints the whole pattern of nulls.
  std::vector<bool> isNull;
  for (std::size_t i = 0; i < nulls.PromoListList.size(); ++i) isNull.push_back(nulls.PromoListList.isNull(i));
  EXPECT_EQ(isNull, (std::vector<bool>{false, true, true, false, true}));
  EXPECT_TRUE(nulls.PromoListList[0].isPromoClicked);
}

template <class T>
void writeRecord(const fs::path& file, const nrbf::RecordType<T>& type, const T& record) {
  const std::vector<std::uint8_t> bytes = nrbf::encode(type, record);
  writeFileAtomically(file, bytes);
}

TEST(Oracle, TheRuntimeReadsOurFilesAndWritesThemBackUnchanged) {
  const fs::path dir = freshDataDir();
  {
    // A first start of the game with its own default data writes both files.
    EngineConfig cfg;
    cfg.contentDir = contentDir();
    cfg.dataDir = dir;
    Engine engine(cfg);
    engine.instantiate(engine.templateAsset("PlayerDataController"));
    engine.instantiate(engine.templateAsset("PromoDataController"));
    ASSERT_EQ(engine.log().count(LogLevel::Error), 0u);
    // The new names keep "profile" or "promo" in them, which the loop at the end uses to choose
    // the record type.
    fs::rename(dir / "GameState.Gd", dir / "first-start-profile.Gd");
    fs::rename(dir / "Promodata.Gd", dir / "first-start-promo.Gd");
  }
  PlayerDataSerializeable played;
  played.PlayerGold = 0;
  played.Rank = 12;
  played.BestTime = 61.125f;
  // Small enough to be printed with an exponent, which the comparison at single precision has to
  // read back to the same float.
  played.SensivityValue = 1.0e-7f;
  // One object listed twice below. The writer must store it once and refer back to it, or the
  // runtime's copy would differ.
  auto favourite = std::make_shared<PlayerCar>(PlayerCar{2, 400, 90, 4, 0.7f, 0.6f, 0.5f, 0.4f, false, true});
  std::vector<std::shared_ptr<void>> cars = {std::make_shared<PlayerCar>(PlayerCar{1, 0, 10, 1, 0.1f, 0.2f, 0.3f, 0.4f, false, false}),
                                             favourite, favourite};
  // Three entries in 300 slots leave a run of 297 nulls, too long for a one-byte count.
  played.CarsList.assign(std::move(cars), 300, 12);
  played.envioronmentList.add(PlayerEnvironment{1, 0, false});
  writeRecord(dir / "played-profile.Gd", PlayerDataSerializeable::recordType(), played);

  PromoDataSrialized links;
  // A character outside the basic plane, quotes and a backslash, which also have to pass through
  // the JSON unharmed.
  links.PromoListList.add(PromoDataSerializeableScript{1, "\xF0\x9F\x9A\x9A \"truck\" \\ \xC3\xA9", true});
  links.PromoListList.add(PromoDataSerializeableScript{2, std::nullopt, false});
  // 300 is above 127, so the length takes two bytes.
  links.PromoListList.add(PromoDataSerializeableScript{3, std::string(300, 'w'), false});
  links.PromoListList.add(PromoDataSerializeableScript{4, "", true});
  links.PromoListList.add(PromoDataSerializeableScript{-5, "https://example.com/five", false});
  // A null entry in the list itself, unlike the second link, which is an object with a null
  // string.
  links.PromoListList.append(nullptr);
  writeRecord(dir / "links-promo.Gd", PromoDataSrialized::recordType(), links);

  runOracle("check", dir);
  for (const char* name : {"first-start-profile", "first-start-promo", "played-profile", "links-promo"}) {
    SCOPED_TRACE(name);
    const fs::path file = dir / (std::string(name) + ".Gd");
    const std::vector<std::uint8_t> ours = readWholeFile(file);
    const Value mono = monoJson(file);
    // monoJson has already recorded the failure, and there is nothing left to compare.
    if (mono.isNull()) continue;
    EXPECT_TRUE(readWholeFile(file.string() + ".roundtrip") == ours) << "the runtime wrote the graph differently";
    if (std::string(name).find("profile") != std::string::npos) {
      const auto& type = PlayerDataSerializeable::recordType();
      // The runtime's view of the file is compared with our own reading of the same bytes, not
      // with the object first written, so this checks reader and writer together.
      expectSameJson(mono, nrbf::toValue(type, nrbf::decode(ours, type)), name);
    } else {
      const auto& type = PromoDataSrialized::recordType();
      expectSameJson(mono, nrbf::toValue(type, nrbf::decode(ours, type)), name);
    }
  }
}

#else

// Keeps the suite visible as skipped in builds without the oracle.
TEST(Oracle, NeedsMono) { GTEST_SKIP() << "configured with QM_ORACLE_TESTS=OFF"; }

#endif

}  // namespace
}  // namespace qm::test
