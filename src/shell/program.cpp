#include "shell/program.hpp"

#include <sys/stat.h>

#include <new>
#include <utility>

#include "convert/pipeline.hpp"
#include "shell/file_names.hpp"
#include "shell/main_menu.hpp"
#include "shell/progress.hpp"

namespace korvel {

Program::Program(Console& console, std::string cmd) : con(console), command_line(std::move(cmd)) {}

std::string command_line_text(int argc, char** argv) {
    std::string s;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) s += ' ';
        s += argv[i];
    }
    std::size_t lead = s.find_first_not_of(' ');
    return lead == std::string::npos ? std::string() : s.substr(lead);
}

void Program::run_top_loop() {
    for (;;) {
        try {
            top();
        } catch (const RestartRequest&) {
            close_all();
        } catch (const IoError& e) {
            report(e);
        } catch (const std::bad_alloc&) {
            report(IoError(kOutOfMemory, ""));
        }
    }
}

void Program::top() {
    con.show_key_line();
    qso_counter = 1;
    static constexpr const char* kKeys[10] = {"@", "~", "\\", "^", "=", "!", "", "", "", "|"};
    for (int n = 1; n <= 10; ++n) con.define_key(n, kKeys[n - 1]);
    settings.input_base = command_line;
    settings.mode.clear();
    con.set_text_mode();
    if (!command_line.empty())
        command_line_run();
    else
        show_main_menu(*this);
}

void Program::command_line_run() {
    settings.output_base = settings.input_base;
    open_input();
    create_output();
    con.clear_screen();
    run();
}

void Program::open_input() {
    input_.reset();
    InputName name = resolve_input_name(settings.input_base);
    input_path = name.path;
    input_lower_case_ = name.lower_case;
    input_ = std::make_unique<InputFile>(name.path);
    settings.input_size = input_->size();
}

void Program::create_output() {
    output_.reset();
    output_path = resolve_output_name(settings.output_base, input_lower_case_);
    // Creating the output empties it: when it is the log itself (a link to
    // it), the log would be lost and an empty conversion reported.
    struct stat in {
    }, out{};
    if (::stat(input_path.c_str(), &in) == 0 && ::stat(output_path.c_str(), &out) == 0 &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw IoError(kPathFileAccessError, output_path);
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
// Below this a log converts in a few milliseconds on one thread.
constexpr std::uint64_t kPipelineThreshold = 1 << 20;

class ProgressOnScreen : public ProgressSink {
  public:
    ProgressOnScreen(Console& con, std::uint64_t size) : con_(con), bar_(con, size) {}
    void line_read(std::int64_t qso_counter) override {
        bar_.step(qso_counter);
        con_.tick();
    }
    void lines_read(std::int64_t first, std::int64_t last, std::uint64_t) override {
        bar_.steps(first, last);
        con_.check_signal();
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
    draw_progress_frame(con, settings.input_size, settings.input_base, settings.output_base);
    con.present();

    ProgressOnScreen progress(con, settings.input_size);
    // Without a screen to watch, a large log goes through the pipeline; its
    // output, count and final screen are those of the loop.
    if (!con.draws_while_running() && settings.input_size >= kPipelineThreshold) {
        PipelineShape shape;
        shape.workers = default_pipeline_workers();
        convert_in_pipeline(*input_, *output_, mode_from_token(settings.mode), exchange_settings(),
                            qso_counter, &progress, nullptr, shape);
    } else {
        convert(*input_, *output_, mode_from_token(settings.mode), exchange_settings(), qso_counter,
                &progress);
    }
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
    if (guard) file_not_found_report();
    std::string what = error_text(e.code());
    if (!e.file().empty()) what += " (" + e.file() + ")";
    con.runtime_error_report(e.code(), what);
}

}  // namespace korvel
