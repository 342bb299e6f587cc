// Record writing with plain pointer appends: one bounds check per record,
// then copies of tags and values and hand-made length digits.
#include "convert/adif_writer.hpp"

#include <algorithm>
#include <cstring>

#include "convert/adif3_form.hpp"

namespace korvel {

namespace {

constexpr std::string_view kHeader =
    "header <adif_ver:3>1.6\r\n"
    "From KORVEL conversion utility by VORAX.<eoh>\r\n";

// Fixed tags, the digits of every declared length (20 at most each, for 16
// specifiers) and "<eor>" CR LF fit in this.
constexpr std::size_t kRecordOverhead = 512;

template <std::size_t N>
char* put_literal(char* p, const char (&s)[N]) {
    std::memcpy(p, s, N - 1);
    return p + N - 1;
}

// An empty view may carry a null pointer, which memcpy must not see.
char* put(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// tag + length + ">" + value; the tag is a literal such as "<mode:".
template <std::size_t N>
char* put_field(char* p, const char (&tag)[N], std::string_view value) {
    p = put_literal(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put(p, value);
}

// The same with a tag chosen at run time ("<age:").
char* put_field(char* p, std::string_view tag, std::string_view value) {
    p = put(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put(p, value);
}

}  // namespace

char* put_decimal(char* p, std::uint64_t n) {
    if (n < 10) {
        *p++ = static_cast<char>('0' + n);
        return p;
    }
    if (n < 100) {
        p[0] = static_cast<char>('0' + n / 10);
        p[1] = static_cast<char>('0' + n % 10);
        return p + 2;
    }
    char tmp[20];
    int i = 0;
    while (n > 0) {
        tmp[i++] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    while (i > 0) *p++ = tmp[--i];
    return p;
}

AdifWriter::AdifWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink), buf_(std::max<std::size_t>(buffer_size, kRecordOverhead)) {}

AdifWriter::AdifWriter(ByteSink& sink, const WriterOptions& options, std::size_t buffer_size)
    : AdifWriter(sink, buffer_size) {
    adif3_ = options.adif3;
    if (adif3_) header_adif3_ = adif3_header(options.created_timestamp);
    station_ = station_fields_text(options);
}

char* AdifWriter::room_for(std::size_t n) {
    if (buf_.size() - used_ < n) {
        flush();
        if (buf_.size() < n) buf_.resize(n);
    }
    return buf_.data() + used_;
}

void AdifWriter::flush() {
    std::size_t n = used_;
    used_ = 0;
    if (n > 0) sink_.write(buf_.data(), n);
}

void AdifWriter::write_header() {
    std::string_view header = adif3_ ? std::string_view(header_adif3_) : kHeader;
    char* p = room_for(header.size());
    p = put(p, header);
    used_ = static_cast<std::size_t>(p - buf_.data());
}

void AdifWriter::write_record(const QsoFields& f, const Exchange& x) {
    if (adif3_) return write_record_adif3(f, x);
    std::size_t need = station_.size() + kRecordOverhead + f.band_value.size() + f.mode.size() + f.date.size() +
                       2 * f.time.size() + f.stx.size() + f.call.size() + f.rst_sent.size() +
                       f.rst_rcvd.size();
    switch (x.shape) {
        case Shape::name_qth:
            need += x.name.size() + x.qth.size();
            break;
        case Shape::comment:
            need += x.comment.size();
            break;
        case Shape::contest_id:
            need += x.contest_id.size();
            break;
        case Shape::two_column:
            need += x.tag2.size() + x.value2.size();
            [[fallthrough]];
        case Shape::one_column:
            need += x.tag1.size() + x.value1.size();
            break;
    }
    char* const start = room_for(need);
    char* p = start;

    // The date and the times declare their real length, which is 8 and 4
    // unless the line was cut short or no month was known yet.
    p = put_literal(p, "<qso_date:");
    p = put_decimal(p, f.date.size());
    p = put_literal(p, ":d>");
    p = put(p, f.date);
    p = put_field(p, "<time_on:", f.time);
    p = put_field(p, "<time_off:", f.time);
    p = put_field(p, "<mode:", f.mode);
    p = put_field(p, "<band:", f.band_value);
    p = put_field(p, "<stx:", f.stx);
    p = put_field(p, "<call:", f.call);
    if (x.shape == Shape::name_qth) {
        if (!x.name.empty()) p = put_field(p, "<name:", x.name);
        if (!x.qth.empty()) p = put_field(p, "<qth:", x.qth);
    }
    p = put_field(p, "<rst_sent:", f.rst_sent);
    p = put_field(p, "<rst_rcvd:", f.rst_rcvd);
    switch (x.shape) {
        case Shape::name_qth:
            break;
        case Shape::comment:
            if (!x.comment.empty()) p = put_field(p, "<comment:", x.comment);
            break;
        case Shape::contest_id:
            p = put_field(p, "<contest_id:", x.contest_id);
            break;
        case Shape::one_column:
            p = put_field(p, x.tag1, x.value1);
            break;
        case Shape::two_column:
            p = put_field(p, x.tag1, x.value1);
            p = put_field(p, x.tag2, x.value2);
            break;
    }
    p = put(p, station_);
    p = put_literal(p, "<eor>\r\n");
    used_ += static_cast<std::size_t>(p - start);
}

}  // namespace korvel
