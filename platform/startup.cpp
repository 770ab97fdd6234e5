// Process start-up, configuration file and shutdown.
#include "startup.h"
#include "startup_internal.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

// The values here are what the game runs with when no configuration file opens. A file changes the
// keys it names and leaves the other defaults standing.
int32_t Config_gUseOnlyOneCPU = 1;
int32_t Config_gStartInFullScreen = 1;
int32_t Config_gVSync = 1;
uint32_t Config_gFullScreenFlags = SDL_WINDOW_FULLSCREEN_DESKTOP;
int32_t Config_gWindowWidth = 640;
int32_t Config_gWindowHeight = 480;
int32_t Config_gKeepAspectRatio = 1;
int32_t Config_gAxisValueShift[2] = {0, 0};
int32_t Config_gJoystickAxes[2][8] = {{0, 1, 2, 3, 0, 0, 0, 0}, {0, 1, 2, 3, 0, 0, 0, 0}};
int32_t Config_gJoystickButtons[2][15] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
                                          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
int32_t Config_gEscButton = -1;
int32_t Config_gUseSpringEffect = 0;
int32_t Config_gForceFeedbackDevice = -1;
int32_t Config_gLinearSoundInterpolation = 0;
int32_t Config_gUseGlBeginEnd = 0;
uint16_t Config_gPort1 = 1030;
uint16_t Config_gPort2 = 1029;
uint32_t Config_gBroadcastAddress = 0xFFFFFFFFu;

int32_t Platform_gExcludedJoystick = -1;
char *Platform_gUserFolder = nullptr;
std::atomic<SDL_Window *> Platform_gWindow = nullptr;

