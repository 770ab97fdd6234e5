// The headless race runner's command line and its control script.
#include "raceoptions.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace racerunner {

namespace {

// Reads a decimal whole number and accepts it when the text is used up and the value lies within
// both ends. "12x", an empty text, a leading space or plus sign and a value too large for 32 bits
// are refused. The output is left alone on failure.
bool number(const std::string &text, int32_t low, int32_t high, int32_t &out) {
    int32_t value = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (code != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

}  // namespace

// The ranges given here repeat by hand those that parseOptions checks, so a change to one needs
// the same change in the other.
std::string usage() {
    return "usage: tarvex-race [options]\n"
           "  --data DIR          data folder (default: the runner's demo data set, written when absent)\n"
           "  --track N           track number\n"
           "  --laps N            laps of the race\n"
           "  --opponents N       computer opponents: 0, 1, or a full field\n"
           "  --traffic 0|1       traffic cars (on tracks other than the first)\n"
           "  --reverse 0|1       the race runs the track backwards\n"
           "  --players 1|2       human players (2: split screen)\n"
           "  --physics N         physics mode 0..2\n"
           "  --seed N            race seed 0..65535\n"
           "  --driver ai         the human cars driven by the computer-driver model\n"
           "  --driver script F   the human cars driven by the control frames in file F\n"
           "  --driver line       the human cars driven round the racing line by the runner\n"
           "  --script-out FILE   keep the frames the human cars were given as a control script\n"
           "  --car N             the first player's car (row 0..14)\n"
           "  --car2 N            the second player's car (row 0..14)\n"
           "  --line-grip A       the line driver corners at A m/s^2 (default by the physics model)\n"
           "  --line-brake A      the line driver brakes at A m/s^2 (default by the physics model)\n"
           "  --hash-every N      print the state hash every N ticks\n"
           "  --trace N           print each racer's driving state every N ticks\n"
           "  --ticks N           quit the race at tick N (counted as its end)\n"
           "  --max-ticks N       give up when the race has not ended at tick N\n"
           "  --replay-out FILE   save the race's replay\n"
           "  --replay-in FILE    play a replay instead of racing (its race settings replace the options)\n"
           "  --detail N          draw-distance level 0..2 (a local option, kept by a replay)\n"
           "  --view-size N       view size 0..2 (a local option, kept by a replay)\n"
           "  --draw 0|1          0: draw no frames, the simulation alone (the race is the same)\n";
}

// Takes the arguments in pairs of name and value and looks the name up in three tables that point
// straight at the fields of the options. Fields not named keep what the caller put there, and a
// repeated option keeps its last value. Values are stored as they are read, so after a failure the
// options may be partly changed and shouldn't be used.
bool parseOptions(int argc, char **argv, Options &o, std::string &error) {
    // Both ends of the range are allowed. The limits also stand in the error message, so a row
    // here is enough to read and check a new number option.
    struct NumberOption {
        const char *name;
        int32_t *value;
        int32_t low, high;
    } const numbers[] = {
        {"--track", &o.track, 0, 8},
        {"--laps", &o.laps, 0, 255},
        {"--opponents", &o.opponents, 0, 11},
        {"--traffic", &o.traffic, 0, 1},
        {"--reverse", &o.reverse, 0, 1},
        {"--players", &o.players, 1, 2},
        {"--physics", &o.physics, 0, 2},
        {"--seed", &o.seed, 0, 65535},
        {"--hash-every", &o.hashEvery, 1, INT32_MAX},
        {"--ticks", &o.ticks, 1, INT32_MAX},
        {"--max-ticks", &o.maxTicks, 1, INT32_MAX},
        {"--detail", &o.detail, 0, 2},
        {"--view-size", &o.viewSize, 0, 2},
        {"--draw", &o.draw, 0, 1},
        {"--trace", &o.traceEvery, 1, INT32_MAX},
        {"--car", &o.car, 0, 14},
        {"--car2", &o.car2, 0, 14},
    };
    struct RealOption {
        const char *name;
        double *value;
    } const reals[] = {{"--line-grip", &o.lineGrip}, {"--line-brake", &o.lineBraking}};
    struct TextOption {
        const char *name;
        std::string *value;
    } const texts[] = {{"--data", &o.data},
                       {"--replay-out", &o.replayOut},
                       {"--replay-in", &o.replayIn},
                       {"--script-out", &o.scriptOut}};

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a name in last place either lacks one or is "--help". The
        // latter fails with an empty error, by which a caller can tell it from a mistake. It is
        // recognised in last place only.
        if (i + 1 >= argc) {
            error = arg == "--help" ? "" : "missing value after " + arg;
            return false;
        }
        // The next argument is the value whatever it looks like: "--laps --seed" is reported as
        // --seed not being a number.
        const std::string value = argv[++i];
        bool known = false;
        // The three tables are searched in turn, and "known" records a match in any of them or in
        // the driver option below.
        for (const NumberOption &n : numbers) {
            if (arg != n.name)
                continue;
            known = true;
            if (!number(value, n.low, n.high, *n.value)) {
                error =
                    arg + ": " + value + " is not a number in " + std::to_string(n.low) + ".." + std::to_string(n.high);
                return false;
            }
        }
        for (const RealOption &r : reals) {
            if (arg != r.name)
                continue;
            known = true;
            char *end = nullptr;
            *r.value = std::strtod(value.c_str(), &end);
            // The end pointer still at the start means nothing was read, and a character left at
            // the end means something follows the number, as in "9.5m". An empty value fails the
            // first of these tests.
            if (end == value.c_str() || *end || *r.value < 0 || *r.value > 100) {
                error = arg + ": " + value + " is not a number in 0..100";
                return false;
            }
        }
        for (const TextOption &t : texts) {
            if (arg == t.name) {
                known = true;
                *t.value = value;
            }
        }
        // The driver option stands apart because "script" takes a second value. "--driver script
        // laps.txt" uses three arguments, so the index moves on once more here, after a check that
        // there is something to take.
        if (arg == "--driver") {
            known = true;
            o.driver = value;
            if (value == "script") {
                if (i + 1 >= argc) {
                    error = "--driver script needs a file";
                    return false;
                }
                o.script = argv[++i];
            } else if (value != "ai" && value != "line") {
                error = "--driver takes ai, line or script FILE";
                return false;
            }
        }
        // Tested after the tables and the driver option have been tried, since a match in one of
        // them is what makes a name known.
        if (!known) {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

// Past the end of the script, or for a player the row doesn't have, the answer is a neutral frame,
// so a short script leaves the cars without input for the rest of the race. A negative player
// number becomes a very large one in the cast and gets the neutral frame too.
InputFrame Script::at(size_t tick, int32_t player) const {
    if (tick >= frames.size() || static_cast<size_t>(player) >= frames[tick].size())
        return {};
    return frames[tick][static_cast<size_t>(player)];
}

// Adds one row of frames for each line that holds numbers, and the row's place in the list is its
// tick. Rows are added to those already in the script, and the ones read before a faulty line stay
// there when the call fails.
bool loadScript(const std::string &path, Script &script, std::string &error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the script " + path;
        return false;
    }
    std::string line;
    // Comments and blank lines take no tick but are counted here, so the number in a message is
    // the one an editor shows.
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        // A "#" marks a comment in the first column only; after spaces it is read as a word. The
        // carriage return is in the list so that a blank line with Windows line ends still counts
        // as blank.
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // Four words drive one player and eight drive two. The row's length tells Script::at later
        // which players it holds, so rows for one and for two players may be mixed.
        if (words.size() != 4 && words.size() != 8) {
            error = path + ":" + std::to_string(lineNumber) + ": four numbers per player";
            return false;
        }
        std::vector<InputFrame> row;
        for (size_t p = 0; p < words.size(); p += 4) {
            // The limits make the casts below exact: steering fits a signed byte and is the same
            // size both ways, the rest fit an unsigned one. The first value refused ends the call,
            // so none is used unset.
            int32_t steer, throttle, brake, flags;
            if (!number(words[p], -127, 127, steer) || !number(words[p + 1], 0, 255, throttle) ||
                !number(words[p + 2], 0, 255, brake) || !number(words[p + 3], 0, 255, flags)) {
                error = path + ":" + std::to_string(lineNumber) + ": a value out of range";
                return false;
            }
            // The casts are required, since a braced list doesn't allow a 32-bit variable to be
            // narrowed to a byte by itself.
            row.push_back({static_cast<int8_t>(steer), static_cast<uint8_t>(throttle), static_cast<uint8_t>(brake),
                           static_cast<uint8_t>(flags)});
        }
        script.frames.push_back(row);
    }
    // A file with nothing but comments also succeeds and adds no frames, so a script that was
    // empty before gives neutral frames throughout.
    return true;
}

}  // namespace racerunner
