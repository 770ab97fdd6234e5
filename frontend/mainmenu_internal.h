// Test-only pieces of the main menu and its screens.
#pragma once

#include <cstdint>

struct FeMenu;
struct WIND;

// A slider position 0..140 of a volume 0..127 and back (at most 127).
int32_t Mainmenu_SliderPosition(int32_t volume);
int32_t Mainmenu_SliderVolume(int32_t position);
// The audio sliders' step: 8 down (not below 0) or up (at most 139).
int32_t Mainmenu_StepAudioSlider(int32_t position, int32_t direction);
// The force-feedback slider's step of 14 within 0..140, and its gain.
int32_t Mainmenu_StepGainSlider(int32_t position, int32_t direction);
int32_t Mainmenu_GainOf(int32_t position);

// Adds idle ticks to the main menu's count; past 3200 (and not remote) the
// count restarts and the name of the attract movie to play is returned,
// else null.
const char *Mainmenu_IdleTicks(uint32_t ticks);
extern int32_t Mainmenu_gIdleTicks;
extern int32_t Mainmenu_gAttractIndex;

// One quick-setting step of a main-menu item by Left (-1) or Right (+1).
void Mainmenu_QuickChange(int32_t item, int32_t direction);

// The animated background's gauges.
struct MainmenuGauge {
    int32_t level, step, x, y, picture;
};
inline constexpr int32_t kMainmenuGauges = 4;
extern MainmenuGauge Mainmenu_gGauges[kMainmenuGauges];
void Mainmenu_UpdateGauges();
// The picture tag a gauge draws.
const char *Mainmenu_GaugeTag(int32_t gauge);

// The option screen's summary strip: the thumbnails of the current choices
// from the top, each with its tag and a mark drawn over its corner (null:
// none).
enum MainmenuSummaryKind : int32_t {
    kSummaryNone,
    kSummaryMode,
    kSummaryRaceType,
    kSummaryTrack,
    kSummaryGraph,
    kSummaryPlayer1Car,
    kSummaryPlayer2Car,
    kSummaryOpponents,
};
struct MainmenuSummaryRow {
    MainmenuSummaryKind kind;
    const char *tag;
    const char *mark;
};
inline constexpr int32_t kMainmenuSummaryRows = 7;
int32_t Mainmenu_SummaryRows(MainmenuSummaryRow *rows);
// The strip at a position 1001..1551 (resting at 1551), the edited car's
// thumbnail moved right by carOffset.
void Mainmenu_DrawSummary(int32_t position, const FeMenu *menu, int32_t carOffset);
// The car thumbnail's offset in frame 0..20 of its slide.
int32_t Mainmenu_ThumbSlideOffset(int32_t frame);
// A car slot's picture tag (a class letter for the class choices 12..14,
// null for none), name text and class text.
const char *Mainmenu_CarThumbnail(int32_t car);
int32_t Mainmenu_CarNameText(int32_t car);
int32_t Mainmenu_CarClassText(int32_t car);
// 1 when the menu is opened from the main menu's track, car or (with a
// field) opponents item: its panel slides in.
int32_t Mainmenu_OpensWithPanelSlide(const FeMenu *menu);
int32_t Mainmenu_PanelSlid();
void Mainmenu_SetPanelSlid(int32_t slid);
// Marks the next option screen as opened from the main menu.
void Mainmenu_SetOpenedFromMain(int32_t opened);

// The credits' lines: the first id, returned the last, with the line the
// picture scrolls with and the first of the closing lines.
int32_t Mainmenu_CreditLines(int32_t *first, int32_t *picture, int32_t *closing);
// The closing slide's next offset.
int32_t Mainmenu_NextCreditsOffset(int32_t offset);

// The main menu's title panel slide: the menu composed and the backdrop
// copied into two work bitmaps (0 when the art or the bitmaps are
// missing), then a frame with the panel at x offset dx (-384..0). The work
// bitmaps: 0 the composed menu, 1 the backdrop, 2 the credits' picture.
int32_t Mainmenu_PrepareTitleSlide(FeMenu *menu);
void Mainmenu_DrawTitleSlideFrame(int32_t dx);
WIND *Mainmenu_WorkBitmap(int32_t index);
inline constexpr int32_t kMainmenuTitlePanelRight = 384;
