// Every test process works in a temporary folder of its own, so that test programs of two
// checkouts (or two tests run side by side) never write the same file under /tmp.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class CPrivateTempDir {
public:
    CPrivateTempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrova-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;  // keep the shared folder rather than fail
        path_ = pattern;
        ::setenv("TEST_TMPDIR", path_.c_str(), 1);
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~CPrivateTempDir()
    {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::string path_;
};

const CPrivateTempDir privateTempDir;

}  // namespace
