#include "shell/program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "console/signals.hpp"
#include "engine/cabrillo_output.hpp"
#include "engine/report.hpp"
#include "engine/run/pipeline.hpp"
#include "shell/file_names.hpp"
#include "shell/main_menu.hpp"
#include "shell/progress.hpp"

namespace korvel {

Program::Program(Console& console, std::optional<RunSettings> command_line_run,
                 RunSettings menu_settings)
    : con_(console),
      settings_(command_line_run ? std::move(*command_line_run) : std::move(menu_settings)),
      command_line_run_(command_line_run.has_value()) {}

void Program::top() {
    con_.show_key_line();
    qso_counter_ = 1;
    define_menu_keys(con_);
    // The command line chose the mode and named the files.
    if (!command_line_run_) {
        settings_.input_base.clear();
        settings_.input_base_shown.clear();
        settings_.mode = Mode::automatic;
    }
    con_.set_text_mode();
}

void Program::open_input() {
    input_.reset();
    const bool named_whole = !settings_.input_name.empty();
    const InputName name = named_whole ? resolve_input_file(settings_.input_name)
                                       : resolve_input_name(settings_.input_base);
    if (named_whole) {
        // Bytes from the command line show on the screen as they are.
        settings_.input_base = without_extension(settings_.input_name, ".dat");
        settings_.input_base_shown = settings_.input_base;
    }
    input_path_ = name.path;
    input_lower_case_ = name.lower_case;
    input_is_stdin_ = name.standard_stream;
    input_ = name.standard_stream ? InputFile::standard_input(name.path)
                                  : std::make_unique<InputFile>(name.path);
    settings_.input_size = input_->size();
}

void Program::create_output() {
    output_.reset();
    const char* ext = settings_.cabrillo ? ".LOG" : ".ADI";
    if (command_line_run_) {
        // Without a name the output follows the input; after standard input
        // it is standard output, as for any filter.
        const std::string name =
            command_line_output_name(settings_.output_name, input_is_stdin_, settings_.input_base);
        settings_.output_base = without_extension(name, ext);
        settings_.output_base_shown = settings_.output_base;
        output_path_ = resolve_output_file(name, input_lower_case_, ext);
    } else {
        output_path_ = resolve_output_name(settings_.output_base, input_lower_case_, ext);
    }
    // Nothing the run reads is written: not by the output, not by the report.
    refuse_clashes(input_path_, settings_.check_only ? "" : output_path_, settings_.report_file);
    if (settings_.check_only) return;  // the names are shown, nothing is written
    output_ = open_named_output(output_path_);
    note_created_file(output_path_);
}

void Program::close_all() {
    input_.reset();
    output_.reset();
}

ExchangeSettings Program::exchange_settings() const {
    ExchangeSettings x;
    x.contest_id = settings_.contest_id;
    x.additional_comment = settings_.additional_comment;
    x.comment_column = settings_.comment_column == 1 ? 1 : settings_.comment_column == 2 ? 2 : 0;
    x.column1 = settings_.column1.rounded();
    x.column2 = settings_.column2.rounded();
    x.second_column = settings_.second_column;
    return x;
}

namespace {

// Where --check sends the records.
class DiscardingSink : public ByteSink {
  public:
    void write(const char*, std::size_t) override {}
};

// Now in UTC as ADIF writes a moment ("YYYYMMDD HHMMSS"); SOURCE_DATE_EPOCH,
// when set, stands for now, so that a build or a test can repeat a file.
std::string utc_timestamp() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
        now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d %02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Adds text at the end of a file that an earlier run of the same command
// line began (created again if it has gone since).
void append_to_file(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        throw IoError(error_code_from_errno(err), path, err);
    }
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            throw IoError(error_code_from_errno(err), path, err);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        throw IoError(error_code_from_errno(err), path, err);
    }
}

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

