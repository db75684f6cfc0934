// Captions of copied layers: "name - copy", then "name - copy(2)", "(3)" and so on, always the
// smallest number not in use, counted from the name of the layer first copied.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/layer_mngr.h"
#include "base/resource_strings.h"

namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

class CRegex {
public:
    explicit CRegex(const std::string& pattern)
    {
        int err = 0;
        PCRE2_SIZE off = 0;
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &err, &off,
                                  nullptr));
        if (code_) match_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    }
    bool valid() const { return code_ && match_; }

    // Searches subject; true when found.
    bool find(const std::string& subject)
    {
        if (!valid()) return false;
        subject_ = &subject;
        return pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                           match_.get(), nullptr) >= 0;
    }
    // The named group of the last successful find.
    std::optional<std::string> group(const char* name) const
    {
        const int n = pcre2_substring_number_from_name(code_.get(), reinterpret_cast<PCRE2_SPTR>(name));
        if (n < 0) return std::nullopt;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match_.get());
        if (ov[2 * n] == PCRE2_UNSET) return std::nullopt;
        return subject_->substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
    }

private:
    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_data, MatchFree> match_;
    const std::string* subject_ = nullptr;
};

// Every ASCII character other than a letter, digit or underscore is escaped, so a caption stands
// for itself inside a pattern whatever it holds; other characters are literal in PCRE2 anyway.
std::string EscapeForPattern(const std::string& s)
{
    std::string out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool word = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (c < 0x80 && !word) {
            if (c == 0) {
                out += "\\x{0}";
                continue;
            }
            out.push_back('\\');
        }
        out.push_back(ch);
    }
    return out;
}

// Length in bytes of the UTF-8 sequence that starts s (1 for anything malformed).
size_t FirstCharBytes(const std::string& s)
{
    if (s.empty()) return 0;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(n, s.size());
}

}  // namespace

std::string CLayerMngr::GetCopyCaption(int32_t AIndex) const
{
    if (list_.empty()) return {};
    AIndex = std::clamp(AIndex, 0, getMaxIndex());
    const std::string word = LoadResString(rsCopy);
    const std::string sep = " - ";
    const std::string eword = EscapeForPattern(word);
    const std::string numbered = "(\\((?<value>[1-9]\\d*)\\))$";

    std::string base = list_[size_t(AIndex)]->Caption();
    {
        CRegex a("(?<layer>.*)( - " + eword + ")$");
        CRegex b("(?<layer>.*)( - " + eword + ")" + numbered);
        if (a.find(base)) {
            base = a.group("layer").value_or(base);
        } else if (b.find(base)) {
            base = b.group("layer").value_or(base);
        }
    }

    const std::string ebase = EscapeForPattern(base);
    CRegex p(ebase + " - " + eword + "$");
    CRegex q(ebase + " - " + eword + numbered);
    std::vector<long long> used;
    bool plainUsed = false;
    const size_t firstLen = FirstCharBytes(base);
    for (const auto& ld : list_) {
        const std::string& cap = ld->Caption();
        if (cap.size() < base.size() || cap.compare(0, firstLen, base, 0, firstLen) != 0) continue;
        if (!plainUsed && p.find(cap)) {
            used.push_back(1);
            plainUsed = true;
        }
        if (q.find(cap)) {
            const std::string v = q.group("value").value_or("0");
            // Numbers too long to matter are counted as taken by nobody.
            if (v.size() <= 9) used.push_back(std::stoll(v));
        }
    }
    std::sort(used.begin(), used.end());
    long long n = 1;
    for (long long u : used) {
        if (u == n)
            ++n;
        else if (u > n)
            break;
    }
    if (n == 1) return base + sep + word;
    return base + sep + word + "(" + std::to_string(n) + ")";
}
