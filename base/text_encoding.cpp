#include "base/text_encoding.h"

#include <cerrno>
#include <iconv.h>

namespace {

// Converts n bytes from one encoding to another. Input that does not decode costs `unit` bytes
// (0: one UTF-8 character) and puts `replacement` into the output; an incomplete sequence at the
// end is dropped.
// Opening a conversion loads its tables, which costs far more than converting a name, so each
// thread keeps the four it uses open. Each call starts from the initial shift state.
class CConverter {
public:
    CConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~CConverter()
    {
        if (cd_ != iconv_t(-1)) iconv_close(cd_);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

std::vector<uint8_t> Convert(const CConverter& conv, const uint8_t* p, size_t n, size_t unit,
                             const std::vector<uint8_t>& replacement)
{
    std::vector<uint8_t> out;
    const iconv_t cd = conv.get();
    if (n == 0 || cd == iconv_t(-1)) return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(n * 4 + 16);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
    size_t inLeft = n;
    size_t done = 0;
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(out.data() + done);
        size_t dstLeft = out.size() - done;
        const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        done = out.size() - dstLeft;
        if (r != size_t(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ) {
            size_t skip = unit;
            if (skip == 0) {  // one UTF-8 character, as long as its lead byte says
                const uint8_t lead = uint8_t(*in);
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            }
            if (skip > inLeft) skip = inLeft;
            in += skip;
            inLeft -= skip;
            out.resize(done);
            out.insert(out.end(), replacement.begin(), replacement.end());
            done = out.size();
            out.resize(done + inLeft * 4 + 16);
        } else {
            break;  // EINVAL: the input ends inside a character
        }
    }
    out.resize(done);
    return out;
}

const std::vector<uint8_t> kUtf8Replacement{0xEF, 0xBF, 0xBD};

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

std::string Utf16LEToUtf8(const uint8_t* p, size_t n)
{
    size_t len = 0;
    while (len + 1 < n && (p[len] | p[len + 1]) != 0) len += 2;
    thread_local const CConverter conv("UTF-8", "UTF-16LE");
    return AsString(Convert(conv, p, len, 2, kUtf8Replacement));
}

std::vector<uint8_t> Utf8ToUtf16LE(const std::string& utf8)
{
    thread_local const CConverter conv("UTF-16LE", "UTF-8");
    return Convert(conv, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), 0,
                   {0xFD, 0xFF});
}

std::string Cp932ToUtf8(const uint8_t* p, size_t n)
{
    size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    thread_local const CConverter conv("UTF-8", "CP932");
    return AsString(Convert(conv, p, len, 1, kUtf8Replacement));
}

std::vector<uint8_t> Utf8ToCp932(const std::string& utf8)
{
    // A character CP932 lacks makes iconv stop at it in the same way as undecodable input.
    thread_local const CConverter conv("CP932", "UTF-8");
    return Convert(conv, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), 0, {'?'});
}
