#include "tools/writers/demomusic.h"

#include <filesystem>

#include "tools/writers/parallel.h"
#include "tools/writers/racingmusic.h"

namespace writers {

namespace {

constexpr double kShowroomSeconds = 24.0;

StreamFormat musicformat() {
    StreamFormat f;
    f.codec = 7;
    f.channels = 2;
    f.rate = kMusicRate;
    f.blockFrames = 1470;
    return f;
}

}  // namespace

std::vector<StreamSection> demoMusicSections() {
    const std::vector<MusicSection> music = racingMusic();
    std::vector<StreamSection> sections(music.size());
    // Each section codes on its own, so they code side by side.
    parallelFor(music.size(), [&music, &sections](size_t i) {
        sections[i] = codeStreamSection(musicformat(), music[i].frames.data(), music[i].frames.size() / 2);
    });
    return sections;
}

ArrangementMap demoMusicMap(const std::vector<StreamSection> &sections) {
    // Nodes are the sections in file order: intro, verse, verse with
    // arpeggios, chorus, breakdown, bridge, second chorus. A low level keeps
    // the music calm, a high one drives it to the choruses.
    ArrangementMap map;
    map.startNode = 0;
    const std::vector<std::vector<MapBranch>> branches = {
        {{0, 127, 1}},
        {{0, 63, 2}, {64, 127, 3}},
        {{0, 40, 4}, {41, 127, 3}},
        {{0, 40, 4}, {41, 90, 1}, {91, 127, 5}},
        {{0, 50, 1}, {51, 127, 5}},
        {{0, 127, 6}},
        {{0, 63, 4}, {64, 127, 1}},
    };
    const std::vector<int32_t> offsets = streamSectionOffsets(sections);
    for (size_t i = 0; i < branches.size() && i < offsets.size(); ++i)
        map.nodes.push_back({0, branches[i], offsets[i]});
    // The race's eight track sections, each with a node of its own mood.
    map.sections = 8;
    map.table = {{1, 5, 2, 3, 4, 6, 3, 1}};
    return map;
}

std::vector<StreamSection> demoShowroomSections() {
    StreamFormat f;
    f.codec = 8;
    f.channels = 1;
    f.rate = kMusicRate;
    f.blockFrames = 3 * 432;
    const std::vector<int16_t> sound = showroomSound(kShowroomSeconds);
    StreamSection s = codeStreamSection(f, sound.data(), sound.size());
    s.loop = true;
    s.loopOffset = 0;
    return {s};
}

bool writeDemoMusic(const std::string &root) {
    const std::filesystem::path folder = std::filesystem::path(root) / kDemoMusicFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    std::vector<StreamSection> sections = demoMusicSections();
    const ArrangementMap map = demoMusicMap(sections);
    bool ok = writeStreamFile((folder / "pionrock.mus").string(), sections) &&
              writeArrangementMap((folder / "pionrock.map").string(), map);
    // The plain stream plays the sections in order and loops back to the
    // verse.
    sections.back().loop = true;
    sections.back().loopOffset = map.nodes.at(1).offset;
    ok = ok && writeStreamFile((folder / "pionrock.asf").string(), sections);
    return ok && writeStreamFile((folder / "show.asf").string(), demoShowroomSections());
}

}  // namespace writers
