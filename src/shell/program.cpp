#include "shell/program.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <utility>

#include "shell/file_names.hpp"
#include "shell/progress.hpp"

namespace korvel {

Program::Program(Console& console, MenuPass menu_pass, std::optional<RunSettings> command_line_run)
    : con(console),
      settings(command_line_run.value_or(RunSettings{})),
      menu_pass_(std::move(menu_pass)),
      command_line_run_(command_line_run.has_value()) {}

void Program::run_top_loop() {
    for (;;) {
        try {
            top();
        } catch (const RestartRequest&) {
            close_all();
        } catch (const IoError& e) {
            report(e);
        } catch (const std::bad_alloc&) {
            report(IoError(kOutOfMemory, "", ENOMEM));
        }
    }
}

void Program::top() {
    con.show_key_line();
    qso_counter = 1;
    static constexpr const char* kKeys[10] = {"@", "~", "\\", "^", "=", "!", "", "", "", "|"};
    for (int n = 1; n <= 10; ++n) con.define_key(n, kKeys[n - 1]);
    if (command_line_run_) {
        // The command line chose the mode and named the files.
        con.set_text_mode();
        command_line_run();
    }
    settings.input_base.clear();
    settings.input_base_shown.clear();
    settings.mode.clear();
    con.set_text_mode();
    menu_pass_(*this);
}

void Program::command_line_run() {
    open_input();
    create_output();
    con.clear_screen();
    run();
}

void Program::open_input() {
    input_.reset();
    const bool named_whole = !settings.input_name.empty();
    const InputName name = named_whole ? resolve_input_file(settings.input_name)
                                       : resolve_input_name(settings.input_base);
    if (named_whole) {
        // Bytes from the command line show on the screen as they are.
        settings.input_base = without_extension(settings.input_name, ".dat");
        settings.input_base_shown = settings.input_base;
    }
    input_path = name.path;
    input_lower_case_ = name.lower_case;
    input_is_stdin_ = name.standard_stream;
    input_ = name.standard_stream ? InputFile::standard_input(name.path)
                                  : std::make_unique<InputFile>(name.path);
    settings.input_size = input_->size();
}

void Program::create_output() {
    output_.reset();
    if (command_line_run_) {
        // Without a name the output follows the input; after standard input
        // it is standard output, as for any filter.
        std::string name = settings.output_name;
        if (name.empty()) name = input_is_stdin_ ? "-" : settings.input_base;
        settings.output_base = without_extension(name, ".adi");
        settings.output_base_shown = settings.output_base;
        output_path = resolve_output_file(name, input_lower_case_);
    } else {
        output_path = resolve_output_name(settings.output_base, input_lower_case_);
    }
    if (names_standard_stream(output_path)) {
        output_ = OutputFile::standard_output(output_path);
        return;
    }
    // Creating the output empties it: when it is the log itself (a link to
    // it), the log would be lost and an empty conversion reported.
    struct stat in {
    }, out{};
    if (!input_is_stdin_ && ::stat(input_path.c_str(), &in) == 0 &&
        ::stat(output_path.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino)
        throw IoError(kPathFileAccessError, output_path, std::string("is the input file itself"));
    output_ = std::make_unique<OutputFile>(output_path);
}

void Program::close_all() {
    input_.reset();
    output_.reset();
}

ExchangeSettings Program::exchange_settings() const {
    ExchangeSettings x;
    x.contest_id = settings.contest_id;
    x.additional_comment = settings.additional_comment;
    x.comment_column = settings.comment_column == 1 ? 1 : settings.comment_column == 2 ? 2 : 0;
    x.column1 = settings.column1.rounded();
    x.column2 = settings.column2.rounded();
    x.second_column = settings.second_column;
    return x;
}

namespace {
class ProgressOnScreen : public ProgressSink {
  public:
    ProgressOnScreen(Console& con, std::uint64_t size) : con_(con), bar_(con, size) {}
    void line_read(std::int64_t qso_counter) override {
        bar_.step(qso_counter);
        con_.tick();
    }

  private:
    Console& con_;
    ProgressBar bar_;
};
}  // namespace

void Program::run() {
    con.write_text(kProgramTitle);
    con.end_line();
    con.write_text(kProgramPurpose);
    con.end_line();
    con.write_text(kCopyrightLine);
    con.end_line();
    con.end_line();
    con.end_line();
    draw_progress_frame(con, settings.input_size, settings.input_base_shown,
                        settings.output_base_shown);
    con.present();

    ProgressOnScreen progress(con, settings.input_size);
    convert(*input_, *output_, mode_from_token(settings.mode), exchange_settings(), qso_counter,
            &progress);
    input_.reset();
    output_->close();
    output_.reset();

    con.end_line();
    con.end_line();
    con.end_line();
    con.write_text("Number of converted QSOs ");
    con.write_number(qso_counter - 1);
    con.end_line();
    con.end_program(0);
}

void Program::file_not_found_report(Failure why) {
    failure_ = std::move(why);
    file_not_found_report();
}

void Program::file_not_found_report() {
    con.clear_screen();
    con.write_text("File not found!");
    con.end_line();
    con.write_text("Input file must be in same directory with KORVEL.");
    con.end_line();
    con.write_text("Check file name and start KORVEL again!");
    con.end_line();
    con.end_program(1);
}

void Program::report(const IoError& e) {
    failure_ = Failure{e.file(), e.reason()};
    if (guard) file_not_found_report();
    std::string what = error_text(e.code());
    if (!e.file().empty()) what += " (" + e.file() + ")";
    con.runtime_error_report(e.code(), what);
}

}  // namespace korvel
