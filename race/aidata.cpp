// The computer drivers' data: "trafcfg.dat", the personalities, the speed
// and line tables of the track, the car file's computer-driver head, the
// behaviour records and constant tables; race load, init, start and end.
#include "ai.h"
#include "ai_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bworld.h"
#include "cars.h"
#include "frontend/frontend.h"
#include "gamesetup.h"
#include "trvx.h"

// Fills the tables the driving code reads, in stages. Ai_LoadRaceData reads the files, Ai_RaceInit
// picks the track's traffic behaviour, and Ai_RaceStart derives the catch-up strengths and hands
// out personalities from the car lists. Results stay in Ai_gRace, Ai_gPersonalities and
// Ai_gBehaviours, or in the car's own ai block, which Ai_CarSetup wipes except for what the car
// file and the driver choice put there. Personalities and the speed and line tables have built-in
// fallbacks, while a missing or refused trafcfg.dat is a fatal error.
AiRace Ai_gRace;
PersonalityFile Ai_gPersonalities;
AiBehaviour Ai_gBehaviours[kBehaviourTracks];

namespace {

constexpr Fix16 kOne = kFixOne;

constexpr int32_t kInstallPersonalityFolder = 2;
constexpr int32_t kInstallSpeedFolder = 10;
// This is 1/3.6 in 16.16 (18204 / 65536), so 100 km/h becomes 1820400, about 27.78 units a second.
constexpr int32_t kCruiseToTrackUnits = 0x471C;  // km/h to units a second, 16.16
// Used both to fill a missing speed table and as the answer for a slice outside a loaded one.
constexpr int32_t kDefaultSpeed = 50;
constexpr int32_t kCurvePoints = 112;
constexpr int32_t kGears = 7;

// The extensions of the speed and line files by physics model, each letter
// lowered by one as the program keeps them.
constexpr char kStoredExtensions[2][2][4] = {{"ro`", "roa"}, {"km`", "kma"}};

// The behaviour records of the tracks that have one (track 1 has none).
struct BehaviourRow {
    int32_t track;
    AiBehaviour value;
};
// Track 0's traffic count has no value of its own: six cars keep its roads
// busy without crowding the racers.
constexpr BehaviourRow kBehaviourRows[] = {
    {0, {6, 500, 1, 1, {kOne, kOne}, 400}},
    {2, {4, 1300, 1, -1, {kOne, kOne}, 400}},
    {3, {12, 400, 1, 1, {kOne, fixconst(1.04)}, 400}},
    {4, {8, 800, 1, 1, {kOne, kOne}, 400}},
    {5, {12, 400, 1, 1, {fixconst(0.94), fixconst(0.98)}, 400}},
    {6, {3, 4500, 1, 1, {kOne, kOne}, 400}},
    {7, {3, 4500, 1, 1, {fixconst(0.95), fixconst(0.97)}, 400}},
    {8, {3, 4500, 1, 1, {kOne, kOne}, 400}},
};

// Folds the non-zero simulation levels into 1, because the result indexes two-entry tables: file
// extensions, curve blocks and acceleration scales.
int32_t physicsModel() { return GameSetup_gData.simLevel != 0 ? 1 : 0; }

// Tracks without a record (9 and above, and track 1, whose seven zeros
// would allow no traffic and stop the opponents with a late-race factor of
// 0) take the defaults.
AiBehaviour defaultBehaviour() {
    AiBehaviour b{12, 500, 1, 1, {kOne, kOne}, 400};
    // Slice 1 is read here, so the track needs at least two slices; with fewer, the value set
    // above stands. The high four bits count the lanes below lane 7, and none there means a
    // one-way road.
    if (BWorld_gSliceCount > 1)
        b.oneWay = (BWorld_gSlices[1].laneCounts >> 4) == 0 ? 1 : 0;
    return b;
}

void setBehaviour(int32_t track, AiBehaviour b) {
    // This option bit overrides the row's own traffic count and delay, so the table values for
    // those two fields do not reach the race while it is set.
    if (GameSetup_gData.optionBits & 4) {
        b.maxTraffic = 15;
        b.respawnDelay = 0;
    }
    Ai_gBehaviours[track] = b;
}

void initBehaviours() {
    // Clearing first leaves track 1, which has no row, all zero. Ai_BehaviourOf therefore steps
    // round that entry instead of returning it.
    std::fill(std::begin(Ai_gBehaviours), std::end(Ai_gBehaviours), AiBehaviour{});
    for (const BehaviourRow &row : kBehaviourRows)
        setBehaviour(row.track, row.value);
}

// Reads the next word of the bytes (the caller checked the size).
struct WordReader {
    const uint8_t *at;
    int32_t next() {
        // Little-endian and signed, with no bounds check: the reader trusts that the whole record
        // was measured before the first call.
        const int32_t v = loadles32(at);
        at += 4;
        return v;
    }
};

// Reads eleven words, 44 bytes, in the order of the list, which is the file's order. The reserved
// words are stored too, since skipping them would shift the fields that follow.
void readController(WordReader &r, AiController *c) {
    for (int32_t *w :
         {&c->offsetGain, &c->offsetRateLimit, &c->lateralGain, &c->reserved1, &c->headingGain, &c->headingRateLimit,
          &c->yawGain, &c->reserved2, &c->lowSpeedLimit, &c->lowSpeedLateralCap, &c->lowSpeedYawCap})
        *w = r.next();
}

// Expects a whole record at the pointer. The check byte and the unused bytes come first, and the
// words start at byte 4; the order of the loops below is the file layout, so fields cannot be
// swapped freely.
void readPersonality(const uint8_t *at, Personality *p) {
    p->check = at[0];
    std::memcpy(p->unused, at + 1, sizeof p->unused);
    WordReader r{at + 4};
    for (Fix16 &f : p->catchUp)
        f = r.next();
    for (Fix16 &f : p->accelCatchUp)
        f = r.next();
    for (int32_t *w : {&p->reserved, &p->cornerWeight, &p->overtakeReach, &p->minimumGap, &p->maxLateralSpeed,
                       &p->lateralSpeedFactor, &p->oncomingLookAhead})
        *w = r.next();
    for (Fix16 &f : p->wobbleOffsets)
        f = r.next();
    for (int32_t *w : {&p->wobbleDivisor, &p->patience, &p->grudgeLength})
        *w = r.next();
}

// Multiplies in 64 bits and adds half a unit before the shift, so the result rounds to nearest.
// 1000 times 1.06 (69468) gives 1060, where a bare shift would give 1059.
Fix16 roundedScale(int32_t value, Fix16 factor) { return static_cast<Fix16>((int64_t{value} * factor + 0x8000) >> 16); }

// Clears the pointers and sizes after freeing, so a second call does nothing. Both Ai_RaceEnd and
// the next AiSpeeds_Load come through here.
void freeTables() {
    if (Ai_gRace.speeds)
        freemem(Ai_gRace.speeds);
    if (Ai_gRace.lines)
        freemem(Ai_gRace.lines);
    Ai_gRace.speeds = Ai_gRace.lines = nullptr;
    Ai_gRace.speedsSize = Ai_gRace.linesSize = 0;
}

// A whole table file, unpacked, when it holds a byte for every slice.
uint8_t *loadTable(const char *name, int32_t least, int32_t *size) {
    MemBlock *block = loadfileunpackblock(name, 0);
    if (!block)
        return nullptr;
    // A table too short for the track is dropped and reported like a missing file, which sends the
    // caller to its filled-in default.
    if (block->requested < least) {
        freeblock(block);
        return nullptr;
    }
    *size = block->requested;
    // The caller gets the data part, not the block header, and owns it; freeTables later releases
    // it with freemem.
    return static_cast<uint8_t *>(hdrdata(block));
}

uint8_t *allocTable(const char *tag, int32_t size, const char *fileName) {
    DEBUG_SOURCE();
    auto *table = static_cast<uint8_t *>(allocmem(tag, size, 0));
    if (!table)
        FATALERROR("ERROR: cannot open %s", fileName);
    // Zero is a meaningful filling: an empty line table then answers lane 0, the same as
    // Ai_LineLane gives outside its range.
    std::memset(table, 0, static_cast<size_t>(size));
    return table;
}

}  // namespace

