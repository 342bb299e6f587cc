// korvel_convert_bench IN OUT [--report] [--adif3]: converts IN to OUT in the
// automatic mode, the way a command-line run does, and prints the QSO count
// and peak memory; --report gathers the conversion report as well and prints
// its summary, --adif3 writes the ADIF 3 form.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/conversion.hpp"
#include "convert/conversion_report.hpp"

namespace {

// Stands in for the progress display: one virtual call per line.
class CountingProgress : public korvel::ProgressSink {
public:
    void line_read(std::int64_t qso_counter) override { last = qso_counter; }
    std::int64_t last = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool with_report = false;
    korvel::WriterOptions form;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0) {
            with_report = true;
        } else if (std::strcmp(argv[i], "--adif3") == 0) {
            form.adif3 = true;
        } else {
            argc = 0;
        }
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT [--report] [--adif3]\n", argv[0]);
        return 2;
    }
    try {
        korvel::InputFile in(argv[1]);
        korvel::OutputFile out(argv[2]);
        CountingProgress progress;
        std::int64_t counter = 1;
        korvel::ConversionReport report(form.adif3);
        korvel::convert(in, out, korvel::Mode::automatic, {}, counter, &progress,
                        with_report ? &report : nullptr, form);
        if (with_report) std::fprintf(stderr, "%s", report.text(5).c_str());
        out.close();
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
