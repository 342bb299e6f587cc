// korvel_convert_bench IN OUT: converts IN to OUT in the automatic mode, the
// way a command-line run does, and prints the QSO count and peak memory.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "convert/conversion.hpp"

namespace {

// Stands in for the progress display: one virtual call per line.
class CountingProgress : public korvel::ProgressSink {
public:
    void line_read(std::int64_t qso_counter) override { last = qso_counter; }
    std::int64_t last = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    try {
        korvel::InputFile in(argv[1]);
        korvel::OutputFile out(argv[2]);
        CountingProgress progress;
        std::int64_t counter = 1;
        korvel::convert(in, out, korvel::Mode::automatic, {}, counter, &progress);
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
