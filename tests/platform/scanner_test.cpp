#include "platform/scanner.h"

#include <gtest/gtest.h>

#include "tests/process_locale.h"
#include "tests/sane_test_backend.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using namespace platform;

namespace {

// SANE's own test backend and nothing else, as the machine's configuration may list real devices.
// Every test starts SANE afresh with it, so that nothing an earlier test set on a device remains.
// SANE keeps the folder it first read its configuration from for the whole process: only the
// files in it change.
std::string SaneConfig(bool restart = true, const char* backends = "test\n")
{
    static const std::string dir = [] {
        const std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("kestrova_sane_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    KeepSaneTestBackendLoaded();
    FindTheTestsOwnSaneBackends();
    if (restart) {
        std::ofstream(dir + "/dll.conf") << backends;
        setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
        EndScanning();
    }
    return dir;
}

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The same scan through SANE's command-line frontend, as the reference: its PNM decoded to B, G,
// R, A words (16-bit samples by their high byte, PBM's set bits black).
Picture Frontend(const std::string& args)
{
    const std::string file = SaneConfig(false) + "/ref.pnm";
    const std::string cmd = "SANE_CONFIG_DIR=" + SaneConfig(false) + " timeout -k 5 30 scanimage -d test:0 --format=pnm " + args + " > " + file;
    Picture p;
    // The frontend itself can hang as a pass ends (the backend cancels its reader thread inside
    // the allocator), so a run that does not end is run again.
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        status = std::system(cmd.c_str());
        if (!WIFEXITED(status) || (WEXITSTATUS(status) != 124 && WEXITSTATUS(status) != 137)) break;
    }
    if (status != 0) return p;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    auto next = [&in] {
        int v = 0;
        in >> std::ws;
        while (in.peek() == '#') {
            std::string skip;
            std::getline(in, skip);
            in >> std::ws;
        }
        in >> v;
        return v;
    };
    p.width = next();
    p.height = next();
    const int maxval = magic == "P4" ? 1 : next();
    in.get();
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int bytes = maxval > 255 ? 2 : 1;
    const size_t rowBytes = magic == "P4" ? size_t((p.width + 7) / 8) : size_t(p.width) * (magic == "P6" ? 3 : 1) * bytes;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t* row = data.data() + size_t(y) * rowBytes;
            uint32_t r, g, b;
            if (magic == "P4") {
                r = g = b = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
            } else if (magic == "P5") {
                r = g = b = row[size_t(x) * bytes];
            } else {
                r = row[size_t(3 * x) * bytes];
                g = row[size_t(3 * x + 1) * bytes];
                b = row[size_t(3 * x + 2) * bytes];
            }
            p.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
    return p;
}

TEST(Scanner, TheTestBackendIsListed)
{
    SaneConfig();
    std::string error;
    const std::vector<SScanDevice> devices = ScanDevices(&error);
    ASSERT_FALSE(devices.empty()) << error;
    EXPECT_EQ(devices.front().name.rfind("test:", 0), 0u);
}

// Ended, SANE starts again at the next call and reads the configuration it is given then: no
// backend lists no device, and the test backend's devices come back with it.
TEST(Scanner, StartsAgainWithTheConfigurationOfItsNextUse)
{
    SaneConfig();
    ASSERT_FALSE(ScanDevices().empty());
    SaneConfig(true, "");
    std::string error;
    EXPECT_TRUE(ScanDevices(&error).empty()) << error;
    SaneConfig();
    const std::vector<SScanDevice> again = ScanDevices(&error);
    ASSERT_FALSE(again.empty()) << error;
    SScanImage img;
    EXPECT_TRUE(AcquireScan(again.front().name, {{"resolution", "25"}}, img, error)) << error;
    EXPECT_GT(img.height, 0);
}

TEST(Scanner, ScansAsTheFrontendDoes)
{
    SaneConfig();
    struct Case { const char* args; std::map<std::string, std::string> options; };
    const Case cases[] = {
        // The test backend keeps its options from one opening to the next: every case names its depth.
        {"--mode Color --depth 8 --test-picture 'Color pattern' --resolution 50",
         {{"mode", "Color"}, {"depth", "8"}, {"test-picture", "Color pattern"}, {"resolution", "50"}}},
        // Three frames, one colour each, put together into one picture.
        {"--mode Color --depth 8 --three-pass=yes --test-picture 'Color pattern' --resolution 50",
         {{"mode", "Color"}, {"depth", "8"}, {"three-pass", "1"}, {"test-picture", "Color pattern"},
          {"resolution", "50"}}},
        {"--mode Color --depth 16 --test-picture 'Color pattern' --resolution 30",
         {{"mode", "Color"}, {"depth", "16"}, {"test-picture", "Color pattern"}, {"resolution", "30"}}},
        {"--mode Gray --depth 8 --test-picture 'Color pattern' --resolution 40",
         {{"mode", "Gray"}, {"depth", "8"}, {"test-picture", "Color pattern"}, {"resolution", "40"}}},
        {"--mode Gray --depth 1 --test-picture Grid --resolution 60",
         {{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Grid"}, {"resolution", "60"}}},
    };
    for (const Case& c : cases) {
        const Picture ref = Frontend(c.args);
        ASSERT_GT(ref.width, 0) << c.args;
        SScanImage img;
        std::string error;
        ASSERT_TRUE(AcquireScan("test:0", c.options, img, error)) << c.args << ": " << error;
        EXPECT_EQ(img.width, ref.width) << c.args;
        EXPECT_EQ(img.height, ref.height) << c.args;
        EXPECT_TRUE(img.pixels == ref.pixels) << c.args;
        EXPECT_EQ(img.dpi, std::stoi(c.options.at("resolution"))) << c.args;
    }
}

// A driver's library binds the call by name when SANE loads it, as dlsym does here. A thread that
// asks for asynchronous cancellation keeps the deferred kind: cancelled while it computes, it runs
// on to its end rather than stopping wherever the cancel struck.
TEST(Scanner, DriverThreadsAreNeverCancelledAsynchronously)
{
    using SetCancelType = int (*)(int, int*);
    struct Shared {
        SetCancelType set = nullptr;
        std::atomic<bool> asked{false}, go{false};
        int kept = -1;
    } s;
    s.set = reinterpret_cast<SetCancelType>(dlsym(RTLD_DEFAULT, "pthread_setcanceltype"));
    ASSERT_NE(s.set, nullptr);
    pthread_t t;
    const auto body = [](void* p) -> void* {
        Shared& s = *static_cast<Shared*>(p);
        int old = 0;
        s.set(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
        s.set(PTHREAD_CANCEL_ASYNCHRONOUS, &s.kept);
        s.asked = true;
        while (!s.go.load()) {
        }
        return p;
    };
    ASSERT_EQ(pthread_create(&t, nullptr, body, &s), 0);
    while (!s.asked) std::this_thread::yield();
    pthread_cancel(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.go = true;
    void* result = nullptr;
    pthread_join(t, &result);
    EXPECT_EQ(result, &s);
    EXPECT_EQ(s.kept, PTHREAD_CANCEL_DEFERRED);
}

// SANE loads a driver, and the driver's library runs its initialisers, with the dynamic loader's
// lock held; meanwhile another driver's thread asks for its cancellation kind. The call must not
// wait on that lock: the C library's own call was looked up as the program loaded.
TEST(Scanner, TheCancellationCallNeverWaitsOnTheLoader)
{
    EXPECT_EQ(ScannerStartProblem(), "");
    int said[2], release[2];
    ASSERT_EQ(pipe(said), 0);
    ASSERT_EQ(pipe(release), 0);
    setenv("KESTROVA_LOADER_HOLD", (std::to_string(said[1]) + " " + std::to_string(release[0])).c_str(), 1);
    std::atomic<bool> go{false}, done{false};
    int kind = -1;
    // Made before the loader is held: a thread's start takes loader locks of its own.
    std::thread asker([&] {
        while (!go.load()) std::this_thread::yield();
        int old = 0;
        pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
        pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &kind);
        done = true;
    });
    void* lib = nullptr;
    std::thread loader([&] { lib = dlopen(KESTROVA_LOADER_HOLD_LIB, RTLD_NOW | RTLD_LOCAL); });
    pollfd p{said[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 30000), 1) << "the library's initialiser did not run";
    go = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool doneWhileHeld = done.load();
    const char byte = 1;
    EXPECT_EQ(write(release[1], &byte, 1), 1);
    loader.join();
    asker.join();
    unsetenv("KESTROVA_LOADER_HOLD");
    EXPECT_TRUE(doneWhileHeld) << "the call waited for the loader";
    EXPECT_EQ(kind, PTHREAD_CANCEL_DEFERRED);
    EXPECT_NE(lib, nullptr) << dlerror();
    if (lib) dlclose(lib);
    for (int fd : {said[0], said[1], release[0], release[1]}) close(fd);
}

TEST(Scanner, FailuresSayWhy)
{
    SaneConfig();
    SScanImage img;
    std::string error;
    EXPECT_FALSE(AcquireScan("nosuch:0", {}, img, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(img.pixels.empty());
    // A hand scanner does not know its lines in advance; what it sends is taken whole.
    ASSERT_TRUE(AcquireScan("test:0", {{"hand-scanner", "1"}, {"resolution", "25"}}, img, error)) << error;
    EXPECT_GT(img.height, 0);
    EXPECT_EQ(img.pixels.size(), size_t(img.width) * size_t(img.height));
    AcquireScan("test:0", {{"hand-scanner", "0"}}, img, error);
}

// A device that stops partway (the tests' own backend "stopping", after the bytes or starts given):
// called off, by its cancel button, it gives nothing and no word, wherever it stops; any other stop
// gives nothing and the device's word for it. A frame the device ends early is what it scanned. A
// whole scan of the same device follows each case, and works.
TEST(Scanner, AScanTheDeviceStopsGivesNoPicture)
{
    SaneConfig(true, "stopping\n");
    const std::map<std::string, std::string> single = {
        {"mode", "Color"}, {"depth", "8"}, {"three-pass", "0"}, {"test-picture", "Color pattern"}, {"resolution", "50"}};
    std::map<std::string, std::string> threePass = single;
    threePass["three-pass"] = "1";
    SScanImage whole;
    std::string error;
    ASSERT_TRUE(AcquireScan("stopping:0", single, whole, error)) << error;
    ASSERT_EQ(whole.width, 157);
    ASSERT_EQ(whole.height, 196);
    // A line of the single-frame scan is 157 * 3 bytes, a frame of the three-pass scan 157 * 196.
    struct Case {
        const char* stop;
        bool threePass;
        const char* error;
        int32_t lines;  // of a picture kept; 0: none
    };
    const Case cases[] = {
        {"read CANCELLED 5000", false, "", 0},
        {"read CANCELLED 0", false, "", 0},
        {"read CANCELLED 40000", true, "", 0},
        {"start CANCELLED 0", false, "", 0},
        {"start CANCELLED 1", true, "", 0},
        {"open CANCELLED", false, "", 0},
        {"read IO_ERROR 5000", false, "Error during device I/O", 0},
        {"read JAMMED 40000", true, "Document feeder jammed", 0},
        {"start JAMMED 2", true, "Document feeder jammed", 0},
        {"start NO_DOCS 0", false, "Document feeder out of documents", 0},
        {"open DEVICE_BUSY", false, "Device busy", 0},
        {"read EOF 0", false, "", 0},
        {"read EOF 5000", false, "", 10},
    };
    for (const Case& c : cases) {
        setenv("KESTROVA_SANE_STOP", c.stop, 1);
        SScanImage img;
        error = "unchanged";
        const bool scanned = AcquireScan("stopping:0", c.threePass ? threePass : single, img, error);
        EXPECT_EQ(scanned, c.lines > 0) << c.stop;
        EXPECT_EQ(error, c.error) << c.stop;
        EXPECT_EQ(img.height, c.lines) << c.stop;
        if (c.lines > 0) {
            EXPECT_EQ(img.width, whole.width) << c.stop;
            EXPECT_TRUE(std::equal(img.pixels.begin(), img.pixels.end(), whole.pixels.begin())) << c.stop;
        } else {
            EXPECT_TRUE(img.pixels.empty()) << c.stop;
        }
        unsetenv("KESTROVA_SANE_STOP");
        SScanImage next;
        ASSERT_TRUE(AcquireScan("stopping:0", c.threePass ? threePass : single, next, error)) << c.stop << ": " << error;
        EXPECT_TRUE(next.pixels == whole.pixels) << c.stop;
    }
}

// An option's value is the period-pointed text of the frontend's command line under every locale: a
// decimal comma in force must neither cut "50.5" to 50 nor change the scan.
TEST(Scanner, FractionalValuesReadTheSameUnderEveryLocale)
{
    SaneConfig();
    const std::map<std::string, std::string> options = {{"resolution", "50.5"}, {"tl-x", "0.5"}};
    SScanImage plain, whole;
    std::string error;
    ASSERT_TRUE(AcquireScan("test:0", options, plain, error)) << error;
    ASSERT_TRUE(AcquireScan("test:0", {{"resolution", "50"}}, whole, error)) << error;
    ASSERT_NE(plain.width, whole.width) << "the fraction makes no difference to the scan";
    for (const char* name : {kGermanLocale, kRussianLocale}) {
        SaneConfig();
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        SScanImage img;
        ASSERT_TRUE(AcquireScan("test:0", options, img, error)) << name << ": " << error;
        EXPECT_EQ(img.width, plain.width) << name;
        EXPECT_EQ(img.height, plain.height) << name;
        EXPECT_EQ(img.dpi, plain.dpi) << name;
        EXPECT_TRUE(img.pixels == plain.pixels) << name;
    }
}

}  // namespace
