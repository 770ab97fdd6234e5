// Demo cars drawn through the real rasteriser into a window (Xvfb, Mesa's
// software OpenGL): one car in each demo colour from a fixed camera,
// compared with small reference pictures that allow for rounding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "carfixture.h"
#include "tools/testsupport/devicewindow.h"
#include "tools/testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using carfixture::kOne;

// The picture kept of each car: the rectangle around it, each 4 x 4 block of
// pixels averaged.
constexpr int kCropX = 176, kCropY = 160, kCropWidth = 320, kCropHeight = 200, kBlock = 4;
constexpr int kSmallWidth = kCropWidth / kBlock, kSmallHeight = kCropHeight / kBlock;
constexpr uint32_t kSky = 0xFF4080C0;

// The first colour of each selectable car's range in the front end's list.
constexpr int32_t kDemoColours[] = {60, 30, 82, 66, 56, 24, 51, 42, 35, 77, 72, 87};

fs::path referenceFolder() { return fs::path(__FILE__).parent_path() / "data" / "cars"; }

std::vector<uint8_t> averaged(const std::vector<uint8_t> &rgb) {
    std::vector<uint8_t> small;
    for (int by = 0; by < kSmallHeight; ++by)
        for (int bx = 0; bx < kSmallWidth; ++bx)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = 0; y < kBlock; ++y)
                    for (int x = 0; x < kBlock; ++x)
                        sum += rgb[(size_t(by * kBlock + y) * kCropWidth + size_t(bx * kBlock + x)) * 3 + size_t(c)];
                small.push_back(uint8_t((sum + kBlock * kBlock / 2) / (kBlock * kBlock)));
            }
    return small;
}

void writePpm(const fs::path &path, int width, int height, const std::vector<uint8_t> &rgb) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char *>(rgb.data()), std::streamsize(rgb.size()));
}

// The pixels of a binary PPM of the given size; empty when it is missing.
std::vector<uint8_t> readPpm(const fs::path &path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, depth = 0;
    in >> magic >> w >> h >> depth;
    in.get();
    if (!in || magic != "P6" || w != width || h != height || depth != 255)
        return {};
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    in.read(reinterpret_cast<char *>(rgb.data()), std::streamsize(rgb.size()));
    return in ? rgb : std::vector<uint8_t>{};
}

class CarPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.isOpen());
        releasememory();
        ASSERT_GT(initmemory(256, 16 << 20), 0);
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        Sim_gPaused = 0;
        Sim_gTick = 600;
        RaceView_gBuilders = kRaceViewGameBuilders;
        Proj_BuildRecipTable();
        RaceView_InstallOps();
        RaceView_Open();
        Render_SetupFrame();
        Risk_Init();
        R3DCar_gObjectCount = 0;
    }
    void TearDown() override {
        R3DCar_FreeAll();
        Trnf_FreeAll();
        CarIO_FreePixMap();
        Risk_Free();
        RaceView_Close();
        hw3dtexfreeall();
        R3DCar_gObjectCount = 0;
        R3DCar_gArchive = {nullptr, 0};
        RaceView_gBuilders = kRaceViewNoBuilders;
    }

    // The car of a row in a colour, seen from the rear left and above, drawn
    // as the race frame draws its main view.
    std::vector<uint8_t> drawCar(int32_t row, int32_t colour,
                                 CameraEye eye = carfixture::eyeLookingAt({-3.4f, 2.0f, -4.4f}, {0.0f, 0.0f, 0.3f}),
                                 const char *tag = "") {
        R3DCar_FreeAll();
        Trnf_FreeAll();
        CarIO_FreePixMap();
        hw3dtexfreeall();  // the texture memory holds one car's at a time
        R3DCar_Init();
        CarIO_AllocPixMap();
        carfixture::holdDemoArchive();
        R3DCarObject &car = carfixture::placeRacer(0, row, colour);
        car.car.player = 0;
        R3DCar_Load(car);
        car.car.corners[0] = {-kOne, -car.car.halfExtents.y, 2 * kOne};
        car.car.corners[1] = {kOne, -car.car.halfExtents.y, 2 * kOne};
        car.car.corners[2] = {-kOne, -car.car.halfExtents.y, -2 * kOne};
        car.car.corners[3] = {kOne, -car.car.halfExtents.y, -2 * kOne};
        RaceViewRec &view = RaceView_gView;
        view = {};
        view.eye = eye;
        View_SetViewport(0, 0, 640, 480, 90, 0, 0, 0);
        hw3dsetstate(4, kSky);
        hw3dclear();
        Render_DrawViewList(view, RaceView_BuildList(kViewMain));
        // The car as drawn, for a look in the tests' output folder.
        writePpm(fs::path(testsupport::testOutputFolder("cars")) /
                     (std::string(tag) + "car" + std::to_string(row) + "_" + std::to_string(colour) + ".ppm"),
                 kCropWidth, kCropHeight, window.pixels(kCropX, kCropY, kCropWidth, kCropHeight));
        return averaged(window.pixels(kCropX, kCropY, kCropWidth, kCropHeight));
    }

    testsupport::DeviceWindow window;
};

