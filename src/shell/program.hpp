// The program's state across a run and the operations of the control flow:
// the top, the command-line run, the run, the restart.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "engine/run/loop.hpp"
#include "engine/run/files.hpp"
#include "shell/run_settings.hpp"

namespace korvel {

inline constexpr const char* kProgramTitle = "KORVEL v. " KORVEL_VERSION;
inline constexpr const char* kProgramPurpose = "MIRA LOG (.dat) to ADIF (.adi) conversion utility";
inline constexpr const char* kCopyrightLine = "Copyright (C) 2026 The KORVEL developers";

class ConversionReport;

// Thrown to go back to the top; caught by the top loop, so a restart never
// grows the stack.
struct RestartRequest {};

// What ended a run with a report: the file and the system's reason, for the
// line that tells a script after the screen is given back. An empty file: a
// failure that names none.
struct Failure {
    std::string file;
    std::string reason;
    std::string other = {};  // a second file the failure names, after the reason
};

class Program {
  public:
    // One pass through the menu and the screens the chosen mode needs; the
    // top of the program supplies it, so that this layer knows no screen.
    using MenuPass = std::function<void(Program&)>;

    // Without settings the top shows the menu, which starts from
    // `menu_settings` (the options given with it); with them it converts at
    // once (the command-line run).
    Program(Console& console, MenuPass menu_pass, std::optional<RunSettings> command_line_run,
            RunSettings menu_settings = {});

    // The top loop: runs until the program ends (by ProgramEnd).
    [[noreturn]] void run_top_loop();

    // Operations the screens use.
    void open_input();
    void create_output();
    void reopen_input() { open_input(); }
    void close_input() { input_.reset(); }
    void close_all();
    [[noreturn]] void run();
    [[noreturn]] void restart() { throw RestartRequest{}; }
    [[noreturn]] void file_not_found_report();
    // The same report, remembering why for the line on stderr.
    [[noreturn]] void file_not_found_report(Failure why);
    // After a screen's own report: the program ends with status 1.
    [[noreturn]] void end_after_report(Failure why);

    InputFile* input() { return input_.get(); }
    ExchangeSettings exchange_settings() const;

    Console& console() { return con_; }
    RunSettings& settings() { return settings_; }
    // The file-not-found guard: while on, any failure ends in that report.
    void set_guard(bool on) { guard_ = on; }
    // The input file as last opened.
    const std::string& input_path() const { return input_path_; }
    const std::optional<Failure>& failure() const { return failure_; }
    // The conversion report of the run, for stderr once the terminal is back.
    const std::string& report() const { return report_; }

  private:
    void top();
    void command_line_run();
    [[noreturn]] void report(const IoError& e);
    void keep_report(const ConversionReport& report);

    Console& con_;
    RunSettings settings_;
    std::int64_t qso_counter_ = 1;
    bool guard_ = false;
    std::string input_path_;
    std::string output_path_;
    MenuPass menu_pass_;
    bool command_line_run_;
    std::optional<Failure> failure_;
    std::string report_;
    bool input_lower_case_ = false;  // the input was found as ".dat"
    bool input_is_stdin_ = false;
    std::unique_ptr<InputFile> input_;
    std::unique_ptr<OutputFile> output_;
};

}  // namespace korvel
