// The program's state across a run and the operations the top of the
// program is made of: the top's resets, the files, the run, the reports.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "io/files.hpp"
#include "engine/run/loop.hpp"
#include "shell/exit_status.hpp"
#include "settings/run_settings.hpp"

namespace korvel {

inline constexpr const char* kProgramTitle = "KORVEL v. " KORVEL_VERSION;
inline constexpr const char* kProgramPurpose = "MIRA LOG (.dat) to ADIF (.adi) conversion utility";
inline constexpr const char* kCopyrightLine = "Copyright (C) 2026 The KORVEL developers";

class ConversionReport;

// What ended a run with a report: the file and the system's reason, for the
// line that tells a script after the screen is given back. An empty file: a
// failure that names none.
struct Failure {
    std::string file;
    std::string reason;
    std::string other = {};  // a second file the failure names, after the reason
};

// The program's files, QSO counter and run settings, and the operations of
// the control flow that act on them. The top of the program (app/) decides
// which come when. Each returns; a file that fails throws its IoError.
class Program {
  public:
    // Without settings the top shows the menu, which starts from
    // `menu_settings` (the options given with it); with them it converts at
    // once (the command-line run).
    Program(Console& console, std::optional<RunSettings> command_line_run,
            RunSettings menu_settings = {});

    bool command_line_run() const { return command_line_run_; }

    // The top: the function-key line and strings, the QSO counter, the
    // colours, and (for the menu) the mode and input base name reset.
    void top();

    void open_input();
    void create_output();
    void reopen_input() { open_input(); }
    void close_input() { input_.reset(); }
    void close_all();
    // Converts the open input into the open output and writes the summary
    // line; returns how the run ended. A signal that came while it ran ends
    // it as interrupted, whatever came after the signal (the end of the
    // log, the last write, the report), the output holding whole records.
    ExitStatus run();

    // The reports that end the program; each returns the exit status.
    // The file-not-found report, remembering why for the line on stderr.
    ExitStatus file_not_found_report(Failure why);
    // After a screen's own report.
    ExitStatus end_after_report(Failure why);
    // A failure's report: the file-not-found report while the guard is on,
    // else the console's run-time error report.
    ExitStatus report(const IoError& e);

    ExchangeSettings exchange_settings() const;

    Console& console() { return con_; }
    RunSettings& settings() { return settings_; }
    // The file-not-found guard: while on, any failure ends in that report.
    void set_guard(bool on) { guard_ = on; }
    // The input file as last opened.
    const std::string& input_path() const { return input_path_; }
    // The file a failure now concerns: the output once it is open, else the log.
    const std::string& file_in_hand() const { return output_ ? output_path_ : input_path_; }
    const std::optional<Failure>& failure() const { return failure_; }
    // The records the run converted (and its output holds).
    std::int64_t records() const { return qso_counter_ - 1; }
    // The conversion report of the run, for stderr once the terminal is back.
    const std::string& report() const { return report_; }
    // --check: the report whose findings go to standard output once the
    // terminal is back, under the log's name (null otherwise).
    const std::shared_ptr<const ConversionReport>& check_listing() const { return check_listing_; }
    const std::string& check_log() const { return check_log_; }
    // Whether this run wrote its report to the --report file.
    bool report_file_written() const { return report_file_written_; }

  private:
    ExitStatus file_not_found_report();
    // The end of a run that a signal stopped, with the line that says what
    // its output holds.
    ExitStatus interrupted(int signal);
    void keep_report(const std::shared_ptr<ConversionReport>& report);
    std::string shown_log_name() const;

    Console& con_;
    RunSettings settings_;
    std::int64_t qso_counter_ = 1;
    bool guard_ = false;
    std::string input_path_;
    std::string output_path_;
    bool command_line_run_;
    std::optional<Failure> failure_;
    std::string report_;
    std::shared_ptr<const ConversionReport> check_listing_;
    std::string check_log_;
    bool report_file_written_ = false;
    bool input_lower_case_ = false;  // the input was found as ".dat"
    bool input_is_stdin_ = false;
    std::unique_ptr<InputFile> input_;
    std::unique_ptr<OutputFile> output_;
};

}  // namespace korvel
