// Exchange handling: the digit test, name and QTH, comment normalisation and
// the extra columns.
#include "engine/log/exchange.hpp"

#include <algorithm>

namespace korvel {

bool exchange_has_digit(std::string_view line) {
    for (char c : take(line, layout::exchange_text))
        if (c >= '0' && c <= '9') return true;
    return false;
}

namespace {

// The normalisation into `out`, which has room for the text's size; returns
// the comment's size. Spaces at both ends go, a run of spaces becomes one,
// then "--" becomes "-" in one pass that never looks at what it produced.
std::size_t normalise_comment_into(std::string_view exchange_text, char* out) {
    const std::string_view text = trim_spaces(exchange_text);
    std::size_t w = 0;
    bool after_space = false;
    for (char c : text) {
        const bool space = c == ' ';
        if (!(space && after_space)) out[w++] = c;
        after_space = space;
    }
    std::size_t d = 0;
    for (std::size_t r = 0; r < w; ++d) {
        out[d] = out[r];
        r += (out[r] == '-' && r + 1 < w && out[r + 1] == '-') ? 2 : 1;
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
    std::size_t last = layout::kLastPosition;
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
    std::string_view cut = cut_column(line, c.start, c.length);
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

// The comment in place when normalising has nothing to drop, as for most
// lines: no two spaces or two dashes in a row once the ends are trimmed.
std::string_view ExchangeHandler::comment_of(std::string_view line, const LineBytes& bytes) {
    const std::string_view text = take(line, layout::exchange_text);
    const std::string_view in_place = trim_spaces(text);
    if (bytes.exchange_known)
        return bytes.exchange_doubled ? std::string_view(comment_, normalise_comment_into(text, comment_))
                                      : in_place;
    for (std::size_t i = 1; i < in_place.size(); ++i) {
        const char c = in_place[i];
        if ((c == ' ' || c == '-') && in_place[i - 1] == c)
            return {comment_, normalise_comment_into(text, comment_)};
    }
    return in_place;
}

void ExchangeHandler::handle(std::string_view line, const LineBytes& bytes, Exchange& out) {
    out.comment_of_settings = mode_ == Mode::id_as_comment;
    switch (mode_) {
        case Mode::contest_id:
            out.shape = Shape::contest_id;
            out.contest_id = contest_id_.view();
            out.area = take(line, layout::exchange_area);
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
    if (bytes.exchange_known ? bytes.exchange_digit : exchange_has_digit(line)) {
        out.shape = Shape::comment;
        out.comment = comment_of(line, bytes);
    } else {
        out.shape = Shape::name_qth;
        out.name = take(line, layout::name);
        out.qth = take(line, layout::qth);
        if (out.name.data() == nullptr) out.name = {line.data() + line.size(), 0};
        if (out.qth.data() == nullptr) out.qth = {line.data() + line.size(), 0};
    }
}

}  // namespace korvel
