// Saved replays and tournaments in a temporary save folder: saving, listing,
// loading and deleting, writes that fail and keep the old file, refused
// tournament files, the racer order of a resumed tournament and the files
// screen played with keys.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "race/race.h"
#include "tests/frontend/menufixture.h"

namespace {

using menuscript::kGap;

class SavedFiles : public ScriptedFrontEnd {
protected:
    void SetUp() override {
        ScriptedFrontEnd::SetUp();
        frontfixture::useDataFolder(settings.path() + "/", save.path() + "/");
        Fe_LoadFonts();
        Mouse_PrepareMenu(nullptr);
        Menu_gBackground = loadshapes((frontfixture::dataFolder() + "/fedata/pc/screens/main.qfs").c_str(), 0);
        // "replay.rpy" lies in the working folder when no per-user folder maps it.
        work.emplace(last.path());
        Dialog_gTimeout = 2;
        GameSetup_gData = {};
        Front_gReplayViewing = 0;
        std::memset(running, 0, sizeof running);
        Stattool_gCurTournament = nullptr;
        // The clock runs for the message boxes.
        script.start();
    }
    void TearDown() override {
        script.stop();
        Stattool_gCurTournament = nullptr;
        work.reset();
        Menu_gBackgroundName = nullptr;
        ScriptedFrontEnd::TearDown();
    }

    // A replay of a race of the default settings that ends at the tick.
    static void recordReplay(int32_t endTick) {
        Front_DefaultSettings();
        ASSERT_EQ(GameSetup_Apply(Front_FillDataStream(MinFront_NewDataStream())), 1);
        std::memset(&Replay_gImage, 0, sizeof Replay_gImage);
        Replay_gState = kReplayRecording;
        Replay_gWork = {};
        Sim_gTick = endTick;
        Replay_Save();
        GameSetup_gData.gameMode = 0;
    }
    std::string lastReplay() const { return testsupport::readFile(last.file("replay.rpy")); }
    std::string saved(const std::string &name) const { return testsupport::readFile(save.file(name)); }
    bool exists(const std::string &name) const {
        struct stat st;
        return stat(save.file(name).c_str(), &st) == 0;
    }
    std::set<std::string> listed(const char *pattern, const char *first = nullptr) {
        FilesList files;
        const int32_t count = Files_List(pattern, &files, first);
        std::set<std::string> out(files.list, files.list + count);
        EXPECT_EQ(files.list[count], nullptr);
        EXPECT_EQ(out.size(), size_t(count));
        return out;
    }
    // A running tournament with the current settings in it.
    void startTournament() {
        storele16(running, kTournamentFileSize);
        std::memcpy(running + kTournamentSettingsOffset, &Front_gSettings, sizeof(FeSettings));
        Stattool_gCurTournament = reinterpret_cast<StatTournament *>(running);
    }
    std::vector<uint8_t> tournamentFile() {
        std::vector<uint8_t> image(running, running + kTournamentFileSize);
        std::memcpy(image.data() + kTournamentSettingsOffset, &Front_gSettings, sizeof(FeSettings));
        return image;
    }

