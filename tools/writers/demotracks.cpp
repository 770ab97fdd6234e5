/*
 * Describes two closed circuits as plain data and writes them out as game tracks. Each circuit is
 * a list of segments driven in order, built by two small helpers and then adjusted field by field,
 * plus tables of hills, stands, cones, props and sounds that refer to segments by position in that
 * list. The descriptions are built once, on first use, and shared as constants. Writing walks the
 * list of tracks, has each description built into a track and stores it under its own number.
 */
#include "tools/writers/demotracks.h"

#include <filesystem>
#include <system_error>

namespace writers {

namespace {

// A straight of the given length.
TrackSegment straight(const char *name, double length) {
    // Everything not set here keeps the defaults of TrackSegment, so callers change only what
    // makes a stretch special.
    TrackSegment s;
    s.name = name;
    s.length = length;
    return s;
}

// A bend of the given radius turning by degrees (positive: right), with
// kerbs.
TrackSegment bend(const char *name, double radius, double degrees) {
    // The sign of degrees stays in turn, while the length is the arc radius * angle in radians and
    // so is positive both ways. Turn 1 below, radius 52 through 90 degrees, comes to about 81.7; a
    // bend of -90 at that radius is just as long.
    TrackSegment s;
    s.name = name;
    s.turn = degrees;
    s.length = radius * std::abs(degrees) * 3.14159265358979323846 / 180.0;
    s.kerbs = true;
    return s;
}

TrackDescription makeLakesidePark() {
    TrackDescription t;
    // Track 0: the front end's first track slot, the one a race takes by default.
    t.number = 0;
    t.name = "Lakeside Park";
    t.seed = 7;
    t.startLine = 200;

    // Lengths are in metres: straights and arcs together come to about 3050.
    TrackSegment main = straight("Main straight", 520);
    main.lanesLeft = main.lanesRight = 3;
    main.runoffLeftWidth = 14;  // room for the stands
    TrackSegment turn1 = bend("Turn 1", 52, 90);
    turn1.boards = true;
    // The bend turns right, so its outside is on the left, and that is where the gravel, the wider
    // run-off and the tyres go. Left-hand bends put them on the right.
    turn1.runoffLeft = Runoff::Gravel;
    turn1.runoffLeftWidth = 18;
    turn1.barrierLeft = Barrier::Tyres;
    TrackSegment backStretch = straight("Back stretch", 248);
    TrackSegment esses = bend("Lake esses", 130, -60);
    // The sign of bank follows the sign of the turn in these descriptions: negative with this
    // left-hander, positive with the right-handed hairpin and sweeper.
    esses.bank = -3;
    TrackSegment crest = straight("Crest", 230);
    crest.adjustable = true;
    TrackSegment hairpin = bend("Hairpin", 34, 150);
    hairpin.boards = true;
    hairpin.bank = 4;
    hairpin.runoffLeft = Runoff::Gravel;
    hairpin.runoffLeftWidth = 20;
    hairpin.barrierLeft = Barrier::Tyres;
    TrackSegment downhill = straight("Down to the lake", 140);
    TrackSegment tunnel = straight("Lake tunnel", 130);
    tunnel.covered = true;
    // Narrows the road to one lane a side and makes those lanes 4.5 wide.
    tunnel.lanesLeft = tunnel.lanesRight = 1;
    tunnel.laneWidth = 4.5;
    TrackSegment uphill = straight("Up from the lake", 130);
    TrackSegment chicaneIn = bend("Chicane", 90, -45);
    TrackSegment chicaneLink = straight("Chicane", 40);
    TrackSegment chicaneOut = bend("Chicane", 90, 45);
    chicaneOut.runoffRight = Runoff::Gravel;
    TrackSegment southStraight = straight("South straight", 358);
    TrackSegment sweeper = bend("Long sweeper", 110, 120);
    sweeper.bank = 6;
    sweeper.kerbs = false;
    sweeper.runoffLeftWidth = 12;
    TrackSegment westStraight = straight("West straight", 200);
    westStraight.adjustable = true;
    westStraight.lanesLeft = westStraight.lanesRight = 1;
    westStraight.laneWidth = 4.5;
    TrackSegment kink = bend("Kink", 160, -30);
    kink.kerbs = false;
    TrackSegment approach = straight("Pit approach", 180);
    TrackSegment last = bend("Last corner", 70, 90);
    last.boards = true;
    last.runoffLeft = Runoff::Gravel;
    last.runoffLeftWidth = 16;

    // The turns add up to one full circle to the right: 90 - 60 + 150 - 45 + 45 + 120 - 30 + 90 =
    // 360. Changing one bend means balancing it in another, or the road no longer ends on the
    // heading it started with.
    t.segments = {main,      turn1,       backStretch, esses,         crest,   hairpin,      downhill, tunnel,   uphill,
                  chicaneIn, chicaneLink, chicaneOut,  southStraight, sweeper, westStraight, kink,     approach, last};
    // The first number of each entry here and in the tables below is a position in t.segments,
    // counted from 0: 4 is the crest, 6 the way down to the lake, 13 the sweeper. Inserting or
    // removing a segment shifts the later ones, so these numbers must be changed with it.
    t.hills = {
        {4, 10, 210, 8.0},  // the crest before the hairpin
        {6, -10, 290, -7.0},  // the dip with the tunnel at its bottom
        {13, 0, 230, 3.0},  // the sweeper climbs a little
    };
    t.stands = {{0, 60, 320, true}};
    // Segments 9 and 11 are the two chicane bends; the link between them is 10.
    t.cones = {{9, 4, 6, 5, false}, {11, 8, 5, 5, true}};  // the chicane's edges
    t.props = {{5, 20, true, 40}, {5, 45, true, 41}, {5, 70, true, 42}};  // on the hairpin's run-off
    t.sounds = {{0, 200, 0, false}, {6, 60, 1, true}};  // the crowd at the stands, birds by the lake
    return t;
}

TrackDescription makeOutbackRun() {
    TrackDescription t;
    // Track 2: the front end's second track slot, where traffic shares the
    // road with the racers.
    t.number = 2;
    t.name = "Outback Run";
    t.seed = 23;
    t.startLine = 150;

    // Straights and arcs of this circuit total about 3250 metres.
    TrackSegment home = straight("Home straight", 600);
    home.lanesLeft = home.lanesRight = 3;
    home.runoffRightWidth = 14;  // room for the stands
    TrackSegment windmill = bend("Windmill bend", 60, -90);
    // This circuit runs anticlockwise, so its main corners turn left and their run-off and
    // barriers sit on the right, the mirror image of Lakeside Park.
    windmill.boards = true;
    windmill.runoffRight = Runoff::Gravel;
    windmill.runoffRightWidth = 18;
    windmill.barrierRight = Barrier::Tyres;
    TrackSegment creek = straight("Creek road", 300);
    TrackSegment creekKink = bend("Creek kink", 200, 25);
    creekKink.kerbs = false;
    TrackSegment climb = straight("Ridge climb", 260);
    TrackSegment hairpin = bend("Ridge hairpin", 34, -120);
    hairpin.boards = true;
    hairpin.bank = -4;
    hairpin.runoffRight = Runoff::Gravel;
    hairpin.runoffRightWidth = 20;
    hairpin.barrierRight = Barrier::Tyres;
    TrackSegment descent = straight("Ridge descent", 240);
    descent.adjustable = true;
    TrackSegment essesIn = bend("Dry river esses", 80, 50);
    TrackSegment essesLink = straight("Dry river esses", 30);
    TrackSegment essesOut = bend("Dry river esses", 80, -50);
    essesOut.runoffRight = Runoff::Gravel;
    TrackSegment back = straight("Back road", 185);
    back.lanesLeft = back.lanesRight = 1;
    back.laneWidth = 4.5;
    TrackSegment underpass = straight("Rail underpass", 80);
    underpass.covered = true;
    underpass.lanesLeft = underpass.lanesRight = 1;
    underpass.laneWidth = 4.5;
    // Copying takes over the length of 185, the single lanes and the 4.5 lane width, so the road
    // is the same on both sides of the underpass. Changes meant for both halves belong above this
    // line.
    TrackSegment backOut = back;
    backOut.name = "Back road";
    TrackSegment sweep = bend("Gum tree sweep", 140, -85);
    sweep.bank = -6;
    sweep.kerbs = false;
    sweep.runoffRightWidth = 12;
    TrackSegment station = straight("Station straight", 540);
    station.adjustable = true;
    TrackSegment homestead = bend("Homestead corner", 50, -90);
    homestead.boards = true;
    homestead.runoffRight = Runoff::Gravel;
    homestead.runoffRightWidth = 16;
    TrackSegment finish = straight("Finish approach", 150);
    finish.lanesLeft = finish.lanesRight = 3;

    // Here the turns add up to a full circle to the left: -90 + 25 - 120 + 50 - 50 - 85 - 90 =
    // -360.
    t.segments = {home,     windmill, creek,     creekKink, climb, hairpin, descent,   essesIn, essesLink,
                  essesOut, back,     underpass, backOut,   sweep, station, homestead, finish};
    // Positions again count from 0 in t.segments: 4 is the climb, 6 the descent and 14 the station
    // straight. The cones below use 7 and 9, the two esses bends around their link.
    t.hills = {
        {4, 20, 300, 12.0},  // up the ridge to the hairpin
        {6, 40, 220, -6.0},  // down to the dry river
        {14, 100, 260, 4.0},  // a crest on the station straight
    };
    t.stands = {{0, 40, 300, false}};
    t.cones = {{7, 6, 6, 5, true}, {9, 8, 5, 5, false}};  // the esses' edges
    t.props = {{5, 15, false, 40}, {5, 35, false, 41}, {5, 55, false, 42}};  // on the hairpin's run-off
    t.sounds = {{0, 180, 0, false}, {13, 80, 1, true}};  // the crowd at the stands, birds in the gum trees
    return t;
}

}  // namespace

// The description is made on the first call and kept until the program ends, so the reference can
// be held on to; the language makes that first call thread-safe.
const TrackDescription &lakesideParkTrack() {
    static const TrackDescription track = makeLakesidePark();
    return track;
}

const TrackDescription &outbackRunTrack() {
    static const TrackDescription track = makeOutbackRun();
    return track;
}

// The pointers lead to the shared static descriptions, so the caller must not delete them. A new
// track has to be added here to be written by writeDemoTracks.
std::vector<const TrackDescription *> demoTracks() { return {&lakesideParkTrack(), &outbackRunTrack()}; }

bool writeDemoTracks(const std::string &root) {
    namespace fs = std::filesystem;
    // Passing an error code selects the overloads that report file system errors through it
    // instead of throwing.
    std::error_code error;
    const fs::path tracks = fs::path(root) / "gamedata/tracks";
    fs::create_directories(tracks, error);
    fs::create_directories(fs::path(root) / "gamedata/tmptrk", error);
    // Stops at the first track that cannot be written; tracks written before it stay on disk.
    for (const TrackDescription *track : demoTracks())
        if (!writeTrack(tracks.string(), buildTrack(*track), track->number))
            return false;
    return true;
}

}  // namespace writers
