// Record writing with plain pointer appends: one room check per record, then
// fixed-width copies of tags and values and hand-made length digits.
#include "engine/write.hpp"

#include <algorithm>
#include <cstring>

#include "engine/adif3_text.hpp"

namespace korvel {

namespace {

constexpr std::string_view kHeader =
    "header <adif_ver:3>1.6\r\n"
    "From KORVEL conversion utility by VORAX.<eoh>\r\n";

// Fixed tags, the overhead of every specifier (16 at most) and "<eor>" CR LF
// fit in this.
constexpr std::size_t kRecordOverhead = 256 + 16 * kSpecifierOverhead;

// The room a record may take, from the sizes of what it holds.
std::size_t record_bound(const QsoFields& f, const Exchange& x) {
    std::size_t need = kRecordOverhead + f.band_value.size() + f.mode.size() + f.date.size() +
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
    return need;
}

// The date and the times declare their real length, which is 8 and 4 unless
// the line was cut short or no month was known yet.
char* put_fixed_fields(char* p, const QsoFields& f) {
    if (f.date.size() == 8 && f.time.size() == 4) {
        p = put_literal(p, "<qso_date:8:d>");
        std::memcpy(p, f.date.data(), 8);
        p = put_literal(p + 8, "<time_on:4>");
        std::memcpy(p, f.time.data(), 4);
        p = put_literal(p + 4, "<time_off:4>");
        std::memcpy(p, f.time.data(), 4);
        p += 4;
    } else {
        p = put_literal(p, "<qso_date:");
        p = put_decimal(p, f.date.size());
        p = put_literal(p, ":d>");
        p = put_padded(p, f.date);
        p = put_tagged<"<time_on:">(p, f.time);
        p = put_tagged<"<time_off:">(p, f.time);
    }
    p = put_tagged<"<mode:">(p, f.mode);
    p = put_tagged<"<band:">(p, f.band_value);
    p = put_tagged<"<stx:">(p, f.stx);
    return put_tagged<"<call:">(p, f.call);
}

}  // namespace

// Beyond the block, room for a usual record; a bigger one flushes first.
constexpr std::size_t kBlockSlack = 4 * kRecordOverhead;

AdifWriter::AdifWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink),
      block_(std::max<std::size_t>(buffer_size, kRecordOverhead)),
      size_(block_ + kBlockSlack) {
    buf_.reset(new char[size_]);
}

AdifWriter::AdifWriter(ByteSink& sink, const WriterOptions& options, std::size_t buffer_size)
    : AdifWriter(sink, buffer_size) {
    adif3_ = options.adif3;
    if (adif3_) header_adif3_ = adif3_header(options.created_timestamp);
    station_ = station_fields_text(options);
}

char* AdifWriter::room_for(std::size_t n) {
    if (size_ - used_ < n) {
        flush();
        if (size_ < n) {
            buf_.reset(new char[n]);
            size_ = n;
        }
    }
    return buf_.get() + used_;
}

void AdifWriter::flush() {
    std::size_t n = used_;
    used_ = 0;
    if (n > 0) {
        handed_ += n;
        sink_.write(buf_.get(), n);
    }
}

// The rest behind the last block's end is dropped with the blocks when the
// sink fails: nothing may follow a failed write.
void AdifWriter::flush_blocks() {
    const std::size_t cut = used_ - static_cast<std::size_t>((handed_ + used_) % block_);
    const std::size_t rest = used_ - cut;
    used_ = 0;
    handed_ += cut;
    sink_.write(buf_.get(), cut);
    std::memmove(buf_.get(), buf_.get() + cut, rest);
    used_ = rest;
}

void AdifWriter::write_header() {
    std::string_view header = adif3_ ? std::string_view(header_adif3_) : kHeader;
    commit(put_bytes(room_for(header.size()), header));
}

void AdifWriter::write_record(const QsoFields& f, const Exchange& x) {
    if (adif3_) return write_record_adif3(f, x);
    char* p = put_fixed_fields(room_for(record_bound(f, x) + station_.size()), f);
    switch (x.shape) {
        case Shape::name_qth:
            if (!x.name.empty()) p = put_tagged<"<name:">(p, x.name);
            if (!x.qth.empty()) p = put_tagged<"<qth:">(p, x.qth);
            p = put_tagged<"<rst_sent:">(p, f.rst_sent);
            p = put_tagged<"<rst_rcvd:">(p, f.rst_rcvd);
            break;
        case Shape::comment:
            p = put_tagged<"<rst_sent:">(p, f.rst_sent);
            p = put_tagged<"<rst_rcvd:">(p, f.rst_rcvd);
            if (!x.comment.empty()) p = put_tagged<"<comment:">(p, x.comment);
            break;
        case Shape::contest_id:
            p = put_tagged<"<rst_sent:">(p, f.rst_sent);
            p = put_tagged<"<rst_rcvd:">(p, f.rst_rcvd);
            p = put_tagged<"<contest_id:">(p, x.contest_id);
            break;
        case Shape::one_column:
            p = put_tagged<"<rst_sent:">(p, f.rst_sent);
            p = put_tagged<"<rst_rcvd:">(p, f.rst_rcvd);
            p = put_field(p, x.tag1, x.value1);
            break;
        case Shape::two_column:
            p = put_tagged<"<rst_sent:">(p, f.rst_sent);
            p = put_tagged<"<rst_rcvd:">(p, f.rst_rcvd);
            p = put_field(p, x.tag1, x.value1);
            p = put_field(p, x.tag2, x.value2);
            break;
    }
    p = put_bytes(p, station_);
    commit(put_literal(p, "<eor>\r\n"));
}

}  // namespace korvel
