// The car showroom: the twelve selectable cars on three screens, the
// information pages (general, performance, mechanical) with the car's
// picture and narration, the maker's history with its narration, and the
// picture gallery; the information page also plays the car's movie.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct FeMenu;

inline constexpr int32_t kShowroomCars = 12;
inline constexpr int32_t kShowroomPages = 3;  // 1 general, 2 performance, 3 mechanical

// The slot's data: the stem of its picture files, its information page's
// background file, its history page's background file and its movie (""
// when it has none).
const char *Showroom_PictureStem(int32_t slot);
const char *Showroom_SlideTag(int32_t slot);
const char *Showroom_HistoryTag(int32_t slot);
const char *Showroom_MovieName(int32_t slot);
// The x at which the car's picture goes into the picture texture.
int32_t Showroom_PictureOffset(int32_t slot);
// The gallery's picture files of a slot: 7 for slots 3 and 5, else 8.
int32_t Showroom_PictureCount(int32_t slot);
// The name of picture number 0.. of the slot ("stem", "stem2", ...).
void Showroom_PictureName(int32_t slot, int32_t number, char *out, size_t size);

// Text ids of a slot: the first value of a page (1..3), the first of the
// three history headings, the first history line and the line count; and
// the history narration's index.
int32_t Showroom_PageFirstValue(int32_t page, int32_t slot);
int32_t Showroom_HistoryHeading(int32_t slot);
int32_t Showroom_HistoryText(int32_t slot, int32_t *lines);
int32_t Showroom_NarrationIndex(int32_t slot);

// The information page's label and value texts of a page for a slot.
void Showroom_SetPage(FeMenu *menu, int32_t page, int32_t slot);
// The narration clip of the information page ("%02d0") and of the history
// page ("h%d0").
void Showroom_InfoClip(int32_t slot, int32_t language, int32_t units, char out[4]);
void Showroom_HistoryClip(int32_t slot, char out[4]);

// "a b" into out.
void Showroom_JoinWords(char *out, size_t size, const char *a, const char *b);
// The characters of text that stay on a line at most width pixels wide in
// the current font: all of them when it fits, else up to its last blank
// that fits (the blank itself not counted), or all of it when no blank
// does.
int32_t Showroom_SplitLine(const char *text, int32_t width);
// The history page's car step (direction -1 or +1): a step back from the
// last car of a shared history, or forward from its first, passes over the
// others of its group.
int32_t Showroom_HistoryStep(int32_t slot, int32_t direction);
// Loads the named picture of the car-picture folder when it is not the one
// shown; the picture file (null when missing).
struct ShapeFile;
ShapeFile *Showroom_LoadPicture(const char *name);
void Showroom_FreePicture();

// Handler slots 7, 8 and 12.
intptr_t Showroom_CarInfo(FeMenu *menu);
intptr_t Showroom_CarHistory(FeMenu *menu);
intptr_t Showroom_CarPictures(FeMenu *menu);
