// The conversion report and the ADIF 3 form on any log: the report is plain
// ASCII and the same when the pipeline gathers it in chunks; the ADIF 3 file
// is ASCII, its declared lengths exact, and no record holds an empty field;
// a record the report leaves alone holds a listed mode and band, a calendar
// date and an HHMM time.
//
// Input: mode and form, chunk size and workers, then the log.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/forms/adif3_text.hpp"
#include "engine/forms/adif3_checks.hpp"
#include "engine/report/report.hpp"
#include "engine/run/pipeline.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace korvel;

// The cast to unsigned char makes bytes from 0x80 up compare as large numbers, not negative ones.
// A line feed passes, but a tab or a carriage return does not.
bool plain_text(std::string_view s) {
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        if (c != '\n' && (b < 32 || b > 126)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view data(reinterpret_cast<const char*>(bytes), size);
    if (data.size() < 2) return 0;
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
    static constexpr Mode kModes[5] = {Mode::automatic, Mode::contest_id, Mode::id_as_comment,
                                       Mode::extra_column, Mode::extra_column_comment};
    // The whole byte picks the mode and its upper four bits also act as switches: 0xB0 is 176, so
    // mode 1, with the ADIF 3 form, the odd identifier and the second column on, and no station
    // callsign.
    const Mode mode = kModes[b(0) % 5];
    WriterOptions form;
    form.adif3 = (b(0) & 0x80) != 0;
    form.created_timestamp = "20261222 080000";
    if (b(0) & 0x40) form.station_callsign = "Q1XYZ";
    ExchangeSettings settings;
    // The odd identifier holds a tab, a byte above ASCII and a trailing blank, which the ASCII
    // check on the ADIF 3 output would catch if they came through raw. The hex escape ends before
    // "S", which is no hex digit.
    settings.contest_id = (b(0) & 0x20) ? "T\tE\x81ST " : "TEST";
    settings.additional_comment = "TNX";
    settings.comment_column = 1;
    settings.column1 = {54, 4, "<age:"};
    settings.column2 = {60, 10, "<cqz:"};
    settings.second_column = (b(0) & 0x10) != 0;
    PipelineShape shape;
    // Chunk and workers come from the same byte: 200 gives chunk 1 and 3 workers. Chunks run from
    // 1 to 200 bytes.
    shape.chunk = 1 + b(1) % 200;
    shape.workers = 1 + b(1) % 3;
    data.remove_prefix(2);

    fuzz::PieceSource loop_in(data, {});
    fuzz::StringSink loop_out;
    ConversionReport loop_report(
        ReportOptions{form.adif3 ? Form::adif3 : Form::classic, mode, true, {}, {}, nullptr});
    std::int64_t loop_counter = 1;
    convert(loop_in, loop_out, mode, settings, loop_counter, nullptr, &loop_report,
            ConversionBuffers{4096, 4096}, form);
    const std::string text = loop_report.text();
    fuzz::check(plain_text(text), "the report is plain ASCII");
    // The counter starts at 1 and holds the next number, so three records leave it at 4.
    fuzz::check(loop_report.records() == static_cast<std::uint64_t>(loop_counter - 1),
                "the report counts every record");

    fuzz::PieceSource in(data, {});
    fuzz::StringSink out;
    ConversionReport report(
        ReportOptions{form.adif3 ? Form::adif3 : Form::classic, mode, true, {}, {}, nullptr});
    std::int64_t counter = 1;
    // Both sources are built alike, so only the chunks and workers set this run apart from the
    // loop.
    convert_in_pipeline(in, out, mode, settings, counter, nullptr, &report, shape, form);
    fuzz::check(out.text == loop_out.text, "the pipeline's output is the loop's");
    fuzz::check(report.text() == text, "the pipeline's report is the loop's");
    // The short form too: the first findings and every count.
    ReportOptions brief;
    brief.form = form.adif3 ? Form::adif3 : Form::classic;
    brief.mode = mode;
    ConversionReport loop_short(brief), short_report(brief);
    // Each run needs a source of its own, because a conversion reads its source to the end.
    fuzz::PieceSource loop_in2(data, {}), in2(data, {});
    fuzz::StringSink loop_out2, out2;
    std::int64_t c1 = 1, c2 = 1;
    convert(loop_in2, loop_out2, mode, settings, c1, nullptr, &loop_short,
            ConversionBuffers{4096, 4096}, form);
    convert_in_pipeline(in2, out2, mode, settings, c2, nullptr, &short_report, shape, form);
    fuzz::check(short_report.text() == loop_short.text(), "the short reports agree");
    fuzz::check(loop_short.finding_count() == loop_report.finding_count(),
                "the short form counts every finding");

    // The checks from here on hold for the ADIF 3 form only; the classic form is done.
    if (!form.adif3) return 0;
    const std::string_view adi = loop_out.text;
    for (std::size_t i = 0; i < adi.size(); ++i) {
        auto c = static_cast<unsigned char>(adi[i]);
        // A carriage return passes only with a line feed behind it, and a line feed only with a
        // carriage return before it. In a pair, the first test accepts the one and the second test
        // the other. A lone carriage return as the last byte fails, since compare then sees one
        // character.
        const bool line_end =
            adi.compare(i, 2, "\r\n") == 0 || (i > 0 && adi[i - 1] == '\r' && c == '\n');
        fuzz::check(line_end || (c >= 32 && c <= 126), "the ADIF 3 form is ASCII", i);
    }
    const std::size_t eoh = adi.find("<eoh>\r\n");
    // This has to hold before the substr below: npos + 7 would wrap round to 6 and cut the text at
    // a wrong place. The 7 is the length of the marker with its line end.
    fuzz::check(eoh != std::string_view::npos, "the ADIF 3 header ends in <eoh>");
    // The records' form is the classic one's; the views point into `body`.
    const std::string body = std::string(fuzz::kAdifHeader) + std::string(adi.substr(eoh + 7));
    const auto records = fuzz::parse_adif(body);
    // Strict readers' refusals: what the report names for them.
    std::vector<std::uint64_t> refused = loop_report.lines_for(kStrict);
    std::size_t i = 0;
    std::uint64_t line_number = 0;
    for (std::string_view line : fuzz::log_lines(data)) {
        ++line_number;
        if (!korvel::band_of(line, BandPlan::today)) continue;
        fuzz::check(i < records.size(), "a record per accepted line");
        const fuzz::Record& r = records[i++];
        // Tested before the refused lines are passed over, so this rule binds their records as
        // well.
        for (const fuzz::Specifier& s : r) fuzz::check(!s.value.empty(), "no empty field");
        // The record was already taken by i++, so leaving here keeps later lines paired with their
        // own records.
        if (std::binary_search(refused.begin(), refused.end(), line_number)) continue;
        const fuzz::Specifier* mode_field = fuzz::find_field(r, "mode");
        const fuzz::Specifier* band = fuzz::find_field(r, "band");
        const fuzz::Specifier* date = fuzz::find_field(r, "qso_date");
        const fuzz::Specifier* time = fuzz::find_field(r, "time_on");
        // The pointer is tested first, so a missing field fails the check and is not dereferenced.
        fuzz::check(mode_field && in_mode_enumeration(mode_field->value), "a listed mode");
        fuzz::check(band && in_band_enumeration(band->value), "a listed band");
        fuzz::check(date && is_calendar_date(date->value), "a calendar date");
        fuzz::check(time && is_hhmm(time->value), "an HHMM time");
        fuzz::check(fuzz::find_field(r, "call") != nullptr, "a call");
    }
    return 0;
}
