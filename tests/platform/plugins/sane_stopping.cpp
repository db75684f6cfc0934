// A SANE backend for the scanner tests: the devices of SANE's own test backend, whose scans stop as a
// real device's do when its cancel button is pressed, a sheet jams or its connection fails.
// KESTROVA_SANE_STOP, read as each device is opened, says how ("<call> <status> <count>"):
//   open <status>           the device does not open;
//   start <status> <n>      the first n starts of the opening succeed, the next answers status;
//   read <status> <bytes>   once that many bytes of the opening's scan have been delivered, every
//                           read answers status (EOF: the frame ends short).
// The status is SANE's name without its SANE_STATUS_ prefix. Without the variable the scans are the
// test backend's own, at 50 dpi. SANE's dll backend loads this library as the backend "stopping" (a line of
// dll.conf) from the folders of LD_LIBRARY_PATH; its devices are "stopping:0" and "stopping:1".
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/sane_test_backend.h"

namespace {

// The test backend's entry points.
struct TestBackend {
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback) = nullptr;
    void (*exit)() = nullptr;
    SANE_Status (*getDevices)(const SANE_Device***, SANE_Bool) = nullptr;
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*) = nullptr;
    void (*close)(SANE_Handle) = nullptr;
    const SANE_Option_Descriptor* (*getOptionDescriptor)(SANE_Handle, SANE_Int) = nullptr;
    SANE_Status (*controlOption)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*) = nullptr;
    SANE_Status (*getParameters)(SANE_Handle, SANE_Parameters*) = nullptr;
    SANE_Status (*start)(SANE_Handle) = nullptr;
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
    void (*cancel)(SANE_Handle) = nullptr;
    SANE_Status (*setIoMode)(SANE_Handle, SANE_Bool) = nullptr;
    SANE_Status (*getSelectFd)(SANE_Handle, SANE_Int*) = nullptr;
};

void* g_library = nullptr;
TestBackend g_test;

template <typename Fn>
bool Bind(Fn& fn, const char* name)
{
    fn = reinterpret_cast<Fn>(dlsym(g_library, name));
    return fn != nullptr;
}

bool LoadTestBackend()
{
    if (!g_library) g_library = dlopen(SaneTestBackendPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_library) return false;
    TestBackend& t = g_test;
    return Bind(t.init, "sane_test_init") && Bind(t.exit, "sane_test_exit") &&
           Bind(t.getDevices, "sane_test_get_devices") && Bind(t.open, "sane_test_open") &&
           Bind(t.close, "sane_test_close") && Bind(t.getOptionDescriptor, "sane_test_get_option_descriptor") &&
           Bind(t.controlOption, "sane_test_control_option") && Bind(t.getParameters, "sane_test_get_parameters") &&
           Bind(t.start, "sane_test_start") && Bind(t.read, "sane_test_read") && Bind(t.cancel, "sane_test_cancel") &&
           Bind(t.setIoMode, "sane_test_set_io_mode") && Bind(t.getSelectFd, "sane_test_get_select_fd");
}

enum class eStopAt { nowhere, open, start, read };

struct SStopPlan {
    eStopAt at = eStopAt::nowhere;
    SANE_Status status = SANE_STATUS_GOOD;
    long count = 0;
};

SStopPlan ReadPlan()
{
    SStopPlan plan;
    const char* text = std::getenv("KESTROVA_SANE_STOP");
    char call[16] = {}, status[32] = {};
    if (!text || std::sscanf(text, "%15s %31s %ld", call, status, &plan.count) < 2) return plan;
    const struct {
        const char* name;
        SANE_Status status;
    } statuses[] = {{"CANCELLED", SANE_STATUS_CANCELLED}, {"EOF", SANE_STATUS_EOF},
                    {"JAMMED", SANE_STATUS_JAMMED},       {"NO_DOCS", SANE_STATUS_NO_DOCS},
                    {"IO_ERROR", SANE_STATUS_IO_ERROR},   {"DEVICE_BUSY", SANE_STATUS_DEVICE_BUSY}};
    for (const auto& s : statuses)
        if (std::strcmp(status, s.name) == 0) plan.status = s.status;
    if (plan.status == SANE_STATUS_GOOD) return plan;
    if (std::strcmp(call, "open") == 0) plan.at = eStopAt::open;
    if (std::strcmp(call, "start") == 0) plan.at = eStopAt::start;
    if (std::strcmp(call, "read") == 0) plan.at = eStopAt::read;
    return plan;
}

