// Exchange handling: the digit test, name and QTH, comment normalisation and
// the extra columns.
#include "convert/exchange.hpp"

#include <algorithm>
#include <cstring>

#include "convert/record_layout.hpp"

namespace korvel {

// Each token is compared whole. An empty or unknown token falls through to automatic.
Mode mode_from_token(std::string_view token) {
    if (token == "~") return Mode::contest_id;
    if (token == "\\") return Mode::id_as_comment;
    if (token == "^") return Mode::extra_column;
    if (token == "=") return Mode::extra_column_comment;
    return Mode::automatic;
}

// Looks at columns 54 to 75, counted from 1. A line that ends before column 54 gives an empty
// field and so false, which sends handle() to the name and QTH branch.
bool exchange_has_digit(std::string_view line) {
    for (char c : field_at(line, 54, 22)) {
        if (c >= '0' && c <= '9') return true;
    }
    return false;
}

// exchange_text must not view out, because out is cleared before the text is read.
void normalise_comment(std::string_view exchange_text, std::string& out) {
    std::string_view text = trim_spaces(exchange_text);
    out.clear();
    // Inner runs of spaces become one space; the text has no space at either
    // end, so a run is always followed by something else.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && i > 0 && text[i - 1] == ' ') continue;
        out.push_back(text[i]);
    }
    // "--" -> "-", one pass over non-overlapping pairs: a run of k dashes
    // keeps k/2 rounded up.
    std::size_t w = 0;
    for (std::size_t r = 0; r < out.size(); ++w) {
        // w never passes r, so the pass can write into the string it is reading. In "a---b" the
        // first two dashes become one and the third stays, giving "a--b".
        out[w] = out[r];
        r += (out[r] == '-' && r + 1 < out.size() && out[r + 1] == '-') ? 2 : 1;
    }
    out.resize(w);
}

std::string normalise_comment(std::string_view exchange_text) {
    std::string out;
    normalise_comment(exchange_text, out);
    return out;
}

std::string_view cut_column(std::string_view line, long start, long length) {
    if (length < 1) return {};
    // Has to come before the cast: field_at subtracts 1 from an unsigned position, so a start of 0
    // would wrap round and give an empty field instead of reading from column 1.
    start = std::max(start, 1L);
    return trim_spaces(
        field_at(line, static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

std::string_view cut_column(std::string_view line, const ExtraColumn& column) {
    return cut_column(line, column.start, column.length);
}

ExchangeHandler::ExchangeHandler(Mode mode, const ExchangeSettings& settings)
    : mode_(mode),
      contest_id_(settings.contest_id),
      id_comment_(trim_leading_spaces(settings.contest_id)),
      additional_comment_(settings.additional_comment),
      second_column_(settings.second_column) {
    auto set_up = [&](Column& c, const ExtraColumn& chosen, int number) {
        // The same lower bound as in cut_column, so that last_position() counts from the column
        // really read.
        c.start = std::max(chosen.start, 1L);
        c.length = chosen.length;
        c.tag = chosen.tag;
        c.with_comment = settings.comment_column == number;
        if (c.with_comment) {
            c.scratch.assign(additional_comment_);
            c.scratch.push_back(' ');
        }
    };
    set_up(column1_, settings.column1, 1);
    set_up(column2_, settings.column2, 2);
}

std::size_t ExchangeHandler::last_position() const {
    // The floor covers the fixed cuts: the QTH ends at column 76, and the Cabrillo form reads 24
    // columns from 54, up to 77.
    std::size_t last = 77;
    auto reach = [&](const Column& c) {
        // A column from 80 with length 5 ends at 80 + 5 - 1 = 84. A length below 1 reads nothing
        // and must not count.
        if (c.length > 0) last = std::max(last, static_cast<std::size_t>(c.start + c.length - 1));
    };
    if (mode_ == Mode::extra_column || mode_ == Mode::extra_column_comment) {
        reach(column1_);
        if (second_column_) reach(column2_);
    }
    return last;
}

// With the additional comment in front, the scratch string keeps the comment
// and its space and only the cut behind them changes from line to line.
std::string_view ExchangeHandler::column_value(std::string_view line, Column& c) const {
    std::string_view cut = cut_column(line, c.start, c.length);
    if (!c.with_comment) return cut;
    // Drops the previous line's value. With the comment "CQ" the kept part is 3 bytes, and a cut
    // of "14" gives "CQ 14".
    c.scratch.resize(additional_comment_.size() + 1);
    c.scratch.append(cut);
    return c.scratch;
}

// Sets only the members that belong to the chosen shape; the others keep what they held, so a
// reader must look at shape first. The normalised comment and a column value with the comment in
// front view strings of this handler, which later calls overwrite.
void ExchangeHandler::handle(std::string_view line, Exchange& out) {
    switch (mode_) {
        case Mode::contest_id:
            out.shape = Shape::contest_id;
            out.contest_id = contest_id_;
            return;
        case Mode::id_as_comment:
            out.shape = Shape::comment;
            out.comment = id_comment_;
            return;
        case Mode::extra_column:
        case Mode::extra_column_comment:
            out.tag1 = column1_.tag;
            out.value1 = column_value(line, column1_);
            if (second_column_) {
                out.shape = Shape::two_column;
                out.tag2 = column2_.tag;
                // Each column has its own scratch string, so this call leaves value1 intact.
                out.value2 = column_value(line, column2_);
            } else {
                out.shape = Shape::one_column;
            }
            return;
        case Mode::automatic:
            break;
    }
    if (exchange_has_digit(line)) {
        out.shape = Shape::comment;
        normalise_comment(field_at(line, 54, 22), comment_);
        out.comment = comment_;
    } else {
        out.shape = Shape::name_qth;
        // The name is columns 54 to 64 and the QTH 66 to 76; column 65 belongs to neither.
        out.name = trim_spaces(field_at(line, 54, 11));
        out.qth = trim_spaces(field_at(line, 66, 11));
    }
}

}  // namespace korvel