TEST_F(CarPixels, EachDemoColourPaintsTheCarAsItsReferencePicture) {
    const bool update = std::getenv("TARVEX_UPDATE_REFERENCES") != nullptr;
    for (int32_t colour : kDemoColours) {
        SCOPED_TRACE("colour " + std::to_string(colour));
        const std::vector<uint8_t> picture = drawCar(0, colour);
        // The car fills a good part of the picture, whatever its paint.
        int32_t carBlocks = 0;
        for (size_t i = 0; i < picture.size(); i += 3)
            carBlocks +=
                std::abs(picture[i] - 0x40) + std::abs(picture[i + 1] - 0x80) + std::abs(picture[i + 2] - 0xC0) > 24;
        EXPECT_GT(carBlocks, kSmallWidth * kSmallHeight / 5);
        const fs::path path = referenceFolder() / ("coupe" + std::to_string(colour) + ".ppm");
        if (update)
            writePpm(path, kSmallWidth, kSmallHeight, picture);
        const std::vector<uint8_t> reference = readPpm(path, kSmallWidth, kSmallHeight);
        ASSERT_EQ(reference.size(), picture.size()) << "no reference picture " << path;
        int64_t total = 0;
        int32_t far = 0;
        for (size_t i = 0; i < picture.size(); ++i) {
            const int d = std::abs(int(picture[i]) - int(reference[i]));
            total += d;
            far += d > 48;
        }
        EXPECT_LT(double(total) / double(picture.size()), 4.0);
        EXPECT_LT(far, int32_t(picture.size() / 100));
    }
}

// Every body design and what stands on its roof, traffic drawn from its
// four-part near model: each fills the picture as a vehicle of its size,
// seen from further off the longer it is (left in the output folder).
TEST_F(CarPixels, EveryDesignIsDrawnNearAsAWholeVehicle) {
    const int32_t rows[] = {1, 2, 12, 15, 17, 18, 19, 20, 21, 22, 27, 28, 30, 32, 37};
    for (int32_t row : rows) {
        SCOPED_TRACE(Cars_gTagTable[row]);
        const double back = 1.6 * writers::demoCarBox(row).length;
        const std::vector<uint8_t> picture =
            drawCar(row, 30,
                    carfixture::eyeLookingAt({-0.77f * float(back), 0.45f * float(back), -float(back)},
                                             {0.0f, 0.0f, 0.0f}),
                    "design_");
        int32_t carBlocks = 0;
        for (size_t i = 0; i < picture.size(); i += 3)
            carBlocks +=
                std::abs(picture[i] - 0x40) + std::abs(picture[i + 1] - 0x80) + std::abs(picture[i + 2] - 0xC0) > 24;
        EXPECT_GT(carBlocks, kSmallWidth * kSmallHeight / 12);
    }
}

}  // namespace