// Rows go by the driver record's car number and columns by physics model. Ai_ReadCarData
// multiplies the factor into the acceleration curve at load time, so it costs nothing while
// driving.
const Fix16 Ai_gAccelScale[kAiCarModels][2] = {
    {fixconst(1.06), fixconst(1.045)}, {fixconst(1.06), fixconst(1.045)}, {fixconst(1.06), fixconst(1.02)},
    {fixconst(1.07), fixconst(1.045)}, {fixconst(1.06), fixconst(1.045)}, {fixconst(1.06), fixconst(1.02)},
    {fixconst(0.98), fixconst(0.98)},  {fixconst(1.07), fixconst(1.045)}, {fixconst(1.04), fixconst(1.0)},
    {fixconst(1.0), fixconst(1.02)},   {fixconst(1.08), fixconst(1.02)},  {fixconst(0.99), fixconst(0.96)},
    {fixconst(0.99), fixconst(0.96)},  {fixconst(0.99), fixconst(0.96)},  {fixconst(1.06), fixconst(1.045)},
};
// Share of a car's top speed at which Ai_DriveForce cuts the drive while catch-up is on. The row
// is Ai_PersonalityIndex and the column is 1 with a series option set: row 3 without one stops
// pushing at 91 % of the top speed.
const Fix16 Ai_gRowSpeedFactor[14][2] = {
    {fixconst(1.0), fixconst(1.0)},   {fixconst(0.97), fixconst(0.98)}, {fixconst(0.94), fixconst(0.96)},
    {fixconst(0.91), fixconst(0.94)}, {fixconst(0.88), fixconst(0.92)}, {fixconst(0.85), fixconst(0.9)},
    {fixconst(0.82), fixconst(0.9)},  {fixconst(0.79), fixconst(0.88)}, {fixconst(0.76), fixconst(0.88)},
    {fixconst(0.73), fixconst(0.88)}, {fixconst(0.71), fixconst(0.88)}, {fixconst(0.71), fixconst(0.88)},
    {fixconst(1.0), fixconst(1.0)},   {fixconst(1.0), fixconst(1.0)},
};
// Indexed like the speed factors, but scales the acceleration catch-up instead of the speed
// ceiling.
const Fix16 Ai_gRowAccelFactor[14][2] = {
    {fixconst(1.0), fixconst(1.0)},   {fixconst(0.98), fixconst(0.99)}, {fixconst(0.96), fixconst(0.98)},
    {fixconst(0.94), fixconst(0.97)}, {fixconst(0.92), fixconst(0.96)}, {fixconst(0.9), fixconst(0.95)},
    {fixconst(0.88), fixconst(0.94)}, {fixconst(0.86), fixconst(0.93)}, {fixconst(0.84), fixconst(0.92)},
    {fixconst(0.82), fixconst(0.91)}, {fixconst(0.8), fixconst(0.9)},   {fixconst(0.78), fixconst(0.89)},
    {fixconst(1.0), fixconst(1.0)},   {fixconst(1.0), fixconst(1.0)},
};
const Fix16 Ai_gTrackFactor[kBehaviourTracks][2] = {
    {fixconst(0.92), fixconst(0.98)}, {fixconst(1.0), fixconst(1.0)},  {fixconst(0.85), fixconst(1.0)},
    {fixconst(0.8), fixconst(1.0)},   {fixconst(0.87), fixconst(1.0)}, {fixconst(0.8), fixconst(1.0)},
    {fixconst(0.8), fixconst(1.0)},   {fixconst(0.8), fixconst(1.0)},  {fixconst(0.85), fixconst(1.0)},
};
const int32_t Ai_gRampThresholds[3][4] = {{300, 500, 650, 800}, {500, 750, 800, 1000}, {750, 1000, 1250, 1500}};

