// The front end's entry points, the settings record with its file and
// defaults, and the race hand-off: racers and tagged race parameters.
#include "front.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "audio/audio.h"
#include "controls.h"
#include "core/core.h"
#include "display/display.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "installtext.h"
#include "language.h"
#include "mainmenu.h"
#include "menu.h"
#include "mouse.h"
#include "net/net.h"
#include "race/race.h"
#include "showdct.h"
#include "stattool.h"
#include "texttable.h"
#include "unbuilt.h"

// Keeps the one settings record that the front end works on, reads and writes it as a raw image,
// and turns it into the tagged word list a race starts from. Front_LoadConfig fills the record,
// from the file or from defaults. Front_Enter then runs the title, the menus or the next knockout
// stage, and Front_FillDataStream writes the list from the record, the cheats and the series
// state. Front_EnterAfterRace shows the results and takes over the places, which set the start
// order of the next race of a series. Both entries save the record on the way out.
static_assert(std::endian::native == std::endian::little, "the settings are kept as their little-endian image");

FeSettings Front_gSettings;
// Set by Front_LoadConfig when the defaults replace the file, and consumed by Front_TitleScreen,
// which then resets the display settings once.
int32_t Front_gResetDisplay;
int32_t Front_gReplayViewing;
// Place of each racer in the last knockout race, by racer number. takeRacePlaces fills it and
// writeStartOrder reads it, so it must survive from one stage to the next.
uint8_t Front_gKnockoutPlaces[9];
// Shifts which computer drivers take part, 0..10. It is drawn only when the main menu is about to
// run; a knockout stage raced at once keeps the old value, and with it the same drivers.
int32_t Front_gDriverOffset;
// The index is not the bit number sent to the race; optionBits holds the mapping. Flag 0 also
// changes how writeTraffic picks its cars.
uint8_t Front_gCheatFlag[8];
// Nonzero replaces the player's car in the race list. The settings keep the chosen car, and the
// colour still comes from that one.
int32_t Front_gCheatCar1;
int32_t Front_gCheatCar2;
int32_t Front_gFirstEntry = 1;
int32_t Front_gMusicPlaying;

