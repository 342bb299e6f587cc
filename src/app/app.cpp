// The top of the program: it picks the screens of the chosen mode, so that
// the shell knows none of them.
#include "app/app.hpp"

#include <exception>

#include "columns/column_selection.hpp"
#include "help/help_viewer.hpp"
#include "shell/main_menu.hpp"
#include "shell/run_setup.hpp"

namespace korvel {

namespace {

void menu_pass(Program& program) {
    const std::string key = show_main_menu(program.console());
    program.settings().mode = key;
    if (key == "|") {
        program.close_all();
        const HelpEnd end = show_help(program.console(), "korvel.hlp", 1);
        if (end.failed) program.end_after_report(Failure{end.file, end.reason});
        program.restart();
    }
    if (key != "^") mode_questions(program);
    file_questions(program);
    if (key == "^" || key == "=") {
        program.close_input();
        const std::string log = program.input_path();
        switch (column_selection(program.console(), log, program.settings(),
                                 [&program] { program.set_guard(false); })) {
            case SelectionEnd::chosen:
                break;
            case SelectionEnd::restart:
                program.restart();
            case SelectionEnd::log_too_short:
                // Running out of lines is a read failure, and the guard is still on.
                program.file_not_found_report(Failure{log, "fewer than 14 lines"});
        }
    }
    program.reopen_input();
    program.run();
}

}  // namespace

AppResult run_app(Backend& backend, std::optional<RunSettings> command_line_run,
                  RunSettings menu_settings) {
    Console con(backend);
    Program program(con, menu_pass, std::move(command_line_run), std::move(menu_settings));
    AppResult result;
    try {
        program.run_top_loop();
    } catch (const ProgramEnd& end) {
        result.status = end.status;
        result.signal = end.signal;
    } catch (const ScriptExhausted&) {
        throw;  // a test's script ended: the screen stays as last presented
    } catch (...) {
        // Nothing should get here; the files are closed and the last screen
        // stays readable all the same.
        program.close_all();
        backend.finish(con.screen());
        throw;
    }
    program.close_all();
    backend.finish(con.screen());
    if (result.status != 0) result.failure = program.failure();
    result.report = program.report();
    return result;
}

AppResult run_app(Backend& backend, const std::string& base) {
    if (base.empty()) return run_app(backend, std::nullopt);
    RunSettings settings;
    settings.input_name = base;
    return run_app(backend, std::move(settings));
}

}  // namespace korvel
