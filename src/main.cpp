// korvel: contest log (.dat) to ADIF (.adi).
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/options.hpp"
#include "app/quoting.hpp"
#include "console/plain_backend.hpp"
#include "console/signals.hpp"
#include "console/terminal_backend.hpp"
#include "engine/report/report.hpp"
#include "io/files.hpp"
#include "shell/file_names.hpp"

namespace {

void say(const std::string& line) {
    std::fputs(("korvel: " + line + "\n").c_str(), stderr);
}

void write_line(korvel::ByteSink& out, const std::string& line) {
    out.write(line.data(), line.size());
    out.write("\n", 1);
}

std::unique_ptr<korvel::Backend> terminal_backend() {
    korvel::TerminalOptions options;
    const char* no_color = std::getenv("NO_COLOR");
    options.colour = !(no_color && *no_color);
    return korvel::make_terminal_backend(options);
}

// Where a conversion shows its screen: nowhere with --quiet, on stderr when
// the ADIF itself goes to stdout, else on the terminal or as text. A log
// typed on the terminal is not also read as keys.
std::unique_ptr<korvel::Backend> conversion_backend(bool quiet, bool adif_on_stdout,
                                                    bool log_from_stdin) {
    if (quiet) return std::make_unique<korvel::PlainBackend>(nullptr);
    if (adif_on_stdout) return std::make_unique<korvel::PlainBackend>(stderr);
    if (isatty(STDOUT_FILENO) && !(log_from_stdin && isatty(STDIN_FILENO))) {
        if (auto backend = terminal_backend()) return backend;
    }
    return std::make_unique<korvel::PlainBackend>(stdout);
}

// Runs one program pass. A signal that ended it ends this process the same
// way, once the terminal is given back.
korvel::AppResult run(std::unique_ptr<korvel::Backend> backend,
                      std::optional<korvel::RunSettings> settings,
                      korvel::RunSettings menu_settings = {}, bool counts_only = false) {
    korvel::AppResult r;
    try {
        r = korvel::run_app(*backend, std::move(settings), std::move(menu_settings));
    } catch (const std::exception& e) {
        // Nothing should get here; if something does, the terminal is given
        // back before the message, so that the message can be read.
        backend.reset();
        // The text may hold a file name: quoted like every name we print.
        say("internal error: " + korvel::quote_value(e.what()));
        r.exit = korvel::ExitStatus::failed();
        r.status = r.exit.code();
        return r;
    } catch (...) {
        backend.reset();
        say("internal error");
        r.exit = korvel::ExitStatus::failed();
        r.status = r.exit.code();
        return r;
    }
    backend.reset();
    // The terminal is back: now what the run wants the user to know. The
    // report is plain ASCII, whatever the log held; among several logs its
    // first line says whose it is.
    if (!r.report.empty()) {
        std::fputs(r.report.c_str(), stderr);
        std::fflush(stderr);
    }
    // --check: the findings on standard output, as a linter lists them.
    if (r.check_listing) {
        try {
            const auto out = korvel::OutputFile::standard_output("-");
            if (counts_only)
                write_line(*out, r.check_log + ": " + r.check_listing->counts(true));
            else
                r.check_listing->write(*out, r.check_log, korvel::ConversionReport::Layout::check);
            out->close();
        } catch (const korvel::IoError& e) {
            say(korvel::failure_text(e.file(), e.reason(), e.other_file()));
            r.exit = r.exit.with_failure();
        }
        // A signal while the listing was written ends the program as one
        // during the run would, whatever the listing's end (a write that a
        // pipe's reader kept waiting stopped).
        if (r.exit.signal() == 0 && korvel::pending_signal() != 0) {
            r.exit = korvel::ExitStatus::interrupted(korvel::pending_signal());
            r.failure = korvel::Failure{r.log, korvel::interrupted_after(r.records)};
        }
        r.status = r.exit.code();
        r.signal = r.exit.signal();
    }
    if (r.failure) {
        const korvel::Failure& f = *r.failure;
        say(korvel::failure_text(f.file, f.reason, f.other));
    }
    if (r.signal) {
        // Ended by the signal's default action, so the parent sees what
        // happened (a shell then stops a script, for instance).
        std::signal(r.signal, SIG_DFL);
        std::raise(r.signal);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    korvel::hold_standard_descriptors();
    std::setlocale(LC_ALL, "");
    korvel::ParsedCommandLine parsed = korvel::parse_command_line(argc, argv);
    if (!parsed.usage_error.empty()) {
        say(parsed.usage_error);
        std::fputs("Try 'korvel --help'.\n", stderr);
        return korvel::ExitStatus::usage().code();
    }
    korvel::CommandLine& cl = parsed.command_line;
    switch (cl.action) {
        case korvel::CommandLine::Action::help:
            std::fputs(korvel::usage_text().c_str(), stdout);
            return (std::fflush(stdout) == 0 ? korvel::ExitStatus::done() : korvel::ExitStatus::failed()).code();
        case korvel::CommandLine::Action::contests:
            std::fputs(korvel::contests_text().c_str(), stdout);
            return (std::fflush(stdout) == 0 ? korvel::ExitStatus::done() : korvel::ExitStatus::failed()).code();
        case korvel::CommandLine::Action::version:
            std::fputs(korvel::version_text().c_str(), stdout);
            return (std::fflush(stdout) == 0 ? korvel::ExitStatus::done() : korvel::ExitStatus::failed()).code();
        case korvel::CommandLine::Action::menu:
        case korvel::CommandLine::Action::convert:
            break;
    }

    korvel::install_signal_handlers();
    if (cl.action == korvel::CommandLine::Action::menu) {
        if (!(isatty(STDOUT_FILENO) && isatty(STDIN_FILENO))) {
            say("the menu needs a terminal; give a base name to convert BASE.DAT");
            std::fputs("Try 'korvel --help'.\n", stderr);
            return korvel::ExitStatus::usage().code();
        }
        auto backend = terminal_backend();
        if (!backend) {
            say(korvel::terminal_failure_text(std::getenv("TERM"),
                                              korvel::terminal_description(nullptr)));
            return korvel::ExitStatus::usage().code();
        }
        return run(std::move(backend), std::nullopt, cl.settings, cl.settings.report_counts).status;
    }

    // However many logs share a directory, it is read once for their names.
    korvel::DirectoryListingCache listings;
    // Nothing is touched when a file that one of the runs writes is read by one.
    if (const auto clash = korvel::command_line_clash(cl.bases, cl.settings)) {
        say(korvel::failure_text(clash->file(), clash->reason(), clash->other_file()));
        return korvel::ExitStatus::failed().code();
    }
    const bool several = cl.bases.size() > 1;
    bool report_file_begun = false;
    korvel::ExitStatus worst;
    for (const std::string& base : cl.bases) {
        korvel::RunSettings settings = cl.settings;
        settings.input_name = base;
        settings.report_names_log = several;
        settings.report_appends = report_file_begun;
        const bool stdout_taken = korvel::writes_standard_output(settings, base);
        // --check draws no screen: standard output holds its findings.
        const bool no_screen = cl.quiet || cl.settings.check_only;
        const korvel::AppResult r = run(conversion_backend(no_screen, stdout_taken, base == "-"),
                                        std::move(settings), {}, cl.settings.report_counts);
        report_file_begun = report_file_begun || r.report_file_written;
        worst = korvel::ExitStatus::worse(worst, r.exit);
    }
    if (const std::string why = korvel::finish_standard_output(); !why.empty()) {
        say("write error: " + why);
        if (worst == korvel::ExitStatus::done()) worst = korvel::ExitStatus::failed();
    }
    return worst.code();
}