// Maps 2 laps to row 0 and 4 laps to row 1; other lap counts, zero included, fall into row 2.
// Ai_CatchUpStrengths also uses the row to choose its lap pair.
int32_t Ai_RampRow(int32_t laps) { return laps == 2 ? 0 : laps == 4 ? 1 : 2; }

// --- "trafcfg.dat" ------------------------------------------------------------------

const char *Ai_ReadTrafficConfig(const uint8_t *bytes, int32_t size, TrafficConfig *out) {
    // The reader below does not check bounds, so this test has to cover the whole record. Returned
    // text is a refusal, which loadTrafficConfig turns into a fatal error.
    if (!bytes || size < kTrafficConfigBytes)
        return "shorter than 452 bytes";
    // Decoding goes into a local copy, so a refusal halfway through leaves the caller's
    // configuration untouched.
    TrafficConfig c{};
    WordReader r{bytes};
    for (int32_t &w : c.reserved)
        w = r.next();
    for (Fix16 &f : c.speedFactors)
        f = r.next();
    // The file holds whole km/h; the product is widened to 64 bits before it is cut back to 16.16.
    c.cruiseSpeed = static_cast<Fix16>(int64_t{r.next()} * kCruiseToTrackUnits);
    for (Fix16 &f : c.lateralBiases)
        f = r.next();
    // Zero or negative strengths are refused because Ai_CatchUpStrengths multiplies them together
    // and Ai_RaceStart divides by the products.
    for (auto &row : c.catchUp)
        for (auto &pair : row)
            for (Fix16 &f : pair)
                if ((f = r.next()) <= 0)
                    return "a catch-up strength is not positive";
    c.roadLookAhead = r.next();
    c.minSteerLookAhead = r.next();
    // Limit and gain alternate in the file, one pair for each physics model, so they have to be
    // read inside the same loop.
    for (int32_t m = 0; m < 2; ++m) {
        c.maxSteerLookAhead[m] = r.next();
        c.lookAheadGain[m] = r.next();
    }
    c.slideThreshold = r.next();
    readController(r, &c.cruise);
    readController(r, &c.manoeuvre);
    *out = c;
    return "";
}

