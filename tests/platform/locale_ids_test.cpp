// The locale id and code page the settings record for a desktop's locale, by the locale's name:
// every language in its region and script, and every locale the system offers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/system_info.h"

namespace {

TEST(LocaleIds, EachLanguageInItsRegionAndScript)
{
    const struct {
        const char* name;
        uint32_t id, codePage;
    } cases[] = {
        {"tr_TR.UTF-8", 0x041F, 1254},  {"de_DE.UTF-8", 0x0407, 1252},  {"ru_RU.UTF-8", 0x0419, 1251},
        {"fr_FR.UTF-8", 0x040C, 1252},  {"zh_CN.UTF-8", 0x0804, 936},   {"zh_TW.UTF-8", 0x0404, 950},
        {"zh_HK.UTF-8", 0x0C04, 950},   {"zh_SG", 0x1004, 936},         {"el_GR.UTF-8", 0x0408, 1253},
        {"sr_RS.UTF-8", 0x281A, 1251},  {"sr_RS@latin", 0x241A, 1250},  {"sr_ME.UTF-8", 0x301A, 1251},
        {"pl_PL.UTF-8", 0x0415, 1250},  {"cs_CZ.UTF-8", 0x0405, 1250},  {"ko_KR.UTF-8", 0x0412, 949},
        {"ja_JP.UTF-8", 0x0411, 932},   {"en_US.UTF-8", 0x0409, 1252},  {"en_GB.UTF-8", 0x0809, 1252},
        {"he_IL.UTF-8", 0x040D, 1255},  {"ar_EG.UTF-8", 0x0C01, 1256},  {"vi_VN", 0x042A, 1258},
        {"th_TH.UTF-8", 0x041E, 874},   {"lt_LT", 0x0427, 1257},        {"uz_UZ.UTF-8@cyrillic", 0x0843, 1251},
        {"uz_UZ", 0x0443, 1254},        {"az_AZ", 0x042C, 1254},        {"ca_ES.UTF-8@valencia", 0x0803, 1252},
        {"es_ES", 0x0C0A, 1252},        {"pt_PT", 0x0816, 1252},        {"nn_NO", 0x0814, 1252},
        {"hi_IN", 0x0439, 1252},        {"sd_IN", 0x0859, 1256},        {"sd_IN@devanagari", 0x0459, 1252},
        // A script or region the table does not name: the region's, else the language's own.
        {"de_DE@euro", 0x0407, 1252},   {"de_IT.UTF-8", 0x0407, 1252},  {"de", 0x0407, 1252},
        {"tr_CY", 0x041F, 1254},
        // The C library's own locale, and a language without an id of its own.
        {"C", 0x0409, 1252},            {"POSIX", 0x0409, 1252},        {"C.UTF-8", 0x0409, 1252},
        {"ast_ES.UTF-8", 0x1000, 1252}, {"eo", 0x1000, 1252},
    };
    for (const auto& c : cases) {
        const platform::LocaleInfo l = platform::LocaleFromName(c.name);
        EXPECT_EQ(l.localeId, c.id) << c.name;
        EXPECT_EQ(l.codePage, c.codePage) << c.name;
    }
}

// Every locale the system offers: none but English (and the C library's own) is recorded as US
// English, every region and script of one language shares the language's part of
// the id, and each code page is one that programs without Unicode have.
TEST(LocaleIds, EveryLocaleTheSystemOffers)
{
    std::ifstream supported("/usr/share/i18n/SUPPORTED");
    ASSERT_TRUE(supported) << "the list of the system's locales is missing; scripts/setup installs it";
    const std::set<uint32_t> codePages = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
    std::map<std::string, uint32_t> language;
    std::string name, charset;
    int seen = 0;
    while (supported >> name >> charset) {
        ++seen;
        const platform::LocaleInfo l = platform::LocaleFromName(name);
        const std::string lang = name.substr(0, name.find_first_of("_.@"));
        EXPECT_TRUE(l.localeId != 0x0409 || lang == "en" || lang == "C") << name;
        EXPECT_TRUE(codePages.count(l.codePage)) << name << " " << l.codePage;
        if (l.localeId == 0x1000) continue;
        const auto [it, first] = language.emplace(lang, l.localeId & 0x3FF);
        EXPECT_EQ(l.localeId & 0x3FF, it->second) << name;
    }
    EXPECT_GT(seen, 100);
}

}  // namespace
