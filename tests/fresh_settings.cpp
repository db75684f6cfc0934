// Every test starts from the settings a fresh test process holds, whatever the tests before it in
// the same process chose, painted or saved at the end of their windows: a test reads only what it
// set up itself, in any order and whether or not it runs alone.
#include <gtest/gtest.h>

#include "base/profile.h"

namespace {

class CFreshSettings final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { AppProfile() = CAppProfile(); }
};

const bool freshSettings = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CFreshSettings);
    return true;
}();

}  // namespace
