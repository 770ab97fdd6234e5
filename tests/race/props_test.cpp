// The placement file of movable track objects: as many as the race asks
// for, the count set to those read, and files that end early or name no car.
#include "trackfixture.h"

#include "tools/writers/trackobjects.h"

namespace {

using trackfixture::TrackTest;

// Object i gets values that can be worked out from its index: object 11 is car 51 on slice 110 at
// x 11.0, y 2.0, z -11.0. The cars run from 40 to 55 and then repeat, so none of them is the
// refused row 56.
std::vector<writers::PlacementSpec> objects(int n) {
    std::vector<writers::PlacementSpec> out;
    for (int i = 0; i < n; ++i)
        out.push_back({40 + i % 16, 10 * i, i * 65536, 2 * 65536, -i * 65536, i * 1000});
    return out;
}

class Placement : public TrackTest {
protected:
    void put(const writers::Bytes &bytes) const { testsupport::writeFile(dir_.file("tracks/Sm01.dat"), bytes); }
};

TEST_F(Placement, TwentyObjectsForARaceOfTwelvePlaceTwelve) {
    put(writers::placementFile(objects(20)));
    GameSetup_gData.movableObjects = 12;
    EXPECT_STREQ(Props_FileName(), (dir_.path() + "/tracks/Sm01.dat").c_str());
    Props_Load();
    EXPECT_EQ(Props_gCount, 12);
    EXPECT_EQ(GameSetup_gData.movableObjects, 12);
    // The last entry that was asked for; a wrong entry size or a shifted start would show here the
    // most.
    const PropPlacement &p = Props_gPlacements[11];
    EXPECT_EQ(p.player.car, 51);
    EXPECT_EQ(p.player.driverKind, kPropsPlayerKind);
    EXPECT_EQ(p.slice, 110);
    EXPECT_EQ(p.x, 11 * 65536);
    EXPECT_EQ(p.y, 2 * 65536);
    EXPECT_EQ(p.z, -11 * 65536);
    EXPECT_EQ(p.heading, 11000);
}

TEST_F(Placement, FewerObjectsOrNoFileSetTheCountToWhatWasRead) {
    put(writers::placementFile(objects(2)));
    GameSetup_gData.movableObjects = 3;
    Props_Load();
    EXPECT_EQ(GameSetup_gData.movableObjects, 2);
    std::remove(dir_.file("tracks/Sm01.dat").c_str());
    // Asked for again, because the load above lowered the setting to 2.
    GameSetup_gData.movableObjects = 3;
    Props_Load();
    EXPECT_EQ(GameSetup_gData.movableObjects, 0);
}

// A file is a count of 4 bytes and then 24 bytes an entry, so five objects make 124 bytes. Without
// the last 24 it still serves four entries; without the last byte it fails for five. A refusal
// sets the count to 0.
TEST(PlacementFile, EntriesThatEndEarlyOrNameNoCarAreRefused) {
    PropPlacement out[kPropsMax];
    int32_t count = -1;
    TrackCheck check;
    writers::Bytes file = writers::placementFile(objects(5));
    EXPECT_TRUE(Props_ReadPlacement(file.data(), int64_t(file.size()) - 24, 4, out, &count, check))
        << "only the entries read must be there";
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(Props_ReadPlacement(file.data(), int64_t(file.size()) - 1, 5, out, &count, check));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(Props_ReadPlacement(file.data(), 3, 5, out, &count, check));
    // The first byte of the third entry, its car, which was 42.
    file[4 + 24 * 2] = 56;  // the end marker row
    TrackCheck row;
    EXPECT_FALSE(Props_ReadPlacement(file.data(), int64_t(file.size()), 5, out, &count, row));
    EXPECT_NE(std::string(row.why).find("vehicle 56"), std::string::npos) << row.why;
    // The bad car is still in the third entry, yet the read succeeds: a negative count means no
    // entries, so none is looked at.
    file[0] = 0xFF, file[1] = 0xFF, file[2] = 0xFF, file[3] = 0xFF;  // a count of -1
    EXPECT_TRUE(Props_ReadPlacement(file.data(), int64_t(file.size()), 5, out, &count, check));
    EXPECT_EQ(count, 0);
}

}  // namespace
