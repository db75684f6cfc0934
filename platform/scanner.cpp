#include "platform/scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/number_text.h"

namespace platform {

namespace {

// A document is at most this many pixels a side; a scan is cut there as it is read.
constexpr int32_t kMaxSide = 10000;
// Lines read per call of the device.
constexpr SANE_Int kReadChunk = 1 << 16;

std::mutex g_saneLock;
bool g_started = false;
bool g_ready = false;

bool EnsureSane(std::string* error)
{
    std::lock_guard lock(g_saneLock);
    if (!g_started) {
        g_started = true;
        SANE_Int version = 0;
        // SANE stays loaded until EndScanning: every device is closed after its scan, and
        // unloading the backends at exit would only hide what they keep from the leak checker.
        g_ready = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    if (!g_ready && error) *error = sane_strstatus(SANE_STATUS_IO_ERROR);
    return g_ready;
}

// Whatever a driver does to the floating-point state stays in the driver.
class FloatEnvGuard {
public:
    FloatEnvGuard() { std::fegetenv(&m_env); }
    ~FloatEnvGuard() { std::fesetenv(&m_env); }

private:
    std::fenv_t m_env;
};

class DeviceHandle {
public:
    explicit DeviceHandle(SANE_Handle h) : m_h(h) {}
    ~DeviceHandle()
    {
        if (!m_h) return;
        sane_cancel(m_h);
        sane_close(m_h);
    }
    SANE_Handle get() const { return m_h; }

private:
    SANE_Handle m_h;
};

int FindOption(SANE_Handle h, const char* name, const SANE_Option_Descriptor** desc)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d) return -1;
        if (d->name && std::strcmp(d->name, name) == 0) {
            *desc = d;
            return i;
        }
    }
}

void SetOption(SANE_Handle h, const std::string& name, const std::string& value)
{
    const SANE_Option_Descriptor* d = nullptr;
    const int i = FindOption(h, name.c_str(), &d);
    if (i < 0 || !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) return;
    SANE_Int info = 0;
    switch (d->type) {
        case SANE_TYPE_STRING: {
            std::vector<char> buf(size_t(std::max<SANE_Int>(d->size, SANE_Int(value.size() + 1))), 0);
            std::memcpy(buf.data(), value.data(), value.size());
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, buf.data(), &info);
            break;
        }
        case SANE_TYPE_INT:
        case SANE_TYPE_BOOL: {
            if (d->size != SANE_Int(sizeof(SANE_Word))) return;
            SANE_Word w = SANE_Word(std::strtol(value.c_str(), nullptr, 10));
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, &w, &info);
            break;
        }
        case SANE_TYPE_FIXED: {
            if (d->size != SANE_Int(sizeof(SANE_Word))) return;
            double v = 0;
            if (!ReadCNumber(value, v)) v = 0;
            SANE_Word w = SANE_FIX(v);
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, &w, &info);
            break;
        }
        default: break;
    }
}

// The resolution the device is set to, 0 when it has none to tell.
int32_t ReadResolution(SANE_Handle h)
{
    const SANE_Option_Descriptor* d = nullptr;
    const int i = FindOption(h, SANE_NAME_SCAN_RESOLUTION, &d);
    if (i < 0 || d->size != SANE_Int(sizeof(SANE_Word))) return 0;
    SANE_Word w = 0;
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return 0;
    const double v = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    return std::isfinite(v) && v >= 1 && v <= 100000 ? int32_t(std::lround(v)) : 0;
}

// One sample of a line as 8 bits: the high byte of 16-bit samples, a set bit of a 1-bit gray
// line black.
uint8_t Sample(const uint8_t* line, int32_t i, int32_t depth, bool gray)
{
    switch (depth) {
        case 1: {
            const bool set = (line[i >> 3] >> (7 - (i & 7))) & 1;
            return gray ? (set ? 0 : 255) : (set ? 255 : 0);
        }
        case 16: {
            uint16_t v;
            std::memcpy(&v, line + 2 * i, 2);
            return uint8_t(v >> 8);
        }
        default: return line[i];
    }
}

