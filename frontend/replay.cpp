// Saved replays and tournaments, and the files screen.
#include "replay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "core/core.h"
#include "dialog.h"
#include "fekeys.h"
#include "feshape.h"
#include "front.h"
#include "installtext.h"
#include "menu.h"
#include "race/race.h"
#include "stattool.h"
#include "texttable.h"
#include "unbuilt.h"

namespace {

// Saves, lists, loads and deletes replay and tournament files in the save folder, and runs the
// menu screen that offers this. Writing goes through a temporary file that is renamed over the
// target, so a failed write leaves the old file in place. A chosen replay is checked and copied
// over "replay.rpy", and GameSetup_gData.gameMode then tells the screen to leave for the race. A
// chosen tournament is checked, decoded into Stattool_gCurTournament and followed by its settings
// and starting order. The functions that do the work show their own result messages.
constexpr const char *kLastReplay = "replay.rpy";
// Renamed over "replay.rpy" once written whole; the path map keeps it in
// the same folder.
constexpr const char *kLastReplayTemp = "replay.rpy.tmp";
constexpr const char *kTempSuffix = ".tmp";
constexpr size_t kPathSize = 260;
constexpr int32_t kEffectClick = 0;
constexpr int32_t kLoud = 127;

constexpr int32_t kTextLoaded = 384;
constexpr int32_t kTextSaveTournamentAs = 741;
constexpr int32_t kTextSaveReplayAs = 742;
constexpr int32_t kTextLastRace = 745;
constexpr int32_t kTextTournamentAbort = 749;
constexpr int32_t kTextDeleteTournament = 751;
constexpr int32_t kTextTournamentDeleted = 752;
constexpr int32_t kTextTournamentSaved = 753;
constexpr int32_t kTextReplaySaved = 754;
constexpr int32_t kTextNotWritten = 755;
constexpr int32_t kTextNotRead = 756;
constexpr int32_t kTextDeleteReplay = 757;
constexpr int32_t kTextReplayDeleted = 758;
constexpr int32_t kTextReplace = 761;
constexpr int32_t kTextDefaultTournament = 764;

// The pointer itself is the state: a tournament exists exactly while it is not null.
bool tournamentRuns() { return Stattool_gCurTournament != nullptr; }

void message(int32_t text) { Dialog_MessageBox(text); }

// A whole file as a block (freed by the caller); null when missing or empty.
uint8_t *loadWhole(const char *path, int32_t *size) {
    auto *bytes = static_cast<uint8_t *>(loadfile(path, 0));
    *size = bytes ? blocksize(bytes) : 0;
    // An empty file still yields a block, which is freed here so that callers have only null to
    // test for.
    if (bytes && *size <= 0) {
        freemem(bytes);
        return nullptr;
    }
    return bytes;
}

// Returns 1 only when the whole file is in place under path. A leftover temporary file is removed
// first, and a short write counts as a failure; until the rename the old file at path is
// untouched.
int32_t saveThrough(const char *path, const char *temp, const void *data, int32_t size) {
    deletefile(temp);
    if (savefile(temp, data, size) != size) {
        deletefile(temp);
        return 0;
    }
    if (renamefile(temp, path) != 0) {
        deletefile(temp);
        return 0;
    }
    return 1;
}

// Asks for a name in the file-name box; its save path, or 0 when cancelled
// or when the file exists and the player keeps it. Tells the player
// nothing may be saved under a name that cannot be a file's.
int32_t askSavePath(int32_t prompt, const char *prefill, const char *extension, char *name, char *path) {
    // The prefill goes into the buffer that the box then edits, so name needs kFilesNameMax + 1
    // bytes and path needs kPathSize.
    std::snprintf(name, kFilesNameMax + 1, "%s", prefill);
    if (!Dialog_EnterText(name, prompt, kFilesNameMax, kDialogFileMode))
        return 0;
    if (!Files_SavePath(path, kPathSize, name, extension)) {
        message(kTextNotWritten);
        return 0;
    }
    // Only an existing file raises the question. Declining it cancels without a message, just as
    // leaving the name box does.
    if (fileexists(path)) {
        if (std::strcmp(extension, ".rpy") == 0)
            Sfx_PlayMenu(kEffectClick, kLoud);
        if (!Dialog_AskYesNo(kTextReplace))
            return 0;
    }
    return 1;
}

// The picker over the save folder's files of an extension; the chosen
// entry (-1 none).
int32_t pickFile(FilesList &files, const char *pattern, const char *firstText) {
    // An empty list opens no box and counts as nothing chosen. The list box works on pointers into
    // files, so the caller owns that structure and must keep it while it uses the chosen name.
    if (Files_List(pattern, &files, firstText) == 0)
        return -1;
    return Dialog_PickFromList(files.list, 0);
}

void deleteChosen(const char *pattern, const char *extension, int32_t question, int32_t done) {
    FilesList files;
    const int32_t chosen = pickFile(files, pattern, nullptr);
    char path[kPathSize];
    // The order matters: a negative choice must be ruled out before it indexes the list. The list
    // holds bare names, so folder and extension are put back here.
    if (chosen < 0 || !Files_SavePath(path, sizeof path, files.list[chosen], extension))
        return;
    if (!Dialog_AskYesNo(question))
        return;
    // For deletefile zero means success, unlike the save functions here, which return 1.
    message(deletefile(path) == 0 ? done : kTextNotWritten);
}

void saveTournament() {
    char name[kFilesNameMax + 1], path[kPathSize];
    if (askSavePath(kTextSaveTournamentAs, Text_Get(kTextDefaultTournament), ".tou", name, path))
        Tournament_Save(name);
}

// 1 when a tournament was loaded.
int32_t loadTournament() {
    // Asks only while a tournament exists and the race type is 1. Agreeing clears it before the
    // picker opens.
    if (tournamentRuns() && Front_gSettings.raceType == 1) {
        if (!Dialog_AskYesNo(kTextTournamentAbort))
            return 0;
        Stattool_ClearTournament();
    }
    FilesList files;
    const int32_t chosen = pickFile(files, "*.tou", nullptr);
    return chosen >= 0 && Tournament_Load(files.list[chosen]);
}

void loadReplay() {
    FilesList files;
    const bool last = fileexists(kLastReplay) != 0;
    // With a last race on disk, entry 0 is its label and no file name. Choosing it passes an empty
    // name, which makes Replay_UseFile play "replay.rpy" as it stands; the saved files then start
    // at entry 1.
    const int32_t chosen = pickFile(files, "*.rpy", last ? Text_Get(kTextLastRace) : nullptr);
    if (chosen < 0)
        return;
    // Only a replay that will play skips the post-race screens.
    if (Replay_UseFile(last && chosen == 0 ? "" : files.list[chosen])) {
        Front_gReplayViewing = 1;
        Front_gSettings.gameMode = 0;
    }
}

// Loading a tournament is missing here because its result decides where the screen goes next, so
// Replay_FilesScreen handles it.
void actOn(int32_t item) {
    switch (item) {
    case kFilesSaveTournament: saveTournament(); break;
    case kFilesDeleteTournament: deleteChosen("*.tou", ".tou", kTextDeleteTournament, kTextTournamentDeleted); break;
    case kFilesSaveReplay: Replay_SaveDialog(); break;
    case kFilesLoadReplay: loadReplay(); break;
    case kFilesDeleteReplay: deleteChosen("*.rpy", ".rpy", kTextDeleteReplay, kTextReplayDeleted); break;
    default: break;
    }
}

void setEnabled(FeMenu *menu, int32_t index, bool enabled) {
    // Changes the disabled bit alone and keeps the item's other flags; an index without an item is
    // ignored.
    if (FeMenuItem *item = Menu_Item(menu, index))
        item->flags = uint8_t(enabled ? item->flags & ~kMenuItemDisabled : item->flags | kMenuItemDisabled);
}

}  // namespace