// --- personalities ----------------------------------------------------------------------

void Personality_BuiltIn(PersonalityFile *out) {
    // Without a file, a starting column maps straight to the record of the same number, whatever
    // the race kind.
    for (int32_t row = 0; row < kPersonalityRows; ++row)
        for (int32_t slot = 0; slot < kGridSlots; ++slot)
            out->table[row][slot] = static_cast<char>('a' + slot);
    for (int32_t i = 0; i < kPersonalities; ++i) {
        Personality &p = out->records[i];
        p = Personality{};
        // The same letter that Personality_Parse expects at this position.
        p.check = static_cast<uint8_t>('a' + i);
        // Behind the leading player a driver pushes up to 10 % harder, ahead
        // of him it eases off as much; the later records ease off sooner.
        for (int32_t b = 0; b < kCatchUpBuckets; ++b) {
            // Bucket 10 is level with the leader. Bucket 0 gives 1 + 10 * 0.01 = 1.10 for the
            // speed and 1.08 for the acceleration; bucket 12 of record 4 gives 1 - 2 * 0.014 =
            // 0.972.
            const int32_t gap = b - 10;
            p.catchUp[b] = kOne - gap * fixconst(gap < 0 ? 0.01 : 0.01 + 0.001 * i);
            p.accelCatchUp[b] = kOne - gap * fixconst(0.008);
        }
        p.cornerWeight = kOne;
        p.overtakeReach = 10;
        p.minimumGap = fixconst(6.0);
        p.maxLateralSpeed = fixconst(6.0);
        p.lateralSpeedFactor = fixconst(0.12);
        p.oncomingLookAhead = 60;
        const Fix16 offsets[4] = {fixconst(-0.6), fixconst(-0.2), fixconst(0.2), fixconst(0.6)};
        std::copy(offsets, offsets + 4, p.wobbleOffsets);
        p.wobbleDivisor = 8;
        p.patience = 3;
        p.grudgeLength = 300;
    }
}