    testsupport::TempDir save, last;
    std::optional<testsupport::ScopedCwd> work;
    alignas(8) uint8_t running[kTournamentFileSize];
};

TEST_F(SavedFiles, ReplaysAreSavedListedLoadedAndDeletedByName) {
    recordReplay(100);
    const std::string first = lastReplay();
    ASSERT_EQ(first.size(), size_t(kReplayImageSize));
    EXPECT_EQ(Replay_SaveCopy("monza"), 1);
    EXPECT_EQ(saved("monza.rpy"), first);
    recordReplay(200);
    EXPECT_EQ(Replay_SaveCopy("spa"), 1);
    EXPECT_EQ(listed("*.rpy"), (std::set<std::string>{"monza", "spa"}));
    EXPECT_EQ(listed("*.rpy", "Last race"), (std::set<std::string>{"Last race", "monza", "spa"}));
    EXPECT_EQ(listed("*.tou"), std::set<std::string>{});

    // Loading a copy makes it the last replay and asks for its playback.
    EXPECT_EQ(Replay_UseFile("monza"), 1);
    EXPECT_EQ(lastReplay(), first);
    EXPECT_EQ(GameSetup_gData.gameMode, kReplayPlaying);
    EXPECT_FALSE(exists("monza.rpy.tmp"));
    // The last race itself plays without a copy.
    GameSetup_gData.gameMode = 0;
    EXPECT_EQ(Replay_UseFile(""), 1);
    EXPECT_EQ(GameSetup_gData.gameMode, kReplayPlaying);
    EXPECT_EQ(lastReplay(), first);
}

TEST_F(SavedFiles, MissingDamagedOrUnsafeFilesChangeNothing) {
    recordReplay(100);
    const std::string kept = lastReplay();
    testsupport::writeFile(save.file("short.rpy"), std::string(1000, 'x'));
    for (const char *name : {"nothing", "short", "../replay", "a/b", "", "..", "a.b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Replay_UseFile(name[0] ? name : "x y"), 0);
        EXPECT_EQ(lastReplay(), kept);
        EXPECT_EQ(GameSetup_gData.gameMode, 0);
    }
    for (const char *name : {"../escape", "a\\b", "x:y", "seventeen-letters", ""})
        EXPECT_EQ(Replay_SaveCopy(name), 0) << name;
    EXPECT_FALSE(exists("../escape.rpy"));
    EXPECT_EQ(listed("*.rpy"), std::set<std::string>{"short"});
    // Without a last replay there is nothing to copy.
    std::remove(last.file("replay.rpy").c_str());
    EXPECT_EQ(Replay_SaveCopy("empty"), 0);
    EXPECT_FALSE(exists("empty.rpy"));
}

TEST_F(SavedFiles, AFailingWriteKeepsTheOldFile) {
    recordReplay(100);
    ASSERT_EQ(Replay_SaveCopy("keep"), 1);
    const std::string old = saved("keep.rpy");
    recordReplay(300);
    // A folder where the temporary file would go makes the write fail.
    ASSERT_EQ(mkdir(save.file("keep.rpy.tmp").c_str(), 0700), 0);
    EXPECT_EQ(Replay_SaveCopy("keep"), 0);
    EXPECT_EQ(saved("keep.rpy"), old);

    // The same for the last replay when a copy is loaded.
    const std::string current = lastReplay();
    ASSERT_EQ(mkdir(last.file("replay.rpy.tmp").c_str(), 0700), 0);
    EXPECT_EQ(Replay_UseFile("keep"), 0);
    EXPECT_EQ(lastReplay(), current);
    EXPECT_EQ(GameSetup_gData.gameMode, 0);

    startTournament();
    ASSERT_EQ(mkdir(save.file("cup.tou.tmp").c_str(), 0700), 0);
    EXPECT_EQ(Tournament_Save("cup"), 0);
    EXPECT_FALSE(exists("cup.tou"));
}

TEST_F(SavedFiles, TheListKeepsWholeNamesAndHoldsAtMost250) {
    for (const char *name : {"sixteen-letters1.rpy", "seventeen-letters.rpy", "a.b.rpy", "UPPER.rpy", "x.rpyy"})
        testsupport::writeFile(save.file(name), "r");
    ASSERT_EQ(mkdir(save.file("dir.tou").c_str(), 0700), 0);
    // Longer names are left out rather than cut into another file's name.
    EXPECT_EQ(listed("*.rpy"), (std::set<std::string>{"sixteen-letters1", "UPPER"}));
    // Listed by name whatever the order found, the first text first.
    for (const char *name : {"delta.rpy", "Bravo.rpy", "alpha.rpy", "charlie.rpy"})
        testsupport::writeFile(save.file(name), "r");
    FilesList sorted;
    ASSERT_EQ(Files_List("*.rpy", &sorted, "Last race"), 7);
    const std::vector<std::string> order(sorted.list, sorted.list + 7);
    EXPECT_EQ(order, (std::vector<std::string>{"Last race", "alpha", "Bravo", "charlie", "delta", "sixteen-letters1",
                                               "UPPER"}));

    for (int32_t i = 0; i < 260; ++i)
        testsupport::writeFile(save.file("t" + std::to_string(i) + ".tou"), "t");
    FilesList files;
    EXPECT_EQ(Files_List("*.tou", &files, nullptr), kFilesSlots);
    EXPECT_EQ(Files_List("*.tou", &files, "first"), kFilesSlots);
    EXPECT_STREQ(files.list[0], "first");
    EXPECT_EQ(files.list[kFilesSlots], nullptr);
}

TEST_F(SavedFiles, ASavedTournamentResumesWithTheSettingsOfTheMomentItWasSaved) {
    Front_gSettings.raceType = 1;
    startTournament();
    static constexpr int16_t kPoints[8] = {30, 12, 0, 25, 12, 0, 4, 46};
    for (int32_t i = 0; i < 8; ++i)
        storele16(running + kTournamentPointsOffset + 2 * i, uint16_t(kPoints[i]));
    storele16(running + kTournamentTracksDoneOffset, 3);
    running[kTournamentTrackBitsOffset] = 0x13;
    // Settings changed since the start are what the file keeps.
    Front_gSettings.trackSlot = 4;
    Front_gSettings.p1Car = 6;
    Front_gSettings.p1CarColour[6] = 2;
    Front_gSettings.physicsMode = 2;
    Front_gSettings.units = 0;
    EXPECT_EQ(Tournament_Save("cup"), 1);
    const std::string file = saved("cup.tou");
    ASSERT_EQ(file.size(), size_t(kTournamentFileSize));
    EXPECT_EQ(std::memcmp(file.data() + kTournamentSettingsOffset, &Front_gSettings, sizeof(FeSettings)), 0);
    EXPECT_EQ(listed("*.tou"), std::set<std::string>{"cup"});

    // Another game in between; the loaded one takes the saved fields back.
    const uint8_t language = Front_gSettings.language;
    Front_DefaultSettings();
    Front_gSettings.raceType = 0;
    Front_gSettings.language = language;
    Stattool_ClearTournament();
    Stattool_gCurTournament = reinterpret_cast<StatTournament *>(running);
    std::memset(running, 0, sizeof running);
    EXPECT_EQ(Tournament_Load("cup"), 1);
    EXPECT_EQ(std::memcmp(running, file.data(), kTournamentFileSize), 0);
    const FeSettings &s = Front_gSettings;
    EXPECT_EQ(s.raceType, 1);
    EXPECT_EQ(s.trackSlot, 4);
    EXPECT_EQ(s.p1Car, 6);
    EXPECT_EQ(s.p1CarColour[6], 2);
    EXPECT_EQ(s.physicsMode, 2);
    EXPECT_EQ(s.units, 0);
    EXPECT_EQ(s.language, language) << "only the tournament's fields are taken";
    // Fewest points first; equal points in racer order.
    const uint8_t kOrder[8] = {6, 3, 0, 5, 4, 1, 2, 7};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(Stattool_gTournamentOrder[i], kOrder[i]) << "racer " << i;
}

TEST_F(SavedFiles, AWrongTournamentFileIsRefusedAndClearsTheRunningTournament) {
    Front_gSettings.raceType = 1;
    startTournament();
    const std::vector<uint8_t> good = tournamentFile();
    EXPECT_STREQ(Tournament_CheckImage(good.data(), int32_t(good.size())), "");
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {{"711 bytes", {good.begin(), good.end() - 1}},
                               {"713 bytes", good},
                               {"size field", good},
                               {"language", good},
                               {"track slot", good},
                               {"tracks done", good}};
    cases[1].bytes.push_back(0);
    storele16(cases[2].bytes.data(), 711);
    cases[3].bytes[kTournamentSettingsOffset + offsetof(FeSettings, language)] = 6;
    cases[4].bytes[kTournamentSettingsOffset + offsetof(FeSettings, trackSlot)] = 8;
    storele16(cases[5].bytes.data() + kTournamentTracksDoneOffset, 9);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STRNE(Tournament_CheckImage(c.bytes.data(), int32_t(c.bytes.size())), "");
        testsupport::writeFile(save.file("bad.tou"), c.bytes);
        startTournament();
        const FeSettings before = Front_gSettings;
        EXPECT_EQ(Tournament_Load("bad"), 0);
        EXPECT_EQ(Stattool_gCurTournament, nullptr);
        EXPECT_EQ(std::memcmp(&before, &Front_gSettings, sizeof before), 0);
    }
    // A missing file leaves the running tournament alone.
    startTournament();
    EXPECT_EQ(Tournament_Load("absent"), 0);
    EXPECT_NE(Stattool_gCurTournament, nullptr);
    // Without a running tournament there is nothing to save.
    Stattool_gCurTournament = nullptr;
    EXPECT_EQ(Tournament_Save("none"), 0);
    EXPECT_FALSE(exists("none.tou"));
}

TEST_F(SavedFiles, TheFilesScreenDeletesAndPlaysTheChosenReplay) {
    recordReplay(100);
    ASSERT_EQ(Replay_SaveCopy("only"), 1);
    recordReplay(200);
    script.clear();
    const std::string copy = saved("only.rpy");
    Menu_gFiles.selection = kFilesLoadTournament;
    // The last race is entry 0 of the load list; the copy is entry 1.
    script.key(kKeyDown).key(kKeyDown).key(kKeyDown).key(kKeyEnter).key(kKeyDown).key(kKeyEnter);
    script.start();
    EXPECT_EQ(Replay_FilesScreen(&Menu_gFiles), kMenuRace);
    EXPECT_TRUE(script.done()) << script.played() << " steps played";
    script.clear();
    EXPECT_EQ(lastReplay(), copy);
    EXPECT_EQ(Front_gReplayViewing, 1);
    EXPECT_EQ(GameSetup_gData.gameMode, kReplayPlaying);
    // Without a running tournament its save item is disabled.
    EXPECT_TRUE(Menu_gFiles.items[kFilesSaveTournament]->flags & kMenuItemDisabled);

    // Delete: the picker, then yes.
    GameSetup_gData.gameMode = 0;
    Menu_gFiles.selection = kFilesLoadTournament;
    script.repeat(kKeyDown, 4).key(kKeyEnter).key(kKeyEnter).key('y').then([] {}, kGap).key(kKeyEscape);
    script.start();
    EXPECT_EQ(Replay_FilesScreen(&Menu_gFiles), kMenuBackRestore);
    EXPECT_TRUE(script.done()) << script.played() << " steps played";
    script.clear();
    EXPECT_FALSE(exists("only.rpy"));
}

}  // namespace