namespace {

constexpr const char *kTitle = "Tarvex";
constexpr const char *kPlatformVersion = "1.3.0";
constexpr const char *kGameVersion = "1.1.2";
constexpr const char *kConfigName = "tarvex.conf";
constexpr const char *kTemplateName = "tarvex.conf.template";
constexpr Uint32 kSdlSubsystems = 0xD231;
constexpr Uint32 kWatchdogMs = 2500;
constexpr int kWindowWaitSteps = 250;

// It has static storage and so starts zeroed, with a count of 0 before the first registration.
ExitCallbackList exitCallbacks;
// Position of the running shutdown, so that a shutdown started from inside a
// callback goes on with the next one instead of starting over.
int32_t nextExitCallback;

// ---- configuration parser ----

// A decimal integer as the C library's atoi reads it, saturated to 32 bits.
int32_t integerValue(const char *text) {
    // Reading into 64 bits leaves room to see a value beyond 32 bits; a number too long even for
    // that comes back as the 64-bit limit and saturates below too. Text without a leading number
    // gives 0, and whatever follows the digits is ignored, so "640abc" gives 640.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Any number other than 0, negative ones included, becomes 1.
int32_t flagValue(const char *text) { return integerValue(text) != 0 ? 1 : 0; }

int32_t axisShiftValue(const char *text) {
    int32_t value = integerValue(text);
    // A value out of range falls back to 0 and is not clamped: 32767 is kept, 40000 gives 0.
    return (value < 0 || value > 0x7FFF) ? 0 : value;
}

int32_t msaaValue(const char *text) {
    int32_t n = integerValue(text);
    // A power of two has a single bit set, so n & (n - 1) clears it: 8 & 7 is 0 and passes, 6 & 5
    // is 4 and is refused. The lower bound keeps out 0, which would pass the bit test.
    bool powerOfTwo = n >= 1 && n <= 16 && (n & (n - 1)) == 0;
    return powerOfTwo ? n : 0;
}

void readAxes(const char *text, int32_t *row) {
    // Reading stops at the first part that does not fit the pattern, and the entries after it keep
    // their values: "3,2" changes the first two axes only. The fourth and fifth numbers are
    // separated by a colon, not a comma.
    std::sscanf(text, "%d,%d,%d,%d:%d,%d,%d,%d", &row[0], &row[1], &row[2], &row[3], &row[4], &row[5], &row[6],
                &row[7]);
}

void readButtons(const char *text, int32_t *row) {
    // As with the axes, a short list replaces the leading entries and leaves the rest.
    std::sscanf(text, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &row[0], &row[1], &row[2], &row[3], &row[4],
                &row[5], &row[6], &row[7], &row[8], &row[9], &row[10], &row[11], &row[12], &row[13], &row[14]);
}

void readBroadcast(const char *text) {
    // The parts go into locals first, so an incomplete address or a part outside 0 to 255 leaves
    // the previous address whole.
    int a, b, c, d;
    if (std::sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d) != 4)
        return;
    for (int part : {a, b, c, d})
        if (part < 0 || part > 255)
            return;
    Config_gBroadcastAddress = static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 |
                               static_cast<uint32_t>(c) << 16 | static_cast<uint32_t>(d) << 24;
}

// A table entry pairs a key, with its "=", with the code that stores the value. The multisample
// count travels by reference because it has no global: parseConfigFile hands it back to its
// caller.
struct ConfigKey {
    const char *key;
    bool (*applies)();  // null: always tried
    void (*read)(const char *value, int32_t &msaa);
};

// Tried in this order; the first key that prefixes the line takes it.
const ConfigKey kConfigKeys[] = {
    {"UseOnlyOneCPU=", nullptr, [](const char *v, int32_t &) { Config_gUseOnlyOneCPU = flagValue(v); }},
    {"StartInFullScreen=", nullptr, [](const char *v, int32_t &) { Config_gStartInFullScreen = flagValue(v); }},
    {"VSync=", nullptr, [](const char *v, int32_t &) { Config_gVSync = integerValue(v); }},
    {"MSAA=", nullptr, [](const char *v, int32_t &msaa) { msaa = msaaValue(v); }},
    {"UseWindowSizeForFullScreen=", nullptr,
     [](const char *v, int32_t &) {
         // The key can only switch the flag on; a 0 leaves it as it is, so it does not undo an
         // earlier line with 1.
         if (integerValue(v) != 0)
             Config_gFullScreenFlags = SDL_WINDOW_FULLSCREEN;
     }},
    {"WindowSize=", nullptr,
     [](const char *v, int32_t &) { std::sscanf(v, "%dx%d", &Config_gWindowWidth, &Config_gWindowHeight); }},
    {"KeepAspectRatio=", nullptr, [](const char *v, int32_t &) { std::sscanf(v, "%d", &Config_gKeepAspectRatio); }},
    {"Joystick0AxisValueShift=", nullptr,
     [](const char *v, int32_t &) { Config_gAxisValueShift[0] = axisShiftValue(v); }},
    {"Joystick1AxisValueShift=", nullptr,
     [](const char *v, int32_t &) { Config_gAxisValueShift[1] = axisShiftValue(v); }},
    {"Joystick0Axes=", nullptr, [](const char *v, int32_t &) { readAxes(v, Config_gJoystickAxes[0]); }},
    {"Joystick1Axes=", nullptr, [](const char *v, int32_t &) { readAxes(v, Config_gJoystickAxes[1]); }},
    {"Joystick0Buttons=", nullptr, [](const char *v, int32_t &) { readButtons(v, Config_gJoystickButtons[0]); }},
    {"Joystick1Buttons=", nullptr, [](const char *v, int32_t &) { readButtons(v, Config_gJoystickButtons[1]); }},
    {"Joystick0EscButton=", nullptr, [](const char *v, int32_t &) { std::sscanf(v, "%d", &Config_gEscButton); }},
    {"UseSpringForceFeedbackEffect=", nullptr,
     [](const char *v, int32_t &) { Config_gUseSpringEffect = integerValue(v); }},
    {"ForceFeedbackDevice=", nullptr, [](const char *v, int32_t &) { Config_gForceFeedbackDevice = integerValue(v); }},
    // The generic key wins whenever it gave a device, whatever the order.
    {"WindowsForceFeedbackDevice=", [] { return Config_gForceFeedbackDevice < 0; },
     [](const char *v, int32_t &) { Config_gForceFeedbackDevice = integerValue(v); }},
    {"LinearSoundInterpolation=", nullptr,
     [](const char *v, int32_t &) { Config_gLinearSoundInterpolation = flagValue(v); }},
    {"UseGlBleginGlEnd=", nullptr, [](const char *v, int32_t &) { Config_gUseGlBeginEnd = flagValue(v); }},
    {"Port1=", nullptr, [](const char *v, int32_t &) { Config_gPort1 = static_cast<uint16_t>(integerValue(v)); }},
    {"Port2=", nullptr, [](const char *v, int32_t &) { Config_gPort2 = static_cast<uint16_t>(integerValue(v)); }},
    {"Bcast=", nullptr, [](const char *v, int32_t &) { readBroadcast(v); }},
};

void parseConfigLine(const char *line, int32_t &msaa) {
    // Keys have to start in the first column: a line indented with a space is skipped just like a
    // comment or an empty line.
    if (line[0] == ' ' || line[0] == '\0' || line[0] == '#')
        return;
    for (const ConfigKey &key : kConfigKeys) {
        // The condition is asked at the moment the line is read, so it sees what earlier lines of
        // the file have stored.
        if (key.applies && !key.applies())
            continue;
        size_t length = std::strlen(key.key);
        // Case is ignored, but the "=" is part of the comparison: "port1=5" matches, while "Port1
        // = 5" matches no key and is dropped silently.
        if (strncasecmp(line, key.key, length) == 0) {
            key.read(line + length, msaa);
            return;
        }
    }
}

void skipRestOfLine(std::FILE *file) {
    // An int, because EOF has to stay distinct from every character value; without the EOF test a
    // file ending inside the long line would loop forever.
    int c;
    do
        c = std::getc(file);
    while (c != '\n' && c != EOF);
}

// ---- start-up steps ----

void printBanner() {
    // The text stops after "OpenGL" without a newline; the puts below completes that line and ends
    // it.
    std::printf("%s\n  Wrapper v%s\n  Game    v%s\n  OpenGL  ", kTitle, kPlatformVersion, kGameVersion);
    std::puts("2");
    std::fflush(stdout);
}

void initSdl() {
    // A failure is reported, and start-up carries on.
    if (SDL_Init(kSdlSubsystems) < 0)
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
}

bool fileOpensForReading(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// Creates each missing folder along the path, one level at a time.
void createFolders(const std::string &path) {
    // The search starts at 1 to step over the leading slash. For "/home/u/data" it makes "/home"
    // and "/home/u", and the call after the loop makes the full path. Results are ignored since
    // most levels normally exist already; a real failure shows when the configuration file does
    // not open.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
    mkdir(path.c_str(), 0777);
}

// Copies the working folder's template to the user's file unless that
// exists; an existing user file is never overwritten.
void copyTemplate(const std::string &userConfig) {
    // The template is opened before the target, so without a template no empty user file is left
    // behind.
    std::FILE *source = std::fopen(kTemplateName, "r");
    if (!source)
        return;
    if (!fileOpensForReading(userConfig)) {
        if (std::FILE *target = std::fopen(userConfig.c_str(), "w")) {
            char block[1024];
            size_t got;
            do {
                // A full block means there may be more, a short one ends the copy. A template of
                // exactly 2048 bytes takes a third read that gets 0 bytes and writes nothing.
                got = std::fread(block, 1, sizeof block, source);
                std::fwrite(block, 1, got, target);
            } while (got == sizeof block);
            std::fclose(target);
        }
    }
    std::fclose(source);
}

// Sets up the per-user folder; returns its configuration file when that
// opens, which makes the folder active.
std::FILE *openUserConfig() {
    std::string base = appDataFolder();
    // Returning null sends startPlatform to the configuration file in the working folder.
    if (base.empty())
        return nullptr;
    std::string folder = base + "/.tarvex/";
    createFolders(folder.substr(0, folder.size() - 1));
    // mkdir makes one level at a time, so "stats" has to come before "stats/prh".
    for (const char *sub : {"config", "save", "stats", "stats/prh", "tmptrk"})
        mkdir((folder + sub).c_str(), 0777);
    std::string userConfig = folder + kConfigName;
    copyTemplate(userConfig);
    std::FILE *file = std::fopen(userConfig.c_str(), "r");
    // The copy keeps its trailing slash because joinUserPath puts the subfolder straight after it.
    // While the pointer is null, the path map leaves the game's paths unchanged.
    if (file)
        Platform_gUserFolder = strdup(folder.c_str());
    return file;
}

void setGlAttributes(int32_t msaa) {
    // SDL applies these attributes when it creates a window, so they have to be set before the
    // game window exists.
    for (const auto &[attribute, value] : msaaAttributes(msaa))
        SDL_GL_SetAttribute(attribute, value);
}

void pinToFirstProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    // This pins the calling thread; threads it creates afterwards inherit the mask.
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

}  // namespace

void findExcludedJoystick() {
    int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        const char *name = SDL_JoystickNameForIndex(index);
        // SDL may return null for a name. The text may stand anywhere in it, and the first match
        // ends the search.
        if (name && std::strstr(name, "SynPS/2")) {
            Platform_gExcludedJoystick = index;
            return;
        }
    }
}