namespace {

// The size is part of the file format: a file of another length is refused. A changed layout of
// the same length would pass this test and be read with fields in the wrong places.
constexpr int32_t kSettingsBytes = static_cast<int32_t>(sizeof(FeSettings));
constexpr size_t kPathSize = 260;
constexpr int32_t kCarSlots = kFrontCarSlots;
constexpr int32_t kTrackSlots = kFrontTrackSlots;
// Colours run 0..88; the last range of kCarColours starts at 87 and holds two.
constexpr int32_t kColours = 89;
constexpr int32_t kComputerDrivers = 11;
constexpr int32_t kFullField = 2;
constexpr int32_t kDefaultNameText = 673;
constexpr uint8_t kMaxVolume = 127;

// Race parameter tags the front end writes.
enum Tag : int32_t {
    kTagRaceKind = 2,
    kTagLaps = 3,
    kTagSeriesOption = 4,
    kTagSimLevel = 5,
    kTagCommMode = 6,
    kTagUnread7 = 7,
    kTagLocalPlayer = 8,
    kTagCatchUp = 9,
    kTagTrack = 10,
    kTagSeed = 12,
    kTagRacers = 13,
    kTagUnread14 = 14,
    kTagMovableObjects = 15,
    kTagPlayers = 16,
    kTagOpponents = 17,
    kTagOpponentCar = 18,
    kTagLanguage = 19,
    kTagOptionBits = 20,
    kTagViewSize = 21,
    kTagScreenShift = 22,
    kTagCarDetail = 23,
    kTagDrawDistance = 24,
    kTagRingOff = 25,
    kTagMusicOn = 28,
    kTagBestLap = 29,
    kTagUnits = 30,
    kTagReversed = 31,
    kTagMirrored = 32,
    kTagRaceOption = 33,
    kTagStartOrder = 34,
    kTagCar = 123,
    kTagDriverKind = 124,
    kTagGearbox = 125,
    kTagColour = 126,
    kTagAnalogSteer = 127,
    kTagAnalogGas = 128,
    kTagAnalogBrake = 129,
    // First of five consecutive tags: writeTuning adds 0..4 to it, so 131..134 are taken as well.
    kTagTune130 = 130,
    kTagDriverNumber = 135,
};

constexpr int16_t kTrackNumbers[kTrackSlots] = {0, 2, 4, 5, 3, 6, 7, 8};
constexpr int32_t kTrackClass[kTrackSlots] = {0, 0, 1, 2, 0, 1, 2, 0};

// A run of consecutive colours. A count of 0, as for car slots 4, 12 and 13, leaves just the first
// colour.
struct ColourRange {
    uint8_t first, count;
};
constexpr ColourRange kCarColours[kCarSlots] = {
    {60, 6}, {30, 5}, {82, 5}, {66, 6}, {30, 0}, {56, 4}, {24, 6}, {51, 5},
    {42, 9}, {35, 7}, {77, 5}, {72, 5}, {30, 0}, {24, 0}, {87, 2},
};

constexpr int8_t kCarClass[kCarSlots] = {0, 0, 2, 0, 1, 2, 1, 0, 2, 1, 2, 1, 0, 1, 2};

// Opponent cars by class and opponent index.
constexpr int8_t kRaceOpponents[3][7] = {{3, 0, 7, 3, 1, 1, 0}, {9, 6, 11, 4, 9, 11, 6}, {5, 10, 2, 5, 8, 2, 10}};
// Each row is the race row with one more car in front, because a knockout has up to eight
// opponents and a race seven. Each car listed has the class of its row in kCarClass, so a change
// there must be followed here.
constexpr int8_t kKnockoutOpponents[3][8] = {{7, 3, 0, 7, 3, 1, 1, 0},
                                             {4, 9, 6, 11, 4, 9, 11, 6},
                                             {8, 5, 10, 2, 5, 8, 2, 10}};

// The first length entries of cars are in use. The length must not be 0, since the pick is taken
// modulo it.
struct TrafficList {
    int8_t length;
    int8_t cars[11];
};
// Four cars are normally picked without repeating an entry, so the last track lists its two cars
// twice.
constexpr TrafficList kTraffic[kTrackSlots] = {
    {1, {18}},
    {8, {19, 21, 22, 25, 27, 29, 30, 31}},
    {5, {19, 22, 25, 30, 31}},
    {8, {18, 23, 24, 26, 27, 29, 31, 32}},
    {11, {18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 32}},
    {6, {18, 25, 26, 28, 29, 32}},
    {5, {19, 22, 25, 30, 33}},
    {4, {34, 35, 34, 35}},
};
constexpr int8_t kTrafficColours[16] = {0, 2, 5, 6, 9, 10, 11, 13, 15, 16, 17, 18, 19, 21, 22, 23};

// Tuning factors (16.16) by index, and the values sent outside single races.
constexpr int32_t kFactor130[3] = {0x10000, 0x18000, 0x20000};  // also tag 131
// In 16.16 the steps are about 0.8, 1.0 and 1.2; kFactor133 runs from about 0.2 through 0 to -0.2,
// and kFactor134 is about 0.85, 1.0 and 1.15.
constexpr int32_t kFactor132[3] = {0xCCCC, 0x10000, 0x13333};
constexpr int32_t kFactor133[3] = {0x3333, 0, -0x3333};
constexpr int32_t kFactor134[3] = {0xD999, 0x10000, 0x12666};
// In tag order 130..134. These equal the table entries that Front_DefaultTuning's indexes select,
// so untouched tuning gives the same values in every race type.
constexpr int32_t kDefaultTuning[5] = {0x10000, 0x10000, 0x10000, 0, 0x10000};

// Default keyboard bindings: scan code and character of each control slot.
struct Key {
    uint8_t scan;
    char character;
};
// Slots 0 and 1 are the steering pair that writeSteering exchanges on a mirrored track. Keys
// without a printable character carry 0.
constexpr Key kSoloKeys[10] = {{0x4B, 0},   {0x4D, 0},   {0x48, 0},   {0x50, 0},   {0x30, 'B'},
                               {0x2E, 'C'}, {0x39, ' '}, {0x23, 'H'}, {0x1E, 'A'}, {0x2C, 'Z'}};
// The first column is player one's, the second player two's.
constexpr Key kSplitKeys[10][2] = {
    {{0x4B, 0}, {0x1F, 'S'}}, {{0x4D, 0}, {0x21, 'F'}}, {{0x48, 0}, {0x12, 'E'}}, {{0x50, 0}, {0x20, 'D'}},
    {{0x51, 0}, {0x2C, 'Z'}}, {{0x49, 0}, {0x13, 'R'}}, {{0x47, 0}, {0x11, 'W'}}, {{0x4F, 0}, {0x14, 'T'}},
    {{0x52, 0}, {0x10, 'Q'}}, {{0x53, 0}, {0x1E, 'A'}},
};

// The characters that keyboard layouts move: shown by language.
char keyCharacter(uint8_t scan, char character, int32_t language) {
    // The scan code names the position of a key and stays the same on each layout; only the
    // character stored for display changes. On a French keyboard position 0x10 shows A and 0x1E
    // shows Q.
    if (language == kLanguageFrench) {
        if (scan == 0x1E)
            return 'Q';
        if (scan == 0x10)
            return 'A';
        if (scan == 0x2C)
            return 'W';
        if (scan == 0x11)
            return 'Z';
    }
    if (language == kLanguageGerman && scan == 0x2C)
        return 'Y';
    return character;
}

// Puts the character to display in the top byte, over the binding made from the scan code: 'B'
// adds 0x42000000.
ControlBinding keyBinding(const Key &key, int32_t language) {
    auto shown = static_cast<uint8_t>(keyCharacter(key.scan, key.character, language));
    return static_cast<ControlBinding>(shown) << 24 | Controls_MakeBinding(kControlIntface, key.scan);
}

// A missing or unknown language line leaves the setting as it was: the saved language after a
// load, or 0 after the defaults have cleared the record.
void languageFromInstall() {
    const char *line = InstallText_gLine[kInstallLanguage];
    if (!line)
        return;
    for (int32_t i = 0; i < kLanguageCount; ++i)
        if (std::strcmp(line, kLanguageNames[i]) == 0)
            Front_gSettings.language = static_cast<uint8_t>(i);
}

// Taking the array by reference keeps its size, so the sizeof below is the buffer's and not a
// pointer's.
void configPath(char (&path)[kPathSize], const char *name = "config.dat") {
    std::snprintf(path, sizeof path, "%s%s", InstallText_Line(kInstallSettingsFolder), name);
}

bool terminated(const char *text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

template <typename T>
bool atMost(T value, int32_t high) {
    return value >= 0 && static_cast<int32_t>(value) <= high;
}

void clearCheats() {
    Front_gCheatCar1 = Front_gCheatCar2 = 0;
    std::memset(Front_gCheatFlag, 0, sizeof Front_gCheatFlag);
}

// The joysticks' button and axis masks.
void probeJoysticks() {
    FeSettings &s = Front_gSettings;
    // Cleared first, so that a stick no longer connected leaves no buttons behind from the saved
    // settings.
    s.joyButtons[0] = s.joyButtons[1] = 0;
    int32_t count = zqInput_EnumJoysticks();
    for (int32_t i = 0; i < 2 && i < count; ++i) {
        uint32_t buttons = 0, axes = 0;
        if (!zqInput_GetJoystickInfo(static_cast<InputDeviceId>(i), &buttons, &axes))
            continue;
        // A stick that reports buttons but cannot be read counts as having none; its axis mask is
        // still stored.
        if (buttons && !zqInput_ReadJoystick(static_cast<InputDeviceId>(i), nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr))
            buttons = 0;
        s.joyButtons[i] = static_cast<uint16_t>(buttons);
        s.joyAxes[i] = static_cast<uint16_t>(axes);
    }
}

// Keyboard-only bindings when there is no joystick to read the others.
void checkBindings() {
    if (zqInput_EnumJoysticks() > 0)
        return;
    // All bindings are merged into one word, so a single one with either of the two lowest bits
    // set resets both sets, including keys the players chose themselves.
    uint32_t all = 0;
    for (ControlBinding b : Front_gSettings.soloBindings)
        all |= b;
    for (const auto &slot : Front_gSettings.splitBindings)
        all |= slot[0] | slot[1];
    if (Controls_LowByte(all) & 3)
        Front_DefaultBindings();
}

// ---- the race parameter list ----

// Appends words to the 64 KB block; the list's longest form stays far
// below it.
class StreamWriter {
public:
    // Borrows the block. It must already hold kFeDataStreamWords words, because put checks against
    // that number and not against the real size of the block.
    explicit StreamWriter(int32_t *stream) : words_(stream) {}
    void put(int32_t word) {
        if (count_ >= kFeDataStreamWords)
            FATALERROR("Front_FillDataStream: RACE PARAMETERS DO NOT FIT");
        words_[count_++] = word;
    }
    // An entry carries no length; the tag alone tells a reader whether one value, a racer and a
    // value, or a counted list follows.
    void tag(int32_t tag, int32_t value) {
        put(tag);
        put(value);
    }
    void racer(int32_t tag, int32_t racer, int32_t value) {
        put(tag);
        put(racer);
        put(value);
    }
    int32_t count() const { return count_; }
    // For filling in a word later, once its value is known; writeStartOrder does this with its
    // count.
    int32_t *at(int32_t index) { return words_ + index; }

private:
    int32_t *words_;
    int32_t count_ = 0;
};

bool isTournament() { return Front_gSettings.raceType == 1; }
bool isKnockout() { return Front_gSettings.raceType == 2; }
// Type 3 counts as a single race here, but tuning, traffic and the choice of one opponent car test
// for type 0 alone.
bool isSingleRace() { return Front_gSettings.raceType == 0 || Front_gSettings.raceType == 3; }

// Held to 0..8, the number of player columns in netRacer, whatever the packet code reports.
int32_t linkedPlayers() { return std::clamp<int32_t>(Packet_gPlayerList.count, 0, 8); }

// The five tuning values of tags 130..134 from the indexes (tag-132, 130,
// 131, 134, 133 order of the settings), or the defaults outside single races.
void writeTuning(StreamWriter &w, int32_t racer, int32_t i132, int32_t i130, int32_t i131, int32_t i134, int32_t i133) {
    int32_t values[5];
    if (Front_gSettings.raceType == 0) {
        // The clamp keeps indexes within the tables even when they did not pass
        // Front_CheckSettings, such as those received for linked players.
        auto at = [](const int32_t(&table)[3], int32_t i) { return table[std::clamp(i, 0, 2)]; };
        values[0] = at(kFactor130, i130);
        values[1] = at(kFactor130, i131);
        values[2] = at(kFactor132, i132);
        values[3] = at(kFactor133, i133);
        values[4] = at(kFactor134, i134);
    } else {
        std::copy(std::begin(kDefaultTuning), std::end(kDefaultTuning), values);
    }
    for (int32_t k = 0; k < 5; ++k)
        w.racer(kTagTune130 + k, racer, values[k]);
}

// Filled by position, so the order of the members matters: it is the order of the netRacer rows
// 0..10 and of the lists in playerOne and playerTwo.
struct HumanRecord {
    int32_t car, gearbox, colour;
    int32_t i132, i130, i131, i134, i133;
    int32_t analogSteer, analogGas, analogBrake;
};

void writeHuman(StreamWriter &w, int32_t racer, const HumanRecord &h) {
    w.racer(kTagCar, racer, h.car);
    w.racer(kTagGearbox, racer, h.gearbox);
    w.racer(kTagColour, racer, h.colour);
    w.racer(kTagDriverKind, racer, kDriverHuman);
    writeTuning(w, racer, h.i132, h.i130, h.i131, h.i134, h.i133);
    w.racer(kTagAnalogSteer, racer, h.analogSteer);
    w.racer(kTagAnalogGas, racer, h.analogGas);
    w.racer(kTagAnalogBrake, racer, h.analogBrake);
}

HumanRecord playerOne() {
    const FeSettings &s = Front_gSettings;
    // With cheat car 40 and p1Car 3, car 40 goes out in the colour chosen for slot 3. The clamp
    // keeps the colour lookup inside the array.
    return {Front_gCheatCar1 ? Front_gCheatCar1 : s.p1Car,
            s.p1Gearbox,
            s.p1CarColour[std::min<int32_t>(s.p1Car, kCarSlots - 1)],
            s.p1Tune132,
            s.p1Tune130,
            s.p1Tune131,
            s.p1Tune134,
            s.p1Tune133,
            s.p1AnalogSteer,
            s.p1AnalogGas,
            s.p1AnalogBrake};
}

HumanRecord playerTwo() {
    const FeSettings &s = Front_gSettings;
    return {Front_gCheatCar2 ? Front_gCheatCar2 : s.p2Car,
            s.p2Gearbox,
            s.p2CarColour[std::min<int32_t>(s.p2Car, kCarSlots - 1)],
            s.p2Tune132,
            s.p2Tune130,
            s.p2Tune131,
            s.p2Tune134,
            s.p2Tune133,
            s.p2AnalogSteer,
            s.p2AnalogGas,
            s.p2AnalogBrake};
}

HumanRecord linkedPlayer(int32_t n) {
    const auto &r = Front_gSettings.netRacer;
    return {r[0][n], r[1][n], r[2][n], r[3][n], r[4][n], r[5][n], r[6][n], r[7][n], r[8][n], r[9][n], r[10][n]};
}

// Copies the full size of the target, so the source has to be a buffer at least that long and not
// just a short string.
void copyRacerName(int32_t racer, const char *name) {
    std::memcpy(Front_gSettings.racerNames[racer], name, sizeof Front_gSettings.racerNames[racer]);
}

// The humans' records; the number written.
int32_t writeHumans(StreamWriter &w) {
    FeSettings &s = Front_gSettings;
    int32_t players = 0, local = 0;
    switch (s.gameMode) {
    case 0:
        copyRacerName(0, s.p1Name);
        writeHuman(w, 0, playerOne());
        players = 1;
        break;
    case 1: {
        copyRacerName(0, s.p1Name);
        copyRacerName(1, s.p2Name);
        // A player who is out of the knockout is skipped and the numbers close up: with only
        // player two left, that player's record becomes racer 0. writeBindings moves the keys in
        // the same way.
        bool oneIn = Front_IsRacerIn(0), twoIn = Front_IsRacerIn(1);
        if (oneIn)
            writeHuman(w, players++, playerOne());
        if (twoIn)
            writeHuman(w, players++, playerTwo());
        break;
    }
    default:
        // Linked players come from netRacer, this machine's own included, and the own number tells
        // the race which of them is driven here.
        local = Packet_gPlayerList.ownNumber;
        players = linkedPlayers();
        for (int32_t n = 0; n < players; ++n)
            writeHuman(w, n, linkedPlayer(n));
        break;
    }
    w.tag(kTagPlayers, players);
    w.tag(kTagLocalPlayer, local);
    return players;
}

// The car class the tournament and knockout opponents are drawn from.
int32_t seriesClass() {
    static int32_t knockoutClass;  // the first stage's class serves every later stage
    const FeSettings &s = Front_gSettings;
    // Later stages must not work the class out again: an eliminated player's entry in netRacer
    // then holds car 36, for which Front_CarClass gives 0.
    if (isKnockout() && s.trackSlot != 0)
        return knockoutClass;
    // The strongest human car decides, so players in cars of class 0 and class 2 meet opponents of
    // class 2.
    int32_t best = Front_CarClass(s.p1Car);
    if (s.gameMode == 1) {
        best = std::max(best, Front_CarClass(s.p2Car));
    } else if (s.gameMode == 2 || s.gameMode == 4) {
        best = 0;
        for (int32_t n = 0; n < linkedPlayers(); ++n)
            best = std::max(best, Front_CarClass(s.netRacer[0][n]));
    }
    knockoutClass = best;
    return best;
}

int32_t opponentCar(int32_t i) {
    const FeSettings &s = Front_gSettings;
    // A setting below 12 is one car slot, shared by all the opponents.
    if (s.raceType == 0 && s.opponentCar < 12)
        return s.opponentCar;
    int32_t carClass, index = i;
    if (isSingleRace()) {
        // Settings 13 and 14 stand for classes 1 and 2; 12 and 15 give class 0, as does a single
        // car slot in a race of type 3.
        carClass = s.opponentCar == 13 ? 1 : s.opponentCar == 14 ? 2 : 0;
    } else {
        carClass = seriesClass();
        // More humans mean fewer opponents, so the table is entered further along. Three linked
        // players in a tournament leave five opponents, i = 0..4, which use entries 2..6, the end
        // of the row.
        if (s.gameMode == 1)
            index = i + 1;
        else if (s.gameMode == 2 || s.gameMode == 4)
            index = i + linkedPlayers() - 1;
    }
    // The counts keep the index within the table; a racer left out of a
    // two-player knockout must not take it past the end.
    if (isKnockout())
        return kKnockoutOpponents[carClass][std::max(index, 0) % 8];
    return kRaceOpponents[carClass][std::max(index, 0) % 7];
}

int32_t opponentDriver(int32_t i) {
    const FeSettings &s = Front_gSettings;
    if (s.gameMode == 4 && (isTournament() || isKnockout()))
        return i;
    // Widened because driverBase may be as large as INT32_MAX, and adding i would overflow 32
    // bits. With driverBase 9 and i = 3 the sum 12 gives driver 1.
    int64_t driver = i;
    if (isTournament())
        driver += s.driverBase;
    else if (s.gameMode <= 1)
        driver += Front_gDriverOffset;
    return static_cast<int32_t>(std::max<int64_t>(driver, 0) % kComputerDrivers);
}

// A tournament fills up to 8 racers and a knockout to 9. The knockout figure includes racers
// already eliminated, which writeOpponents leaves out.
int32_t opponentCount(int32_t humans) {
    const FeSettings &s = Front_gSettings;
    if (isTournament())
        return 8 - humans;
    if (isKnockout())
        return 9 - humans;
    // A split-screen single race has six opponents or none. Otherwise a setting below the full
    // field is itself the number, 0 or 1.
    if (s.gameMode == 1)
        return s.opponentField == kFullField ? 6 : 0;
    return s.opponentField == kFullField ? 8 - humans : s.opponentField;
}

// The opponents' records from racer index humans on; the number written.
int32_t writeOpponents(StreamWriter &w, int32_t humans) {
    int32_t written = 0;
    int32_t count = std::max(opponentCount(humans), 0);
    for (int32_t i = 0; i < count; ++i) {
        // racer is the number looked up in the knockout list, while index below counts just the
        // records written. With one human and racer 3 eliminated, racer 4 is written as number 3,
        // so the race sees no gap.
        int32_t racer = humans + i;
        if (!Front_IsRacerIn(racer))
            continue;
        // Car and driver follow i and not the packed index, so one opponent dropping out does not
        // change the cars of those behind it.
        int32_t car = opponentCar(i), driver = opponentDriver(i);
        int32_t index = humans + written++;
        w.racer(kTagCar, index, car);
        w.racer(kTagGearbox, index, 1);
        w.racer(kTagColour, index, Front_CarColour(car, driver));
        w.racer(kTagDriverKind, index, kDriverComputer);
        w.racer(kTagDriverNumber, index, driver);
    }
    return written;
}

// Traffic picks: entries of the track's list already drawn.
uint8_t Front_gPicked[11];

// Picks a random entry and walks on past those already taken. In a list of five with entries 2 and
// 3 taken, a random 17 starts at 2 and ends at 4. When all are taken the walk stops after one
// round and an entry repeats. Front_gPicked has to be cleared before a new race's first pick.
int32_t pickTrafficCar() {
    const TrafficList &list = kTraffic[std::min<int32_t>(Front_gSettings.trackSlot, kTrackSlots - 1)];
    int32_t entry = Sfx_NextRandomByte() % list.length;
    for (int32_t tries = 0; tries < list.length && Front_gPicked[entry]; ++tries)
        entry = (entry + 1) % list.length;
    Front_gPicked[entry] = 1;
    return list.cars[entry];
}

int32_t trafficColour() { return kTrafficColours[Sfx_NextRandomByte() % 16]; }

int32_t writeTraffic(StreamWriter &w, int32_t firstRacer) {
    const FeSettings &s = Front_gSettings;
    // Traffic shares the road only with a small field: a full one, a race of another type or track
    // slot 0 gets none.
    if (s.trafficOff || s.opponentField == kFullField || s.raceType != 0 || s.trackSlot == 0)
        return 0;
    std::memset(Front_gPicked, 0, sizeof Front_gPicked);
    int32_t count = 4, cycle[4] = {};
    bool cycling = Front_gCheatFlag[0] != 0;
    if (cycling) {
        // Fills the race to 12 for a lone player: 11 cars with no opponent, or 10 beside one.
        // Split screen takes one fewer for the second player.
        count = (s.opponentField == 0 ? 11 : 10) - (s.gameMode == 1 ? 1 : 0);
        for (int32_t &car : cycle)
            car = Front_gCheatCar1 ? Front_gCheatCar1 : pickTrafficCar();
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t racer = firstRacer + i;
        // While cycling, four cars chosen beforehand repeat in turn, since a track's list may be
        // shorter than the count. Otherwise each car is a fresh pick.
        w.racer(kTagCar, racer, cycling ? cycle[i % 4] : pickTrafficCar());
        w.racer(kTagGearbox, racer, 1);
        w.racer(kTagColour, racer, trafficColour());
        w.racer(kTagDriverKind, racer, 4);
    }
    return count;
}

void writeStartOrder(StreamWriter &w) {
    const FeSettings &s = Front_gSettings;
    w.put(kTagStartOrder);
    if (isKnockout() && s.trackSlot != 0) {
        // n becomes the number of racers in this stage: the human players of the last race plus
        // the others still in.
        int32_t n = std::clamp(GameSetup_gData.playerCount, 0, kKnockoutRacers);
        for (int32_t r = n; r < kKnockoutRacers && Stattool_gKnockout; ++r)
            n += Stattool_gKnockout[r] ? 1 : 0;
        // The count is the number of places that follow, so that the rest
        // of the list is read where it was written.
        int32_t countAt = w.count();
        w.put(0);
        int32_t written = 0;
        for (int32_t r = 0; r < kKnockoutRacers; ++r) {
            if (Front_gKnockoutPlaces[r] <= n) {
                // The order is turned round: with n = 7 the last winner gives 6 and place 7 gives
                // 0. Places beyond n are left out, which covers racers that had no result and hold
                // the filler 9.
                w.put(n - Front_gKnockoutPlaces[r]);
                ++written;
            }
        }
        *w.at(countAt) = written;
    } else if (Stattool_gCurTournament) {
        // Like the other branches, the count comes first and the positions follow it.
        w.put(8);
        for (uint8_t position : Stattool_gTournamentOrder)
            w.put(position);
    } else {
        // With no earlier race to go by, racer i gets position i.
        w.put(13);
        for (int32_t i = 0; i < 13; ++i)
            w.put(i);
    }
}

// The steering pair of a set (exchanged on a mirrored track).
void writeSteering(StreamWriter &w, int32_t tag, ControlBinding left, ControlBinding right, bool narrow) {
    if (narrow) {
        left = Front_NarrowSteering(left);
        right = Front_NarrowSteering(right);
    }
    if (Front_gSettings.mirrorTrack)
        std::swap(left, right);
    w.tag(tag, static_cast<int32_t>(left));
    w.tag(tag + 1, static_cast<int32_t>(right));
}

// One binding set: control slots 0..9 and the put-back-on-the-road key.
void writeBindingSet(StreamWriter &w, const ControlBinding (&slots)[10], int32_t firstTag, const int32_t (&tags)[8],
                     int32_t backOnRoadTag, int32_t backOnRoadScan, bool narrow) {
    writeSteering(w, firstTag, slots[0], slots[1], narrow);
    for (int32_t k = 0; k < 8; ++k)
        w.tag(tags[k], static_cast<int32_t>(slots[2 + k]));
    w.tag(backOnRoadTag, static_cast<int32_t>(Controls_MakeBinding(kControlIntface, backOnRoadScan)));
}

void writeBindings(StreamWriter &w) {
    const FeSettings &s = Front_gSettings;
    // Element k carries control slot 2 + k, so the third solo key, scan 0x48 by default, goes out
    // under tag 37.
    static constexpr int32_t kFirstSetTags[8] = {37, 38, 82, 83, 43, 44, 45, 46};
    static constexpr int32_t kSecondSetTags[8] = {49, 50, 84, 85, 55, 56, 57, 58};
    if (s.gameMode != 1) {
        writeBindingSet(w, s.soloBindings, 35, kFirstSetTags, 40, 87, true);
        return;
    }
    bool oneIn = Front_IsRacerIn(0);
    ControlBinding column[2][10];
    for (int32_t k = 0; k < 10; ++k)
        for (int32_t c = 0; c < 2; ++c)
            column[c][k] = s.splitBindings[k][c];
    // When player one is out, player two's keys go out as the first set, because writeHumans has
    // then made player two racer 0. Only this first set has its analogue steering narrowed.
    writeBindingSet(w, column[oneIn ? 0 : 1], 35, kFirstSetTags, 40, 87, true);
    if (oneIn)
        writeBindingSet(w, column[1], 47, kSecondSetTags, 52, 88, false);
}

uint32_t optionBits() {
    const FeSettings &s = Front_gSettings;
    // Linked races and series send no option bits at all, whatever the hidden options and cheat
    // flags hold.
    if (s.gameMode > 1 || !isSingleRace())
        return 0;
    const uint8_t *f = Front_gCheatFlag;
    // The traffic cheat counts only while traffic is switched on; otherwise neither of its two
    // bits is sent.
    bool trafficCheat = f[0] && s.trafficOff == 0;
    uint32_t bits = 0;
    bits |= f[4] ? 0x04 : 0;
    bits |= f[7] ? 0x08 : 0;
    bits |= s.p1HiddenOption ? 0x10 : 0;
    bits |= s.p2HiddenOption ? 0x20 : 0;
    bits |= f[5] ? 0x80 : 0;
    bits |= f[2] ? 0x100 : 0;
    bits |= f[3] ? 0x200 : 0;
    bits |= trafficCheat ? 0x400 : 0;
    bits |= f[1] ? 0x800 : 0;
    bits |= trafficCheat && Front_gCheatCar1 > 37 ? 0x1000 : 0;
    return bits;
}

}  // namespace

// Returns 1 when the defaults are in use and 0 when the saved record was taken. Besides the
// settings it starts the force feedback and sets the random position and the race seed, so the
// rest of the front end relies on it having run.
int32_t Front_LoadConfig() {
    FeSettings &s = Front_gSettings;
    // During a linked series the record in memory is the live state; loading would reset its race
    // type and mode, so nothing is touched.
    if ((Stattool_gKnockout || Stattool_gCurTournament) && s.gameMode > 1)
        return 0;
    char path[kPathSize];
    configPath(path);
    int32_t defaults = 1;
    WinFileHandle file = 0;
    int32_t size = 0;
    if (!openfile(path, &file, nullptr, &size)) {
        Front_gResetDisplay = 1;
        Front_DefaultSettings();
    } else {
        // Read into a separate record, so that a short or refused file leaves nothing of itself in
        // the live settings.
        FeSettings read{};
        bool whole = size == kSettingsBytes && readfile(file, &read, kSettingsBytes) == kSettingsBytes;
        closefile(file);
        if (!whole || *Front_CheckSettings(read)) {
            // Refused like a file of the wrong size.
            Front_gResetDisplay = 1;
            deletefile(path);
            Front_DefaultSettings();
        } else {
            Front_gResetDisplay = 0;
            s = read;
            defaults = 0;
        }
    }
    // The defaults' volumes too: the next save copies the sound code's
    // volumes back, and would otherwise store them silent.
    Sfx_gMusicVolume = s.musicVolume;
    Sfx_gRaceMusicVolume = s.raceMusicVolume;
    Sfx_gEffectsVolume = Sfx_gSavedEffectsVolume = s.effectsVolume;
    // Race type, link and mode belong to one session and start at 0 even when the file holds other
    // values.
    s.raceType = 0;
    s.linkOpen = 0;
    s.gameMode = 0;
    probeJoysticks();
    s.forceFeedback = uint8_t(Ffb_Init());
    checkBindings();
    std::time_t now = std::time(nullptr);
    // Keeps the low 16 bits of the clock as a signed number, so the seed can be negative: 0x9000
    // becomes -28672.
    s.raceSeed = static_cast<int16_t>(now & 0xFFFF);
    Sfx_gRandomPos = static_cast<uint8_t>(now & 0xFF);
    // Run after the load so that the installed language wins over the one saved in the file.
    languageFromInstall();
    const char *remote = InstallText_gLine[kInstallRemote];
    s.remoteMode = remote && std::strcmp(remote, "remote") == 0 ? 1 : 0;
    return defaults;
}

void Front_SaveConfig() {
    FeSettings &s = Front_gSettings;
    // The sound code holds the live volumes, so they are copied back into the record before it is
    // written.
    s.musicVolume = static_cast<uint8_t>(Sfx_gMusicVolume);
    s.raceMusicVolume = static_cast<uint8_t>(Sfx_gRaceMusicVolume);
    s.effectsVolume = static_cast<uint8_t>(Sfx_gEffectsVolume);
    DEBUG_SOURCE();
    void *block = allocmem("frontend", kSettingsBytes, 0);
    if (!block)
        FATALERROR("Front_SaveConfig: NO MEMORY FOR THE SETTINGS");
    std::memcpy(block, &s, sizeof s);
    // Written whole under another name first, so that a failed write
    // leaves the previous settings in place.
    char path[kPathSize], temporary[kPathSize];
    configPath(path);
    configPath(temporary, "config.new");
    if (savefile(temporary, block, kSettingsBytes) != kSettingsBytes || renamefile(temporary, path) != 0) {
        // A failed save is reported but not returned to the caller; the session goes on with the
        // settings in memory.
        std::fprintf(stderr, "The settings could not be saved in %s; the previous ones are kept.\n", path);
        deletefile(temporary);
    }
    freemem(block);
}

// Returns an empty text for a good record, otherwise a text naming the first field found bad. The
// text is in a static buffer that the next call overwrites.
const char *Front_CheckSettings(const FeSettings &s) {
    static char problem[96];
    auto refuse = [](const char *field, int32_t value) {
        std::snprintf(problem, sizeof problem, "%s %d out of range", field, value);
        return static_cast<const char *>(problem);
    };
    problem[0] = 0;
    // The lowest accepted value is 0 and high is itself allowed. Many of these fields later serve
    // as table indexes, so a limit must shrink or grow together with its table.
    struct Field {
        const char *name;
        int32_t value, high;
    } fields[] = {
        {"controlsPlayer", s.controlsPlayer, 1},
        {"physicsMode", s.physicsMode, 2},
        {"trackSlot", s.trackSlot, kTrackSlots - 1},
        {"lapChoice", s.lapChoice, 2},
        {"p1Car", s.p1Car, kCarSlots - 1},
        {"p2Car", s.p2Car, kCarSlots - 1},
        {"p1Tune132", s.p1Tune132, 2},
        {"p1Tune130", s.p1Tune130, 2},
        {"p1Tune131", s.p1Tune131, 2},
        {"p1Tune134", s.p1Tune134, 2},
        {"p1Tune133", s.p1Tune133, 2},
        {"p2Tune132", s.p2Tune132, 2},
        {"p2Tune130", s.p2Tune130, 2},
        {"p2Tune131", s.p2Tune131, 2},
        {"p2Tune134", s.p2Tune134, 2},
        {"p2Tune133", s.p2Tune133, 2},
        {"opponentCar", s.opponentCar, 15},
        {"opponentField", s.opponentField, 2},
        {"language", s.language, 5},
        {"viewSize", s.viewSize, 2},
        {"detailLevel", s.detailLevel, 2},
        {"musicPick", s.musicPick, 17},
        {"linkPort", s.linkPort, 3},
        {"netCarClass", s.netCarClass, 2},
        {"driverBase", s.driverBase, INT32_MAX},
    };
    for (const Field &f : fields)
        if (!atMost(f.value, f.high))
            return refuse(f.name, f.value);
    for (int32_t c = 0; c < kCarSlots; ++c) {
        if (!atMost(s.p1CarColour[c], kColours - 1))
            return refuse("p1CarColour", s.p1CarColour[c]);
        if (!atMost(s.p2CarColour[c], kColours - 1))
            return refuse("p2CarColour", s.p2CarColour[c]);
    }
    for (int32_t n = 0; n < 8; ++n) {
        // Goes up to 36 and not just to the last car slot, because Front_NextKnockoutStage stores
        // 36 for an eliminated player and the record may be saved in that state.
        if (!atMost(s.netRacer[0][n], 36))
            return refuse("netRacer car", s.netRacer[0][n]);
        if (!atMost(s.netRacer[2][n], kColours - 1))
            return refuse("netRacer colour", s.netRacer[2][n]);
        for (int32_t row = 3; row <= 7; ++row)
            if (!atMost(s.netRacer[row][n], 2))
                return refuse("netRacer tuning", s.netRacer[row][n]);
    }
    // The names are later handled as strings, and one without its end mark would be read on into
    // the neighbouring fields.
    for (const char(&name)[9] : s.racerNames)
        if (!terminated(name, sizeof name))
            return refuse("racerNames unterminated", 0);
    if (!terminated(s.p1Name, sizeof s.p1Name) || !terminated(s.p2Name, sizeof s.p2Name) ||
        !terminated(s.dialNumber, sizeof s.dialNumber) || !terminated(s.dialName, sizeof s.dialName))
        return refuse("name unterminated", 0);
    return problem;
}

// Draws into whatever target is current and presents nothing. An unsupported language is reported
// even when there is no title file.
void Front_ComposeTitle(const ShapeFile *title) {
    const int32_t language = Front_gSettings.language;
    if (!Language_IsValid(language))
        FATALERROR("BUG: unsupported language <%d>\n", language);
    if (!title)
        return;
    Fe_DrawShapeMode(lookupshape(title, "back"), kDrawOpaqueAtPos, 0, 0);
    // The language's shape is keyed and lies on top, so it has to come after the opaque back.
    Fe_DrawShapeMode(lookupshape(title, kLanguageTags[language]), kDrawKeyedAtPos, 0, 0);
}

void Front_DrawTitle(const ShapeFile *title) {
    FeScreen_BeginFrame();
    Front_ComposeTitle(title);
    FeScreen_Show();
}

void Front_DefaultSettings() {
    FeSettings &s = Front_gSettings;
    // Fields not set below stay 0, track slot 0 and race type 0 among them, which is why the best
    // lap is asked for slot 0.
    s = FeSettings{};
    s.physicsMode = 1;
    s.raceOptionB = 1;
    s.keepRecords = 1;
    s.trackBestLap = Stattool_BestLapTime(0);
    s.p1Gearbox = s.p2Gearbox = 1;
    s.p1AnalogSteer = s.p1AnalogGas = s.p1AnalogBrake = 1;
    s.p2AnalogSteer = s.p2AnalogGas = s.p2AnalogBrake = 1;
    // Setting 12 draws the opponents from class 0; see opponentCar.
    s.opponentCar = 12;
    s.opponentField = kFullField;
    s.trafficOff = 1;
    s.trafficLatch = 1;
    // 127, not 128: the sound library takes volumes 0..127.
    s.musicVolume = s.raceMusicVolume = s.effectsVolume = kMaxVolume;
    s.displayLevel = 2;
    s.forceFeedbackGain = 100;
    s.audioOptionB = 1;
    s.musicOn = 1;
    s.netCarChoice = 8;
    Front_DefaultTuning(1);
    Front_DefaultTuning(2);
    for (int32_t c = 0; c < kCarSlots; ++c)
        s.p1CarColour[c] = s.p2CarColour[c] = kCarColours[c].first;
    // Has to follow the wipe, which set the language to 0, and precede the units and the bindings,
    // which both depend on the language.
    languageFromInstall();
    s.units = s.language == 0 ? 0 : 1;
    // The two middle values lie 24 on either side of 128, the centre of the 0..255 range.
    for (int32_t stick = 0; stick < 2; ++stick) {
        for (int32_t axis = 0; axis < 6; ++axis) {
            s.calLow[stick][axis] = 0;
            s.calMid1[stick][axis] = 104;
            s.calMid2[stick][axis] = 152;
            s.calHigh[stick][axis] = 255;
        }
    }
    s.viewSize = s.screenShift = s.detailLevel = s.carDetailOff = s.skyRingOff = 0;
    Front_DefaultBindings();
    s.linkPort = 3;
    s.netOption = 0;
    Front_DefaultNames();
    s.dialNumber[0] = s.dialName[0] = 0;
}

// Index 0 for tags 130 and 131 and index 1 for the rest are the neutral entries of the factor
// tables. A number other than 1 is taken as player two.
void Front_DefaultTuning(int32_t player) {
    FeSettings &s = Front_gSettings;
    if (player == 1) {
        s.p1Tune132 = 1, s.p1Tune130 = 0, s.p1Tune131 = 0, s.p1Tune134 = 1, s.p1Tune133 = 1;
    } else {
        s.p2Tune132 = 1, s.p2Tune130 = 0, s.p2Tune131 = 0, s.p2Tune134 = 1, s.p2Tune133 = 1;
    }
}

void Front_DefaultBindings() {
    FeSettings &s = Front_gSettings;
    for (int32_t k = 0; k < 10; ++k) {
        s.soloBindings[k] = keyBinding(kSoloKeys[k], s.language);
        for (int32_t c = 0; c < 2; ++c)
            s.splitBindings[k][c] = keyBinding(kSplitKeys[k][c], s.language);
    }
}

void Front_DefaultNames() {
    FeSettings &s = Front_gSettings;
    Front_DefaultName(1, s.p1Name);
    Front_DefaultName(2, s.p2Name);
}

void Front_DefaultName(int32_t player, char *out) {
    const char *text = Text_Get(kDefaultNameText);
    char base[8] = {};
    if (text)
        std::strncpy(base, text, 7);
    // Seven characters, the digit and the end mark make exactly 9 bytes, which out must have room
    // for. Without a text the name is just "1" or "2".
    std::snprintf(out, 9, "%s%d", base, player == 2 ? 2 : 1);
}

// Outside a knockout, or with no knockout list, each racer counts as in, so callers need not test
// the race type first.
int16_t Front_IsRacerIn(int32_t racer) {
    const FeSettings &s = Front_gSettings;
    if (!isKnockout() || !Stattool_gKnockout)
        return 1;
    // In mode 4 the linked players keep their records even after elimination; this comes before
    // the list is consulted.
    if (s.gameMode == 4 && racer < linkedPlayers())
        return 1;
    if (racer < 0 || racer >= kKnockoutRacers)
        return 0;
    return Stattool_gKnockout[racer] ? 1 : 0;
}

int16_t Front_TrackNumber(int32_t trackSlot) {
    return kTrackNumbers[trackSlot >= 0 && trackSlot < kTrackSlots ? trackSlot : 0];
}

int32_t Front_TrackClass(int32_t trackSlot) {
    return kTrackClass[trackSlot >= 0 && trackSlot < kTrackSlots ? trackSlot : 0];
}

// Numbers outside the car slots, such as 36, give class 0.
int32_t Front_CarClass(int32_t carSlot) { return carSlot >= 0 && carSlot < kCarSlots ? kCarClass[carSlot] : 0; }

int32_t Front_CarColour(int32_t carSlot, int32_t driver) {
    const ColourRange &range = kCarColours[std::clamp(carSlot, 0, kCarSlots - 1)];
    // Car slot 0 has colours 60..65: driver 0 gets 61, and driver 5 wraps round to 60. Taking an
    // empty range as 1 avoids a division by zero.
    return range.first + (driver + 1) % std::max<int32_t>(range.count, 1);
}

// The count is passed on as it stands and can be 0, so a caller must not divide by it unchecked.
void Front_CarColourRange(int32_t carSlot, int32_t *first, int32_t *count) {
    const ColourRange &range = kCarColours[std::clamp(carSlot, 0, kCarSlots - 1)];
    if (first)
        *first = range.first;
    if (count)
        *count = range.count;
}

int32_t Front_CarInNetClass(int32_t carSlot) {
    return carSlot >= 0 && carSlot < kCarSlots && Front_CarClass(carSlot) == Front_gSettings.netCarClass ? 1 : 0;
}

int32_t Front_CarInTrackClass(int32_t carSlot) {
    return carSlot >= 0 && carSlot < kCarSlots && Front_CarClass(carSlot) == Front_TrackClass(Front_gSettings.trackSlot)
               ? 1
               : 0;
}

void Front_SetNetClassFromTrack() {
    Front_gSettings.netCarClass = uint8_t(Front_TrackClass(Front_gSettings.trackSlot));
}

// Bytes 1 and 2 of an analogue binding are the two ends of its travel. The first moves towards the
// second, so less travel is left as steerRange falls. With ends 128 and 0 and range 2 the distance
// of 128 is halved, and the first end becomes 64.
ControlBinding Front_NarrowSteering(ControlBinding binding) {
    int32_t range = Front_gSettings.steerRange;
    // Keys and buttons have no travel to shorten, and a range outside 1..3 means the full travel.
    if (Controls_LowByte(binding) != kControlAnalog || range < 1 || range > 3)
        return binding;
    int32_t lo = (binding >> 8) & 0xFF, hi = (binding >> 16) & 0xFF;
    int32_t d = hi - lo;
    int32_t magnitude = (d < 0 ? -d : d) * (4 - range) / 4;
    lo += d < 0 ? -magnitude : magnitude;
    return (binding & ~0xFF00u) | static_cast<ControlBinding>(lo & 0xFF) << 8;
}

// Writes the list into the caller's block and returns the same pointer, with the block cut down to
// what was used.
int32_t *Front_FillDataStream(int32_t *stream) {
    FeSettings &s = Front_gSettings;
    Packet_Sync(7680, 24);
    randseed(static_cast<uint32_t>(s.raceSeed));
    Controls_RefreshAnalogFlags();
    // Must come before the list is written, because the players' cars, the traffic and the option
    // bits all read the cheats.
    if (!(s.gameMode <= 1 && isSingleRace()))
        clearCheats();

    DEBUG_SOURCE();
    // The pointer is used on unchanged, so the block must grow where it is; the writer relies on
    // the full size from here on.
    if (!resizemem(stream, kFeDataStreamBytes))
        FATALERROR("Front_FillDataStream: CANNOT GROW THE FE DATA STREAM");
    StreamWriter w(stream);
    w.tag(kTagUnread7, 1);
    w.tag(kTagSeed, s.raceSeed);
    w.tag(kTagUnread14, 0);
    w.tag(kTagMovableObjects, 3);
    w.tag(kTagLanguage, s.language);
    w.tag(kTagUnits, s.units);
    bool twoPlayerKnockout = s.gameMode == 1 && isKnockout();
    // A split-screen knockout with one player left is sent as a one-player race.
    w.tag(kTagCommMode, twoPlayerKnockout ? (Front_IsRacerIn(0) && Front_IsRacerIn(1) ? 1 : 0) : s.gameMode);
    w.tag(kTagRaceKind, s.raceType == 3 ? 0 : s.raceType);
    // One setting becomes two tags: mode 0 sends 0 and 0, mode 1 sends 1 and 1, and mode 2 sends 1
    // here and 0 below.
    w.tag(kTagSimLevel, s.physicsMode == 2 ? 1 : s.physicsMode);
    w.tag(kTagRaceOption, s.physicsMode == 2 ? 0 : s.physicsMode);
    bool series = isTournament() || isKnockout();
    bool hidden = s.p1HiddenOption || (s.p2HiddenOption && s.gameMode == 1);
    // A series, or a hidden option of a player taking part, forces this to 1 over the player's own
    // choice.
    w.tag(kTagSeriesOption, series || hidden ? 1 : s.raceOptionA);
    w.tag(kTagCatchUp, s.raceOptionB);
    w.tag(kTagTrack, Front_TrackNumber(s.trackSlot));
    w.tag(kTagBestLap, Stattool_BestLapTime(s.trackSlot));
    w.tag(kTagLaps, Front_RaceLaps());
    w.tag(kTagReversed, s.reverseTrack);
    w.tag(kTagMirrored, s.mirrorTrack);
    writeStartOrder(w);

    // Humans, opponents and traffic take consecutive racer numbers, so these calls must keep their
    // order: each needs the number written before it.
    int32_t humans = writeHumans(w);
    int32_t opponents = writeOpponents(w, humans);
    int32_t opponentSetting = s.opponentCar;
    // With a full field just 12, 13 and 14 are sent for the class choices, so 15 goes out as 14.
    if (s.opponentField == kFullField && s.opponentCar > 11)
        opponentSetting = s.opponentCar == 12 || s.opponentCar == 13 ? s.opponentCar : 14;
    w.tag(kTagOpponentCar, opponentSetting);
    w.tag(kTagOpponents, opponents);
    int32_t traffic = writeTraffic(w, humans + opponents);
    w.tag(kTagRacers, humans + opponents + traffic);

    writeBindings(w);
    // These keys are fixed and do not come from the player's bindings.
    static constexpr struct {
        int32_t tag, scan;
    } kInterfaceKeys[] = {{59, 1}, {60, 72}, {61, 80}, {62, 75}, {63, 77}, {64, 28}, {65, 25}, {67, 15}, {68, 68}};
    for (const auto &key : kInterfaceKeys)
        w.tag(key.tag, static_cast<int32_t>(Controls_MakeBinding(kControlIntface, key.scan)));
    w.tag(kTagViewSize, 0);
    w.tag(kTagScreenShift, 0);
    w.tag(kTagCarDetail, s.carDetailOff);
    w.tag(kTagDrawDistance, s.detailLevel);
    w.tag(kTagRingOff, s.skyRingOff);
    w.tag(kTagMusicOn, s.musicOn);
    w.tag(kTagOptionBits, static_cast<int32_t>(optionBits()));
    w.put(kTagEnd);
    // Gives back the unused part of the block; this must come after the end tag, the last word
    // written.
    resizemem(stream, w.count() * static_cast<int32_t>(sizeof(int32_t)));
    return stream;
}

// ---- entering and leaving the front end ----

namespace {

constexpr int32_t kScanEnter = 0x1C;
constexpr uint32_t kTitleTicks = 500;
constexpr int32_t kFrontDepth = 16;
constexpr int32_t kEliminatedCar = 36;
constexpr int32_t kCutTimePenalty = 192000;
constexpr int32_t kLeftTimeBase = 100000;
constexpr float kResetGamma = 1.5f;

void waitWhileEnterOrClick() {
    // Waits for Enter to be released and takes any waiting clicks, so that the press that ended
    // one screen does not end the next. The sound is kept serviced meanwhile.
    while (keydown(kScanEnter) || Mouse_TakeClick())
        Feaudio_Service();
}

// What both entries do on the way out: speech and music off, the settings
// saved, the pointer hidden, the bitmap depth back, the banks closed.
void leaveFrontEnd(int32_t depth) {
    Feaudio_CloseArchive();
    Audio_StopMusic();
    Front_gMusicPlaying = 0;
    // Saves on each way out, so choices made in the menus are on disk before a race begins.
    Front_SaveConfig();
    FeScreen_gPointerOn = 0;
    Raster_gScreenDepth = depth;
    closebank(-1);
    Audio_FreeBankBlocks();
}

void playTitleMovie() { SHOWDCT("titleav.dct", 0); }

// The places of the race's car copies: into the knockout's last places, or
// the tournament's start order.
void takeRacePlaces() {
    FrontRacerResult racers[kKnockoutRacers + 4] = {};
    // The count is held to the array's size, so the loops below stay inside it whatever the reader
    // returns.
    const int32_t count =
        std::clamp<int32_t>(Trvx_ReadRaceResults(racers, int32_t(std::size(racers))), 0, int32_t(std::size(racers)));
    if (isKnockout()) {
        // Racers without a result keep 9, which puts them behind the others and lets
        // writeStartOrder drop them from a smaller field.
        std::fill(std::begin(Front_gKnockoutPlaces), std::end(Front_gKnockoutPlaces), uint8_t(9));
        if (GameSetup_gData.commMode >= 2) {
            int32_t stillIn = 0;
            for (int32_t r = 0; r < kKnockoutRacers && Stattool_gKnockout; ++r)
                stillIn += Stattool_gKnockout[r];
            // The places are changed before they are copied and written back to the race's
            // results, so that both sides hold the same order.
            Front_ReorderNetKnockout(racers, count, GameSetup_gData.commMode, GameSetup_gData.playerCount, stillIn);
            Trvx_WriteRacePlaces(racers, count);
        }
        for (int32_t r = 0; r < count && r < kKnockoutRacers; ++r)
            Front_gKnockoutPlaces[r] = uint8_t(std::clamp(racers[r].place, 0, 9));
    } else if (isTournament()) {
        for (int32_t r = 0; r < count && r < 8; ++r)
            Stattool_gTournamentOrder[r] = uint8_t(std::clamp(racers[r].place, 0, 255));
    }
    freemem(Trvx_gPassStats);
    // Cleared because Front_EnterAfterRace takes the places only while this pointer is set; each
    // race is then counted once.
    Trvx_gPassStats = nullptr;
}

}  // namespace

int32_t Front_RaceLaps() {
    if (isTournament())
        return 4;
    if (isKnockout())
        return 2;
    return Front_gSettings.lapCount;
}

// Clears the canvas, if it is open, and the front window, then puts the caller's drawing state
// back.
void Front_ClearScreens() {
    WIND saved[2];
    savescreenstate(saved);
    if (FeScreen_gOpen && FeScreen_gCanvas && selectwindow(FeScreen_gCanvas))
        fillclip(0);
    if (setfrontwindow())
        fillclip(0);
    restorescreenstate(saved);
}

void Front_ResetDisplaySettings() {
    FeSettings &s = Front_gSettings;
    s.displayLevel = 2;
    detectcpu();
    s.viewSize = s.screenShift = s.detailLevel = s.carDetailOff = s.skyRingOff = 0;
    DashHud_gMirrorRequest = 1;
    FeScreen_gGamma = kResetGamma;
    FeScreen_ClampGamma();
}

void Front_ApplyRemoteMode() {
    for (int32_t i : {kMainRaceSettings, kMainTrack, kMainPlayer2Car, kMainOpponents})
        if (FeMenuItem *item = Menu_Item(&Menu_gMainMenu, i))
            item->flags |= kMenuItemDisabled;
    if (FeMenuItem *item = Menu_Item(&Menu_gPlayer1Car, kCarInformation))
        item->flags |= kMenuItemDisabled;
    if (FeMenuItem *item = Menu_Item(&Menu_gNetworkGame, kNetworkGameBack))
        item->flags |= kMenuItemDisabled;
    // The selection is moved to an entry that this function leaves enabled.
    Menu_gMainMenu.selection = kMainPlayer1Car;
}

void Front_TitleScreen() {
    FeSettings &s = Front_gSettings;
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%stitle.qfs", InstallText_Line(kInstallScreensFolder));
    // A missing file gives no picture, but the wait below still runs.
    ShapeFile *title = loadshapes(path, 0);
    if (!s.remoteMode)
        Front_DrawTitle(title);
    waitWhileEnterOrClick();
    flushkeys();
    // Done before the clock is read, so the time spent on detecting the processor does not shorten
    // the title.
    if (Front_gResetDisplay) {
        Front_gResetDisplay = 0;
        Front_ResetDisplaySettings();
    }
    const uint32_t start = Timer_gTicks;
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFF00 to 0x20 is 288
    // ticks.
    while (Timer_gTicks - start < kTitleTicks) {
        Feaudio_Service();
        if (callkeyhook() != 0 || keydown(kScanEnter) || Mouse_TakeClick())
            break;
    }
    if (title)
        freemem(title);
    waitWhileEnterOrClick();
    flushkeys();
}

// Moves on to the next track while a human is still in; otherwise it ends the knockout and sets
// the race type to 0. Front_Enter reads the outcome from the race type, as nothing is returned.
void Front_NextKnockoutStage() {
    FeSettings &s = Front_gSettings;
    int32_t humans = s.gameMode == 0 ? 1 : 2;
    if (s.gameMode >= 2) {
        const int32_t players = std::clamp(GameSetup_gData.playerCount, 0, kKnockoutRacers);
        bool anyIn = false;
        for (int32_t p = 0; p < players; ++p)
            anyIn = anyIn || Front_IsRacerIn(p);
        // A lost link, or no human left in, gives 0, so the loop below finds nobody and the
        // knockout ends.
        humans = !anyIn || Packet_gLinkLost ? 0 : linkedPlayers();
        for (int32_t p = 0; p < humans; ++p)
            if (Stattool_gKnockout && !Stattool_gKnockout[p])
                s.netRacer[0][p] = kEliminatedCar;
    }
    for (int32_t p = 0; p < humans; ++p) {
        if (!Stattool_gKnockout || Stattool_gKnockout[p]) {
            ++s.trackSlot;
            return;
        }
    }
    Stattool_EndKnockout();
    s.raceType = 0;
}

// Moves the first racer who missed the cut to the very end, behind racers already eliminated, by
// giving out new times and sorting on them. Both the times and the places in the caller's array
// change.
void Front_ReorderNetKnockout(FrontRacerResult *racers, int32_t count, int32_t commMode, int32_t players,
                              int32_t stillIn) {
    if (!racers || count <= 0)
        return;
    int32_t byPlace[kKnockoutRacers + 4];
    const int32_t n = std::min<int32_t>(count, int32_t(std::size(byPlace)));
    // Maps place - 1 to a racer; -1 marks a place nobody holds.
    for (int32_t p = 0; p < n; ++p)
        byPlace[p] = -1;
    for (int32_t r = 0; r < n; ++r)
        if (racers[r].place >= 1 && racers[r].place <= n)
            byPlace[racers[r].place - 1] = r;
    // The number of racers ahead of the cut, at least 1. For commMode 0 or 1 it is n - 1, and the
    // length test below then leaves the places alone.
    const int32_t still = std::max(commMode > 1 ? stillIn : n - 1, 1);
    const bool linked = commMode >= 2 || (players >= 2 && commMode != 1) || players >= 3;
    // With n no larger than still + 1 the cut racer is last already; passing the test also keeps
    // the index still inside byPlace.
    if (!linked || n <= still + 1)
        return;
    int32_t slowest = racers[0].time;
    for (int32_t r = 1; r < n; ++r)
        slowest = std::max(slowest, racers[r].time);
    // With eight racers and still = 5 this is the racer in place 6. If the slowest time is 200000
    // it gets 392000 and sorts last.
    if (byPlace[still] >= 0)
        racers[byPlace[still]].time = slowest + kCutTimePenalty;
    // An eliminated car with no time would sort first. Racer 4 gets 105000 instead, so these stay
    // in racer order among themselves.
    for (int32_t r = 0; r < n; ++r)
        if (racers[r].car == kEliminatedCar && racers[r].time <= 0)
            racers[r].time = kLeftTimeBase + 1000 * (r + 1);
    int32_t order[kKnockoutRacers + 4];
    for (int32_t r = 0; r < n; ++r)
        order[r] = r;
    // Stable, so equal times keep the order of the racer numbers.
    std::stable_sort(order, order + n, [racers](int32_t a, int32_t b) { return racers[a].time < racers[b].time; });
    for (int32_t k = 0; k < n; ++k)
        racers[order[k]].place = k + 1;
}

int32_t Front_Enter() {
    FeSettings &s = Front_gSettings;
    zqInput_SetClickHook(Mouse_CountClick);
    clearCheats();
    // Kept for leaveFrontEnd, which puts it back; the front end itself works in 16 bits.
    const int32_t depth = Raster_gScreenDepth;
    Raster_gScreenDepth = kFrontDepth;
    rawkeysoff();
    Sfx_LoadFrontEndBank();
    Front_ClearScreens();
    Mouse_Release();
    zqInput_ReadMouse(&Mouse_gButtons, &Mouse_gX, &Mouse_gY);
    Front_ClearScreens();
    FeScreen_ClampGamma();
    if (Front_gFirstEntry) {
        Front_gFirstEntry = 0;
        if (s.remoteMode) {
            Front_ApplyRemoteMode();
        } else {
            // The front end's music stream is closed for the length of the movie and opened again
            // after it.
            Audio_CloseMusicStream();
            playTitleMovie();
            Audio_OpenFrontEndMusicStream();
        }
        Front_TitleScreen();
        flushkeys();
    }
    Feaudio_OpenArchive(s.language);
    // A knockout in the settings without a knockout list has nothing to continue, so it falls back
    // to a single race.
    if (isKnockout() && !Stattool_gKnockout)
        s.raceType = 0;
    int32_t race = 0;
    bool menus = true;
    if (isKnockout()) {
        Front_NextKnockoutStage();
        // Asked again because the call above may have ended the knockout, in which case the menus
        // run.
        if (isKnockout()) {
            race = 1;  // the next stage is raced at once
            menus = false;
        }
    }
    if (menus) {
        Front_gDriverOffset = Sfx_NextRandomByte() % kComputerDrivers;
        race = Menu_Run(&Menu_gMainMenu);
    }
    // The menus may have changed the track, so its best lap is looked up before the settings are
    // saved.
    s.trackBestLap = Stattool_BestLapTime(s.trackSlot);
    leaveFrontEnd(depth);
    // Set up only when none is running, so the standings carry over from race to race.
    if (isTournament() && !Stattool_gCurTournament && GameSetup_gData.gameMode != 2) {
        Stattool_InitTournament();
        Stattool_StartTournament();
    }
    Mainmenu_FreeShapes();
    // Every texture is freed here, so the pointer and the glyph atlases are built again on the
    // next entry.
    FeScreen_ResetTextures();
    return race;
}

int32_t Front_EnterAfterRace() {
    FeSettings &s = Front_gSettings;
    Feaudio_OpenArchive(s.language);
    const int32_t depth = Raster_gScreenDepth;
    Raster_gScreenDepth = kFrontDepth;
    rawkeysoff();
    Front_ClearScreens();
    Front_ClearScreens();
    FeScreen_ClampGamma();
    Loading_ShowLoadScreen();
    GameSetup_gData.gameMode = 0;
    Sfx_LoadFrontEndBank();

    const uint8_t laps = s.lapCount;
    // The results menu runs with the laps really raced, 4 in a tournament or 2 in a knockout. The
    // player's own number must be back before leaveFrontEnd, or the settings file would keep the
    // wrong one.
    s.lapCount = uint8_t(Front_RaceLaps());
    FeScreen_gPointerOn = 1;
    const int32_t again = Menu_Run(&Menu_gRaceResults);
    s.lapCount = laps;
    FeScreen_gPointerOn = 0;

    leaveFrontEnd(depth);
    // gameMode was set to 0 above, so the places are taken only if the results menu left it so.
    if (Trvx_gPassStats && GameSetup_gData.gameMode == 0)
        takeRacePlaces();
    // Comes after the places are taken, so the last race is still handled as part of the
    // tournament.
    if (Stattool_gCurTournament && Stattool_TournamentTracksDone() > 6 && GameSetup_gData.gameMode != 2)
        Stattool_ClearTournament();
    FeScreen_ResetTextures();
    return again;
}
