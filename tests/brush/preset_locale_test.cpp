// The preset sets hold fractions (radii, pressures, tone scales, gradient stops): a set written under
// a locale with a decimal comma is the set written under C, and each reads the same under the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "tests/brush/preset_fixture.h"
#include "tests/process_locale.h"

namespace {

std::string Shipped(const char* name) { return (std::filesystem::path(KESTROVA_PRESET_DIR) / name).string(); }

// Loads a set from `from` and saves it into `to` with the manager's own load and save.
template <class Mngr>
std::vector<uint8_t> LoadAndSave(const std::string& from, const std::string& to)
{
    Mngr m = [] {
        if constexpr (std::is_constructible_v<Mngr, bool>)
            return Mngr(false);
        else
            return Mngr();
    }();
    std::filesystem::remove(to);
    if constexpr (requires { m.Load(from, false); }) {
        EXPECT_TRUE(m.Load(from, false)) << from;
        EXPECT_TRUE(m.Save(to)) << to;
    } else {
        EXPECT_TRUE(m.load(from, false)) << from;
        EXPECT_TRUE(m.save(to)) << to;
    }
    return ReadBytes(to);
}

class PresetSetLocale : public PresetFileTest {
protected:
    template <class Mngr>
    void ExpectTheSameSet(const char* name)
    {
        SCOPED_TRACE(name);
        const std::string in = Path(std::string("in_") + name), out = Path(std::string("out_") + name);
        ExpectTheSameFileUnderEveryLocale([&] { return LoadAndSave<Mngr>(Shipped(name), out); },
                                          [&](const std::vector<uint8_t>& bytes) {
                                              WriteBytes(in, bytes);
                                              return LoadAndSave<Mngr>(in, out);
                                          });
    }
};

TEST_F(PresetSetLocale, EverySetIsTheSameUnderEveryLocale)
{
    ExpectTheSameSet<CPenMethodMngr>("default.pmt");
    ExpectTheSameSet<CPenShapeMngr>("default.psh");
    ExpectTheSameSet<CToneMngr>("default.kts");
    ExpectTheSameSet<CGradMngr>("default.kgs");
    ExpectTheSameSet<TSwatchMngr>("default.kpl");
}

}  // namespace