std::string appDataFolder() {
    for (const char *name : {"AppData", "XDG_DATA_HOME"}) {
        const char *value = std::getenv(name);
        // A variable that is set but empty counts as unset, and the search goes on to the next
        // one.
        if (value && *value)
            return value;
    }
    const char *home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.local/share";
    return {};
}

int32_t parseConfigFile(std::FILE *file) {
    // Stays 0 without an MSAA line; with several, the last one decides.
    int32_t msaa = 0;
    char line[128];
    while (std::fgets(line, sizeof line, file)) {
        size_t length = std::strlen(line);
        if (length == 0 || line[length - 1] != '\n') {
            // Too long for the buffer, or a last line without its newline.
            if (length == sizeof line - 1)
                skipRestOfLine(file);
            continue;
        }
        line[length - 1] = '\0';
        parseConfigLine(line, msaa);
    }
    return msaa;
}

std::vector<std::pair<SDL_GLattr, int>> msaaAttributes(int32_t msaa) {
    // With 0, SDL's own defaults stay in force. A count of 1 still asks for a 2.0 context but with
    // no multisample buffer, while 4 gives one buffer and 4 samples.
    if (msaa == 0)
        return {};
    return {{SDL_GL_CONTEXT_MAJOR_VERSION, 2},
            {SDL_GL_CONTEXT_MINOR_VERSION, 0},
            {SDL_GL_MULTISAMPLEBUFFERS, msaa == 1 ? 0 : 1},
            {SDL_GL_MULTISAMPLESAMPLES, msaa}};
}