// A scan that ends before its image is whole gives none. A device that called it off (its cancel
// button, or its user in its own dialog) acquired nothing and has nothing to report; any other
// status is the device's word for what went wrong. False, for the caller to return.
bool ScanEnded(SANE_Status st, SScanImage& out, std::string& error)
{
    out = SScanImage();
    if (st == SANE_STATUS_CANCELLED) error.clear();
    else error = sane_strstatus(st);
    return false;
}

}  // namespace

std::vector<SScanDevice> ScanDevices(std::string* error)
{
    std::vector<SScanDevice> out;
    if (!EnsureSane(error)) return out;
    FloatEnvGuard fe;
    const SANE_Device** list = nullptr;
    const SANE_Status st = sane_get_devices(&list, SANE_FALSE);
    if (st != SANE_STATUS_GOOD) {
        if (error) *error = sane_strstatus(st);
        return out;
    }
    for (int i = 0; list && list[i]; ++i) {
        const SANE_Device* d = list[i];
        out.push_back({d->name ? d->name : "", d->vendor ? d->vendor : "", d->model ? d->model : "",
                       d->type ? d->type : ""});
    }
    return out;
}

void EndScanning()
{
    std::lock_guard lock(g_saneLock);
    if (g_started && g_ready) {
        FloatEnvGuard fe;
        sane_exit();
    }
    g_started = g_ready = false;
}