// What the dll backend holds as the device's handle.
struct SDevice {
    SANE_Handle test = nullptr;
    SStopPlan plan;
    long starts = 0;
    long delivered = 0;
};

// A device opens at the resolution given, as a real one opens at a resolution it offers: the test
// backend's own default makes a page of one pixel.
void SetResolution(SANE_Handle test, int dpi)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = g_test.getOptionDescriptor(test, i);
        if (!d) return;
        if (!d->name || std::strcmp(d->name, SANE_NAME_SCAN_RESOLUTION) != 0) continue;
        SANE_Word value = d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : dpi;
        g_test.controlOption(test, i, SANE_ACTION_SET_VALUE, &value, nullptr);
        return;
    }
}

SANE_Handle Inner(SANE_Handle h) { return static_cast<SDevice*>(h)->test; }

}  // namespace

#define STOPPING_ENTRY extern "C" __attribute__((visibility("default")))

STOPPING_ENTRY SANE_Status sane_stopping_init(SANE_Int* version, SANE_Auth_Callback authorize)
{
    if (!LoadTestBackend()) return SANE_STATUS_IO_ERROR;
    return g_test.init(version, authorize);
}

STOPPING_ENTRY void sane_stopping_exit() { g_test.exit(); }

STOPPING_ENTRY SANE_Status sane_stopping_get_devices(const SANE_Device*** list, SANE_Bool localOnly)
{
    return g_test.getDevices(list, localOnly);
}

STOPPING_ENTRY SANE_Status sane_stopping_open(SANE_String_Const name, SANE_Handle* handle)
{
    const SStopPlan plan = ReadPlan();
    if (plan.at == eStopAt::open) return plan.status;
    SANE_Handle test = nullptr;
    const SANE_Status st = g_test.open(name, &test);
    if (st != SANE_STATUS_GOOD) return st;
    SetResolution(test, 50);
    *handle = new SDevice{test, plan};
    return SANE_STATUS_GOOD;
}

STOPPING_ENTRY void sane_stopping_close(SANE_Handle h)
{
    g_test.close(Inner(h));
    delete static_cast<SDevice*>(h);
}

STOPPING_ENTRY const SANE_Option_Descriptor* sane_stopping_get_option_descriptor(SANE_Handle h, SANE_Int option)
{
    return g_test.getOptionDescriptor(Inner(h), option);
}

STOPPING_ENTRY SANE_Status sane_stopping_control_option(SANE_Handle h, SANE_Int option, SANE_Action action,
                                                        void* value, SANE_Int* info)
{
    return g_test.controlOption(Inner(h), option, action, value, info);
}

STOPPING_ENTRY SANE_Status sane_stopping_get_parameters(SANE_Handle h, SANE_Parameters* params)
{
    return g_test.getParameters(Inner(h), params);
}

STOPPING_ENTRY SANE_Status sane_stopping_start(SANE_Handle h)
{
    SDevice& d = *static_cast<SDevice*>(h);
    if (d.plan.at == eStopAt::start && d.starts++ >= d.plan.count) return d.plan.status;
    return g_test.start(d.test);
}

STOPPING_ENTRY SANE_Status sane_stopping_read(SANE_Handle h, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length)
{
    SDevice& d = *static_cast<SDevice*>(h);
    *length = 0;
    if (d.plan.at == eStopAt::read) {
        if (d.delivered >= d.plan.count) return d.plan.status;
        // No read goes past the point of the stop, so that what arrives before it is exact.
        maxLength = SANE_Int(std::min<long>(maxLength, d.plan.count - d.delivered));
    }
    const SANE_Status st = g_test.read(d.test, data, maxLength, length);
    if (st == SANE_STATUS_GOOD) d.delivered += *length;
    return st;
}

STOPPING_ENTRY void sane_stopping_cancel(SANE_Handle h) { g_test.cancel(Inner(h)); }

STOPPING_ENTRY SANE_Status sane_stopping_set_io_mode(SANE_Handle h, SANE_Bool nonBlocking)
{
    return g_test.setIoMode(Inner(h), nonBlocking);
}

STOPPING_ENTRY SANE_Status sane_stopping_get_select_fd(SANE_Handle h, SANE_Int* fd)
{
    return g_test.getSelectFd(Inner(h), fd);
}
