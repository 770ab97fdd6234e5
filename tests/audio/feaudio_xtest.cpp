// The front end's spoken clips on a started sound library: the speech
// archive's directory checks, chained clips, missing names and failed reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/voice.h"
#include "tests/audio/soundlibrary.h"
#include "tools/writers/speech.h"

namespace {

std::vector<int16_t> shortClip() { return waveform(600); }

TEST(FeaudioDirectory, ChecksCountsNamesAndEntriesAgainstTheFile) {
    const std::vector<uint8_t> good = writers::speechArchive({{"c00", shortClip()}, {"a01", shortClip()}});
    const int32_t header = static_cast<int32_t>(loadbe32(good.data() + 12));
    const int32_t size = static_cast<int32_t>(good.size());
    // The result is the number of entries, or -1 for a directory that must not be used.
    EXPECT_EQ(Feaudio_CheckDirectory(good.data(), header, size), 2);
    EXPECT_EQ(Feaudio_CheckDirectory(good.data(), 12, size), -1) << "shorter than the header";
    EXPECT_EQ(Feaudio_CheckDirectory(good.data(), header, header - 1), -1) << "beyond the file";

    std::vector<uint8_t> many = good;
    storebe32(many.data() + 8, 1000);
    EXPECT_EQ(Feaudio_CheckDirectory(many.data(), header, size), -1) << "more entries than the directory holds";
    std::vector<uint8_t> far = good;
    // Entries start at byte 16. The first one's second word becomes the length of the whole file,
    // which cannot fit behind a header.
    storebe32(far.data() + 16 + 4, static_cast<uint32_t>(size));
    EXPECT_EQ(Feaudio_CheckDirectory(far.data(), header, size), -1) << "an entry past the file's end";
    std::vector<uint8_t> unterminated = good;
    // Wipes out the zero that ends the last name, so the search for it must stop at the header's
    // end and not go on into the clips.
    for (int32_t i = header - 4; i < header; ++i)
        unterminated[static_cast<size_t>(i)] = 'x';
    EXPECT_EQ(Feaudio_CheckDirectory(unterminated.data(), header, size), -1) << "a name running out of the directory";
}

class Feaudio : public SoundLibrary {
protected:
    void SetUp() override {
        SoundLibrary::SetUp();
        initmemory(1000, 10485760);
        initasyncreader(20);
        // The two volumes differ so that a test can tell which one a clip takes.
        Sfx_gEffectsVolume = 100;
        Sfx_gMusicVolume = 80;
    }
    void TearDown() override {
        // The stop request is carried out by the service call, so that comes before the archive
        // and the reader it may still be using are closed.
        Feaudio_gStopRequest = 1;
        Feaudio_Service();
        Feaudio_CloseArchive();
        closeasyncreader();
        SoundLibrary::TearDown();
    }
    // Writes the archive where the English speech lives and opens it.
    static void archive(const std::vector<writers::SpeechClip> &clips) {
        mkdir("English", 0755);
        const std::vector<uint8_t> bytes = writers::speechArchive(clips);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the archive is opened.
        std::ofstream("English/English.viv", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Feaudio_OpenArchive(0);
    }
    // Services the clips until nothing plays or loads (bounded): the names
    // heard, in order.
    static std::vector<std::string> serviceUntilQuiet() {
        std::vector<std::string> heard;
        for (int32_t i = 0; i < 4000; ++i) {
            // A reference, so it shows the new state after the service call; the old playing flag
            // and voice are copied first for that reason.
            const FeClip &c = Feaudio_gClip;
            const bool wasPlaying = c.playing;
            const int32_t voice = c.voice;
            Feaudio_Service();
            // A clip has begun if playing was off before, or if the voice changed while it stayed
            // on, as when a chained clip takes over. While the next clip of a chain loads, the
            // name is already the next one, so its last character is stepped back by one.
            if (c.playing && (!wasPlaying || c.voice != voice))
                heard.push_back(std::string(c.name, 2) +
                                static_cast<char>(c.chain && c.loading ? c.name[2] - 1 : c.name[2]));
            if (!c.playing && !c.loading && !c.ready)
                break;
            threadsleep(1);
        }
        return heard;
    }
};

TEST_F(Feaudio, ChainedClipsPlayInTurnAndTheChainStopsAfterNine) {
    start("dummy");
    // The character after '9' is ':', so the archive really holds the name that counting on would
    // reach. The chain must therefore stop by its own limit and not for lack of a clip.
    archive({{"c00", shortClip()}, {"a08", shortClip()}, {"a09", shortClip()}, {"a0:", shortClip()}});
    ASSERT_NE(Feaudio_gDirectory, nullptr);
    EXPECT_EQ(Feaudio_PlayStream("a08"), 1);
    // This is the effects volume, not the music volume of 80.
    EXPECT_EQ(Feaudio_gClip.volume, 100);
    EXPECT_EQ(serviceUntilQuiet(), (std::vector<std::string>{"a08", "a09"}));
    EXPECT_EQ(Feaudio_gClip.streamBuffer, nullptr);
    EXPECT_EQ(Feaudio_gClip.bankBlock, nullptr);

    Feaudio_PlayStream("c00");
    EXPECT_EQ(Feaudio_gClip.chain, 0);
    EXPECT_EQ(serviceUntilQuiet(), (std::vector<std::string>{"c00"}));
}

TEST_F(Feaudio, MissingNamesAndFailedReadsPlayNothing) {
    start("dummy");
    archive({{"c00", shortClip()}, {"c01", shortClip()}});
    Feaudio_PlayStream("zzz");
    EXPECT_EQ(Feaudio_gClip.loading, 0);
    EXPECT_TRUE(serviceUntilQuiet().empty());
    int32_t offset = 0, size = 0;
    ASSERT_EQ(Feaudio_FindClip("c01", &offset, &size), 1);
    EXPECT_EQ(Feaudio_FindClip("C01", &offset, &size), 0) << "names are case-sensitive";
    // A failed search sets the offset to 0 and does not keep the one found before, so the clip is
    // looked up again below.
    EXPECT_EQ(offset, 0);
    // The file loses its last clip after its directory was read: the read
    // fails and is no clip.
    ASSERT_EQ(Feaudio_FindClip("c01", &offset, &size), 1);
    // Cutting at the clip's own offset removes all of its bytes, while the directory in memory
    // still lists it.
    std::filesystem::resize_file("English/English.viv", static_cast<uintmax_t>(offset));
    Feaudio_PlayStream("c01");
    EXPECT_TRUE(serviceUntilQuiet().empty());
    EXPECT_EQ(Feaudio_gClip.voice, -1);
}

TEST_F(Feaudio, ADamagedDirectoryLeavesNoArchive) {
    mkdir("English", 0755);
    std::vector<uint8_t> bytes = writers::speechArchive({{"c00", shortClip()}});
    // The largest signed 32-bit count: it is positive, so a test for negative counts alone would
    // let it through.
    storebe32(bytes.data() + 8, 0x7FFFFFFF);
    std::ofstream("English/English.viv", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Feaudio_OpenArchive(5);  // Swedish speaks English
    EXPECT_EQ(Feaudio_gDirectory, nullptr);
    // The result is 1 even without an archive, so it does not tell whether a clip was found; the
    // loading flag does.
    EXPECT_EQ(Feaudio_PlayStream("c00"), 1);
    EXPECT_EQ(Feaudio_gClip.loading, 0);
}

}  // namespace
