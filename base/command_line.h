// The command line: switches for the unattended render and viewer modes and the paths to open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TCommandLineState {
    bool RenderMode = false;
    bool ViewerMode = false;
    int32_t RenderOutBmp = -1;  // an output counts only when greater than 0
    int32_t RenderOutJpeg = -1;
    int32_t RenderJpegQuality = 75;
    int32_t RenderOutPng = -1;
    int32_t RenderOutTxt = -1;
    std::string RenderOutputPath;
    int32_t RenderWaitSeconds = 0;
    int64_t RenderReportWindow = 0;
    std::vector<std::string> Files;  // arguments that are not switches, in order
    bool Help = false;               // "--help": list the switches and end
};

// The program's state, written once by ParseCommandLine.
TCommandLineState& CommandLine();

// True when the argument begins with "-"; sw is then the rest. On this system "/" begins a path.
bool IsSwitch(const std::string& arg, std::string& sw);

// Pass over the arguments (without the program name). Unknown switches raise the warning
// "unknown command line switch!\r    arg = %s" and parsing goes on.
void ParseCommandLineArgs(const std::vector<std::string>& args, TCommandLineState& state);

// The switches, one line each, for "--help".
const char* CommandLineHelpText();
