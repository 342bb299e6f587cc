// The conversion engine: contest log lines in, ADIF records out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/file_io.hpp"

namespace korvel {

// The conversion mode as the menu's function-key token gives it.
enum class Mode {
    automatic,             // "@", "*", "" and anything else
    contest_id,            // "~"
    id_as_comment,         // "\"
    extra_column,          // "^"
    extra_column_comment,  // "="
};
Mode mode_from_token(std::string_view token);

// One chosen column of the exchange area. Positions keep the typed fraction.
struct ExtraColumn {
    double start = 0;
    double length = 0;
    std::string tag;  // "<age:" ...
};

// What the exchange handling takes from the run settings.
struct ExchangeSettings {
    std::string contest_id;          // as typed, trailing spaces kept
    std::string additional_comment;  // trailing spaces removed
    int comment_column = 0;          // 1 or 2 puts the comment before that column
    ExtraColumn column1;
    ExtraColumn column2;
    bool second_column = false;
};

// Splits a byte stream into contest log lines: CR ends a line, an LF right
// after a CR belongs to it, 0x1A ends the input, the end of the file ends the
// last line. Lines of any length.
class LineReader {
public:
    explicit LineReader(ByteSource& source, std::size_t buffer_size = 1 << 20);
    bool at_end();              // no byte left, or the next byte is 0x1A
    std::string_view next();    // valid until the next call; only after at_end() said false

private:
    bool fill();  // reads more; false at the end of the source
    ByteSource& source_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool skip_lf_ = false;  // a CR ended the last buffer
    std::string long_line_;
};

// The fields common to every record.
struct QsoFields {
    std::string band_value;  // "20m", "70Cm"
    std::string mode;
    std::string date;
    std::string time;
    std::string stx;
    std::string call;
    std::string rst_sent;
    std::string rst_rcvd;
};

// True when positions 1-3 hold one of the eleven band codes.
bool band_check(std::string_view line);

// Cuts the QSO fields; the month digits carry over from line to line.
class FieldCutter {
public:
    void cut(std::string_view line, QsoFields& out);

private:
    std::string month_;
};

enum class Shape { name_qth, comment, contest_id, one_column, two_column };

struct Exchange {
    Shape shape = Shape::name_qth;
    std::string name, qth, comment;
    std::string value1, value2;
};

// Decides the record shape and its exchange values for one accepted line.
void handle_exchange(Mode mode, std::string_view line, const ExchangeSettings& settings,
                     Exchange& out);

// The comment of the automatic mode from the exchange text (positions 54-75).
std::string normalise_comment(std::string_view exchange_text);

// Rounds half to even, as the column cut does.
long round_half_even(double v);

// Appends the ADIF header and records to an output buffer, handing it to the
// sink in large pieces.
class AdifWriter {
public:
    explicit AdifWriter(ByteSink& sink, std::size_t buffer_size = 1 << 20);
    void write_header();
    void write_record(const QsoFields& f, const Exchange& x, const ExchangeSettings& settings);
    void flush();

private:
    ByteSink& sink_;
    std::string buf_;
    std::size_t limit_;
};

// Called once per line read, before the band check, with the QSO counter.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void line_read(std::int64_t qso_counter) = 0;
};

// The conversion loop: header, then one record per accepted line. Adds 1 to
// qso_counter per record; flushes the writer before returning.
void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress);

}  // namespace korvel
