/*
 * Turns the program's arguments into one TCommandLineState. Each non-empty argument is either a
 * path, added to Files in order, or a switch, whose letters pick the fields to set and whose text
 * after an optional colon becomes a path or a number. Switches are handled left to right, so a
 * later one overrides an earlier one that sets the same field. Nothing here ends the pass early:
 * an unknown switch warns, and a malformed number keeps the value already there.
 */
#include "base/command_line.h"

#include "base/warning.h"

#include <charconv>

#include "base/ascii_text.h"

namespace {

// The value after a switch's letters and an optional ":".
std::string ValueAfter(const std::string& sw, size_t letters)
{
    // sw begins with the matched letters, so substr cannot go out of range. Only one colon is
    // dropped: "jpg:85" and "jpg85" both give "85".
    std::string rest = sw.substr(letters);
    if (!rest.empty() && rest[0] == ':')
        rest.erase(0, 1);
    return rest;
}

// A number that does not parse leaves the default in place.
template <class T>
void ParseNumber(const std::string& text, T& out)
{
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: "85x" stops early and is refused, as is an empty text, so
    // a plain -jpg leaves the quality at 75.
    if (ec == std::errc() && end == text.data() + text.size())
        out = v;
}

}  // namespace

TCommandLineState& CommandLine()
{
    static TCommandLineState state;
    return state;
}

bool IsSwitch(const std::string& arg, std::string& sw)
{
    if (arg.empty() || arg[0] != '-')
        return false;
    sw = arg.substr(1);
    return true;
}

void ParseCommandLineArgs(const std::vector<std::string>& args, TCommandLineState& state)
{
    for (const std::string& arg : args) {
        if (arg == "--help") {
            state.Help = true;
            continue;
        }
        std::string sw;
        if (!IsSwitch(arg, sw)) {
            if (!arg.empty())
                state.Files.push_back(arg);
            continue;
        }
        // Letters match in either case, but values are cut from sw rather than key so that a
        // folder name keeps its capitals.
        const std::string key = AsciiLowered(sw);
        // The one-letter tests come last because they look at the first letter alone: "txt" would
        // otherwise be taken as -t with the value "xt".
        if (key == "render") {
            state.RenderMode = true;
            state.ViewerMode = false;
        } else if (key == "viewer") {
            state.RenderMode = true;
            state.ViewerMode = true;
        } else if (key.rfind("bmp", 0) == 0) {
            state.RenderOutBmp = 1;
        } else if (key.rfind("jpg", 0) == 0) {
            state.RenderOutJpeg = 1;
            ParseNumber(ValueAfter(sw, 3), state.RenderJpegQuality);
        } else if (key.rfind("png", 0) == 0) {
            state.RenderOutPng = 1;
        } else if (key.rfind("txt", 0) == 0) {
            state.RenderOutTxt = 1;
        } else if (key.rfind('o', 0) == 0) {
            state.RenderOutputPath = ValueAfter(sw, 1);
        } else if (key.rfind('t', 0) == 0) {
            const std::string v = ValueAfter(sw, 1);
            if (v.empty())
                state.RenderWaitSeconds = 10;
            else
                ParseNumber(v, state.RenderWaitSeconds);
        } else if (key.rfind('w', 0) == 0) {
            ParseNumber(ValueAfter(sw, 1), state.RenderReportWindow);
        } else {
            ShowWarningMessage("unknown command line switch!\r    arg = " + arg);
        }
    }
}

const char* CommandLineHelpText()
{
    return "usage: kestrova -render|-viewer [switches] recording.ke5\n"
           "  -render        play the recording unattended, write the outputs asked for and a protected copy\n"
           "  -viewer        play the recording for watching; no protected copy\n"
           "  -png           write the picture as PNG\n"
           "  -bmp           write the picture as BMP\n"
           "  -jpg[:N]       write the picture as JPEG of quality N (default 75)\n"
           "  -txt           write the number of played events by kind\n"
           "  -o:FOLDER      write the outputs into FOLDER (default: the recording's folder)\n"
           "  -t[:N]         viewer mode: wait N seconds before ending (default 10)\n"
           "  -w:NAME        send the outcome code to the local socket NAME\n"
           "  --help         show this list\n";
}