int Program::run() {
    con_.write_text(kProgramTitle);
    con_.end_line();
    con_.write_text(kProgramPurpose);
    con_.end_line();
    con_.write_text(kCopyrightLine);
    con_.end_line();
    con_.end_line();
    con_.end_line();
    draw_progress_frame(con_, settings_.input_size, settings_.input_base_shown,
                        settings_.output_base_shown);
    con_.present();

    ProgressOnScreen progress(con_, settings_.input_size);
    const Mode mode = settings_.mode;
    ConversionReport report(settings_.form.adif3, mode);
    WriterOptions form = settings_.form;
    if (form.adif3) form.created_timestamp = utc_timestamp();
    DiscardingSink nowhere;
    ByteSink& file = output_ ? static_cast<ByteSink&>(*output_) : nowhere;  // --check
    // --cabrillo: the Cabrillo log is written from what the observer sees of
    // each record, in the ADIF's place.
    std::optional<CabrilloOutput> cabrillo;
    ConversionObserver* observer = &report;
    if (settings_.cabrillo) {
        form.todays_rules = true;
        cabrillo.emplace(file, *settings_.cabrillo, mode, exchange_settings(), &report);
        cabrillo->write_header();
        observer = &*cabrillo;
    }
    ByteSink& out = cabrillo ? nowhere : file;
    // The line on stderr says what the output of an interrupted run holds.
    WhenSignalled interrupted([this] {
        failure_ =
            Failure{output_ ? output_path_ : input_path_, interrupted_after(qso_counter_ - 1)};
    });
    // Without a screen to watch, a large log goes through the pipeline, and
    // so does one from a pipe, whose size is not known; the output, count,
    // report and final screen are those of the loop.
    if (!con_.draws_while_running() &&
        (settings_.input_size >= kPipelineThreshold || !input_->size_known())) {
        PipelineShape shape;
        shape.workers = default_pipeline_workers();
        convert_in_pipeline(*input_, out, mode, exchange_settings(), qso_counter_, &progress,
                            observer, shape, form);
    } else {
        convert(*input_, out, mode, exchange_settings(), qso_counter_, &progress, observer, {},
                form);
    }
    if (cabrillo) cabrillo->finish();
    interrupted.dismiss();
    input_.reset();
    if (output_) output_->close();
    output_.reset();
    keep_report(report);

    con_.end_line();
    con_.end_line();
    con_.end_line();
    con_.write_text("Number of converted QSOs ");
    con_.write_number(qso_counter_ - 1);
    con_.end_line();
    return settings_.strict && report.records_with(Verdict::refused) > 0 ? 3 : 0;
}

// What the run tells on stderr, and the whole report in its file.
void Program::keep_report(const ConversionReport& report) {
    constexpr std::size_t kLinesPerKind = 5;
    report_ = settings_.report_counts ? report.summary() + "\n" : report.text(kLinesPerKind);
    if (settings_.report_file.empty()) return;
    std::string whole = report.text();
    // As head(1) heads each of several files.
    if (settings_.report_names_log)
        whole = (settings_.report_appends ? "\n==> " : "==> ") + input_path_ + " <==\n" + whole;
    if (settings_.report_appends) {
        append_to_file(settings_.report_file, whole);
    } else {
        const auto file = open_named_output(settings_.report_file);
        file->write(whole.data(), whole.size());
        file->close();
    }
    report_file_written_ = true;
}

int Program::file_not_found_report(Failure why) {
    failure_ = std::move(why);
    return file_not_found_report();
}

int Program::end_after_report(Failure why) {
    failure_ = std::move(why);
    return 1;
}

int Program::file_not_found_report() {
    con_.clear_screen();
    con_.write_text("File not found!");
    con_.end_line();
    con_.write_text("Input file must be in same directory with KORVEL.");
    con_.end_line();
    con_.write_text("Check file name and start KORVEL again!");
    con_.end_line();
    return 1;
}

int Program::report(const IoError& e) {
    failure_ = Failure{e.file(), e.reason(), e.other_file()};
    if (guard_) return file_not_found_report();
    std::string what = error_text(e.code());
    if (!e.file().empty()) what += " (" + e.file() + ")";
    con_.runtime_error_report(e.code(), what);
    return 1;
}

}  // namespace korvel
