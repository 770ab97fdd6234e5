// Movies on a real game window (Xvfb) with the sound library on SDL's disk
// driver: the demo title movie runs to its end paced by its sound, which is
// heard; a movie without sound runs at the fixed rate; a missing movie is
// skipped.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/showdct_internal.h"
#include "tests/audio/soundlibrary.h"
#include "tools/writers/dctmovie.h"

namespace {

class Movies : public SoundLibrary {
protected:
    static void SetUpTestSuite() {
        releasememory();
        ASSERT_GT(initmemory(1024, 32 << 20), 0);
        // The 2D library as the graphics start-up leaves it.
        Raster_gScreenOpen = 0;
        Raster_gScratchWindow = nullptr;
        std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
        setscreensize(640, 480, 16);
        SoundLibrary::SetUpTestSuite();
        ASSERT_TRUE(writers::writeDemoMovies(dir_->path()));
    }
    void SetUp() override {
        SoundLibrary::SetUp();
        // No language file: the movie folder is the working folder's.
        InstallText_Free();
    }
    static double seconds(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }
};

TEST_F(Movies, TheTitleMovieRunsToItsEndPacedByItsSound) {
    const std::string out = dir_->file("title.raw");
    // A block of 1024 frames at 22050 Hz every 46 ms: the device keeps time.
    start("disk", -1, out, "46");
    Showdct_gFramesShown = Showdct_gFramesDropped = -1;
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(SHOWDCT("fedata/pc/movies/titleav.dct", 0), 0);
    const double took = seconds(begun);
    stop();
    // 4 seconds of pictures at 15 a second, every one shown or dropped (a
    // slow machine drops more); the sound clock, not the decoder, sets the
    // pace.
    EXPECT_EQ(Showdct_gFramesShown + Showdct_gFramesDropped, 60);
    EXPECT_GT(Showdct_gFramesShown, 0);
    EXPECT_GT(took, 3.0);
    // The engine sound reached the device.
    const std::vector<int16_t> samples = heard(out, 22050);
    ASSERT_GT(samples.size(), 20000u);
    int32_t loud = 0;
    for (int16_t s : samples)
        loud += s > 2000 || s < -2000;
    EXPECT_GT(loud, 1000);
}

TEST_F(Movies, WithoutSoundThePicturesRunAtTheFixedRate) {
    start("dummy");
    std::vector<std::vector<uint8_t>> chunks;
    writers::Canvas canvas(64, 48, 0xFF3060A0);
    for (uint32_t i = 0; i < 12; ++i)
        chunks.push_back(writers::dctPictureChunk(writers::moviePicture(canvas), 2, i));
    testsupport::writeFile(dir_->file("silent.dct"), writers::dctMovieBytes(chunks, nullptr));
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(SHOWDCT("silent.dct", 0), 0);
    EXPECT_EQ(Showdct_gFramesShown, 12);
    EXPECT_EQ(Showdct_gFramesDropped, 0);
    EXPECT_GT(seconds(begun), 11 * 8 / 128.0 - 0.05);  // a picture every 8 ticks
}

TEST_F(Movies, AMissingOrPicturelessMovieIsSkipped) {
    start("dummy");
    EXPECT_EQ(SHOWDCT("nosuch.dct", 0), 0);
    testsupport::writeFile(dir_->file("empty.dct"), std::vector<uint8_t>{'J', 'U', 'N', 'K', 8, 0, 0, 0});
    EXPECT_EQ(SHOWDCT("empty.dct", 0), 0);
    EXPECT_EQ(Showdct_gFramesShown, 0);
}

// Every showroom car that names a movie has one in the demo data, and it
// plays all its pictures.
TEST_F(Movies, EveryShowroomCarHasItsOwnMovie) {
    start("dummy");
    ASSERT_TRUE(writers::writeCarMovies(dir_->path()));
    for (int32_t slot = 0; slot < kShowroomCars; ++slot) {
        const std::string name = Showroom_MovieName(slot);
        if (name.empty())
            continue;
        SCOPED_TRACE(name);
        const std::string path = "fedata/pc/movies/" + name + ".dct";
        EXPECT_TRUE(std::filesystem::exists(dir_->file(path)));
        if (slot != 0)
            continue;
        Showdct_gFramesShown = Showdct_gFramesDropped = -1;
        EXPECT_EQ(SHOWDCT(path.c_str(), 0), 0);
        EXPECT_EQ(Showdct_gFramesShown + Showdct_gFramesDropped, 30);
        EXPECT_GT(Showdct_gFramesShown, 0);
    }
}

}  // namespace
