// The promotion owner and Promodata.Gd: the first run, clicks that last, and an
// unreadable file.

#include "monetisation/PromoDataController.h"
#include "platform/core/engine.h"
#include "platform/save/save_file.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The reference points into the engine, so it is good only while that engine lives. The owner has
// loaded or created its file by the time this returns; no frame needs to run first.
PromoDataController& createOwner(Engine& engine) {
  SceneObject& o = engine.instantiate(engine.templateAsset("TestPromoOwner"));
  return *o.getComponent<PromoDataController>();
}

// Decodes the file without going through the controller, so a test compares what is on disk with
// what the owner holds in memory.
PromoDataSrialized readPromo(const fs::path& file) {
  return nrbf::decode(readWholeFile(file), PromoDataSrialized::recordType());
}

// Walking the list passes over null entries, so the result can be shorter than the list: game,
// null, game gives two flags.
std::vector<bool> clicked(const PromoDataSrialized& p) {
  std::vector<bool> out;
  for (const PromoDataSerializeableScript& s : p.PromoListList) out.push_back(s.isPromoClicked);
  return out;
}

TEST(PromoData, FirstRunCreatesTheFileWithTheDefaultList) {
  auto engine = makeEngine();
  const fs::path file = engine->dataDirectory() / "Promodata.Gd";
  PromoDataController& owner = createOwner(*engine);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(PromoDataController::Instance.get(), &owner);
  const PromoDataSrialized saved = readPromo(file);
  EXPECT_EQ(saved, owner.playerData);
  ASSERT_EQ(saved.PromoListList.size(), 3u);
  EXPECT_EQ(saved.PromoListList[0], (PromoDataSerializeableScript{1, "https://example.com/one", false}));
  EXPECT_EQ(saved.PromoListList[2].gameLink, "https://example.com/three");
  EXPECT_EQ(clicked(saved), (std::vector<bool>{false, true, false})) << "as the designer set them";
}

TEST(PromoData, ClickedGamesStayClickedAfterARestart) {
  // Both engines share this directory. The inner block destroys the first one before the second
  // starts, so only the file can carry the click over.
  const fs::path dir = freshDataDir();
  {
    auto engine = makeEngineOn(dir);
    PromoDataController& owner = createOwner(*engine);
    // The defaults are false, true, false. Marking entry 0 makes true, true, false, which a reload
    // of the defaults could not produce.
    owner.playerData.PromoListList[0].isPromoClicked = true;
    owner.Save();
  }
  auto engine = makeEngineOn(dir);
  PromoDataController& owner = createOwner(*engine);
  EXPECT_EQ(clicked(owner.playerData), (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "Path " + (dir / "Promodata.Gd").string()));
}

TEST(PromoData, AListWithNullEntriesLoadsAsItIsAndKeepsItsClicks) {
  // The runtime's list may hold nulls; such a file is no damaged one.
  const fs::path dir = freshDataDir();
  PromoDataSrialized written;
  written.PromoListList.add(PromoDataSerializeableScript{1, "https://example.com/one", true});
  written.PromoListList.append(nullptr);
  written.PromoListList.add(PromoDataSerializeableScript{3, "https://example.com/three", true});
  writeFileAtomically(dir / "Promodata.Gd", nrbf::encode(PromoDataSrialized::recordType(), written));
  auto engine = makeEngineOn(dir);
  PromoDataController& owner = createOwner(*engine);
  // Compares the lists with their null entry included, which the flags on the next line cannot
  // show.
  EXPECT_EQ(owner.playerData, written);
  EXPECT_EQ(clicked(owner.playerData), (std::vector<bool>{true, true})) << "not the defaults' false, true, false";
  EXPECT_EQ(engine->log().count(LogLevel::Warning), 0u);
  owner.Save();
  EXPECT_EQ(readPromo(dir / "Promodata.Gd"), written) << "the null entry is written back";
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("unreadable"), std::string::npos) << e.path();
}

TEST(PromoData, AForeignFileIsKeptAsideAndTheDefaultsAreUsed) {
  const fs::path dir = freshDataDir();
  const std::vector<std::uint8_t> profile = readWholeFile(testDataDir() / "saves/profile-typical.Gd");
  // The temporary stream is flushed and closed at the end of this statement, so the bytes are on
  // disk before the engine starts. Binary mode keeps them unchanged for the comparison below.
  std::ofstream(dir / "Promodata.Gd", std::ios::binary)
      .write(reinterpret_cast<const char*>(profile.data()), static_cast<std::streamsize>(profile.size()));
  auto engine = makeEngineOn(dir);
  PromoDataController& owner = createOwner(*engine);
  EXPECT_EQ(clicked(owner.playerData), (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "a PromoDataSrialized object was expected"));
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    // The text after the dash is not fixed, so only the prefix is compared; rfind with position 0
    // matches at the start of the name alone. Exactly one such copy must exist, byte for byte
    // equal to the foreign file.
    if (e.path().filename().string().rfind("Promodata.Gd.unreadable-", 0) == 0) {
      ++aside;
      EXPECT_EQ(readWholeFile(e.path()), profile);
    }
  }
  EXPECT_EQ(aside, 1);
}

}  // namespace
}  // namespace qm::test
