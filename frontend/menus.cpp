// The catalogue of static menu records: every screen of the front end, its
// background, panel, handler slot and items. The items point straight at
// the settings bytes they edit; the refresh of the menu engine changes
// flags, labels, value lists and the car menus' item lists at run time.
#include <algorithm>
#include <array>
#include <cstring>

#include "front.h"
#include "menu.h"
#include "net/net.h"

namespace {

// Builds the whole front end as static data: value lists first, then items, then the FeMenu
// records that point at the items, and last a start-up step that fills the run-time lists. Small
// builder functions turn a label, a target, an action or an edited byte into one FeMenuItem, and
// items() groups them with a null-ended pointer list. The objects refer to each other by address
// only, so a menu may name one that is defined further down. The pointer lists, however, are read
// during start-up, so the order of items, records and the final step matters. Afterwards
// Menus_ShowHiddenItems, Menus_SetCarCount and Menus_SetTrackCount change the lists in place while
// items and records keep their addresses.
FeSettings &s = Front_gSettings;

constexpr uint8_t kColon = kMenuItemColon;
constexpr uint8_t kDots = kMenuItemDots;

// ---- value lists (text ids, ended by 0) ----

constexpr int16_t kGameModes[] = {17, 18, 19, 20, 21, 0};
constexpr int16_t kRaceTypes[] = {22, 23, 24, 0};
// The text ids are not in ascending order here. The position in the list is what counts, so
// sorting it would give the stored values other names.
constexpr int16_t kPhysics[] = {25, 27, 26, 0};
constexpr int16_t kOffOn[] = {219, 218, 0};
// The same two texts as kOffOn in the opposite order, for bytes that store the inverse of what the
// label says: trafficOff, carDetailOff and skyRingOff.
constexpr int16_t kOnOff[] = {218, 219, 0};
constexpr int16_t kLaps[] = {72, 73, 74, 0};
constexpr int16_t kGearboxes[] = {95, 94, 0};
constexpr int16_t kGrip[] = {220, 365, 221, 0};
constexpr int16_t kBalance[] = {225, 226, 227, 0};
constexpr int16_t kSuspension[] = {224, 220, 223, 0};
// A fixed list of sixteen entries. Menus_SetCarCount does not shorten it, since the opponents'
// item points here and not at gCarList.
constexpr int16_t kOpponentCars[] = {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 124, 125, 126, 120, 0};
constexpr int16_t kFields[] = {121, 122, 123, 0};
constexpr int16_t kStyles[] = {28, 29, 0};
constexpr int16_t kUnits[] = {135, 136, 0};
constexpr int16_t kMusicPicks[] = {256, 257, 258, 259, 260, 261, 262, 263, 264, 265,
                                   266, 267, 268, 269, 270, 271, 272, 273, 0};
constexpr int16_t kLevels[] = {252, 253, 0};
constexpr int16_t kOutputs[] = {250, 251, 0};
constexpr int16_t kQualities[] = {248, 249, 0};
constexpr int16_t kRanges[] = {342, 343, 344, 345, 0};
constexpr int16_t kDistances[] = {372, 368, 373, 0};
constexpr int16_t kPorts[] = {36, 37, 38, 39, 0};
constexpr int16_t kLinkKinds[] = {54, 55, 0};
constexpr int16_t kCarClasses[] = {155, 156, 157, 0};
constexpr int16_t kLobbyCars[] = {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 124, 125, 126, 111, 0};
constexpr int16_t kLobbyCar[] = {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 0};
// Both entries show the same text, yet the list still has two values, so the byte can change while
// the value's text stays the same.
constexpr int16_t kReady[] = {346, 346, 0};
// The lobby always offers these eight tracks; Menus_SetTrackCount works on gTrackList only.
constexpr int16_t kLobbyTracks[] = {64, 65, 66, 67, 68, 69, 70, 71, 0};

// Lists the refresh shortens: the whole list, and the one the items show.
constexpr int16_t kAllCars[] = {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
constexpr int16_t kAllTracks[] = {64, 65, 66, 67, 68, 69, 70, 71};
// One entry longer than the full list, to keep room for the ending 0 when all fifteen cars are
// shown. The car items hold this array's address, so rewriting it changes both car menus at once.
// Until the start-up step fills it, it is all zeros and reads as an empty list.
int16_t gCarList[std::size(kAllCars) + 1];
int16_t gTrackList[std::size(kAllTracks) + 1];

// The player number each colour item names.
uint8_t gPlayerOne = 1, gPlayerTwo = 2;

// ---- items ----

FeMenuItem text(int16_t label) { return {kMenuItemText, 0, label, 0, 0, nullptr, nullptr, {}, {}}; }

// The edited byte is passed as a plain pointer, so it must outlive the menu. `values` may be null:
// sliders, colours and key bindings have an edited byte but no list, and their action code tells
// how the byte is used. Code that walks a value list has to allow for that.
FeMenuItem value(int16_t label, uint8_t *edited, const int16_t *values, uint8_t action = 0, uint8_t flags = kColon) {
    return {kMenuItemSelectable, flags, label, 0, action, edited, values, {}, {}};
}

// Stores the menu's address in `target`, the same field that holds the small negative handler
// results. The flags come before the action here, while value() takes them the other way round, so
// an item with an action must spell out its flags too.
FeMenuItem opens(int16_t label, FeMenu *target, uint8_t flags = kDots, uint8_t action = 0) {
    return {kMenuItemSelectable, flags, label, reinterpret_cast<intptr_t>(target), action, nullptr, nullptr, {}, {}};
}

// For items that end or leave a screen: the target is one of the kMenu* results, not a menu
// address, and the action stays 0.
FeMenuItem result(int16_t label, intptr_t target, uint8_t flags = 0) {
    return {kMenuItemSelectable, flags, label, target, 0, nullptr, nullptr, {}, {}};
}

FeMenuItem back(int16_t label, uint8_t flags = 0) { return result(label, kMenuBack, flags); }
// Accept and cancel items both carry the target kMenuBack. Only the flag bit tells them apart, so
// whether the changes are kept cannot be read from the target.
FeMenuItem accept(int16_t label) { return back(label, kMenuItemAccept); }
FeMenuItem cancel(int16_t label) { return back(label, kMenuItemCancel); }

FeMenuItem act(int16_t label, uint8_t action, uint8_t flags = 0) {
    return {kMenuItemSelectable, flags, label, 0, action, nullptr, nullptr, {}, {}};
}

// A settings byte seen as the item's edited byte (a binding word or a
// player number).
template <typename T>
uint8_t *bytes(T &field) {
    // Only the address survives the cast, not the size of the field. Whoever uses the item must
    // know from its action code how many bytes lie behind it.
    return reinterpret_cast<uint8_t *>(&field);
}

FeMenuItem binding(int16_t label, ControlBinding &slot, uint8_t action) {
    return value(label, bytes(slot), nullptr, action);
}

// Copies exactly four characters of each tag and no ending zero, so both arguments need at least
// four characters and the stored tags must not be treated as C strings. The label stays 0 and is
// not a text to look up.
FeMenuItem picture(const char *normal, const char *selected) {
    FeMenuItem item{kMenuItemPicture, 0, 0, 0, 0, nullptr, nullptr, {}, {}};
    std::memcpy(item.shape, normal, 4);
    std::memcpy(item.selectedShape, selected, 4);
    return item;
}

// A menu's items and the null-ended pointer list its record holds.
template <size_t N>
struct Items {
    // The pointer list refers to the elements of `item` in the same object. A copy of an Items
    // object would therefore still point at the items of the source, so these objects must stay
    // where they were built.
    std::array<FeMenuItem, N> item;
    std::array<FeMenuItem *, N + 1> list{};
    explicit Items(const std::array<FeMenuItem, N> &items) : item(items) {
        // Fills the first N entries; the value-initialised last one stays null and ends the list.
        for (size_t k = 0; k < N; ++k)
            list[k] = &item[k];
    }
    FeMenuItem **pointers() { return list.data(); }
};
template <typename... T>
Items<sizeof...(T)> items(T... each) {
    // The count comes from the number of arguments, so a menu grows by adding an argument.
    // Returning the new object directly builds it in the caller's variable without a copy, which
    // keeps the pointers made in the constructor valid.
    return Items<sizeof...(T)>(std::array<FeMenuItem, sizeof...(T)>{each...});
}

// The order of the items is part of the interface: menu.h names some of them by index, here 0 to 5
// with the race item at kMainRace = 5. Inserting an item in this menu or another one with such
// constants means changing those constants too.
auto gMain = items(opens(0, &Menu_gRaceSettings, 0), opens(1, &Menu_gTrack, 0), opens(2, &Menu_gPlayer1Car, 0),
                   opens(3, &Menu_gPlayer2Car, 0), opens(4, &Menu_gOpponents, 0), result(5, kMenuRace),
                   opens(7, &Menu_gOptions, 0), back(8));

auto gRaceSettings =
    items(value(9, &s.gameMode, kGameModes), value(10, &s.raceType, kRaceTypes), value(11, &s.physicsMode, kPhysics),
          value(12, &s.raceOptionB, kOffOn), value(13, &s.reverseTrack, kOffOn), value(14, &s.mirrorTrack, kOffOn),
          accept(15), cancel(16));

auto gTrack =
    items(value(57, &s.trackSlot, gTrackList), value(58, &s.lapChoice, kLaps, kActionLaps), opens(59, &Menu_gTrackInfo),
          opens(60, &Menu_gTrackRecords), opens(61, &Menu_gRaceHistory), accept(62), cancel(63));

// The car menus: with the hidden-option item, and without it.
auto gPlayer1Car = items(value(77, &s.p1Car, gCarList), value(78, &s.p1Gearbox, kGearboxes),
                         value(79, &gPlayerOne, nullptr, kActionColour), value(80, &s.carMenuOption, kOffOn),
                         opens(81, &Menu_gPlayer1Tuning), opens(82, &Menu_gCarInfo),
                         value(83, &s.p1HiddenOption, kOffOn), accept(84), cancel(86), text(75));
// Player 2 has bytes of its own for car, gearbox and hidden option, but item 3 edits
// s.carMenuOption in both car menus, so a change in one shows in the other.
auto gPlayer2Car = items(value(77, &s.p2Car, gCarList), value(78, &s.p2Gearbox, kGearboxes),
                         value(79, &gPlayerTwo, nullptr, kActionColour), value(80, &s.carMenuOption, kOffOn),
                         opens(81, &Menu_gPlayer2Tuning), opens(82, &Menu_gCarInfo),
                         value(83, &s.p2HiddenOption, kOffOn), accept(84), cancel(86), text(76));
// The same items minus the hidden one: the pointer lists skip it.
std::array<FeMenuItem *, 10> gPlayer1CarShort{}, gPlayer2CarShort{};

auto gPlayer1Tuning = items(value(211, &s.p1Tune130, kGrip), value(212, &s.p1Tune131, kGrip),
                            value(213, &s.p1Tune133, kBalance), value(214, &s.p1Tune134, kSuspension),
                            act(215, kActionTuningDefaults), accept(216), cancel(217), text(207), text(209));
auto gPlayer2Tuning = items(value(211, &s.p2Tune130, kGrip), value(212, &s.p2Tune131, kGrip),
                            value(213, &s.p2Tune133, kBalance), value(214, &s.p2Tune134, kSuspension),
                            act(215, kActionTuningDefaults), accept(216), cancel(217), text(208), text(209));

auto gOpponents = items(value(113, &s.opponentCar, kOpponentCars), value(114, &s.opponentField, kFields),
                        value(115, &s.raceOptionA, kStyles), value(116, &s.trafficOff, kOnOff, kActionTraffic),
                        accept(117), cancel(118));

auto gOptions =
    items(value(127, &s.units, kUnits), opens(128, &Menu_gAudio), opens(129, &Menu_gControls), opens(130, &Menu_gFiles),
          opens(131, &Menu_gDisplay), value(132, &s.keepRecords, kOffOn), opens(133, &Menu_gCredits), back(134));

// The first three items are sliders: their byte is a level, so they have no value list. The
// constants kAudioMusic, kAudioRaceMusic, kAudioMusicOn and kAudioQuality stand for positions 0,
// 1, 3 and 7 here.
auto gAudio =
    items(value(238, &s.musicVolume, nullptr, kActionSlider), value(239, &s.raceMusicVolume, nullptr, kActionSlider),
          value(240, &s.effectsVolume, nullptr, kActionSlider), value(241, &s.musicOn, kOffOn),
          value(242, &s.musicPick, kMusicPicks), value(243, &s.audioOptionB, kLevels),
          value(244, &s.audioOptionA, kOutputs), value(245, &s.audioOptionC, kQualities), accept(246), cancel(247),
          text(237));

// The joystick calibration has a screen but no item in the catalogue: the
// controls menu leads to it after the force feedback.
auto gControls = items(opens(328, &Menu_gKeysOnePlayer), opens(329, &Menu_gSteeringRange),
                       opens(330, &Menu_gForceFeedback, kDots, kActionForceFeedback),
                       opens(kTextCalibrateItem, &Menu_gCalibration), back(331), text(325));

// Both items are plain text, for which Mouse_BuildRects makes no rectangle, so the pointer cannot
// select anything on this screen.
auto gCalibration = items(text(kTextCalibrateTitle), text(kTextCalibrateHint));

// The items follow the order on the screen, not the order of the bindings: the fifth item edits
// soloBindings[6] and the ninth soloBindings[4]. Each of the ten bindings appears once. An item's
// index must not be used as a binding index.
auto gKeysOne = items(binding(275, s.soloBindings[0], kActionKeyOne), binding(276, s.soloBindings[1], kActionKeyOne),
                      binding(277, s.soloBindings[2], kActionKeyOne), binding(278, s.soloBindings[3], kActionKeyOne),
                      binding(279, s.soloBindings[6], kActionKeyOne), binding(280, s.soloBindings[8], kActionKeyOne),
                      binding(281, s.soloBindings[9], kActionKeyOne), binding(282, s.soloBindings[5], kActionKeyOne),
                      binding(283, s.soloBindings[4], kActionKeyOne), binding(284, s.soloBindings[7], kActionKeyOne),
                      act(287, kActionKeyDefaults), accept(285), cancel(286), text(274));

// Same order of bindings as in gKeysOne. Each item points at the [0] entry of its pair only; for
// this action Mouse_PointAtItem moves the pointer further right when controlsPlayer is set.
auto gKeysTwo =
    items(binding(315, s.splitBindings[0][0], kActionKeyTwo), binding(316, s.splitBindings[1][0], kActionKeyTwo),
          binding(317, s.splitBindings[2][0], kActionKeyTwo), binding(318, s.splitBindings[3][0], kActionKeyTwo),
          binding(319, s.splitBindings[6][0], kActionKeyTwo), binding(320, s.splitBindings[8][0], kActionKeyTwo),
          binding(321, s.splitBindings[9][0], kActionKeyTwo), binding(322, s.splitBindings[5][0], kActionKeyTwo),
          binding(323, s.splitBindings[4][0], kActionKeyTwo), binding(324, s.splitBindings[7][0], kActionKeyTwo),
          act(287, kActionKeyDefaults), accept(285), cancel(286), text(312), text(313), text(314));

auto gSteering = items(value(339, &s.steerRange, kRanges), accept(340), cancel(341), text(338));

auto gForceFeedback =
    items(value(350, &s.forceFeedbackGain, nullptr, kActionSlider), accept(351), cancel(352), text(347), text(348));

// The gamma item has an action but no edited byte, so textRect gives it the width of its label
// alone.
auto gDisplay =
    items(value(354, &s.carDetailOff, kOnOff), act(356, kActionGamma, kColon), value(358, &s.detailLevel, kDistances),
          value(359, &s.skyRingOff, kOnOff), act(361, kActionDisplayDefaults), accept(362), cancel(363), text(353));

// These items have neither a target nor an action code, so the record alone does not say what they
// do. That is up to the screen's handler, and moving an item changes its index.
auto gFiles = items(act(377, 0), act(378, 0), act(379, 0), act(380, 0), act(381, 0), act(382, 0), back(383), text(376));

auto gCredits = items(text(386));

auto gCarInfo = items(act(228, kActionScreen), act(229, kActionScreen), opens(230, &Menu_gCarHistory),
                      opens(231, &Menu_gCarPictures), act(232, 1, kDots), back(233), text(385), text(386), text(387),
                      text(346), text(346), text(346), text(346), text(346), text(346), text(346), text(346), text(346),
                      text(346), text(346), text(346));

auto gCarHistory = items(act(785, kActionScreen), back(786));

auto gCarPictures = items(act(234, kActionScreen), act(235, kActionScreen), back(236));

auto gTrackInfo = items(act(158, kActionScreen), back(159));

auto gTrackRecords =
    items(act(172, kActionScreen), act(173, kActionScreen), act(175, 0), opens(176, &Menu_gRaceHistory, 0), back(177));

auto gRecordView = items(act(172, 0), act(173, 0), back(178));

auto gRaceHistory = items(act(191, 0), act(192, 0), act(193, 0), act(194, 0), back(195));

auto gModemLink = items(value(33, &s.linkPort, kPorts), opens(34, &Menu_gNetworkLobby, kDots, kActionCableConnect),
                        back(35), text(32));

// Net_gLinkKind lies outside the settings, so the FeSettings backups do not hold it and putting
// one back does not undo a change of link kind. The join and host items open the same lobby and
// differ only in their action code.
auto gNetworkGame = items(act(49, kActionService, kColon), value(50, &Net_gLinkKind, kLinkKinds, kActionLinkKind),
                          opens(51, &Menu_gNetworkLobby, 0, kActionJoin),
                          opens(52, &Menu_gNetworkLobby, 0, kActionHost), back(56), text(47));

// Most items edit the same settings bytes as the single-player menus, so a choice made here is
// also seen there. The laps and traffic items carry no action code, unlike their counterparts in
// gTrack and gOpponents.
auto gNetworkLobby =
    items(value(137, &s.raceType, kRaceTypes), value(141, &s.physicsMode, kPhysics),
          value(143, &s.trackSlot, kLobbyTracks), value(144, &s.lapChoice, kLaps),
          value(145, &s.netCarClass, kCarClasses), value(146, &s.netCarChoice, kLobbyCars),
          value(147, &s.trafficOff, kOnOff), value(148, &s.p1Car, kLobbyCar), value(149, &s.p1Gearbox, kGearboxes),
          value(150, &gPlayerOne, nullptr, kActionColour), value(151, &s.netOption, kReady), back(154));

// The first item of each result screen opens the next one: race results, lap results, standings,
// tournament end, knockout results, knockout final. The picture items stand last, so they do not
// shift the indexes of the text items.
auto gRaceResults = items(opens(639, &Menu_gLapResults, 0), result(640, kMenuRace), result(641, kMenuRace), act(643, 0),
                          picture("bwlf", "bylf"), picture("bwrt", "byrt"));

auto gLapResults = items(opens(684, &Menu_gStandings, 0), back(687), result(688, kMenuRace), result(690, kMenuRace),
                         act(691, 0), picture("twlf", "tylf"), picture("twrt", "tyrt"));

auto gStandings = items(opens(704, &Menu_gTournamentEnd, 0), back(707), result(708, kMenuRace));

auto gTournamentEnd = items(opens(717, &Menu_gKnockoutResults, 0), back(719), result(720, kMenuRace));

auto gKnockoutResults =
    items(opens(731, &Menu_gKnockoutFinal, 0), back(735), act(737, kActionSaveReplay), result(738, kMenuEnd));

// Label 731 opens this screen from gKnockoutResults, and here it returns kMenuBack, so the same
// button switches between the two screens.
auto gKnockoutFinal = items(back(731), back(735), act(737, kActionSaveReplay));

auto gVictory = items(opens(639, &Menu_gLapResults, 0));

}  // namespace

FeMenu Menu_gMainMenu = {"main", "blk6", kMenuHandlerMainMenu, 0, gMain.pointers()};
FeMenu Menu_gRaceSettings = {"main", "blk4", kMenuHandlerOptions, 0, gRaceSettings.pointers()};
FeMenu Menu_gTrack = {"main", "blk4", kMenuHandlerOptions, 0, gTrack.pointers()};
// Both car menus start on the short list. It is still all null at this point and reads as an empty
// menu until Menus_ShowHiddenItems fills it.
FeMenu Menu_gPlayer1Car = {"main", "blk4", kMenuHandlerOptions, 0, gPlayer1CarShort.data()};
FeMenu Menu_gPlayer2Car = {"main", "blk4", kMenuHandlerOptions, 0, gPlayer2CarShort.data()};
FeMenu Menu_gPlayer1Tuning = {"main", "blk4", kMenuHandlerGeneric, 0, gPlayer1Tuning.pointers()};
FeMenu Menu_gPlayer2Tuning = {"main", "blk4", kMenuHandlerGeneric, 0, gPlayer2Tuning.pointers()};
FeMenu Menu_gOpponents = {"main", "blk4", kMenuHandlerOptions, 0, gOpponents.pointers()};
FeMenu Menu_gOptions = {"main", "blk4", kMenuHandlerOptions, 0, gOptions.pointers()};
FeMenu Menu_gAudio = {"main", "blk4", kMenuHandlerAudio, 0, gAudio.pointers()};
FeMenu Menu_gControls = {"main", "blk4", kMenuHandlerGeneric, 0, gControls.pointers()};
FeMenu Menu_gKeysOnePlayer = {"main", "blk4", kMenuHandlerGeneric, 0, gKeysOne.pointers()};
FeMenu Menu_gKeysTwoPlayers = {"main", "blk4", kMenuHandlerKeyScreen, 0, gKeysTwo.pointers()};
FeMenu Menu_gSteeringRange = {"main", "blk4", kMenuHandlerGeneric, 0, gSteering.pointers()};
FeMenu Menu_gForceFeedback = {"main", "blk4", kMenuHandlerDeviceOptions, 0, gForceFeedback.pointers()};
FeMenu Menu_gCalibration = {"main", "blk4", kMenuHandlerCalibrate, 0, gCalibration.pointers()};
FeMenu Menu_gDisplay = {"main", "blk4", kMenuHandlerGeneric, 0, gDisplay.pointers()};
FeMenu Menu_gFiles = {"main", "blk4", kMenuHandlerFiles, 0, gFiles.pointers()};
FeMenu Menu_gCredits = {"credits", nullptr, kMenuHandlerCredits, 0, gCredits.pointers()};
FeMenu Menu_gCarInfo = {nullptr, nullptr, kMenuHandlerCarInfo, 0, gCarInfo.pointers()};
FeMenu Menu_gCarHistory = {nullptr, nullptr, kMenuHandlerCarHistory, 0, gCarHistory.pointers()};
FeMenu Menu_gCarPictures = {nullptr, nullptr, kMenuHandlerCarPictures, 0, gCarPictures.pointers()};
FeMenu Menu_gTrackInfo = {nullptr, "back", kMenuHandlerTrackInfo, 0, gTrackInfo.pointers()};
FeMenu Menu_gTrackRecords = {nullptr, "back", kMenuHandlerTrackRecords, 0, gTrackRecords.pointers()};
FeMenu Menu_gRecordView = {nullptr, "back", kMenuHandlerRecordView, 0, gRecordView.pointers()};
FeMenu Menu_gRaceHistory = {nullptr, "back", kMenuHandlerRaceHistory, 0, gRaceHistory.pointers()};
FeMenu Menu_gModemLink = {"main", "blk4", kMenuHandlerOptions, 0, gModemLink.pointers()};
FeMenu Menu_gNetworkGame = {"main", "blk4", kMenuHandlerOptions, 0, gNetworkGame.pointers()};
// Starts with item 6 selected, the traffic item, while the other records start with item 0.
FeMenu Menu_gNetworkLobby = {nullptr, "back", kMenuHandlerNetworkLobby, 6, gNetworkLobby.pointers()};
FeMenu Menu_gRaceResults = {"post", "back", kMenuHandlerRaceResults, 0, gRaceResults.pointers()};
FeMenu Menu_gLapResults = {"post", "back", kMenuHandlerLapResults, 0, gLapResults.pointers()};
FeMenu Menu_gStandings = {"post", "back", kMenuHandlerStandings, 0, gStandings.pointers()};
FeMenu Menu_gTournamentEnd = {"post", "back", kMenuHandlerTournamentEnd, 0, gTournamentEnd.pointers()};
FeMenu Menu_gKnockoutResults = {"post", "back", kMenuHandlerKnockoutResults, 0, gKnockoutResults.pointers()};
FeMenu Menu_gKnockoutFinal = {"post", "back", kMenuHandlerKnockoutFinal, 0, gKnockoutFinal.pointers()};
FeMenu Menu_gVictory = {"victory", "back", kMenuHandlerGeneric, 0, gVictory.pointers()};

// Rebuilds both short lists on each call and then switches the records. Full and short lists point
// at the same FeMenuItem objects, so a flag or label changed through one is seen through the
// other. From the hidden item on, indexes differ by one: accept is item 7 in the full list and
// item 6 in the short one.
void Menus_ShowHiddenItems(bool shown) {
    // Each car menu's record points at its full list or at the short one,
    // which leaves out the hidden-option item.
    auto build = [](auto &full, std::array<FeMenuItem *, 10> &shortList) {
        size_t n = 0;
        for (size_t k = 0; full.list[k]; ++k)
            if (int32_t(k) != kCarHidden)
                shortList[n++] = full.list[k];
        // With ten items and one left out, n is 9 here and the null takes the last of the ten
        // places. A further item in a car menu needs larger short arrays.
        shortList[n] = nullptr;
    };
    build(gPlayer1Car, gPlayer1CarShort);
    build(gPlayer2Car, gPlayer2CarShort);
    FeMenuItem **one = shown ? gPlayer1Car.pointers() : gPlayer1CarShort.data();
    FeMenuItem **two = shown ? gPlayer2Car.pointers() : gPlayer2CarShort.data();
    for (auto [menu, list] : {std::pair{&Menu_gPlayer1Car, one}, std::pair{&Menu_gPlayer2Car, two}}) {
        // When the list is already in use, the selection is left as it is.
        if (menu->items == list)
            continue;
        menu->items = list;
        const int32_t count = Menu_ItemCount(menu);
        // The short list has nine items, so a selection of 9 would land on its ending null and
        // goes back to item 0. kMenuNoSelection is a marker and not an index, so it is kept
        // although it is larger than any count.
        if (menu->selection != kMenuNoSelection && menu->selection >= count)
            menu->selection = 0;
    }
}

namespace {

// Copies the first `count` entries and ends them with 0. The count is limited to 1 up to the full
// length, so the list is never empty and never overruns: for cars, 0 gives one entry and 20 gives
// fifteen. Entries left from a longer list stay behind the 0, where they are not read. The
// settings byte that the list edits is not changed.
void setListLength(int16_t *list, const int16_t *full, size_t fullCount, int32_t count) {
    const size_t n = size_t(std::clamp<int32_t>(count, 1, int32_t(fullCount)));
    std::copy(full, full + n, list);
    list[n] = 0;
}

}  // namespace

void Menus_SetCarCount(int32_t count) { setListLength(gCarList, kAllCars, std::size(kAllCars), count); }

void Menus_SetTrackCount(int32_t count) { setListLength(gTrackList, kAllTracks, std::size(kAllTracks), count); }

namespace {

// The shortened lists and the car menus' short item lists are made once at
// start-up, after every record above.
[[maybe_unused]] const bool gListsReady = [] {
    // Twelve cars are the text ids 96 to 107, and seven tracks are 64 to 70.
    Menus_SetCarCount(12);
    Menus_SetTrackCount(7);
    Menus_ShowHiddenItems(false);
    return true;
}();

}  // namespace
