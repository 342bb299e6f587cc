#include "shell/app.hpp"

#include <exception>

#include "shell/program.hpp"

namespace korvel {

AppResult run_app(Backend& backend, const std::string& command_line) {
    Console con(backend);
    Program program(con, command_line);
    AppResult result;
    try {
        program.run_top_loop();
    } catch (const ProgramEnd& end) {
        result = {end.status, end.signal};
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
    return result;
}

}  // namespace korvel
