// The top of the program: a small state machine whose steps return where the
// program goes next. It picks the screens of the chosen mode, so that the
// shell knows none of them, and puts the screens' answers into the run
// settings. Every end is a step's result: a quit, a failure's report, or a
// signal that stopped the program.
#include "app/app.hpp"

#include <cerrno>
#include <exception>
#include <new>
#include <utility>
#include <variant>

#include "app/quoting.hpp"
#include "columns/column_selection.hpp"
#include "help/help_viewer.hpp"
#include "shell/main_menu.hpp"
#include "shell/run_setup.hpp"

namespace korvel {

namespace {

// Where the program is. Each step acts and returns the next state.
struct Top {};             // the start, and the start over after a restart
struct CommandLineRun {};  // the files the command line names, then the run
struct Menu {};
struct Help {};
struct Questions {  // the mode's questions and the file questions
    Mode mode;
};
struct Columns {};  // the selection screen of the extra-column modes
struct Run {};      // the input read again, then the run
struct Restart {};  // every file closed, then the top
struct Quit {       // the program ends with this status
    ExitStatus status;
};
using State = std::variant<Top, CommandLineRun, Menu, Help, Questions, Columns, Run, Restart, Quit>;

bool has_columns(Mode mode) {
    return mode == Mode::extra_column || mode == Mode::extra_column_comment;
}

State step(Program& p, Top) {
    p.top();
    if (p.command_line_run()) return CommandLineRun{};
    return Menu{};
}

State step(Program& p, CommandLineRun) {
    // The input is opened first, so that a missing log leaves no output.
    p.open_input();
    p.create_output();
    p.console().clear_screen();
    return Quit{p.run()};
}

State step(Program& p, Menu) {
    const MenuChoice choice = show_main_menu(p.console());
    switch (choice.action) {
        case MenuChoice::Action::quit:
            return Quit{ExitStatus::done()};
        case MenuChoice::Action::help:
            return Help{};
        case MenuChoice::Action::convert:
            break;
    }
    p.settings().mode = choice.mode;
    return Questions{choice.mode};
}

State step(Program& p, Help) {
    p.close_all();
    const HelpEnd end = show_help(p.console(), "korvel.hlp", 1);
    if (end.failed) {
        const std::string reason = end.elsewhere.empty() ? end.reason
                                                         : help_not_found_reason(
                                                               end.reason, end.elsewhere,
                                                               end.korvel_help_set);
        return Quit{p.end_after_report(Failure{end.file, reason})};
    }
    return Restart{};
}

void put_answers(RunSettings& s, ModeAnswers answers) {
    if (answers.contest_id) {
        s.contest_id = std::move(*answers.contest_id);
        s.contest_id_length = static_cast<int>(s.contest_id.size());
    }
    if (answers.additional_comment) s.additional_comment = std::move(*answers.additional_comment);
    if (answers.comment_column) s.comment_column = *answers.comment_column;
}

State step(Program& p, Questions q) {
    Console& con = p.console();
    RunSettings& s = p.settings();
    put_answers(s, mode_questions(con, q.mode));

    con.end_line();
    p.set_guard(true);
    Console::TypedAnswer input = input_name_question(con);
    // An empty name means quit; no file is opened for it.
    if (input.bytes.empty()) return Quit{p.file_not_found_report({"", "no input file name given"})};
    s.input_base = std::move(input.bytes);
    s.input_base_shown = std::move(input.cells);
    p.open_input();
    Console::TypedAnswer output = output_name_question(con);
    s.output_base = std::move(output.bytes);
    s.output_base_shown = std::move(output.cells);
    p.create_output();
    con.clear_screen();
    if (has_columns(q.mode)) return Columns{};
    return Run{};
}

State step(Program& p, Columns) {
    p.close_input();
    const std::string log = p.input_path();
    RunSettings& s = p.settings();
    const ColumnSelection selection = column_selection(
        p.console(), log, {s.additional_comment, s.comment_column}, [&p] { p.set_guard(false); });
    switch (selection.end) {
        case SelectionEnd::chosen:
            break;
        case SelectionEnd::restart:
            return Restart{};
        case SelectionEnd::log_too_short:
            // Running out of lines is a read failure, and the guard is still on.
            return Quit{p.file_not_found_report(Failure{log, "fewer than 14 lines"})};
    }
    s.column1 = selection.columns.first;
    s.second_column = selection.columns.second.has_value();
    if (s.second_column) s.column2 = *selection.columns.second;
    return Run{};
}

State step(Program& p, Run) {
    p.reopen_input();
    return Quit{p.run()};
}

State step(Program& p, Restart) {
    p.close_all();
    return Top{};
}

State step(Program&, Quit q) {
    return q;
}

// Runs the steps until one quits; returns the exit status. A failure of a
// file ends in its report, which a step of its own would only repeat; a
// signal noticed while a screen waits ends the program where it is.
ExitStatus run_steps(Program& p) {
    State state = Top{};
    for (;;) {
        if (const Quit* quit = std::get_if<Quit>(&state)) {
            p.console().end_program();
            return quit->status;
        }
        try {
            state = std::visit([&p](auto s) { return step(p, s); }, state);
        } catch (const IoError& e) {
            state = Quit{p.report(e)};
        } catch (const std::bad_alloc&) {
            state = Quit{p.report(IoError(kOutOfMemory, p.file_in_hand(), ENOMEM))};
        } catch (const Interrupted& i) {
            return ExitStatus::interrupted(i.signal);
        }
    }
}

}  // namespace

AppResult run_app(Backend& backend, std::optional<RunSettings> command_line_run,
                  RunSettings menu_settings) {
    // The report's lines name the log as every message does.
    if (command_line_run) command_line_run->quote_name = &quote_name;
    menu_settings.quote_name = &quote_name;
    Console con(backend);
    Program program(con, std::move(command_line_run), std::move(menu_settings));
    AppResult result;
    try {
        result.exit = run_steps(program);
    } catch (...) {
        // Nothing should get here; the files are closed and the last screen
        // stays readable all the same.
        program.close_all();
        backend.finish(con.screen());
        throw;
    }
    program.close_all();
    backend.finish(con.screen());
    result.status = result.exit.code();
    result.signal = result.exit.signal();
    result.records = program.records();
    if (result.status != 0) result.failure = program.failure();
    result.report = program.report();
    result.check_listing = program.check_listing();
    result.check_log = program.check_log();
    result.log = program.input_path();
    result.report_file_written = program.report_file_written();
    return result;
}

AppResult run_app(Backend& backend, const std::string& base) {
    if (base.empty()) return run_app(backend, std::nullopt);
    RunSettings settings;
    settings.input_name = base;
    return run_app(backend, std::move(settings));
}

}  // namespace korvel