// Lays a file over records that must already hold usable values, as loadPersonalities arranges
// with Personality_BuiltIn. Too short a file changes nothing; otherwise the table is taken whole
// and the records are judged one at a time.
const char *Personality_Parse(const uint8_t *bytes, int32_t size, PersonalityFile *out) {
    if (!bytes || size < kPersonalityFileBytes)
        return "shorter than 3012 bytes";
    std::memcpy(out->table, bytes, sizeof out->table);
    const char *problem = "";
    const uint8_t *at = bytes + sizeof out->table;
    for (int32_t i = 0; i < kPersonalities; ++i, at += kPersonalityRecordBytes) {
        // The letter has to match the record's position. A mismatch skips the record, but the loop
        // still advances the pointer, so the following records stay aligned.
        if (at[0] != 'a' + i) {
            problem = "a record's check letter is wrong: it keeps its built-in values";
            continue;
        }
        readPersonality(at, &out->records[i]);
    }
    return problem;
}

// Out-of-range indices give the nearest record, so the result is not null. It points into the
// global table, and a reload changes the values behind a pointer already handed out.
const Personality *Personality_Get(int32_t index) {
    return &Ai_gPersonalities.records[std::clamp(index, 0, kPersonalities - 1)];
}

namespace {

// Built-in drivers go in first, so a missing file or a rejected record still leaves a complete
// set. A file that exists but is too short is treated as an error.
void loadPersonalities() {
    Personality_BuiltIn(&Ai_gPersonalities);
    char path[260];
    std::snprintf(path, sizeof path, "%sprsonal.dat", InstallText_Line(kInstallPersonalityFolder));
    int32_t size = 0;
    void *file = Trvx_loadfileadr(path, &size);
    if (!file)
        return;  // the built-in drivers race
    const bool whole = size >= kPersonalityFileBytes;
    if (whole)
        Personality_Parse(static_cast<const uint8_t *>(file), size, &Ai_gPersonalities);
    // Freed before the length error is raised, so both outcomes release the file.
    gfree(file);
    if (!whole)
        FATALERROR("Personality_Load: %s holds %d bytes, fewer than %d", path, size, kPersonalityFileBytes);
}

void loadTrafficConfig() {
    int32_t size = 0;
    const uint8_t *member = Cars_ArchiveMember("trafcfg.dat", &size);
    if (!member)
        FATALERROR("Ai_LoadRaceData: the car archive has no trafcfg.dat");
    if (const char *problem = Ai_ReadTrafficConfig(member, size, &Ai_gRace.config); *problem)
        FATALERROR("Ai_LoadRaceData: trafcfg.dat refused: %s", problem);
}

}  // namespace

// --- speed and line files -------------------------------------------------------------------

void Ai_SpeedFileName(char *name, int32_t size, bool lineFile) {
    char extension[4];
    // Copied to a local buffer because Trvx_IncrementLetters changes the letters in place and the
    // stored table is constant.
    std::memcpy(extension, kStoredExtensions[lineFile ? 1 : 0][physicsModel()], sizeof extension);
    Trvx_IncrementLetters(extension);
    // Track 3 run in reverse gives the folder followed by "Tr03b." and the extension.
    std::snprintf(name, static_cast<size_t>(size), "%sTr%02d%s.%s", InstallText_Line(kInstallSpeedFolder),
                  GameSetup_gData.track, GameSetup_gData.reversed ? "b" : "", extension);
}

// Frees the previous race's tables, then loads or fills new ones. The slice count and the chosen
// track must be set beforehand, since they decide the file names and the least acceptable size.
void AiSpeeds_Load() {
    freeTables();
    const int32_t slices = std::max(BWorld_gSliceCount, 1);
    char speedName[260], lineName[260];
    Ai_SpeedFileName(speedName, sizeof speedName, false);
    Ai_SpeedFileName(lineName, sizeof lineName, true);
    AiRace &race = Ai_gRace;
    race.speeds = loadTable(speedName, slices, &race.speedsSize);
    if (!race.speeds) {
        // Rounds to an even size with room to spare: 100 and 101 slices both give 102 bytes. Only
        // the even bytes are filled because Ai_SpeedTarget reads no others.
        race.speedsSize = (slices / 2) * 2 + 2;
        race.speeds = allocTable("Speeds Buffer", race.speedsSize, speedName);
        for (int32_t i = 0; i < race.speedsSize; i += 2)
            race.speeds[i] = kDefaultSpeed;
    }
    race.lines = loadTable(lineName, slices, &race.linesSize);
    if (!race.lines) {
        race.linesSize = slices;
        race.lines = allocTable("Spd Line", race.linesSize, lineName);
    }
}

