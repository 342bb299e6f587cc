#include "shell/program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "engine/run/cabrillo_output.hpp"
#include "engine/forms/cabrillo_tags.hpp"
#include "engine/report/report.hpp"
#include "engine/run/pipeline.hpp"
#include "io/signals.hpp"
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

namespace {

// Whether the user may write the file: the file itself where it exists,
// else the directory that would hold it.
bool may_write(const std::string& path) {
    if (::access(path.c_str(), F_OK) == 0) return ::access(path.c_str(), W_OK) == 0;
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return ::access(dir.c_str(), W_OK) == 0;
}

}  // namespace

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
    try {
        output_ = open_named_output(output_path_);
    } catch (const IoError& e) {
        // Beside a log the user may read but not write to (an installed
        // example): say how to write it all the same.
        if (!command_line_run_ || e.code() != kPathFileAccessError || may_write(output_path_))
            throw;
        throw IoError(e.code(), e.file(),
                      e.reason() + " (name another output with -o, or convert a copy of the log)");
    }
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

// What the Cabrillo log did of its own that the report tells: the contest
// it took the template of, the lines it put in time order, the categories
// it filled in and those it left to the robot.
void note_cabrillo(const CabrilloOutput& c, ConversionReport& report) {
    const CabrilloForm& form = c.form();
    if (!form.contest_known())
        report.add_note("The contest " + std::string(form.contest().cabrillo) +
                        " is not in the table: its QSO lines have the generic template, the "
                        "report and one word (korvel --contests lists the table).");
    if (c.moved() > 0)
        report.add_note("The QSO lines went out in time order: " + std::to_string(c.moved()) +
                        (c.moved() == 1 ? " line" : " lines") + " moved, the first line " +
                        std::to_string(c.first_moved()) + ".");
    if (!c.band_category().empty() || !c.mode_category().empty())
        report.add_note("From the log: CATEGORY-BAND: " + c.band_category() +
                        ", CATEGORY-MODE: " + c.mode_category() + " (unless given).");
    const std::string assumed = assumed_categories(c.options().extra_headers);
    if (!assumed.empty()) report.add_note(assumed);
}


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

// The report file: created, or (for the logs after the first of a command
// line) added to at its end, created again if it has gone since.
class ReportFile : public ByteSink {
  public:
    ReportFile(const std::string& path, bool append) : path_(path) {
        // Standard output takes every log's report, one after the other.
        if (!append || names_standard_stream(path)) {
            file_ = open_named_output(path);
            return;
        }
        // A FIFO's open waits for its reader: a stopped one writes nothing.
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno == EINTR && (stopped_by_ = pending_signal()) != 0) return;
        if (fd_ < 0) fail(errno);
    }
    ~ReportFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void write(const char* data, std::size_t n) override {
        if (file_) return file_->write(data, n);
        for (std::size_t done = 0; done < n && stopped_by_ == 0;) {
            const ssize_t w = ::write(fd_, data + done, n - done);
            // A FIFO may keep the write waiting: a signal that ends the
            // program drops the rest and what follows, as for every output.
            if (w < 0 && errno == EINTR) {
                stopped_by_ = pending_signal();
                continue;
            }
            if (w <= 0) fail(w < 0 ? errno : EIO);
            done += static_cast<std::size_t>(w);
        }
    }
    int stopped_by() const override { return file_ ? file_->stopped_by() : stopped_by_; }
    void close() {
        if (file_) return file_->close();
        if (fd_ < 0) return;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
    }

  private:
    [[noreturn]] void fail(int err) { throw IoError(error_code_from_errno(err), path_, err); }
    std::string path_;
    std::unique_ptr<OutputFile> file_;
    int fd_ = -1;
    int stopped_by_ = 0;
};

// Lines of at most `width` columns, broken at spaces; the lines after the
// first indented by two.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty()) {
        const std::size_t room = width - (lines.empty() ? 0 : 2);
        if (text.size() <= room) {
            line.assign(text);
            text = {};
        } else {
            std::size_t cut = text.rfind(' ', room);
            if (cut == std::string_view::npos || cut == 0) cut = room;
            line.assign(text.substr(0, cut));
            text.remove_prefix(cut);
            while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        }
        lines.push_back(lines.empty() ? line : "  " + line);
    }
    return lines;
}

// Below this a log converts in a few milliseconds on one thread.
constexpr std::uint64_t kPipelineThreshold = 1 << 20;

