/*
 * Turns a C library locale name into the pair of numbers the settings work with, a code page and a
 * locale id. LocaleFromName cuts the name into language, region and modifier, then walks kRows
 * once to find the closest row. A row equal in all three parts ends the search; failing that, the
 * region's plain row is taken, then the language's first row, and last a custom id with the
 * Western code page. Every name therefore gets an answer, and the order of the rows of one
 * language is part of the result.
 */
#include "platform/system_info.h"

#include <cctype>
#include <string_view>

namespace platform {

namespace {

// The code pages a locale implies for programs that are not Unicode. A language whose letters no
// such code page holds (Hindi, Georgian, Amharic ...) has none of its own; it is given the Western
// one, as the program's settings need a number.
enum : uint16_t {
    // The values are the code page numbers themselves, not indexes. The enum is unscoped with a
    // 16-bit base, so its names go into a row's codePage without a cast.
    cpThai = 874, cpJapanese = 932, cpChineseSimplified = 936, cpKorean = 949, cpChineseTraditional = 950,
    cpCentralEurope = 1250, cpCyrillic = 1251, cpWestern = 1252, cpGreek = 1253, cpTurkish = 1254,
    // cpNone is a second name for 1252, which marks a row for the reader alone: a caller gets the
    // same code page for Hindi as for German.
    cpHebrew = 1255, cpArabic = 1256, cpBaltic = 1257, cpVietnamese = 1258, cpNone = cpWestern,
};

// A locale id for a language, a region and a script (a locale name's modifier: "latin",
// "cyrillic", "devanagari", "valencia"). The first row of each language is its default, taken for
// a region or a script that has no row of its own.
struct SLocaleRow {
    // An empty modifier marks the row that also serves names whose modifier has no row for that
    // region. An empty region equals only a name that gives none: "yi" meets its row exactly,
    // while "yi_US" reaches the same row as the language's first. A plain "de" equals no row,
    // since each German row has a region, and so gets the first one, 0x0407.
    std::string_view lang, region, modifier;
    // The id stands before the code page here, while LocaleInfo is filled with the code page
    // first. Both have the same type, so the compiler would not notice the two exchanged.
    uint16_t id, codePage;
};

// Rows of one language need not stand together, as the search passes over the whole table, but a
// new one must go below the language's first row or it becomes the default. Of two rows with the
// same three parts the second would never be reached. The rows of a language share the low ten
// bits of their ids (0x0407, 0x0807 and 0x0C07 all end in 0x007), but those bits alone do not tell
// the language: Croatian, Serbian and Bosnian all have 0x01A.
constexpr SLocaleRow kRows[] = {
    {"ar", "SA", "", 0x0401, cpArabic},  {"ar", "IQ", "", 0x0801, cpArabic},  {"ar", "EG", "", 0x0C01, cpArabic},
    {"ar", "LY", "", 0x1001, cpArabic},  {"ar", "DZ", "", 0x1401, cpArabic},  {"ar", "MA", "", 0x1801, cpArabic},
    {"ar", "TN", "", 0x1C01, cpArabic},  {"ar", "OM", "", 0x2001, cpArabic},  {"ar", "YE", "", 0x2401, cpArabic},
    {"ar", "SY", "", 0x2801, cpArabic},  {"ar", "JO", "", 0x2C01, cpArabic},  {"ar", "LB", "", 0x3001, cpArabic},
    {"ar", "KW", "", 0x3401, cpArabic},  {"ar", "AE", "", 0x3801, cpArabic},  {"ar", "BH", "", 0x3C01, cpArabic},
    {"ar", "QA", "", 0x4001, cpArabic},
    {"bg", "BG", "", 0x0402, cpCyrillic},
    {"ca", "ES", "", 0x0403, cpWestern},  {"ca", "ES", "valencia", 0x0803, cpWestern},
    {"zh", "CN", "", 0x0804, cpChineseSimplified},   {"zh", "TW", "", 0x0404, cpChineseTraditional},
    {"zh", "HK", "", 0x0C04, cpChineseTraditional},  {"zh", "SG", "", 0x1004, cpChineseSimplified},
    {"zh", "MO", "", 0x1404, cpChineseTraditional},
    {"cs", "CZ", "", 0x0405, cpCentralEurope},
    {"da", "DK", "", 0x0406, cpWestern},
    {"de", "DE", "", 0x0407, cpWestern},  {"de", "CH", "", 0x0807, cpWestern},  {"de", "AT", "", 0x0C07, cpWestern},
    {"de", "LU", "", 0x1007, cpWestern},  {"de", "LI", "", 0x1407, cpWestern},
    {"el", "GR", "", 0x0408, cpGreek},
    {"en", "US", "", 0x0409, cpWestern},  {"en", "GB", "", 0x0809, cpWestern},  {"en", "AU", "", 0x0C09, cpWestern},
    {"en", "CA", "", 0x1009, cpWestern},  {"en", "NZ", "", 0x1409, cpWestern},  {"en", "IE", "", 0x1809, cpWestern},
    {"en", "ZA", "", 0x1C09, cpWestern},  {"en", "JM", "", 0x2009, cpWestern},  {"en", "BZ", "", 0x2809, cpWestern},
    {"en", "TT", "", 0x2C09, cpWestern},  {"en", "ZW", "", 0x3009, cpWestern},  {"en", "PH", "", 0x3409, cpWestern},
    {"en", "HK", "", 0x3C09, cpWestern},  {"en", "IN", "", 0x4009, cpWestern},  {"en", "MY", "", 0x4409, cpWestern},
    {"en", "SG", "", 0x4809, cpWestern},
    {"es", "ES", "", 0x0C0A, cpWestern},  {"es", "MX", "", 0x080A, cpWestern},  {"es", "GT", "", 0x100A, cpWestern},
    {"es", "CR", "", 0x140A, cpWestern},  {"es", "PA", "", 0x180A, cpWestern},  {"es", "DO", "", 0x1C0A, cpWestern},
    {"es", "VE", "", 0x200A, cpWestern},  {"es", "CO", "", 0x240A, cpWestern},  {"es", "PE", "", 0x280A, cpWestern},
    {"es", "AR", "", 0x2C0A, cpWestern},  {"es", "EC", "", 0x300A, cpWestern},  {"es", "CL", "", 0x340A, cpWestern},
    {"es", "UY", "", 0x380A, cpWestern},  {"es", "PY", "", 0x3C0A, cpWestern},  {"es", "BO", "", 0x400A, cpWestern},
    {"es", "SV", "", 0x440A, cpWestern},  {"es", "HN", "", 0x480A, cpWestern},  {"es", "NI", "", 0x4C0A, cpWestern},
    {"es", "PR", "", 0x500A, cpWestern},  {"es", "US", "", 0x540A, cpWestern},  {"es", "CU", "", 0x5C0A, cpWestern},
    {"fi", "FI", "", 0x040B, cpWestern},
    {"fr", "FR", "", 0x040C, cpWestern},  {"fr", "BE", "", 0x080C, cpWestern},  {"fr", "CA", "", 0x0C0C, cpWestern},
    {"fr", "CH", "", 0x100C, cpWestern},  {"fr", "LU", "", 0x140C, cpWestern},  {"fr", "MC", "", 0x180C, cpWestern},
    {"fr", "RE", "", 0x200C, cpWestern},  {"fr", "CD", "", 0x240C, cpWestern},  {"fr", "SN", "", 0x280C, cpWestern},
    {"fr", "CM", "", 0x2C0C, cpWestern},  {"fr", "CI", "", 0x300C, cpWestern},  {"fr", "ML", "", 0x340C, cpWestern},
    {"fr", "MA", "", 0x380C, cpWestern},  {"fr", "HT", "", 0x3C0C, cpWestern},
    {"he", "IL", "", 0x040D, cpHebrew},
    {"hu", "HU", "", 0x040E, cpCentralEurope},
    {"is", "IS", "", 0x040F, cpWestern},
    {"it", "IT", "", 0x0410, cpWestern},  {"it", "CH", "", 0x0810, cpWestern},
    {"ja", "JP", "", 0x0411, cpJapanese},
    {"ko", "KR", "", 0x0412, cpKorean},
    {"nl", "NL", "", 0x0413, cpWestern},  {"nl", "BE", "", 0x0813, cpWestern},
    {"nb", "NO", "", 0x0414, cpWestern},
    {"nn", "NO", "", 0x0814, cpWestern},
    {"pl", "PL", "", 0x0415, cpCentralEurope},
    {"pt", "BR", "", 0x0416, cpWestern},  {"pt", "PT", "", 0x0816, cpWestern},
    {"rm", "CH", "", 0x0417, cpWestern},
    {"ro", "RO", "", 0x0418, cpCentralEurope},  {"ro", "MD", "", 0x0818, cpCentralEurope},
    {"ru", "RU", "", 0x0419, cpCyrillic},  {"ru", "MD", "", 0x0819, cpCyrillic},
    {"hr", "HR", "", 0x041A, cpCentralEurope},  {"hr", "BA", "", 0x101A, cpCentralEurope},
    // Serbian is written in Cyrillic unless the name says latin.
    {"sr", "RS", "", 0x281A, cpCyrillic},       {"sr", "RS", "latin", 0x241A, cpCentralEurope},
    {"sr", "ME", "", 0x301A, cpCyrillic},       {"sr", "ME", "latin", 0x2C1A, cpCentralEurope},
    {"sr", "BA", "", 0x1C1A, cpCyrillic},       {"sr", "BA", "latin", 0x181A, cpCentralEurope},
    {"bs", "BA", "", 0x141A, cpCentralEurope},  {"bs", "BA", "cyrillic", 0x201A, cpCyrillic},
    {"sk", "SK", "", 0x041B, cpCentralEurope},
    {"sq", "AL", "", 0x041C, cpCentralEurope},
    {"sv", "SE", "", 0x041D, cpWestern},  {"sv", "FI", "", 0x081D, cpWestern},
    {"th", "TH", "", 0x041E, cpThai},
    {"tr", "TR", "", 0x041F, cpTurkish},
    {"ur", "PK", "", 0x0420, cpArabic},  {"ur", "IN", "", 0x0820, cpArabic},
    {"id", "ID", "", 0x0421, cpWestern},
    {"uk", "UA", "", 0x0422, cpCyrillic},
    {"be", "BY", "", 0x0423, cpCyrillic},
    {"sl", "SI", "", 0x0424, cpCentralEurope},
    {"et", "EE", "", 0x0425, cpBaltic},
    {"lv", "LV", "", 0x0426, cpBaltic},
    {"lt", "LT", "", 0x0427, cpBaltic},
    {"tg", "TJ", "", 0x0428, cpCyrillic},
    {"fa", "IR", "", 0x0429, cpArabic},
    {"vi", "VN", "", 0x042A, cpVietnamese},
    {"hy", "AM", "", 0x042B, cpNone},
    // Azerbaijani and Uzbek are written in Latin letters unless the name says cyrillic.
    {"az", "AZ", "", 0x042C, cpTurkish},  {"az", "AZ", "cyrillic", 0x082C, cpCyrillic},
    {"eu", "ES", "", 0x042D, cpWestern},
    {"hsb", "DE", "", 0x042E, cpCentralEurope},
    {"dsb", "DE", "", 0x082E, cpCentralEurope},
    {"mk", "MK", "", 0x042F, cpCyrillic},
    {"st", "ZA", "", 0x0430, cpWestern},
    {"ts", "ZA", "", 0x0431, cpWestern},
    {"tn", "ZA", "", 0x0432, cpWestern},  {"tn", "BW", "", 0x0832, cpWestern},
    {"ve", "ZA", "", 0x0433, cpWestern},
    {"xh", "ZA", "", 0x0434, cpWestern},
    {"zu", "ZA", "", 0x0435, cpWestern},
    {"af", "ZA", "", 0x0436, cpWestern},
    {"ka", "GE", "", 0x0437, cpNone},
    {"fo", "FO", "", 0x0438, cpWestern},
    {"hi", "IN", "", 0x0439, cpNone},
    {"mt", "MT", "", 0x043A, cpNone},
    {"se", "NO", "", 0x043B, cpWestern},  {"se", "SE", "", 0x083B, cpWestern},  {"se", "FI", "", 0x0C3B, cpWestern},
    {"ga", "IE", "", 0x083C, cpWestern},
    {"yi", "", "", 0x043D, cpHebrew},
    {"ms", "MY", "", 0x043E, cpWestern},  {"ms", "BN", "", 0x083E, cpWestern},
    {"kk", "KZ", "", 0x043F, cpCyrillic},
    {"ky", "KG", "", 0x0440, cpCyrillic},
    {"sw", "KE", "", 0x0441, cpWestern},
    {"tk", "TM", "", 0x0442, cpCentralEurope},
    {"uz", "UZ", "", 0x0443, cpTurkish},  {"uz", "UZ", "cyrillic", 0x0843, cpCyrillic},
    {"tt", "RU", "", 0x0444, cpCyrillic},
    {"bn", "IN", "", 0x0445, cpNone},  {"bn", "BD", "", 0x0845, cpNone},
    {"pa", "IN", "", 0x0446, cpNone},  {"pa", "PK", "", 0x0846, cpArabic},
    {"gu", "IN", "", 0x0447, cpNone},
    {"or", "IN", "", 0x0448, cpNone},
    {"ta", "IN", "", 0x0449, cpNone},  {"ta", "LK", "", 0x0849, cpNone},
    {"te", "IN", "", 0x044A, cpNone},
    {"kn", "IN", "", 0x044B, cpNone},
    {"ml", "IN", "", 0x044C, cpNone},
    {"as", "IN", "", 0x044D, cpNone},
    {"mr", "IN", "", 0x044E, cpNone},
    {"sa", "IN", "", 0x044F, cpNone},
    {"mn", "MN", "", 0x0450, cpCyrillic},
    {"bo", "CN", "", 0x0451, cpNone},
    {"cy", "GB", "", 0x0452, cpWestern},
    {"km", "KH", "", 0x0453, cpNone},
    {"lo", "LA", "", 0x0454, cpNone},
    {"my", "MM", "", 0x0455, cpNone},
    {"gl", "ES", "", 0x0456, cpWestern},
    {"kok", "IN", "", 0x0457, cpNone},
    {"mni", "IN", "", 0x0458, cpNone},
    // Sindhi and Kashmiri in Arabic letters unless the name says devanagari.
    {"sd", "PK", "", 0x0859, cpArabic},  {"sd", "IN", "devanagari", 0x0459, cpNone},
    {"syr", "", "", 0x045A, cpNone},
    {"si", "LK", "", 0x045B, cpNone},
    {"chr", "US", "", 0x045C, cpNone},
    {"iu", "CA", "", 0x045D, cpNone},
    {"am", "ET", "", 0x045E, cpNone},
    {"ks", "IN", "", 0x0460, cpArabic},  {"ks", "IN", "devanagari", 0x0860, cpNone},
    {"ne", "NP", "", 0x0461, cpNone},  {"ne", "IN", "", 0x0861, cpNone},
    {"fy", "NL", "", 0x0462, cpWestern},
    {"ps", "AF", "", 0x0463, cpNone},
    {"fil", "PH", "", 0x0464, cpWestern},
    {"dv", "MV", "", 0x0465, cpNone},
    {"ff", "SN", "", 0x0867, cpWestern},
    {"ha", "NG", "", 0x0468, cpWestern},
    {"yo", "NG", "", 0x046A, cpWestern},
    {"quz", "BO", "", 0x046B, cpWestern},  {"quz", "EC", "", 0x086B, cpWestern},  {"quz", "PE", "", 0x0C6B, cpWestern},
    {"nso", "ZA", "", 0x046C, cpWestern},
    {"ba", "RU", "", 0x046D, cpCyrillic},
    {"lb", "LU", "", 0x046E, cpWestern},
    {"kl", "GL", "", 0x046F, cpWestern},
    {"ig", "NG", "", 0x0470, cpWestern},
    {"om", "ET", "", 0x0472, cpNone},
    {"ti", "ET", "", 0x0473, cpNone},  {"ti", "ER", "", 0x0873, cpNone},
    {"so", "SO", "", 0x0477, cpNone},
    {"ii", "CN", "", 0x0478, cpNone},
    {"pap", "", "", 0x0479, cpWestern},
    {"br", "FR", "", 0x047E, cpWestern},
    {"ug", "CN", "", 0x0480, cpArabic},
    {"mi", "NZ", "", 0x0481, cpNone},
    {"oc", "FR", "", 0x0482, cpWestern},
    {"sah", "RU", "", 0x0485, cpCyrillic},
    {"rw", "RW", "", 0x0487, cpWestern},
    {"wo", "SN", "", 0x0488, cpWestern},
    {"gd", "GB", "", 0x0491, cpWestern},
    {"ckb", "IQ", "", 0x0492, cpArabic},
};

// The id of a language that has none: a locale of the person's own making.
constexpr uint16_t kCustomLocaleId = 0x1000;

}  // namespace

// Parts are compared letter for letter, case included, so the name must come in the C library's
// spelling, such as "pt_BR.UTF-8". The charset is skipped and has no say in the code page:
// "ru_RU.UTF-8" gives 1251 as "ru_RU" does.
LocaleInfo LocaleFromName(const std::string& name)
{
    // language[_REGION][.charset][@modifier]
    const std::string_view n(name);
    // The language ends at whichever separator comes first, since each later part may be absent.
    // Without any separator langEnd is npos and substr takes the whole name, so "fr" is all
    // language; an empty name gives an empty language.
    const size_t langEnd = n.find_first_of("_.@");
    const std::string_view lang = n.substr(0, langEnd);
    std::string_view region, modifier;
    // Only an underscore opens a region. In "sr_RS.UTF-8@latin" langEnd is 2, rest is
    // "RS.UTF-8@latin" and the region is cut before the period, giving "RS". In "C.UTF-8" the
    // first separator is the period, and the region stays empty.
    if (langEnd != std::string_view::npos && n[langEnd] == '_') {
        const std::string_view rest = n.substr(langEnd + 1);
        region = rest.substr(0, rest.find_first_of(".@"));
    }
    // Searched for in the whole name, because the modifier may follow the language, the region or
    // the charset. It runs to the end of the name: "latin" in the example above.
    if (const size_t at = n.find('@'); at != std::string_view::npos) modifier = n.substr(at + 1);
    // The C library's own locale is the English of the United States.
    if (lang.empty() || lang == "C" || lang == "POSIX") return {cpWestern, 0x0409};
    // The two fallbacks, gathered in the same pass that looks for the exact row. They point into
    // the constant table, and null means that no such row was met.
    const SLocaleRow* first = nullptr;
    const SLocaleRow* regional = nullptr;
    for (const SLocaleRow& r : kRows) {
        if (r.lang != lang) continue;
        // Taken before the region is looked at, so that a region without a row still gets the
        // language's default: "de_BE" ends with 0x0407 and 1252.
        if (!first) first = &r;
        // Region and modifier must both agree. "sr_RS@latin" passes over the Cyrillic row 0x281A
        // and stops at 0x241A with 1250.
        if (r.region == region && r.modifier == modifier) return {r.codePage, r.id};
        // Reached with a match only when the name has a modifier, as a name without one has
        // already returned at the region's plain row. The row is kept and not returned, because
        // the one for the modifier may stand further down, as the latin rows of Serbian do.
        // "de_DE@euro" finds no such row and ends with this one, 0x0407.
        if (r.region == region && r.modifier.empty() && !regional) regional = &r;
    }
    // A script the table does not name keeps the region's row; a region it does not name, the
    // language's own.
    if (regional) return {regional->codePage, regional->id};
    // Also the way out for a region that is listed only with a modifier: "sd_IN" does not equal
    // the devanagari row and leaves regional null, so it gets the first Sindhi row, 0x0859 in
    // Arabic letters.
    if (first) return {first->codePage, first->id};
    // No row carries the language at all, as with "eo".
    return {cpWestern, kCustomLocaleId};
}

}  // namespace platform