bool Ai_SpeedTarget(int32_t slice, int32_t *target) {
    if (!Ai_gRace.speeds)
        return false;
    // Two neighbouring slices share the entry of the even one, so slice 7 reads byte 6. Slice -1
    // becomes -2, fails the range test and gets the default speed.
    const int32_t i = slice & ~1;
    *target = i >= 0 && i < Ai_gRace.speedsSize ? Ai_gRace.speeds[i] : kDefaultSpeed;
    return true;
}

int32_t Ai_LineLane(int32_t slice) {
    if (!Ai_gRace.lines || slice < 0 || slice >= Ai_gRace.linesSize)
        return 0;
    return Ai_gRace.lines[slice];
}

bool Ai_LeftHandTraffic() { return Ai_gRace.trafficSide < 0; }

// --- the car file's head ------------------------------------------------------------------------

void Ai_ReadCarData(carObj *car, udffhandle *handle) {
    CarAiBlock &ai = car->ai;
    const int32_t model = physicsModel();
    // The reads below follow the file's order and move the handle along, so none can be dropped or
    // moved, not even for values that are thrown away.
    ai.shiftDelay = Udff_ReadInt(handle);
    ai.topEngineSpeed = Udff_ReadInt(handle);
    for (Fix16 &s : ai.gearSpeeds)
        s = Udff_ReadInt(handle);
    // The file carries one curve with its two limits for each physics model. Both blocks are read
    // in full and the test for the wrong model comes after the reads; skipping earlier would leave
    // the handle in the middle of a block.
    for (int32_t block = 0; block < 2; ++block) {
        uint8_t curve[2 * kCurvePoints];
        Udff_Read(handle, curve, sizeof curve);
        const Fix16 lateral = Udff_ReadInt(handle), yaw = Udff_ReadInt(handle);
        if (block != model)
            continue;
        for (int32_t v = 0; v < kCurvePoints; ++v)
            ai.accelCurve[v] = loadles16(curve + 2 * v);
        ai.lateralLimit = lateral;
        ai.yawLimit = yaw;
    }
    Udff_ReadInt(handle);  // reserved
    ai.cornerMaxAngle = Udff_ReadInt(handle);
    ai.cornerMinAngle = Udff_ReadInt(handle);
    const Fix16 slowDown = Udff_ReadInt(handle);
    ai.targetSpeedFactor = Udff_ReadInt(handle);
    ai.wobbleDivisor = Udff_ReadInt(handle);
    // Guards the division that follows, and also rejects a reversed range.
    if (ai.cornerMaxAngle <= ai.cornerMinAngle)
        FATALERROR("Ai_ReadCarData: car %s: the corner angles do not span a range", car->tag);
    // Slow-down for each unit of angle: 0.5 (32768) spread over 64 units gives 512.
    ai.cornerSlope = slowDown / (ai.cornerMaxAngle - ai.cornerMinAngle);
    for (int32_t g = 0; g < kGears; ++g) {
        // Stores the reciprocal of each gear's speed range, so that gearAndEngine can get its
        // share of the range with a multiplication. A gear from 10 to 20 gets 0.1. A speed of 0
        // marks a gear the car lacks and gets a span of 0.
        const Fix16 below = g == 0 ? 0 : ai.gearSpeeds[g - 1];
        if (ai.gearSpeeds[g] == 0) {
            ai.gearSpans[g] = 0;
        } else if (ai.gearSpeeds[g] <= below) {
            FATALERROR("Ai_ReadCarData: car %s: gear %d's speed does not rise", car->tag, g);
        } else {
            ai.gearSpans[g] = fixdiv(kOne, ai.gearSpeeds[g] - below);
        }
    }
    // A car without a driver record gets -1 and keeps its curve as read.
    const int32_t row = car->driverRecord ? car->driverRecord->car : -1;
    if (row >= 0 && row < kAiCarModels)
        for (int16_t &a : ai.accelCurve)
            a = static_cast<int16_t>(roundedScale(a, Ai_gAccelScale[row][model]));
}

