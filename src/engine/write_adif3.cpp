// The record of the ADIF 3 form and the station fields; the classic record
// stays in adif_writer.cpp.
#include <cstring>

#include "engine/adif3_text.hpp"
#include "engine/write.hpp"

namespace korvel {

namespace {

// What a record may need beyond its values: tags, length digits, "<eor>".
constexpr std::size_t kOverhead = 512;
// The longest ASCII spelling of one byte ("Pts", "1/2").
constexpr std::size_t kSpellingGrowth = 3;

// The values here are views of scratch strings, with no padding behind them.
char* put(char* p, std::string_view s) {
    return put_bytes(p, s);
}

// tag + length + ">" + value, where the tag is the opening such as "<mode:";
// nothing at all for an empty value.
template <std::size_t N>
char* put_present(char* p, const char (&tag)[N], std::string_view value) {
    if (value.empty()) return p;
    p = put_literal(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put(p, value);
}

// The same with a tag chosen at run time ("<age:").
char* put_present(char* p, std::string_view tag, std::string_view value) {
    if (value.empty()) return p;
    p = put(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put(p, value);
}

std::string upper_case(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

void append_field(std::string& out, std::string_view name, std::string_view value) {
    if (value.empty()) return;
    out += '<';
    out += name;
    out += ':';
    out += std::to_string(value.size());
    out += '>';
    out += upper_case(value);
}

}  // namespace

std::string station_fields_text(const WriterOptions& options) {
    std::string s;
    append_field(s, "station_callsign", options.station_callsign);
    append_field(s, "operator", options.operator_call);
    append_field(s, "my_gridsquare", options.my_gridsquare);
    return s;
}

void AdifWriter::write_record_adif3(const QsoFields& f, const Exchange& x) {
    std::size_t values = f.band_value.size() + f.mode.size() + f.date.size() + 2 * f.time.size() +
                         f.stx.size() + f.call.size() + f.rst_sent.size() + f.rst_rcvd.size() +
                         x.name.size() + x.qth.size() + x.comment.size() + x.contest_id.size() +
                         x.tag1.size() + x.value1.size() + x.tag2.size() + x.value2.size();
    char* const start = room_for(kOverhead + kSpellingGrowth * values + station_.size());
    char* p = start;

    std::string_view date = adif3_text(f.date, scratch_[0]);
    std::string_view time = adif3_text(f.time, scratch_[1]);
    Adif3Mode mode = adif3_mode(adif3_text(f.mode, scratch_[2]));
    if (!date.empty()) {
        p = put_literal(p, "<qso_date:");
        p = put_decimal(p, date.size());
        p = put_literal(p, ":d>");
        p = put(p, date);
    }
    p = put_present(p, "<time_on:", time);
    p = put_present(p, "<time_off:", time);
    p = put_present(p, "<mode:", mode.mode);
    p = put_present(p, "<submode:", mode.submode);
    p = put_present(p, "<band:", adif3_band(f.band_value));
    p = put_present(p, "<stx:", adif3_text(f.stx, scratch_[3]));
    p = put_present(p, "<call:", adif3_text(f.call, scratch_[4]));
    if (x.shape == Shape::name_qth) {
        p = put_present(p, "<name:", adif3_text(x.name, scratch_[5]));
        p = put_present(p, "<qth:", adif3_text(x.qth, scratch_[6]));
    }
    p = put_present(p, "<rst_sent:", adif3_text(f.rst_sent, scratch_[7]));
    p = put_present(p, "<rst_rcvd:", adif3_text(f.rst_rcvd, scratch_[8]));
    switch (x.shape) {
        case Shape::name_qth:
            break;
        case Shape::comment:
            p = put_present(p, "<comment:", adif3_text(x.comment, scratch_[9]));
            break;
        case Shape::contest_id:
            p = put_present(p, "<contest_id:", adif3_text(x.contest_id, scratch_[9]));
            break;
        case Shape::one_column:
            p = put_present(p, x.tag1, adif3_text(x.value1, scratch_[10]));
            break;
        case Shape::two_column:
            p = put_present(p, x.tag1, adif3_text(x.value1, scratch_[10]));
            p = put_present(p, x.tag2, adif3_text(x.value2, scratch_[11]));
            break;
    }
    p = put(p, station_);
    p = put_literal(p, "<eor>\r\n");
    commit(p);
}

}  // namespace korvel
