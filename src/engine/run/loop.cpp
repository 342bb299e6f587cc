// The conversion loop.
#include "engine/run/loop.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/tags.hpp"
#include "engine/layout.hpp"

// The loop is built twice, once more for the processors of the last decade
// (AVX2, BMI2, three-operand vector forms), and the one the machine runs is
// picked: the same bytes in about 3.5% less time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KORVEL_LOOP_FOR_NEWER_CPUS 1
#else
#define KORVEL_LOOP_FOR_NEWER_CPUS 0
#endif

namespace korvel {

namespace {

// The start of every record of a full date and time: the holes of the date
// (at 14) and of the two times (at 33 and 49) are filled in place, and the
// mode's length follows "<mode:" at 59.
constexpr char kRecordStart[65] =
    "<qso_date:8:d>........<time_on:4>....<time_off:4>....<mode:.....";
constexpr std::size_t kDateAt = 14, kTimeOnAt = 33, kTimeOffAt = 49, kModeLengthAt = 59;

// What the one-pass way writes at most, block-copy slack included: well
// above the specifiers of a line cut at its 77 positions.
constexpr std::size_t kWholeRecordRoom = 512;

// "<band:3>20m" and its size for each band table slot, as one block.
struct BandSpecifier {
    char text[16];
    std::uint8_t size;
};

constexpr std::array<BandSpecifier, 16> make_band_specifiers() {
    std::array<BandSpecifier, 16> t{};
    for (std::size_t slot = 0; slot < t.size(); ++slot) {
        const line_fields::Entry& e = line_fields::kBands[slot];
        BandSpecifier& b = t[slot];
        const char tag[] = "<band:";
        std::size_t n = 0;
        for (; tag[n] != 0; ++n) b.text[n] = tag[n];
        b.text[n++] = static_cast<char>('0' + e.size);
        b.text[n++] = '>';
        for (std::size_t i = 0; i < e.size; ++i) b.text[n++] = e.value[i];
        b.size = static_cast<std::uint8_t>(n);
    }
    return t;
}

constexpr auto kBandSpecifiers = make_band_specifiers();

void copy2(char* to, const char* from) {
    std::memcpy(to, from, 2);
}

}  // namespace

bool LineConverter::convert_in_steps(std::string_view line, std::uint64_t line_number,
                                     AdifWriter& writer, ConversionObserver* observer) {
    if (!cutter_.cut(line, fields_)) {
        if (observer) observer->line_skipped(line_number, line);
        return false;
    }
    exchange_.handle(line, x_);
    writer.write_record(fields_, x_);
    if (observer) observer->record_converted(line_number, line, fields_, x_);
    return true;
}

[[gnu::always_inline]] inline bool LineConverter::convert_whole_inline(
    std::string_view line, std::uint64_t line_number, AdifWriter& writer,
    ConversionObserver* observer) {
    using namespace line_fields;
    const char* l = line.data();
    const Entry* band = padded_band_at(l);
    if (!band) {
        if (observer) observer->line_skipped(line_number, line);
        return false;
    }
    if (const Entry* m = padded_month_at(l + 10)) {
        copy2(cutter_.month_, m->value);
        cutter_.month_len_ = 2;
    } else if (cutter_.month_len_ != 2) [[unlikely]] {
        // No month known yet: a short date, the general way.
        return convert_in_steps(line, line_number, writer, observer);
    }

    char* p = writer.record_room(kWholeRecordRoom);
    std::memcpy(p, kRecordStart, 64);
    const bool before_80 = year_below_80({l + 14, 2});
    if constexpr (std::endian::native == std::endian::little) {
        // The date and the time put together in registers, stored whole.
        auto two = [](const char* at) {
            std::uint16_t v;
            std::memcpy(&v, at, 2);
            return std::uint64_t{v};
        };
        const std::uint64_t date = (before_80 ? 0x3032u : 0x3931u) | two(l + 14) << 16 |
                                   two(cutter_.month_) << 32 | two(l + 7) << 48;
        const auto time = static_cast<std::uint32_t>(two(l + 17) | two(l + 20) << 16);
        std::memcpy(p + kDateAt, &date, 8);
        std::memcpy(date_, &date, 8);
        std::memcpy(p + kTimeOnAt, &time, 4);
        std::memcpy(p + kTimeOffAt, &time, 4);
        std::memcpy(time_, &time, 4);
    } else {
        copy2(date_, before_80 ? "20" : "19");
        copy2(date_ + 2, l + 14);
        copy2(date_ + 4, cutter_.month_);
        copy2(date_ + 6, l + 7);
        copy2(time_, l + 17);
        copy2(time_ + 2, l + 20);
        std::memcpy(p + kDateAt, date_, 8);
        std::memcpy(p + kTimeOnAt, time_, 4);
        std::memcpy(p + kTimeOffAt, time_, 4);
    }

    // Each value goes to the record and at once to the fields the observer
    // is shown, so that none is kept aside while the record is written.
    const std::string_view mode = trim_trailing({l + 3, 3});
    whole_fields_.mode = mode;
    p[kModeLengthAt] = static_cast<char>('0' + mode.size());
    p[kModeLengthAt + 1] = '>';
    p = put_padded(p + kModeLengthAt + 2, mode);
    whole_fields_.band_value = {band->value, band->size};
    const BandSpecifier& band_specifier =
        kBandSpecifiers[static_cast<std::size_t>(band - kBands.data())];
    std::memcpy(p, band_specifier.text, 16);
    p += band_specifier.size;
    const std::string_view stx = trim_leading({l + 22, 5});
    whole_fields_.stx = stx;
    p = put_tagged_short<"<stx:">(p, stx);  // 5 at most
    const std::string_view call = trim_both({l + 29, 12});
    whole_fields_.call = call;
    p = put_tagged<"<call:">(p, call);
    // Both reports with one load: positions 45-47 and 50-52.
    const std::uint32_t reports = ~space_mask16(l + 44);
    const std::string_view rst_sent = kept_view(l + 44, reports & 7u);
    const std::string_view rst_rcvd = kept_view(l + 49, (reports >> 5) & 7u);
    whole_fields_.rst_sent = rst_sent;
    whole_fields_.rst_rcvd = rst_rcvd;

    // The exchange text from position 54 in masks of 32 bytes, cut to the
    // line: the name at bits 0-10, the QTH at 12-22, the text at 0-21.
    std::uint32_t shown = 0, text_spaces = 0, digits = 0;
    if (line.size() > 53) {  // else the bytes at 69-84 need not be readable
        const std::size_t there = line.size() - 53;
        shown = there >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << there) - 1;
        text_spaces = space_mask16(l + 53) | space_mask16(l + 69) << 16;
        digits = (digit_mask16(l + 53) | digit_mask16(l + 69) << 16) & shown;
    }
    if (digits & 0x3FFFFFu) {
        x_.shape = Shape::comment;
        if (!padded_comment(line, comment_, x_.comment)) exchange_.handle(line, x_);
        p = put_tagged_short<"<rst_sent:">(p, rst_sent);
        p = put_tagged_short<"<rst_rcvd:">(p, rst_rcvd);
        if (!x_.comment.empty()) p = put_tagged<"<comment:">(p, x_.comment);
    } else {
        x_.shape = Shape::name_qth;
        const std::uint32_t kept = ~text_spaces & shown;
        const std::string_view name = kept_view(l + 53, kept & 0x7FFu);
        x_.name = name;
        if (!name.empty()) p = put_tagged<"<name:">(p, name);
        const std::string_view qth = kept_view(l + 65, (kept >> 12) & 0x7FFu);
        x_.qth = qth;
        if (!qth.empty()) p = put_tagged<"<qth:">(p, qth);
        p = put_tagged_short<"<rst_sent:">(p, rst_sent);
        p = put_tagged_short<"<rst_rcvd:">(p, rst_rcvd);
    }
    writer.end_record(p);
    if (observer) observer->record_converted(line_number, line, whole_fields_, x_);
    return true;
}

