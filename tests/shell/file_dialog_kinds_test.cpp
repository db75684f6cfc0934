/*
 * Checks how file dialog kinds relate to extensions: which extensions a kind accepts, which one a
 * chosen filter gives a saved name, and how one extension replaces another in a path. The
 * functions are called directly, with no dialog on screen. The matching cases run once per locale,
 * because ignoring case must not depend on the process's language.
 */
#include "shell/file_dialog_kinds.h"

#include <gtest/gtest.h>

#include "tests/process_locale.h"

namespace {

TEST(FileDialogKinds, ExtensionsOfEachKind)
{
    struct Case { const char* ext; TOpenFilterType kind; bool belongs; };
    // An extension counts with or without its dot and in either case, so "JXE" and ".wpe" both
    // belong to ofEventsR.
    const Case cases[] = {
        {".ke5", ofEventsR, true},  {"JXE", ofEventsR, true},   {".wpe", ofEventsR, true},  {".kvi", ofEventsR, false},
        {".PNG", ofAllImagesR, true}, {".kvi", ofGeneralImagesR, false}, {".psd", ofGeneralImagesW, true},
        {".ksl", ofShortCutW, true}, {".ani", ofCursorR, true},  {".txt", ofColorPalettesR, true},
        {".txt", ofDefaultPaletteR, false}, {".png", TOpenFilterType(21), false}, {".ANI", ofCursorR, true},
        {".JIF", ofAllImagesR, true},
    };
    // The same under a locale whose small letter of I is not i.
    for (const char* name : {"C", kTurkishLocale}) {
        ProcessLocale locale(name);
        // Without this check a locale that could not be entered would let the second pass prove
        // nothing.
        ASSERT_TRUE(locale.Entered());
        for (const Case& c : cases)
            EXPECT_EQ(IsFilterExtension(c.ext, c.kind), c.belongs) << name << " " << c.ext << " " << int(c.kind);
    }
}

TEST(FileDialogKinds, SaveNamesFollowTheFilter)
{
    // Filters count from 1, so 3 is the third entry.
    EXPECT_EQ(SaveExtensionForFilter(ofAllImagesW, 3), ".jpg");
    EXPECT_EQ(SaveExtensionForFilter(ofAllImagesW, 6), "");
    EXPECT_EQ(SaveExtensionForFilter(ofColorPalettesW, 2), ".aco");
    EXPECT_EQ(SaveExtensionForFilter(ofAllImagesR, 1), "");
    // Recordings are written in the newest version, whose files are ".ke5".
    EXPECT_EQ(SaveExtensionForFilter(ofEventsW, 1), ".ke5");
    // Unlike SaveExtensionForFilter, this gives the extension without its dot.
    EXPECT_EQ(GetDefaultExtension(ofEventsW), "ke5");
    EXPECT_EQ(GetDefaultExtension(ofCursorR), "cur");
    EXPECT_EQ(ReplaceExtension("picture.kvi", ".jpg"), "picture.jpg");
    // Only a dot inside the last path component starts an extension: neither the folder's dot nor
    // a leading one is cut.
    EXPECT_EQ(ReplaceExtension("dir.v2/picture", ".png"), "dir.v2/picture.png");
    EXPECT_EQ(ReplaceExtension(".hidden", ".png"), ".hidden.png");
    EXPECT_TRUE(IsSaveKind(ofLayerImagesW));
    EXPECT_FALSE(IsSaveKind(ofCursorR));
    EXPECT_TRUE(HasPreview(ofEventsW));
    EXPECT_FALSE(HasPreview(ofShortCutR));
    EXPECT_EQ(GetFilters(ofAllImagesR).size(), 8u);
    EXPECT_EQ(GetFilters(ofEventsR).front().patterns, (std::vector<std::string>{"*.ke5", "*.jxe"}));
}

}  // namespace
