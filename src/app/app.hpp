// One whole program run on a given backend, with the screens each mode
// needs; what main and the screen tests share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/backend.hpp"
#include "engine/report/report.hpp"
#include "shell/program.hpp"
#include "settings/run_settings.hpp"

namespace korvel {

struct AppResult {
    ExitStatus exit;
    int status = 0;  // exit.code()
    int signal = 0;  // exit.signal(): the signal that ended the program, if any
    std::int64_t records = 0;  // what the run converted
    // What the user must read once the terminal is given back (main prints
    // it on stderr): the failure that ended the run, if one did.
    std::optional<Failure> failure;
    // The conversion report of a run that converted, for stderr as well:
    // its short form, every line ending in a line feed.
    std::string report;
    // --check: the report whose findings go to standard output, and the
    // log's name in them.
    std::shared_ptr<const ConversionReport> check_listing;
    std::string check_log;
    // The log as last opened ("-" for standard input; empty if none was).
    std::string log;
    bool report_file_written = false;  // the run wrote its report to --report's file
};

// Without settings: the menu, starting from `menu_settings` (what options
// given with it set). With them: the command-line run they describe.
AppResult run_app(Backend& backend, std::optional<RunSettings> command_line_run,
                  RunSettings menu_settings = {});

// `korvel BASE` ("" is the menu), as the plain command line gives it.
AppResult run_app(Backend& backend, const std::string& base);

}  // namespace korvel
