// korvel_engine_bench [--loop | --pipeline[=WORKERS]] [--chunk=BYTES] [--report] [--whole]
// [--adif3] IN OUT:
// converts IN to OUT in the automatic mode on the single-threaded loop (the
// default, as a run with a terminal does) or in the pipeline, and prints the
// QSO count, peak memory and CPU time; --report gathers the conversion report
// as well (its short form goes to stderr), --whole with every finding listed
// (as --report=FILE and --check do; the list goes to /dev/null), --adif3
// writes the ADIF 3 form.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/report/report.hpp"
#include "engine/run/loop.hpp"
#include "engine/run/pipeline.hpp"

namespace {

// Stands in for the progress display: one virtual call per line.
class CountingProgress : public korvel::ProgressSink {
  public:
    void line_read(std::int64_t qso_counter) override { last = qso_counter; }
    void lines_read(std::int64_t, std::int64_t l, std::uint64_t) override { last = l; }
    std::int64_t last = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool pipeline = false;
    bool with_report = false;
    bool whole = false;
    korvel::WriterOptions form;
    unsigned workers = 0;  // as the program would start
    std::size_t chunk = 0;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        std::string_view opt = argv[arg];
        if (opt == "--loop") {
            pipeline = false;
        } else if (opt == "--pipeline") {
            pipeline = true;
        } else if (opt.rfind("--pipeline=", 0) == 0) {
            pipeline = true;
            workers = static_cast<unsigned>(std::atoi(argv[arg] + 11));
        } else if (opt.rfind("--chunk=", 0) == 0) {
            chunk = static_cast<std::size_t>(std::atol(argv[arg] + 8));
        } else if (opt == "--report") {
            with_report = true;
        } else if (opt == "--whole") {
            with_report = whole = true;
        } else if (opt == "--adif3") {
            form.adif3 = true;
        } else {
            argc = 0;
        }
    }
    if (argc - arg != 2) {
        std::fprintf(
            stderr,
            "usage: %s [--loop | --pipeline[=WORKERS]] [--chunk=BYTES] [--report] [--whole] [--adif3] INPUT "
            "OUTPUT\n",
            argv[0]);
        return 2;
    }
    try {
        korvel::InputFile in(argv[arg]);
        korvel::OutputFile out(argv[arg + 1]);
        CountingProgress progress;
        std::int64_t counter = 1;
        korvel::ReportOptions options;
        options.form = form.adif3 ? korvel::Form::adif3 : korvel::Form::classic;
        options.whole = whole;
        korvel::ConversionReport report(options);
        korvel::ConversionObserver* observer = with_report ? &report : nullptr;
        if (pipeline) {
            korvel::PipelineShape shape = korvel::pipeline_shape_for(form);
            if (workers != 0) shape.workers = workers;
            if (chunk != 0) shape.chunk = chunk;
            korvel::convert_in_pipeline(in, out, korvel::Mode::automatic, {}, counter, &progress,
                                        observer, shape, form);
        } else {
            korvel::convert(in, out, korvel::Mode::automatic, {}, counter, &progress, observer, {},
                            form);
        }
        out.close();
        if (with_report) {
            std::fprintf(stderr, "%s\n", report.counts().c_str());
            for (const korvel::Finding& f : report.findings(3))
                std::fprintf(stderr, "%s\n",
                             korvel::ConversionReport::linter_line(argv[arg], f).c_str());
            if (whole) {
                korvel::OutputFile listing("/dev/null");
                report.write(listing, argv[arg], korvel::ConversionReport::Layout::file);
                listing.close();
            }
        }
        struct rusage ru {};
        ::getrusage(RUSAGE_SELF, &ru);
        auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        std::printf("converted QSOs: %lld\npeak RSS: %ld KiB\ncpu: %.6f s\n",
                    static_cast<long long>(counter - 1), ru.ru_maxrss,
                    seconds(ru.ru_utime) + seconds(ru.ru_stime));
    } catch (const korvel::IoError& e) {
        std::fprintf(stderr, "error %d: %s\n", e.code(), e.what());
        return 1;
    }
    return 0;
}
