// korvel: contest log (.dat) to ADIF (.adi).
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "console/plain_backend.hpp"
#include "console/terminal_backend.hpp"
#include "shell/app.hpp"
#include "shell/program.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: korvel [BASE]\n"
    "\n"
    "Converts a contest log BASE.DAT (fixed-column text, one QSO per line) into\n"
    "the ADIF file BASE.ADI.\n"
    "\n"
    "  korvel BASE      convert BASE.DAT at once (automatic mode)\n"
    "  korvel           the interactive menu (needs a terminal):\n"
    "                     F1  automatic NAME/QTH or COMMENTS mode\n"
    "                     F2  CONTEST_ID mode\n"
    "                     F3  contest identifier into the COMMENTS field\n"
    "                     F4  choose more columns\n"
    "                     F5  choose more columns with an additional comment\n"
    "                     F6  quit        F10  help (korvel.hlp)\n"
    "  korvel --help    this text\n"
    "  korvel --version the version\n"
    "\n"
    "Files: the extensions are added by the program. BASE.DAT is used if it\n"
    "exists, else BASE.dat; the output is BASE.ADI (BASE.adi for a .dat input).\n"
    "\n"
    "Exit status: 0 converted or quit, 1 a file could not be read or written,\n"
    "2 usage error (such as the menu without a terminal), 128+N signal N.\n";

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::string cmd = korvel::command_line_text(argc, argv);
    if (cmd == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "--version") {
        std::puts("korvel 1.6");
        return 0;
    }

    korvel::install_signal_handlers();
    std::unique_ptr<korvel::Backend> backend;
    const bool out_tty = isatty(STDOUT_FILENO);
    if (cmd.empty() && !(out_tty && isatty(STDIN_FILENO))) {
        std::fputs("korvel: the menu needs a terminal; give a base name to convert BASE.DAT\n",
                   stderr);
        return 2;
    }
    if (out_tty) {
        korvel::TerminalOptions options;
        const char* no_color = std::getenv("NO_COLOR");
        options.colour = !(no_color && *no_color);
        backend = korvel::make_terminal_backend(options);
        if (!backend && cmd.empty()) {
            std::fputs("korvel: cannot set up the terminal (check TERM)\n", stderr);
            return 2;
        }
    }
    if (!backend) backend = std::make_unique<korvel::PlainBackend>();

    korvel::AppResult r;
    try {
        r = korvel::run_app(*backend, cmd);
    } catch (const std::exception& e) {
        // Nothing should get here; if something does, the terminal is given
        // back before the message, so that the message can be read.
        backend.reset();
        std::fprintf(stderr, "korvel: internal error: %s\n", e.what());
        return 1;
    } catch (...) {
        backend.reset();
        std::fputs("korvel: internal error\n", stderr);
        return 1;
    }
    backend.reset();
    if (r.signal) {
        // Ended by the signal's default action, so the parent sees what
        // happened (a shell then stops a script, for instance).
        std::signal(r.signal, SIG_DFL);
        std::raise(r.signal);
    }
    return r.status;
}
