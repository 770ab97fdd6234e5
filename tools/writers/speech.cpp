// The demo data's spoken sounds.
#include "tools/writers/speech.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/writers/packwriter.h"
#include "tools/writers/showroomart.h"

namespace writers {

namespace {

// The tables below are indexed by the same language number, so a new language needs an entry at
// the same place in all of them.
constexpr int kLanguages = 5;
constexpr size_t kWavHeader = 44;
// espeak-ng's voices and the speech archives' folder names by language.
constexpr const char *kVoices[kLanguages] = {"en", "de", "fr", "es", "it"};
constexpr const char *kFolders[kLanguages] = {"English", "German", "French", "Spanish", "Italian"};
constexpr const char *kBankSuffix[kLanguages] = {"eng", "ger", "frn", "spn", "itl"};
constexpr const char *kVoiceLetter[kLanguages] = {"", "g", "f", "s", "i"};

// The order within a list matters: it becomes the patch order of a bank or the numbering of the
// tour clips.
struct Phrases {
    const char *countdown[4];
    const char *race[3];
    const char *win[2];
    const char *welcome;
    const char *tour[3];
};
constexpr Phrases kPhrases[kLanguages] = {
    {{"three", "two", "one", "go"},
     {"final lap", "personal best", "lap record"},
     {"yes", "I win"},
     "welcome to Tarvex",
     {"choose your car", "choose your track", "then race"}},
    {{"drei", "zwei", "eins", "los"},
     {"letzte Runde", "persönliche Bestzeit", "Rundenrekord"},
     {"ja", "gewonnen"},
     "willkommen bei Tarvex",
     {"wähle dein Auto", "wähle die Strecke", "dann fahr los"}},
    {{"trois", "deux", "un", "partez"},
     {"dernier tour", "record personnel", "record du tour"},
     {"oui", "victoire"},
     "bienvenue à Tarvex",
     {"choisis ta voiture", "choisis le circuit", "et roule"}},
    {{"tres", "dos", "uno", "ya"},
     {"última vuelta", "mejor vuelta personal", "récord de vuelta"},
     {"sí", "he ganado"},
     "bienvenido a Tarvex",
     {"elige tu coche", "elige el circuito", "y corre"}},
    {{"tre", "due", "uno", "via"},
     {"ultimo giro", "record personale", "record sul giro"},
     {"sì", "ho vinto"},
     "benvenuti a Tarvex",
     {"scegli la tua auto", "scegli il circuito", "e corri"}},
};

// A short tone in place of a phrase when espeak-ng cannot speak it.
std::vector<int16_t> standIn(const std::string &text) {
    // The length in bytes picks one of ten pitches from 400 to 760 Hz, so phrases of different
    // length mostly differ: "go" gives 480 Hz, "three" 600 Hz.
    const double hz = 400.0 + 40.0 * static_cast<double>(text.size() % 10);
    return synthesise(0.4, [hz](double t) { return 0.6 * std::sin(2 * 3.14159265358979 * hz * t) * std::exp(-t * 4); });
}

// Patch i speaks text i.
Bank phraseBank(const std::vector<std::string> &texts, const std::string &voice) {
    Bank bank;
    for (const std::string &text : texts)
        bank.patches.push_back(oneshot(spoken(text, voice)));
    return bank;
}

}  // namespace

std::vector<int16_t> spoken(const std::string &text, const std::string &voice) {
    // The texts and voices are the builder's own constants.
    const std::string command = "espeak-ng -v " + voice + " -s 150 --stdout \"" + text + "\" 2>/dev/null";
    // This starts a shell, so it succeeds even if espeak-ng is missing; that shows only in the
    // exit status below.
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return standIn(text);
    std::vector<uint8_t> wav;
    uint8_t chunk[4096];
    // Reads to the end before closing, since the length is not known beforehand.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        wav.insert(wav.end(), chunk, chunk + n);
    const int status = pclose(pipe);
    if (status != 0 || wav.size() <= kWavHeader + 2)
        return standIn(text);
    // The header is skipped as a fixed 44 bytes and its rate is not read; oneshot later gives the
    // samples the default 22050 Hz. A file of 1044 bytes yields 500 samples, and an odd last byte
    // is dropped.
    std::vector<int16_t> samples((wav.size() - kWavHeader) / 2);
    // Low byte first. The cast brings back the sign: 0xFF 0xFF joins to 65535 and becomes -1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(wav[kWavHeader + 2 * i] | (wav[kWavHeader + 2 * i + 1] << 8));
    return samples;
}

// The language must be 0..4, as it indexes the tables unchecked. Patches 0 to 3 are "three" to
// "go".
Bank demoCountdownBank(int language) {
    const Phrases &p = kPhrases[language];
    return phraseBank({p.countdown[0], p.countdown[1], p.countdown[2], p.countdown[3]}, kVoices[language]);
}

Bank demoRaceSpeechBank(int language) {
    const Phrases &p = kPhrases[language];
    return phraseBank({p.race[0], p.race[1], p.race[2]}, kVoices[language]);
}

// Each clip becomes a bank of its own with a single patch. The default bank keeps its samples in
// the image, so the image alone is the complete member.
std::vector<uint8_t> speechArchive(const std::vector<SpeechClip> &clips) {
    std::vector<PackMember> members;
    for (const SpeechClip &clip : clips) {
        Bank bank;
        bank.patches.push_back(oneshot(clip.samples));
        members.push_back({clip.name, bankBytes(bank).image});
    }
    return writeBigf(members);
}

// Writes five banks and one archive for each language, for German cntger.bnk, spchger.bnk,
// voc1g.bnk to voc3g.bnk and German.viv. The loop ends after the first language with a failure,
// and files written until then stay.
bool writeDemoSpeech(const std::string &root) {
    namespace fs = std::filesystem;
    const fs::path sounds = fs::path(root) / kDemoSoundFolder;
    std::error_code error;
    fs::create_directories(sounds, error);
    bool ok = !error;
    for (int language = 0; ok && language < kLanguages; ++language) {
        const Phrases &p = kPhrases[language];
        const std::string suffix = kBankSuffix[language];
        ok = writeBank((sounds / ("cnt" + suffix + ".bnk")).string(), demoCountdownBank(language)) &&
             writeBank((sounds / ("spch" + suffix + ".bnk")).string(), demoRaceSpeechBank(language));
        // The three car voices differ by speed and pitch of the speaker.
        for (int car = 1; ok && car <= 3; ++car) {
            // Car 1 speaks with the plain voice, the others with a variant added to the voice
            // name, such as "de+f3" for car 2.
            const std::string voice = std::string(kVoices[language]) + (car == 2 ? "+f3" : car == 3 ? "+m3" : "");
            const std::string name = "voc" + std::to_string(car) + kVoiceLetter[language] + ".bnk";
            ok = writeBank((sounds / name).string(), phraseBank({p.win[0], p.win[1]}, voice));
        }
        // The welcome and a chained tour of three clips.
        std::vector<SpeechClip> clips = {{"c00", spoken(p.welcome, kVoices[language])}};
        // Names the clips a01, a02 and a03.
        for (int i = 0; i < 3; ++i)
            clips.push_back({std::string("a0") + static_cast<char>('1' + i), spoken(p.tour[i], kVoices[language])});
        // The showroom's narration.
        for (SpeechClip &clip : showroomNarration(language))
            clips.push_back(std::move(clip));
        // One folder per language, with the archive inside named after it.
        const fs::path folder = fs::path(root) / "fedata/pc/speech" / kFolders[language];
        fs::create_directories(folder, error);
        const std::vector<uint8_t> archive = speechArchive(clips);
        std::ofstream out(folder / (std::string(kFolders[language]) + ".viv"), std::ios::binary);
        out.write(reinterpret_cast<const char *>(archive.data()), static_cast<std::streamsize>(archive.size()));
        // Keeps an earlier failure of the banks, since the archive is written even then. The flush
        // pushes out buffered bytes, so that a full disk is noticed here and not lost in the
        // destructor.
        ok = ok && !error && static_cast<bool>(out.flush());
    }
    return ok;
}

}  // namespace writers