// A signal ends the conversion through its reading, which stops with the
// lines read whole; the screen leaves that to it.
class ProgressOnScreen : public ProgressSink {
  public:
    ProgressOnScreen(Console& con, std::uint64_t size) : con_(con), bar_(con, size) {}
    void line_read(std::int64_t qso_counter) override {
        bar_.step(qso_counter);
        try {
            con_.tick();
        } catch (const Interrupted&) {
        }
    }
    void lines_read(std::int64_t first, std::int64_t last, std::uint64_t) override {
        bar_.steps(first, last);
    }

  private:
    Console& con_;
    ProgressBar bar_;
};
}  // namespace

ExitStatus Program::run() {
    con_.write_text(kProgramTitle);
    con_.end_line();
    con_.write_text(kProgramPurpose);
    con_.end_line();
    con_.write_text(kCopyrightLine);
    con_.end_line();
    con_.end_line();
    con_.end_line();
    draw_progress_frame(con_, settings_.input_size, settings_.input_base_shown,
                        settings_.output_base_shown, settings_.cabrillo ? ".log" : ".adi");
    con_.present();

    ProgressOnScreen progress(con_, settings_.input_size);
    const Mode mode = settings_.mode;
    ReportOptions judged;
    judged.form = settings_.cabrillo     ? Form::cabrillo
                  : settings_.form.adif3 ? Form::adif3
                                         : Form::classic;
    judged.mode = mode;
    // Every finding when a list of them all is asked for, else the first few.
    judged.whole = settings_.check_only || !settings_.report_file.empty();
    judged.settings_text = settings_.contest_id + settings_.additional_comment;
    if (settings_.cabrillo) judged.contest = settings_.cabrillo->contest;
    judged.contest_row = settings_.form.contest;
    if (settings_.form.contest) judged.contest = std::string(settings_.form.contest->cabrillo);
    const auto report = std::make_shared<ConversionReport>(judged);
    WriterOptions form = settings_.form;
    if (form.adif3) form.created_timestamp = utc_timestamp();
    DiscardingSink nowhere;
    ByteSink& file = output_ ? static_cast<ByteSink&>(*output_) : nowhere;  // --check
    // --cabrillo: the Cabrillo log is written from what the observer sees of
    // each record, in the ADIF's place.
    std::optional<CabrilloOutput> cabrillo;
    ConversionObserver* observer = report.get();
    if (settings_.cabrillo) {
        form.todays_rules = true;
        cabrillo.emplace(file, *settings_.cabrillo, mode, exchange_settings(), report.get());
        cabrillo->write_header();
        observer = &*cabrillo;
    }
    ByteSink& out = cabrillo ? nowhere : file;
    // Without a screen to watch, a large log goes through the pipeline,
    // and so does one from a pipe, whose size is not known; the output,
    // count, report and final screen are those of the loop.
    ConversionEnd end;
    if (!con_.draws_while_running() &&
        (settings_.input_size >= kPipelineThreshold || !input_->size_known())) {
        PipelineShape shape = pipeline_shape_for(form);
        shape.records_dropped = &out == &nowhere;
        end = convert_in_pipeline(*input_, out, mode, exchange_settings(), qso_counter_, &progress,
                                  observer, shape, form);
    } else {
        end = convert(*input_, out, mode, exchange_settings(), qso_counter_, &progress, observer,
                      {}, form);
    }
    // A signal whose end of file came after it (the producer of a pipe died
    // of it too) stops the run here all the same, and so does one while the
    // output is closed or the report written.
    if (!end.stopped() && pending_signal() == 0) {
        if (cabrillo) {
            cabrillo->finish();
            note_cabrillo(*cabrillo, *report);
        }
        cabrillo.reset();
        input_.reset();
        if (output_) output_->close();
        output_.reset();
        keep_report(report);
    }
    if (end.stopped() || pending_signal() != 0) {
        // The Cabrillo lines of every record counted, without END-OF-LOG;
        // an output that keeps a write waiting holds what it took.
        if (cabrillo) cabrillo->flush_records();
        if (output_) output_->close();
        return interrupted(end.stopped() ? end.signal : pending_signal());
    }

    con_.end_line();
    con_.end_line();
    con_.end_line();
    con_.write_text("Number of converted QSOs ");
    con_.write_number(qso_counter_ - 1);
    con_.end_line();
    // --check is a linter: its status says whether a reader would refuse a record.
    const bool judged_status = settings_.strict || settings_.check_only;
    if (judged_status && report->refuses_any()) return ExitStatus::refused();
    // --strict also counts the dates that took the month of the line before.
    if (settings_.strict && report->records_guessed() > 0) return ExitStatus::refused();
    return ExitStatus::done();
}

