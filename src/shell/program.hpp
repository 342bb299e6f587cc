// The program's state across a run and the operations of the control flow:
// the top, the command-line run, the run, the restart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "convert/conversion.hpp"
#include "convert/file_io.hpp"

namespace korvel {

inline constexpr const char* kProgramTitle = "KORVEL v. 1.6";
inline constexpr const char* kProgramPurpose = "MIRA LOG (.dat) to ADIF (.adi) conversion utility";
inline constexpr const char* kCopyrightLine = "Copyright (C) 2026 The KORVEL developers";

// A chosen column as typed: the positions keep their fraction until a cut
// rounds them.
struct ChosenColumn {
    Number start;
    Number length;
    std::string tag;  // "<age:" ...

    // The whole start position and length a cut takes, halves to even.
    ExtraColumn rounded() const {
        return ExtraColumn{static_cast<long>(start.round_half_even()),
                           static_cast<long>(length.round_half_even()), tag};
    }
};

// The operator's answers and what the run needs; survives a restart except
// for the mode and the input base name.
struct RunSettings {
    std::string mode;        // the menu's token, "" in the command-line run
    std::string input_base;  // bytes for the file system
    std::string output_base;
    std::string input_base_shown;  // the same names as the screen shows them
    std::string output_base_shown;
    std::string contest_id;
    int contest_id_length = 0;
    std::string additional_comment;
    Number comment_column;
    ChosenColumn column1;
    ChosenColumn column2;
    bool second_column = false;
    std::uint64_t input_size = 0;
};

// Thrown to go back to the top; caught by the top loop, so a restart never
// grows the stack.
struct RestartRequest {};

class Program {
  public:
    Program(Console& console, std::string command_line);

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

    InputFile* input() { return input_.get(); }
    ExchangeSettings exchange_settings() const;

    Console& con;
    RunSettings settings;
    std::string command_line;
    std::int64_t qso_counter = 1;
    bool guard = false;  // the file-not-found guard
    std::string input_path;
    std::string output_path;

  private:
    void top();
    void command_line_run();
    [[noreturn]] void report(const IoError& e);

    bool input_lower_case_ = false;  // the input was found as ".dat"
    std::unique_ptr<InputFile> input_;
    std::unique_ptr<OutputFile> output_;
};

// The command-line text: the arguments joined by single spaces, leading spaces removed.
std::string command_line_text(int argc, char** argv);

}  // namespace korvel
