// Exchange handling: the digit test, name and QTH, comment normalisation and
// the extra columns.
#include "engine/exchange.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/layout.hpp"
#include "engine/cut.hpp"

namespace korvel {

using namespace line_fields;

bool exchange_has_digit(std::string_view line) {
    for (char c : field_at(line, 54, 22)) {
        if (c >= '0' && c <= '9') return true;
    }
    return false;
}

namespace {

// The comment normalisation into `out`, which has room for the text's size
// (22 bytes for the exchange text); returns the comment's size.
std::size_t normalise_comment_into(std::string_view exchange_text, char* out) {
    // Without branches on the bytes: which of them stay is not predictable.
    std::string_view text = trim_spaces(exchange_text);
    std::size_t w = 0;
    bool after_space = false;
    for (char c : text) {
        const bool space = c == ' ';
        out[w] = c;
        w += !(space & after_space);
        after_space = space;
    }
    std::size_t d = 0;
    for (std::size_t r = 0; r < w; ++d) {
        const char c = out[r];
        out[d] = c;
        // out[w] may be read: there is room behind the text (a NUL in a string).
        r += 1 + static_cast<std::size_t>((c == '-') & (r + 1 < w) & (out[r + 1] == '-'));
    }
    return d;
}

}  // namespace

void normalise_comment(std::string_view exchange_text, std::string& out) {
    out.resize(exchange_text.size());
    out.resize(normalise_comment_into(exchange_text, out.data()));
}

std::string normalise_comment(std::string_view exchange_text) {
    std::string out;
    normalise_comment(exchange_text, out);
    return out;
}

std::string_view cut_column(std::string_view line, long start, long length) {
    if (length < 1) return {};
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
      additional_comment_size_(settings.additional_comment.size()),
      second_column_(settings.second_column) {
    auto set_up = [&](Column& c, const ExtraColumn& chosen, int number) {
        c.start = std::max(chosen.start, 1L);
        c.length = chosen.length;
        c.tag.assign(chosen.tag);
        c.with_comment = settings.comment_column == number;
        if (c.with_comment) {
            c.scratch.assign(settings.additional_comment);
            c.scratch.push_back(' ');
        }
    };
    set_up(column1_, settings.column1, 1);
    set_up(column2_, settings.column2, 2);
}

std::size_t ExchangeHandler::last_position() const {
    std::size_t last = 77;
    auto reach = [&](const Column& c) {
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
    std::string_view cut;
    if (c.length >= 1 && c.length <= 32)
        cut = padded_trimmed_field(line, static_cast<std::size_t>(c.start),
                                   static_cast<std::size_t>(c.length));
    else
        cut = cut_column(line, c.start, c.length);
    // An empty cut may be a view without data; give it the line's end.
    if (cut.empty()) cut = {line.data() + line.size(), 0};
    if (!c.with_comment) return cut;
    const std::size_t prefix = additional_comment_size_ + 1;
    c.scratch.resize(prefix);
    c.scratch.append(cut);
    const std::size_t size = c.scratch.size();
    c.scratch.append(kValuePad, '\0');
    return {c.scratch.data(), size};
}

void ExchangeHandler::handle(std::string_view line, Exchange& out) {
    switch (mode_) {
        case Mode::contest_id:
            out.shape = Shape::contest_id;
            out.contest_id = contest_id_.view();
            return;
        case Mode::id_as_comment:
            out.shape = Shape::comment;
            out.comment = id_comment_.view();
            return;
        case Mode::extra_column:
        case Mode::extra_column_comment:
            out.tag1 = column1_.tag.view();
            out.value1 = column_value(line, column1_);
            if (second_column_) {
                out.shape = Shape::two_column;
                out.tag2 = column2_.tag.view();
                out.value2 = column_value(line, column2_);
            } else {
                out.shape = Shape::one_column;
            }
            return;
        case Mode::automatic:
            break;
    }
    if (padded_exchange_has_digit(line)) {
        out.shape = Shape::comment;
        if (!padded_comment(line, comment_, out.comment))
            out.comment = {comment_, normalise_comment_into(field_at(line, 54, 22), comment_)};
    } else {
        out.shape = Shape::name_qth;
        out.name = padded_trimmed_field(line, 54, 11);
        out.qth = padded_trimmed_field(line, 66, 11);
    }
}

}  // namespace korvel
