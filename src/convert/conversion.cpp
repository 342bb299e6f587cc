// The conversion loop.
#include "convert/conversion.hpp"

#include <cstring>

#include "convert/adif_tags.hpp"
#include "convert/line_fields.hpp"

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

void copy2(char* to, const char* from) {
    std::memcpy(to, from, 2);
}

}  // namespace

bool LineConverter::convert_line(std::string_view line, std::uint64_t line_number,
                                 AdifWriter& writer, ConversionObserver* observer) {
    if (line.size() >= 52 && automatic_ && writer.classic()) [[likely]]
        return convert_whole(line, line_number, writer, observer);
    if (!cutter_.cut(line, fields_)) {
        if (observer) observer->line_skipped(line_number, line);
        return false;
    }
    exchange_.handle(line, x_);
    writer.write_record(fields_, x_);
    if (observer) observer->record_converted(line_number, line, fields_, x_);
    return true;
}

bool LineConverter::convert_whole(std::string_view line, std::uint64_t line_number,
                                  AdifWriter& writer, ConversionObserver* observer) {
    using namespace line_fields;
    const char* l = line.data();
    const Entry* band = band_at(l);
    if (!band) {
        if (observer) observer->line_skipped(line_number, line);
        return false;
    }
    if (const Entry* m = month_entry(l + 10)) {
        copy2(cutter_.month_, m->value);
        cutter_.month_len_ = 2;
    } else if (cutter_.month_len_ != 2) [[unlikely]] {
        // No month known yet: a short date, the general way.
        cutter_.cut(line, fields_);
        exchange_.handle(line, x_);
        writer.write_record(fields_, x_);
        if (observer) observer->record_converted(line_number, line, fields_, x_);
        return true;
    }

    char* p = writer.record_room(kWholeRecordRoom);
    std::memcpy(p, kRecordStart, 64);
    // Each piece goes to the record and to the copy the observer sees.
    const char* century = year_below_80({l + 14, 2}) ? "20" : "19";
    copy2(p + kDateAt, century);
    copy2(p + kDateAt + 2, l + 14);
    copy2(p + kDateAt + 4, cutter_.month_);
    copy2(p + kDateAt + 6, l + 7);
    copy2(date_, century);
    copy2(date_ + 2, l + 14);
    copy2(date_ + 4, cutter_.month_);
    copy2(date_ + 6, l + 7);
    copy2(p + kTimeOnAt, l + 17);
    copy2(p + kTimeOnAt + 2, l + 20);
    copy2(p + kTimeOffAt, l + 17);
    copy2(p + kTimeOffAt + 2, l + 20);
    copy2(time_, l + 17);
    copy2(time_ + 2, l + 20);

    const std::string_view mode = trim_trailing({l + 3, 3});
    p[kModeLengthAt] = static_cast<char>('0' + mode.size());
    p[kModeLengthAt + 1] = '>';
    p = put_padded(p + kModeLengthAt + 2, mode);
    const std::string_view band_value(band->value, band->size);
    p = put_tagged<"<band:">(p, band_value);
    const std::string_view stx = trim_leading({l + 22, 5});
    p = put_tagged<"<stx:">(p, stx);
    const std::string_view call = trim_both({l + 29, 12});
    p = put_tagged<"<call:">(p, call);
    const std::string_view rst_sent = trim_both({l + 44, 3});
    const std::string_view rst_rcvd = trim_both({l + 49, 3});

    if (padded_exchange_has_digit(line)) {
        x_.shape = Shape::comment;
        if (!padded_comment(line, comment_, x_.comment)) exchange_.handle(line, x_);
        p = put_tagged<"<rst_sent:">(p, rst_sent);
        p = put_tagged<"<rst_rcvd:">(p, rst_rcvd);
        if (!x_.comment.empty()) p = put_tagged<"<comment:">(p, x_.comment);
    } else {
        const std::string_view name = padded_trimmed_field(line, 54, 11);
        const std::string_view qth = padded_trimmed_field(line, 66, 11);
        if (!name.empty()) p = put_tagged<"<name:">(p, name);
        if (!qth.empty()) p = put_tagged<"<qth:">(p, qth);
        p = put_tagged<"<rst_sent:">(p, rst_sent);
        p = put_tagged<"<rst_rcvd:">(p, rst_rcvd);
        x_.shape = Shape::name_qth;
        x_.name = name;
        x_.qth = qth;
    }
    writer.end_record(p);

    if (observer) {
        fields_.band_value = band_value;
        fields_.mode = mode;
        fields_.date = {date_, 8};
        fields_.time = {time_, 4};
        fields_.stx = stx;
        fields_.call = call;
        fields_.rst_sent = rst_sent;
        fields_.rst_rcvd = rst_rcvd;
        observer->record_converted(line_number, line, fields_, x_);
    }
    return true;
}

void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress, ConversionObserver* observer,
             const ConversionBuffers& buffers, const WriterOptions& form) {
    LineConverter converter(mode, settings);
    // Nothing past the last position the record reads matters, so a line is
    // kept only that far and a runaway line costs no memory.
    LineReader reader(in, buffers.input, converter.last_position());
    AdifWriter writer(out, form, buffers.output);
    std::uint64_t line_number = 0;
    try {
        writer.write_header();
        while (!reader.at_end()) {
            std::string_view line = reader.next();
            ++line_number;
            if (progress) progress->line_read(qso_counter);
            if (converter.convert_line(line, line_number, writer, observer)) ++qso_counter;
        }
    } catch (...) {
        writer.flush_after_failure();
        throw;
    }
    writer.flush();
}

}  // namespace korvel
