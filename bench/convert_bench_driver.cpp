// korvel_convert_bench [--loop | --pipeline[=WORKERS]] IN OUT: converts IN to
// OUT in the automatic mode on the single-threaded loop (the default, as a
// run with a terminal does) or in the pipeline, and prints the QSO count and
// peak memory.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "convert/conversion.hpp"
#include "convert/pipeline.hpp"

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
    unsigned workers = korvel::default_pipeline_workers();
    int arg = 1;
    if (argc > 1 && argv[1][0] == '-') {
        std::string_view opt = argv[1];
        if (opt == "--loop") {
        } else if (opt == "--pipeline") {
            pipeline = true;
        } else if (opt.rfind("--pipeline=", 0) == 0) {
            pipeline = true;
            workers = static_cast<unsigned>(std::atoi(argv[1] + 11));
        } else {
            argc = 0;
        }
        ++arg;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: %s [--loop | --pipeline[=WORKERS]] INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    try {
        korvel::InputFile in(argv[arg]);
        korvel::OutputFile out(argv[arg + 1]);
        CountingProgress progress;
        std::int64_t counter = 1;
        if (pipeline) {
            korvel::PipelineShape shape;
            shape.workers = workers;
            korvel::convert_in_pipeline(in, out, korvel::Mode::automatic, {}, counter, &progress,
                                        nullptr, shape);
        } else {
            korvel::convert(in, out, korvel::Mode::automatic, {}, counter, &progress);
        }
        out.close();
        struct rusage ru {};
        ::getrusage(RUSAGE_SELF, &ru);
        std::printf("converted QSOs: %lld\npeak RSS: %ld KiB\n",
                    static_cast<long long>(counter - 1), ru.ru_maxrss);
    } catch (const korvel::IoError& e) {
        std::fprintf(stderr, "error %d: %s\n", e.code(), e.what());
        return 1;
    }
    return 0;
}
