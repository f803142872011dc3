#pragma once
// The languages of both catalogues, in list order: the one list read by the engine, the tests
// and tools/text_tables.py (which expects one row a line, as below). Row 1 is the default
// language and its table is the fallback. Two codes are shared: "EN" (rows 1, 2) and "AR"
// (rows 5, 19).
#include <array>

namespace localization {

struct LanguageRow {
    const char* suffix;     // table suffix: <catalogue>_<suffix>
    const char* iconLabel;  // flag frame label
    const char* shortCode;  // two-letter code
    const char* longName;   // display name
};

inline constexpr auto LANGUAGE_LIST = std::to_array<LanguageRow>({
    {"EN", "en_us", "EN", "english"},
    {"UK", "en_uk", "EN", "english"},
    {"RU", "ru", "RU", "русский"},
    {"FR", "fr", "FR", "français"},
    {"AR", "es_ar", "AR", "español"},
    {"MX", "es_mx", "MX", "español"},
    {"BR", "br", "BR", "português"},
    {"PT", "pt", "PT", "português"},
    {"NL", "nl", "NL", "nederlands"},
    {"ZH", "zh", "ZH", "中文"},
    {"DE", "de", "DE", "deutsch"},
    {"ES", "es", "ES", "español"},
    {"IT", "it", "IT", "italiano"},
    {"JA", "ja", "JA", "日本語"},
    {"PL", "pl", "PL", "język polsk"},
    {"SV", "sv", "SV", "svenska"},
    {"TR", "tr", "TR", "türkçe"},
    {"KO", "ko", "KO", "한국어"},
    {"ARA", "ar", "AR", "العربية"},
    {"MS", "ms", "MS", "bahasa Melayu"},
    {"TH", "th", "TH", "ไทย"},
    {"DA", "da", "DA", "dansk"},
    {"FI", "fi", "FI", "suomi"},
    {"HU", "hu", "HU", "magyar"},
    {"NB", "nb", "NB", "norsk bokmål"},
    {"HI", "hi", "HI", "हिन्दी, हिंदी"},
    {"CS", "cs", "CS", "čeština"},
});

}  // namespace localization