bool AcquireScan(const std::string& device, const std::map<std::string, std::string>& options, SScanImage& out,
                 std::string& error)
{
    out = SScanImage();
    error.clear();
    if (!EnsureSane(&error)) return false;
    FloatEnvGuard fe;
    SANE_Handle raw = nullptr;
    SANE_Status st = sane_open(device.c_str(), &raw);
    if (st != SANE_STATUS_GOOD) return ScanEnded(st, out, error);
    DeviceHandle h(raw);
    for (const auto& [name, value] : options) SetOption(h.get(), name, value);

    // One image: the frames of one start, up to the last. A device that would go on to the next
    // sheet is cancelled when the handle closes. A later frame that does not start ends the scan
    // as the first would: without it the image lacks its colour.
    std::vector<uint8_t> line;
    bool haveFrame = false;
    for (;;) {
        st = sane_start(h.get());
        if (st != SANE_STATUS_GOOD) return ScanEnded(st, out, error);
        SANE_Parameters p{};
        if (sane_get_parameters(h.get(), &p) != SANE_STATUS_GOOD || p.pixels_per_line <= 0 ||
            p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
            return ScanEnded(SANE_STATUS_INVAL, out, error);
        const bool gray = p.format == SANE_FRAME_GRAY;
        const bool rgb = p.format == SANE_FRAME_RGB;
        const int channel = p.format == SANE_FRAME_RED ? 2 : p.format == SANE_FRAME_GREEN ? 1 : 0;
        const int32_t width = std::min<int32_t>(p.pixels_per_line, kMaxSide);
        if (rgb && p.bytes_per_line < int64_t(p.pixels_per_line) * 3 * std::max(1, p.depth / 8))
            return ScanEnded(SANE_STATUS_INVAL, out, error);
        if (!haveFrame) {
            out.width = width;
            // Opaque white until the frames arrive.
            out.pixels.clear();
        } else if (width != out.width) {
            return ScanEnded(SANE_STATUS_INVAL, out, error);
        }
        line.assign(size_t(p.bytes_per_line), 0);
        size_t filled = 0;
        int32_t y = 0;
        std::vector<uint8_t> chunk(static_cast<size_t>(kReadChunk));
        for (;;) {
            SANE_Int n = 0;
            st = sane_read(h.get(), chunk.data(), kReadChunk, &n);
            // A frame that ends early with EOF is what the device scanned, and is kept; a scan
            // called off partway is not an image.
            if (st == SANE_STATUS_EOF) break;
            if (st != SANE_STATUS_GOOD) return ScanEnded(st, out, error);
            for (SANE_Int k = 0; k < n;) {
                const size_t take = std::min(size_t(n - k), line.size() - filled);
                std::memcpy(line.data() + filled, chunk.data() + k, take);
                filled += take;
                k += SANE_Int(take);
                if (filled < line.size()) continue;
                filled = 0;
                if (y >= kMaxSide) continue;
                if (size_t(y + 1) * size_t(width) > out.pixels.size())
                    out.pixels.resize(size_t(y + 1) * size_t(width), 0xFFFFFFFFu);
                uint32_t* row = out.pixels.data() + size_t(y) * size_t(width);
                for (int32_t x = 0; x < width; ++x) {
                    uint32_t& px = row[x];
                    if (gray) {
                        const uint8_t v = Sample(line.data(), x, p.depth, true);
                        px = 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | v;
                    } else if (rgb) {
                        const uint8_t r = Sample(line.data(), 3 * x, p.depth, false);
                        const uint8_t g = Sample(line.data(), 3 * x + 1, p.depth, false);
                        const uint8_t b = Sample(line.data(), 3 * x + 2, p.depth, false);
                        px = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
                    } else {
                        const uint8_t v = Sample(line.data(), x, p.depth, false);
                        px = (px & ~(0xFFu << (8 * channel))) | uint32_t(v) << (8 * channel);
                    }
                }
                ++y;
            }
        }
        out.height = std::max(out.height, y);
        haveFrame = true;
        if (p.last_frame) break;
    }
    if (out.width <= 0 || out.height <= 0) {
        out = SScanImage();
        return false;
    }
    out.pixels.resize(size_t(out.width) * size_t(out.height), 0xFFFFFFFFu);
    out.dpi = ReadResolution(h.get());
    return true;
}

namespace {

using SetCancelType = int (*)(int, int*);

// The C library's own call, looked up once as the program loads. dlsym takes the dynamic loader's
// lock: looked up at the first call instead, a driver thread asking while another thread loads a
// driver or runs a library's initialiser would wait on that lock with it.
std::atomic<SetCancelType> g_setCancelType{nullptr};
std::atomic<bool> g_setCancelTypeLookedUp{false};

SetCancelType LookUpSetCancelType()
{
    const auto found = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    g_setCancelType.store(found);
    g_setCancelTypeLookedUp.store(true);
    return found;
}

// Before main and before the program's other initialisers: no thread of ours and no driver exists.
__attribute__((constructor(101))) void LookUpSetCancelTypeAtStart() { LookUpSetCancelType(); }

}  // namespace

std::string ScannerStartProblem()
{
    if (g_setCancelType.load()) return {};
    return "the C library's pthread_setcanceltype was not found: a scanner driver's threads cannot change how they "
           "are cancelled";
}

}  // namespace platform

// SANE's thread helper gives a driver's reader thread asynchronous cancellation and cancels it as
// each pass ends, often while that thread is still freeing its buffer. A cancel that strikes inside
// the allocator leaves its lock held, and the thread's own exit then waits on it for ever, as does
// the join in the driver: the scan never returns. Asynchronous cancellation is sound only in code
// that calls nothing, so every thread of the program keeps deferred cancellation: a reader then
// stops at its next blocking call, or ends on its own once its pipe is closed. The build exports
// this definition, so that the drivers' libraries, loaded later, bind to it.
extern "C" int pthread_setcanceltype(int type, int* oldtype)
{
    // Only a library initialised before the program itself can call before the look-up, on the
    // one thread that is loading it.
    const platform::SetCancelType next = platform::g_setCancelTypeLookedUp.load() ? platform::g_setCancelType.load()
                                                                                  : platform::LookUpSetCancelType();
    if (!next) return ENOSYS;
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}