void startPlatform() {
    printBanner();
    // SDL has to be up before the joysticks are counted.
    initSdl();
    findExcludedJoystick();
    // With joystick events off, SDL no longer refreshes joystick states from its event loop;
    // whoever reads them has to call for the update.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_ShowCursor(SDL_DISABLE);
    std::FILE *config = openUserConfig();
    if (!config)
        config = std::fopen(kConfigName, "r");
    if (config) {
        int32_t msaa = parseConfigFile(config);
        std::fclose(config);
        setGlAttributes(msaa);
    } else {
        std::fprintf(stderr, "Cannot open configuration file \"%s\"\n", kConfigName);
    }
    // This comes after the parsing so that the file's choice counts; with no file, the default of
    // 1 pins the thread.
    if (Config_gUseOnlyOneCPU)
        pinToFirstProcessor();
}

int32_t registerExitCallback(ExitCallback callback) {
    // A result from 0 to 9 is the slot the callback took; 10 means the list was full and the
    // callback was dropped.
    int32_t before = exitCallbacks.count;
    if (before < ExitCallbackList::kCapacity)
        exitCallbacks.callbacks[exitCallbacks.count++] = callback;
    return before;
}

void shutdownPlatform() {
    // SDL starts its clock on first use, and not safely against its own timer
    // thread: a process that ends without startPlatform (a tool, a test) could
    // see its first watchdog fire at once. Reading the clock here starts it
    // before the timer thread exists.
    SDL_GetTicks();
    // The count is read afresh each round, so a callback registered by a running one still gets
    // its turn. If the first of three callbacks calls shutdownPlatform itself, the inner call runs
    // the other two and zeroes both numbers, and the outer loop then ends.
    while (nextExitCallback < exitCallbacks.count) {
        ExitCallback callback = exitCallbacks.callbacks[nextExitCallback++];
        // Each callback gets a watchdog of its own, so the 2.5 s are not shared among them.
        SDL_TimerID watchdog = SDL_AddTimer(kWatchdogMs, quitWatchdogCallback, nullptr);
        callback();
        SDL_RemoveTimer(watchdog);
    }
    exitCallbacks.count = 0;
    nextExitCallback = 0;
    // 250 steps of 10 ms make the 2.5 s limit; the wait ends early once the window pointer is
    // null.
    for (int step = 0; step < kWindowWaitSteps && Platform_gWindow.load(); ++step)
        SDL_Delay(10);
    // The folder goes last because exit callbacks may still open files through the path map.
    // Nulling the pointer makes a second shutdown harmless, as free accepts null.
    std::free(Platform_gUserFolder);
    Platform_gUserFolder = nullptr;
}

void platformExitProcess(int32_t code) {
    shutdownPlatform();
    // Other threads still run: leave without running static destructors.
    std::fflush(nullptr);
    // _exit does not write out stdio buffers, which is why the streams are flushed before it.
    _exit(code);
}

Uint32 quitWatchdogCallback(Uint32, void *) {
    // The threads that were to end the process still run: static destructors
    // would pull their objects away under them.
    std::fflush(nullptr);
    _exit(0);
}
