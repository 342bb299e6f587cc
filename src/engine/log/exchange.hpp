// The received exchange: which record shape a line gets and its values.
#pragma once

#include <string>
#include <string_view>

#include "engine/log/cut.hpp"
#include "engine/log/padded_text.hpp"
#include "engine/log/layout.hpp"
#include "engine/conversion_mode.hpp"

namespace korvel {

enum class Shape { name_qth, comment, contest_id, one_column, two_column };

// The exchange part of one record. The views point into the line or the
// handler that filled them; valid until the next line. Each is followed by
// kValuePad readable bytes.
struct Exchange {
    Shape shape = Shape::name_qth;
    std::string_view name, qth;     // name/QTH shape; an empty one is left out
    std::string_view comment;       // comment shape; left out when empty
    bool comment_of_settings = false;  // the comment is the settings' text, not the line's
    std::string_view contest_id;    // contest-id shape; always written
    // Contest-id shape: the exchange area as it stands, the received exchange
    // that ADIF 3 writes into the contest's typed fields.
    std::string_view area;
    std::string_view tag1, value1;  // one-column and two-column shapes
    std::string_view tag2, value2;  // two-column shape
};

// The exchange text, positions 54-75, holds one of "0123456789".
bool exchange_has_digit(std::string_view line);

// The comment of the automatic mode from the exchange text: spaces removed
// at both ends, inner runs of spaces made one, then "--" made "-" in a single
// left-to-right pass. `out` is overwritten (its storage reused).
void normalise_comment(std::string_view exchange_text, std::string& out);
std::string normalise_comment(std::string_view exchange_text);

// An extra column's cut: `length` characters of the line from position
// `start` (1-based), cut short at the line's end, then trimmed of spaces.
// A start before position 1 counts as 1; a length below 1 cuts nothing.
std::string_view cut_column(std::string_view line, long start, long length);
std::string_view cut_column(std::string_view line, const ExtraColumn& column);

// Decides the record shape of each accepted line for one conversion. The
// settings are taken apart once, so the per-line work reuses its storage.
class ExchangeHandler {
  public:
    ExchangeHandler(Mode mode, const ExchangeSettings& settings);
    // The line is followed by kLinePad readable bytes.
    void handle(std::string_view line, Exchange& out) { handle(line, LineBytes{}, out); }
    // The same with what the cutter found of the line's bytes.
    void handle(std::string_view line, const LineBytes& bytes, Exchange& out);

    // The last line position the handler ever reads (the exchange area's
    // last, or further when an extra column reaches beyond it).
    std::size_t last_position() const;

  private:
    struct Column {
        long start = 1;
        long length = 0;
        bool with_comment = false;  // the additional comment stands in front
        PaddedText tag;
        std::string scratch;  // the comment and its space, then the cut, then padding
    };
    std::string_view column_value(std::string_view line, Column& c) const;
    std::string_view comment_of(std::string_view line, const LineBytes& bytes);

    Mode mode_;
    PaddedText contest_id_;
    PaddedText id_comment_;
    std::size_t additional_comment_size_ = 0;
    bool second_column_;
    Column column1_, column2_;
    char comment_[layout::exchange_text.width + kValuePad] = {};
};

}  // namespace korvel