int32_t Files_IsSafeName(const char *name) {
    // Without separators, colons and dots a name can neither lead out of the save folder nor bring
    // an extension of its own. Wildcards are refused as well.
    static constexpr char kRefused[] = " */?<>\":\\|.";
    const size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length > size_t(kFilesNameMax))
        return 0;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large values: accented letters pass, and
        // of the high bytes only 0xFF is refused.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c > 0xFE || std::strchr(kRefused, c))
            return 0;
    }
    return 1;
}

int32_t Files_SavePath(char *out, size_t size, const char *name, const char *extension) {
    // Every failure leaves an empty string in out, never a partial path.
    out[0] = 0;
    if (!Files_IsSafeName(name))
        return 0;
    const int n = std::snprintf(out, size, "%s%s%s", InstallText_Line(kInstallSaveFolder), name, extension);
    // snprintf returns the length it wanted without the terminator, so a result equal to size is
    // already cut. A cut path would name another file and is refused.
    if (n < 0 || size_t(n) >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

int32_t Files_SaveWhole(const char *path, const void *data, int32_t size) {
    // Room for the longest path of kPathSize - 1 characters, the four of the suffix and the
    // terminator.
    char temp[kPathSize + 8];
    if (std::snprintf(temp, sizeof temp, "%s%s", path, kTempSuffix) >= int(sizeof temp))
        return 0;
    return saveThrough(path, temp, data, size);
}

// Fills names with the stems found and list with pointers to them, and returns their count. The
// pointers lead into the structure itself, so a copy of a FilesList would still point at the
// original's names.
int32_t Files_List(const char *pattern, FilesList *slots, const char *firstText) {
    std::memset(slots, 0, sizeof *slots);
    int32_t count = 0;
    if (firstText) {
        std::snprintf(slots->names[count], sizeof slots->names[count], "%s", firstText);
        ++count;
    }
    char remembered[256];
    // The search runs in the current directory, so that is switched to the save folder and put
    // back after the loop. A return added in between would leave the program in the wrong folder.
    getcurrentdir(remembered);
    setdirectory(InstallText_Line(kInstallSaveFolder));
    for (const char *found = findfirstfile(pattern); found && count < kFilesSlots; found = findnextfile()) {
        const char *dot = std::strchr(found, '.');
        const size_t stem = dot ? size_t(dot - found) : std::strlen(found);
        // Must come before the copy below, because name has room for kFilesNameMax characters and
        // a terminator.
        if (stem == 0 || stem > size_t(kFilesNameMax))
            continue;
        char name[kFilesNameMax + 1];
        std::memcpy(name, found, stem);
        name[stem] = 0;
        // "a.b.rpy" cut at its first dot would name "a.rpy".
        if (!Files_IsSafeName(name) || std::strlen(dot ? dot + 1 : "") != 3)
            continue;
        // One byte more than the stem, for its terminator.
        std::memcpy(slots->names[count], name, stem + 1);
        ++count;
    }
    setdirectory(remembered);
    for (int32_t i = 0; i < count; ++i)
        slots->list[i] = slots->names[i];
    // Ends the list for readers that look for a null pointer. With all kFilesSlots names in use
    // this is one past them, so list needs that extra element.
    slots->list[count] = nullptr;
    // In the order of their names without regard to case, as the game's
    // own file system listed them, whatever order this one finds them in.
    std::sort(slots->list + (firstText ? 1 : 0), slots->list + count, [](const char *a, const char *b) {
        // Stops at the first difference or at the end of a. A name that begins another sorts
        // before it, since its terminator compares as 0, and equal names give false, as std::sort
        // requires. The casts keep high bytes from reaching tolower as negative numbers.
        for (; *a && std::tolower(uint8_t(*a)) == std::tolower(uint8_t(*b)); ++a, ++b) {
        }
        return std::tolower(uint8_t(*a)) < std::tolower(uint8_t(*b));
    });
    return count;
}

void Replay_SaveDialog() {
    char name[kFilesNameMax + 1], path[kPathSize];
    if (askSavePath(kTextSaveReplayAs, "", ".rpy", name, path))
        Replay_SaveCopy(name);
}

// Copies "replay.rpy" under the given name; the last race itself stays where it is. A refused name
// and a missing replay end in the same message.
int32_t Replay_SaveCopy(const char *name) {
    char path[kPathSize];
    int32_t size = 0;
    uint8_t *bytes = Files_SavePath(path, sizeof path, name, ".rpy") ? loadWhole(kLastReplay, &size) : nullptr;
    if (!bytes) {
        message(kTextNotWritten);
        return 0;
    }
    const int32_t saved = Files_SaveWhole(path, bytes, size);
    freemem(bytes);
    message(saved ? kTextReplaySaved : kTextNotWritten);
    return saved;
}

int32_t Replay_UseFile(const char *name) {
    if (!name || !name[0]) {
        // No name means the last race: "replay.rpy" is played as it stands, without being checked
        // or copied here.
        GameSetup_gData.gameMode = kReplayPlaying;
        return 1;
    }
    char path[kPathSize];
    int32_t size = 0;
    uint8_t *bytes = Files_SavePath(path, sizeof path, name, ".rpy") ? loadWhole(path, &size) : nullptr;
    // A damaged copy would replace the last race with a replay that cannot play.
    if (!bytes || Replay_CheckImage(bytes, size)[0] != 0) {
        if (bytes)
            freemem(bytes);
        message(kTextNotRead);
        return 0;
    }
    // The checked bytes become the new "replay.rpy", the one file that playing uses. The mode is
    // set only once they are in place, so a failure leaves the game mode unchanged.
    const int32_t written = saveThrough(kLastReplay, kLastReplayTemp, bytes, size);
    freemem(bytes);
    if (!written) {
        message(kTextNotRead);
        return 0;
    }
    GameSetup_gData.gameMode = kReplayPlaying;
    return 1;
}

// Returns the first reason against the image, or an empty string when it can be used; callers test
// the first character.
const char *Tournament_CheckImage(const uint8_t *bytes, int32_t size) {
    if (size != kTournamentFileSize)
        return "the file is not 712 bytes long";
    // Decoded into a local, so a bad image does not touch the current tournament while it is being
    // checked.
    StatTournament t;
    if (!Stattool_DecodeTournament(bytes, size, &t))
        return "its size field is not 712";
    if (const char *wrong = Front_CheckSettings(t.settings); wrong[0])
        return wrong;
    if (t.settings.raceType > 3)
        return "its race type is out of range";
    if (t.tracksDone < 0 || t.tracksDone > 8)
        return "its count of tracks done is out of range";
    return "";
}

int32_t Tournament_Save(const char *name) {
    char path[kPathSize];
    if (!tournamentRuns() || !Files_SavePath(path, sizeof path, name, ".tou"))
        return 0;
    // Works on a copy: the size field and the front end's present settings go into the file, and
    // the running tournament keeps its own.
    StatTournament t = *Stattool_gCurTournament;
    t.size = kStatTournamentBytes;
    t.settings = Front_gSettings;
    uint8_t image[kTournamentFileSize];
    Stattool_EncodeTournament(t, image);
    const int32_t saved = Files_SaveWhole(path, image, sizeof image);
    message(saved ? kTextTournamentSaved : kTextNotWritten);
    return saved;
}

int32_t Tournament_Load(const char *name) {
    char path[kPathSize];
    int32_t size = 0;
    uint8_t *bytes = Files_SavePath(path, sizeof path, name, ".tou") ? loadWhole(path, &size) : nullptr;
    // Resuming copies what it needs, so the block can be freed straight after. One message covers
    // a refused name, a missing file and a bad image.
    const int32_t loaded = bytes && Tournament_Resume(bytes, size);
    if (bytes)
        freemem(bytes);
    message(loaded ? kTextLoaded : kTextNotRead);
    return loaded;
}

int32_t Tournament_Resume(const uint8_t *bytes, int32_t size) {
    // The decoding needs an existing tournament to write into. The second test catches the case
    // where none could be set up.
    if (!tournamentRuns())
        Stattool_InitTournament();
    if (!tournamentRuns() || Tournament_CheckImage(bytes, size)[0] != 0) {
        // A refused image ends with no tournament at all, even if one was running before the call.
        Stattool_ClearTournament();
        return 0;
    }
    Stattool_DecodeTournament(bytes, size, Stattool_gCurTournament);
    FeSettings saved = Stattool_gCurTournament->settings;
    Tournament_ApplySettings(&Front_gSettings, &saved);

    // The racer with the fewest points starts first; ties keep racer order.
    const int16_t *points = Stattool_gCurTournament->points;
    // First the racers sorted by points, then turned round into a starting place for each racer.
    // With points 10, 4 and 7 for three racers, index becomes 1, 2, 0, so racer 1 gets place 0,
    // racer 2 place 1 and racer 0 place 2.
    uint8_t index[kTournamentRacers];
    for (int32_t i = 0; i < kTournamentRacers; ++i)
        index[i] = uint8_t(i);
    std::stable_sort(index, index + kTournamentRacers, [&](uint8_t a, uint8_t b) { return points[a] < points[b]; });
    for (int32_t k = 0; k < kTournamentRacers; ++k)
        Stattool_gTournamentOrder[index[k]] = uint8_t(k);
    return 1;
}

void Tournament_ApplySettings(FeSettings *settings, const FeSettings *saved) {
    // Set to 1 whatever the file says, since a tournament is being resumed. Settings not assigned
    // here keep the player's present values.
    settings->raceType = 1;
    settings->gameMode = saved->gameMode;
    settings->physicsMode = saved->physicsMode;
    settings->trackSlot = saved->trackSlot;
    settings->units = saved->units;
    settings->p1Car = saved->p1Car;
    settings->p1Gearbox = saved->p1Gearbox;
    // The car number indexes both colour arrays, so it is checked first. Only the colour of the
    // saved car is taken over.
    if (saved->p1Car < kFrontCarSlots)
        settings->p1CarColour[saved->p1Car] = saved->p1CarColour[saved->p1Car];
}

intptr_t Replay_FilesScreen(FeMenu *menu) {
    const bool canSave = Front_gSettings.raceType == 1 && tournamentRuns();
    setEnabled(menu, kFilesSaveTournament, canSave);
    // Moves the selection off an item that has just been disabled, before the menu is entered.
    if (!canSave && menu->selection == kFilesSaveTournament)
        menu->selection = kFilesLoadTournament;
    setEnabled(menu, kFilesLoadReplay, fileexists(kLastReplay) != 0);
    Menu_EnterScreen(menu);

    FeKeyGate keys;
    // Drawn once on entry and again after each key, unlike a screen that redraws on every pass;
    // anything that changes the picture must set this flag.
    bool redraw = true;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        if (redraw) {
            Menu_BeginScreenFrame(menu);
            Fe_EndFrame();
            redraw = false;
        }
        const int32_t key = keys.next();
        if (key == 0)
            continue;
        redraw = true;
        const int32_t item = menu->selection;
        // Enter on an item from kFilesSaveTournament up to the one before kFilesBack is handled
        // here. Other keys, and Enter on Back, go to the menu, whose result can end the loop.
        if (key != kKeyEnter || item < kFilesSaveTournament || item >= kFilesBack) {
            result = Menu_HandleKey(menu, key);
            continue;
        }
        Sfx_PlayMenu(kEffectClick, kLoud);
        if (item == kFilesLoadTournament) {
            // A loaded tournament leaves for the main menu; a cancelled or failed load stays on
            // this screen.
            if (loadTournament())
                result = kMenuMain;
        } else {
            actOn(item);
        }
        // loadReplay returns nothing, so its success is seen through the mode that Replay_UseFile
        // sets.
        if (GameSetup_gData.gameMode == kReplayPlaying)
            result = kMenuRace;
    }
    return result;
}