// --- race steps ---------------------------------------------------------------------------------

void Ai_LoadRaceData() {
    loadTrafficConfig();
    loadPersonalities();
    // Needs the slice count of the loaded world.
    AiSpeeds_Load();
}

// Reads the table that Ai_RaceInit fills. Track numbers outside it, and track 1, get the defaults
// instead of an out-of-range or zero entry.
AiBehaviour Ai_BehaviourOf(int32_t track) {
    if (track >= 0 && track < kBehaviourTracks && track != 1)
        return Ai_gBehaviours[track];
    return defaultBehaviour();
}

void Ai_RaceInit() {
    initBehaviours();
    AiRace &race = Ai_gRace;
    race.reciprocal[0] = 0;
    // Entry i holds 4.0 / i in 16.16, so entry 3 is 87381, about 1.33. Entry 0 is set by hand to
    // avoid dividing by zero.
    for (int32_t i = 1; i < 80; ++i)
        race.reciprocal[i] = 4 * kOne / i;
    race.parked = 0;
    race.behaviour = Ai_BehaviourOf(GameSetup_gData.track);
    race.maxTraffic = race.behaviour.maxTraffic;
    race.respawnDelay = race.behaviour.respawnDelay;
    race.oneWay = race.behaviour.oneWay;
    race.trafficSide = race.behaviour.trafficSide;
}

// Multiplies six pairs from the row of the race kind, one for each condition; the first column
// gives the speed strength and the second the acceleration strength.
void Ai_CatchUpStrengths(Fix16 *s, Fix16 *sAccel) {
    const GameSetupData &setup = GameSetup_gData;
    const auto &row = Ai_gRace.config.catchUp[std::clamp(setup.raceKind, 0, kCatchUpRows - 1)];
    const int32_t lapsPair = Ai_RampRow(setup.laps) + 1;
    // Four laps, simulation level 0, no series, no traffic and a single opponent choose pairs 0,
    // 2, 4, 6, 8 and 10.
    const int32_t pairs[6] = {0,
                              lapsPair,
                              4 + physicsModel(),
                              setup.seriesOption != 0 ? 7 : 6,
                              Cars_gSecondAi.count > 0 ? 9 : 8,
                              Cars_gOpponents.count > 1 ? 11 : 10};
    for (int32_t column = 0; column < 2; ++column) {
        Fix16 product = kOne;
        for (int32_t pair : pairs)
            product = fixmul(product, row[pair][column]);
        (column == 0 ? *s : *sAccel) = std::max(product, 1);  // never 0: it divides
    }
}

// Reads what Ai_RaceStart stored in the upper half of the start order, so it is meaningful after
// that call. Other cars get 0, whose factors are 1.0; the upper clamp is the last row of the
// factor tables.
int32_t Ai_PersonalityIndex(const carObj *car) {
    if (!(car->kindFlags & kCarOpponent) || car->objectNumber < 0 || car->objectNumber >= 16)
        return 0;
    return std::clamp(GameSetup_gData.startOrder[16 + car->objectNumber], 0, 13);
}

