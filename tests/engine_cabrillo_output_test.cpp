// The Cabrillo log of a run, written from what the observer sees: the same
// file from the loop and from the pipeline's chunks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/run/cabrillo_output.hpp"
#include "engine/report/report.hpp"
#include "engine/run/pipeline.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::MemorySource;
using testing::StringSink;

// The damaged example (shifted lines, no call, bad dates and times) many
// times over, and a first line whose month is not known yet.
std::string long_damaged_log() {
    std::ifstream in(std::filesystem::path(KORVEL_EXAMPLES_DIR) / "rtty_sprint.DAT",
                     std::ios::binary);
    std::string one(std::istreambuf_iterator<char>(in), {});
    one = one.substr(0, one.find('\x1a'));
    std::string log = " 20CW  05-Xyz-03 12:01    1  Q5MYX          599  599 146\r\n";
    for (int i = 0; i < 60; ++i) log += one;
    return log;
}

struct Converted {
    std::string cabrillo;
    std::string report;
    std::uint64_t x_qsos = 0;
    std::int64_t counter = 1;
};

Converted convert_to_cabrillo(const std::string& log, std::size_t chunk) {
    CabrilloOptions options;
    options.contest = "CQ-WW-RTTY";
    options.callsign = "Q1XYZ";
    MemorySource in(log);
    StringSink adif, file;
    ReportOptions whole;
    whole.form = Form::cabrillo;
    whole.whole = true;
    ConversionReport report(whole);
    CabrilloOutput cabrillo(file, options, Mode::automatic, {}, &report);
    cabrillo.write_header();
    Converted r;
    if (chunk == 0)
        convert(in, adif, Mode::automatic, {}, r.counter, nullptr, &cabrillo);
    else
        convert_in_pipeline(in, adif, Mode::automatic, {}, r.counter, nullptr, &cabrillo,
                            {chunk, 3});
    cabrillo.finish();
    r.cabrillo = file.text;
    r.report = report.text();
    r.x_qsos = cabrillo.x_qso_count();
    return r;
}

TEST(Pipeline, WritesTheCabrilloLogOfTheLoop) {
    const std::string log = long_damaged_log();
    const Converted loop = convert_to_cabrillo(log, 0);
    // One line per record between the header and the end, the report's too.
    EXPECT_EQ(loop.cabrillo.rfind("START-OF-LOG: 3.0\r\n", 0), 0u);
    EXPECT_TRUE(loop.cabrillo.ends_with("\r\nEND-OF-LOG:\r\n"));
    std::size_t lines = 0, x_lines = 0;
    for (std::size_t at = 0; (at = loop.cabrillo.find("QSO: ", at)) != std::string::npos; ++at)
        ++lines;
    for (std::size_t at = 0; (at = loop.cabrillo.find("\nX-QSO: ", at)) != std::string::npos; ++at)
        ++x_lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(loop.counter - 1));
    EXPECT_EQ(x_lines, loop.x_qsos);
    // The first line (no month yet), six of each example's records, and its
    // 2m and 70cm records (bands CQ-WW-RTTY does not use).
    EXPECT_EQ(loop.x_qsos, 1u + 60u * 6u + 60u * 2u);
    // The report lists each X-QSO: line with its reason, the first one first.
    const std::string first_listed = "1: X-QSO: " + std::string(x_qso_reason_text(XQsoReason::bad_date));
    EXPECT_NE(loop.report.find(first_listed), std::string::npos) << loop.report;

    for (std::size_t chunk : {64u, 1000u, 4096u}) {
        const Converted piped = convert_to_cabrillo(log, chunk);
        EXPECT_EQ(piped.cabrillo, loop.cabrillo) << chunk;
        EXPECT_EQ(piped.report, loop.report) << chunk;
        EXPECT_EQ(piped.counter, loop.counter) << chunk;
        EXPECT_EQ(piped.x_qsos, loop.x_qsos) << chunk;
    }
}

}  // namespace
}  // namespace korvel
