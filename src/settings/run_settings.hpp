// The record of a run: filled by the menu's questions or by the command
// line's options, consumed by the one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/number.hpp"
#include "engine/forms/cabrillo.hpp"
#include "engine/conversion_mode.hpp"
#include "engine/forms/record_writer.hpp"

namespace korvel {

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

// Survives a restart except for the mode and the input base name.
struct RunSettings {
    Mode mode = Mode::automatic;  // the menu's choice, or what the options name
    std::string input_base;       // bytes for the file system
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

    // The command line names files whole: "-" is standard input (output), a
    // ".dat" (".adi") typed in any case is not added again, any other name
    // is a base name. Empty: the files come from the base names above, as
    // the menu's questions give them; an empty output name follows the input.
    std::string input_name;
    std::string output_name;

    // What the options add to any run, the menu's too: the form of the
    // output, and what becomes of the conversion report.
    WriterOptions form;  // --adif3, the station fields
    // --cabrillo: the Cabrillo log BASE.LOG in the ADIF's place.
    std::optional<CabrilloOptions> cabrillo;
    bool check_only = false;     // --check: read the log and report, write nothing
    bool strict = false;         // --strict: a refused record ends the run as refused
    bool report_counts = false;  // -q: of the report only its counts
    std::string report_file;     // --report: the whole report goes there
    // Several logs on one command line share the report file: each log's
    // report stands under its name, and the logs after the first that
    // wrote one add theirs at its end.
    bool report_names_log = false;
    bool report_appends = false;
    // How a file name is shown in the report's lines, quoted for a terminal
    // (the shown name as it is when not set).
    std::string (*quote_name)(std::string_view name) = nullptr;
    // The options that shape the report, as words for a shell, for the line
    // that says which command lists every finding ("korvel --check --adif3").
    std::string check_options;
};

}  // namespace korvel