bool LineConverter::convert_whole(std::string_view line, std::uint64_t line_number,
                                  AdifWriter& writer, ConversionObserver* observer) {
    return convert_whole_inline(line, line_number, writer, observer);
}

[[gnu::always_inline]] inline bool LineConverter::convert_line_in_loop(std::string_view line,
                                                                       std::uint64_t line_number,
                                                                       AdifWriter& writer,
                                                                       ConversionObserver* observer,
                                                                       bool one_pass) {
    if (one_pass && line.size() >= 52) [[likely]]
        return convert_whole_inline(line, line_number, writer, observer);
    return convert_in_steps(line, line_number, writer, observer);
}

std::uint64_t expected_output_size(std::uint64_t input_size, const WriterOptions& form) {
    // A line of a usual log is 50 to 80 bytes and its record 2.2 to 2.3
    // times that; the ADIF 3 form and station fields add to every record.
    const std::uint64_t lines = input_size / 50;
    return input_size / 2 * 5 + lines * (station_fields_text(form).size() + (form.adif3 ? 24 : 0));
}

namespace {

[[gnu::always_inline]] inline void convert_loop(ByteSource& in, ByteSink& out, Mode mode,
                                                const ExchangeSettings& settings,
                                                std::int64_t& qso_counter, ProgressSink* progress,
                                                ConversionObserver* observer,
                                                const ConversionBuffers& buffers,
                                                const WriterOptions& form) {
    out.expect(expected_output_size(in.size_hint(), form));
    LineConverter converter(mode, settings);
    // Nothing past the last position the record reads matters, so a line is
    // kept only that far and a runaway line costs no memory.
    LineReader reader(in, buffers.input, converter.last_position());
    AdifWriter writer(out, form, buffers.output);
    std::uint64_t line_number = 0;
    const bool one_pass = converter.one_pass_for(writer);
    try {
        writer.write_header();
        std::string_view line;
        while (reader.next_line(line)) {
            ++line_number;
            if (progress) progress->line_read(qso_counter);
            if (converter.convert_line_in_loop(line, line_number, writer, observer, one_pass))
                ++qso_counter;
        }
    } catch (...) {
        writer.flush_after_failure();
        throw;
    }
    writer.flush();
}

#if KORVEL_LOOP_FOR_NEWER_CPUS
[[gnu::target("arch=x86-64-v3")]] void convert_on_newer_cpu(
    ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
    std::int64_t& qso_counter, ProgressSink* progress, ConversionObserver* observer,
    const ConversionBuffers& buffers, const WriterOptions& form) {
    convert_loop(in, out, mode, settings, qso_counter, progress, observer, buffers, form);
}
#endif

}  // namespace

void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress, ConversionObserver* observer,
             const ConversionBuffers& buffers, const WriterOptions& form) {
#if KORVEL_LOOP_FOR_NEWER_CPUS
    static const bool newer = __builtin_cpu_supports("x86-64-v3");
    if (newer) {
        convert_on_newer_cpu(in, out, mode, settings, qso_counter, progress, observer, buffers,
                             form);
        return;
    }
#endif
    convert_for_any_cpu(in, out, mode, settings, qso_counter, progress, observer, buffers, form);
}

void convert_for_any_cpu(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
                         std::int64_t& qso_counter, ProgressSink* progress,
                         ConversionObserver* observer, const ConversionBuffers& buffers,
                         const WriterOptions& form) {
    convert_loop(in, out, mode, settings, qso_counter, progress, observer, buffers, form);
}

}  // namespace korvel