void Ai_RaceStart() {
    AiRace &race = Ai_gRace;
    const GameSetupData &setup = GameSetup_gData;
    // The car set-up just parked every traffic car: a count of 0 would leave
    // the road full as far as the release gate sees it, and no traffic car
    // would ever be released.
    race.parked = 0;
    for (int32_t i = 0; i < Cars_gSecondAi.count; ++i) {
        const carObj *car = Cars_gSecondAi.cars[i];
        // Cars also flagged as third AI are left out of the count even when parked.
        race.parked += (car->ai.flagsA & kAiParkedBit) && !(car->kindFlags & kCarThirdAi) ? 1 : 0;
    }
    race.catchUpOn = setup.raceKind != 2 ? 1 : 0;
    Ai_CatchUpStrengths(&race.strength, &race.accelStrength);
    // The inverse serves catch-up factors below 1, so a strength above 1 widens both sides: with
    // 1.25, 1.08 grows to 1.35 and 0.92 drops to 0.736.
    race.strengthInverse = fixdiv(kOne, race.strength);
    race.accelStrengthInverse = fixdiv(kOne, race.accelStrength);
    const int32_t opponents = Cars_gOpponents.count;
    // Race kind 0 splits by the number of opponents, into row 3 for several and row 2 for fewer;
    // kind 1 takes row 1 and the rest row 0.
    const int32_t row = setup.raceKind == 0 ? (opponents > 1 ? 3 : 2) : setup.raceKind == 1 ? 1 : 0;
    const int32_t racers = Cars_gRacers.count;
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        carObj *car = Cars_gObjects.cars[i];
        // Cleared before the test below, so cars that get no driver do not keep a pointer from
        // before.
        car->ai.personality = nullptr;
        if (!(car->kindFlags & kCarOpponent) || car->objectNumber >= 16)
            continue;
        const int32_t grid = setup.startOrder[std::clamp(car->objectNumber, 0, 15)];
        // Counts from the back of the grid: with 6 racers, grid place 4 reads column 1 and place 5
        // column 0. The clamp covers fields larger than the table.
        const int32_t column = std::clamp(racers - grid - 1, 0, kGridSlots - 1);
        const char letter = Ai_gPersonalities.table[row][column];
        // A letter outside a to m falls back to the first record.
        const int32_t index = letter >= 'a' && letter <= 'm' ? letter - 'a' : 0;
        GameSetup_gData.startOrder[16 + car->objectNumber] = index;
        car->ai.personality = Personality_Get(index);
    }
    Ai_ResetDecisions();
}

void Ai_RaceEnd() { freeTables(); }

// --- the set-up hook ------------------------------------------------------------------------------

void Ai_CarSetup(carObj *car) {
    // What the car file gave stays; everything the drivers decide starts over.
    CarAiBlock &ai = car->ai;
    // Must be a copy: ai refers to the car's own block, which the next line wipes.
    const CarAiBlock kept = ai;
    ai = CarAiBlock{};
    ai.shiftDelay = kept.shiftDelay;
    ai.topEngineSpeed = kept.topEngineSpeed;
    std::copy(std::begin(kept.gearSpeeds), std::end(kept.gearSpeeds), ai.gearSpeeds);
    std::copy(std::begin(kept.gearSpans), std::end(kept.gearSpans), ai.gearSpans);
    std::copy(std::begin(kept.accelCurve), std::end(kept.accelCurve), ai.accelCurve);
    ai.cornerMaxAngle = kept.cornerMaxAngle;
    ai.cornerMinAngle = kept.cornerMinAngle;
    ai.cornerSlope = kept.cornerSlope;
    ai.lateralLimit = kept.lateralLimit;
    ai.yawLimit = kept.yawLimit;
    ai.targetSpeedFactor = kept.targetSpeedFactor;
    ai.wobbleDivisor = kept.wobbleDivisor;
    // Keeping the pointer lets a car that is set up again retain the driver it was given.
    ai.personality = kept.personality;
    // Zero would not do here, as the manoeuvre model multiplies its drive force by this sign.
    ai.driveDirection = 1;
    ai.referenceCar = car;
    // Both start at a neutral 1.0. A speed scale of 0 would make Ai_DriveForce refuse to push a
    // moving car that has a top speed.
    ai.speedScale = ai.corneringFactor = kOne;
    // Comes last, so that what parking writes into the block is not wiped.
    if (car->kindFlags & (kCarSecondAi | kCarThirdAi))
        Traffic_Park(car);
}
