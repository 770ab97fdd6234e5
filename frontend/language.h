// The six languages of the game, indexed 0..5 (English, German, French,
// Spanish, Italian, Swedish): the name "install.win" gives, the letter and
// four-letter tag of file and shape names, and the text table's file.
#pragma once

#include <cstdint>

inline constexpr int32_t kLanguageCount = 6;
inline constexpr int32_t kLanguageEnglish = 0;
inline constexpr int32_t kLanguageGerman = 1;
inline constexpr int32_t kLanguageFrench = 2;
inline constexpr int32_t kLanguageSpanish = 3;
inline constexpr int32_t kLanguageItalian = 4;
inline constexpr int32_t kLanguageSwedish = 5;

inline constexpr const char *kLanguageNames[kLanguageCount] = {"english", "german",  "french",
                                                               "spanish", "italian", "swedish"};
inline constexpr char kLanguageLetters[kLanguageCount] = {'e', 'g', 'f', 's', 'i', 'w'};
inline constexpr const char *kLanguageTags[kLanguageCount] = {"engl", "germ", "fren", "span", "itly", "swed"};
inline constexpr const char *kLanguageTextFiles[kLanguageCount] = {"text.eng", "text.ger", "text.fre",
                                                                   "text.spa", "text.ita", "text.swe"};

inline bool Language_IsValid(int32_t language) { return language >= 0 && language < kLanguageCount; }