ExitStatus Program::interrupted(int signal) {
    // One line tells what the output holds; no counts or findings beside it.
    report_.clear();
    check_listing_.reset();
    const std::string& written = settings_.check_only ? input_path_ : output_path_;
    failure_ = Failure{written, interrupted_after(records())};
    return ExitStatus::interrupted(signal);
}

std::string Program::shown_log_name() const {
    return settings_.quote_name ? settings_.quote_name(input_path_) : input_path_;
}

// What the run tells on stderr, and the whole report in its file. On
// stderr the short form, which leaves the final screen in view: the line
// of counts (wrapped at 80 columns), a few findings, and the command that
// lists them all, five lines at most.
void Program::keep_report(const std::shared_ptr<ConversionReport>& report) {
    constexpr std::size_t kWidth = 80, kLines = 5;
    const std::string name = shown_log_name();
    const bool checked = settings_.check_only;
    const std::string counts =
        "korvel: " + (settings_.report_names_log ? name + ": " : "") + report->counts(checked);
    report_.clear();
    if (checked) {
        // The findings go to standard output once the terminal is back.
        check_listing_ = report;
        check_log_ = name;
    } else if (settings_.report_counts) {
        report_ = counts + "\n";
    } else {
        std::vector<std::string> head = wrapped(counts, kWidth);
        const std::uint64_t total = report->finding_count();
        // Among several logs a long name can make the counts alone too
        // many rows: their end gives way to the line that lists them all.
        const std::size_t head_rows = kLines - (total > 0 ? 1 : 0);
        if (head.size() > head_rows) {
            head.resize(head_rows);
            head.back() = head.back().substr(0, std::min(head.back().size(), kWidth - 3)) + "...";
        }
        std::size_t shown =
            static_cast<std::size_t>(std::min<std::uint64_t>(total, ReportOptions::kShort));
        while (shown > 0 && head.size() + shown + (total > shown ? 1 : 0) > kLines) --shown;
        for (const std::string& l : head) report_ += l + "\n";
        for (const Finding& f : report->findings(shown)) {
            std::string l = ConversionReport::linter_line(name, f);
            if (l.size() > kWidth) l = l.substr(0, kWidth - 3) + "...";
            report_ += l + "\n";
        }
        if (total > shown) {
            // A name that an option could be taken for is given after "--".
            const bool dash = name.size() > 1 && name.front() == '-';
            const std::string all = " lists all " + std::to_string(total);
            std::string l = "korvel --check" + settings_.check_options + (dash ? " -- " : " ") +
                            name + all;
            // A pipe cannot be read again; without the options if they are too long.
            if (input_is_stdin_) {
                const std::string way = " on the saved log, or --report=FILE," + all;
                l = "korvel --check" + settings_.check_options + way;
                if (l.size() > kWidth) l = "korvel --check" + way;
            }
            // A name too long for one row is left out: a second row would
            // push the banner out of view.
            if (l.size() > kWidth)
                l = "korvel --check" + settings_.check_options + " on this log" + all;
            if (l.size() > kWidth) l = l.substr(0, kWidth - 3) + "...";
            report_ += l + "\n";
        }
    }
    // With --check, standard output holds the whole report already.
    if (settings_.report_file.empty() || (checked && settings_.report_file == "-")) return;
    ReportFile file(settings_.report_file, settings_.report_appends);
    // As head(1) heads each of several files.
    if (settings_.report_names_log) {
        const std::string head =
            (settings_.report_appends ? "\n==> " : "==> ") + name + " <==\n";
        file.write(head.data(), head.size());
    }
    report->write(file, name, ConversionReport::Layout::file, checked);
    file.close();
    report_file_written_ = true;
}

ExitStatus Program::file_not_found_report(Failure why) {
    failure_ = std::move(why);
    return file_not_found_report();
}

ExitStatus Program::end_after_report(Failure why) {
    failure_ = std::move(why);
    return ExitStatus::failed();
}

ExitStatus Program::file_not_found_report() {
    con_.clear_screen();
    con_.write_text("File not found!");
    con_.end_line();
    con_.write_text("Input file must be in same directory with KORVEL.");
    con_.end_line();
    con_.write_text("Check file name and start KORVEL again!");
    con_.end_line();
    return ExitStatus::failed();
}

ExitStatus Program::report(const IoError& e) {
    failure_ = Failure{e.file(), e.reason(), e.other_file()};
    if (guard_) return file_not_found_report();
    std::string what = error_text(e.code());
    if (!e.file().empty()) what += " (" + e.file() + ")";
    con_.runtime_error_report(e.code(), what);
    return ExitStatus::failed();
}

}  // namespace korvel
