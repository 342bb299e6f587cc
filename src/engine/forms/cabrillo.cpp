/*
 * Writes a log as Cabrillo 3.0: the header, then one QSO: or X-QSO: line per record. The
 * constructor settles what stays the same for the whole log, namely the contest, the station's
 * call and the sent exchange cut into words. append_record then picks the tag from x_qso_reason
 * and the contest's bands, gathers the received words, fits them to the contest's template and
 * writes the columns in place. The string members are buffers reused from line to line, and many
 * views point into them, so the order of the steps matters.
 */
#include "engine/forms/cabrillo.hpp"

#include <array>
#include <cstring>
#include <functional>

#include "engine/forms/cabrillo_tags.hpp"
#include "engine/forms/adif3_checks.hpp"
#include "text/ascii.hpp"
#include "engine/forms/band_plan.hpp"
#include "engine/forms/logged_modes.hpp"

namespace korvel {

namespace {

// The columns of the 3.0 templates: "QSO: " then frequency (right-aligned),
// mode, date, time, call, report, exchange, call, report, exchange.
constexpr std::size_t kFreqWidth = 5;
constexpr std::size_t kCallWidth = 13;
constexpr std::size_t kRstWidth = 3;
// The sent report and exchange together fill 3 + 1 + 6 = 10 characters, however the template
// divides them.
constexpr std::size_t kExchWidth = 6;


bool is_space(char c) {
    return c == ' ';
}

// The words of s appended to out, one space between (and one before the
// first when out already holds a word and `joined` says so).
void append_words(std::string& out, std::string_view s, bool joined) {
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        const std::size_t start = i;
        while (i < s.size() && !is_space(s[i])) ++i;
        // Only spaces were left. Leaving before the separator is added means a blank s changes
        // nothing in out.
        if (i == start) break;
        if (joined) out += ' ';
        out.append(s.substr(start, i - start));
        joined = true;
    }
}

// A value as one word: ASCII, spaces inside dropped, "-" for none.
// `plain_text`: the value is known to be printable ASCII without brackets.
std::string_view one_word(std::string_view value, std::string& scratch, bool plain_text = false) {
    std::string_view t = adif3_text(value, plain_text, scratch);
    if (t.find(' ') != std::string_view::npos) {
        // Built in a string of its own because t may be a view of scratch, which cannot be
        // rewritten while it is being read.
        std::string w;
        for (char c : t)
            if (!is_space(c)) w += c;
        scratch = std::move(w);
        t = scratch;
    }
    // The "-" holds the place of an empty value, so that words split at spaces keep their
    // positions. Any other result may stand in scratch: copy it before scratch is used again.
    return t.empty() ? std::string_view("-") : t;
}

// Refused as extra header lines: the header writes some of these itself, and the others frame the
// log or mark its records.
constexpr std::array<std::string_view, 7> kOwnTags = {
    "START-OF-LOG", "END-OF-LOG", "QSO", "X-QSO", "CREATED-BY", "CONTEST", "CALLSIGN"};

}  // namespace

std::string cabrillo_header(const CabrilloOptions& o, std::string_view band_category,
                            std::string_view mode_category) {
    std::string h = "START-OF-LOG: 3.0\r\n";
    // An empty value drops the whole line, so an option that was not given leaves no bare tag.
    auto line = [&](std::string_view tag, std::string_view value) {
        if (value.empty()) return;
        h += tag;
        h += ": ";
        h += value;
        h += "\r\n";
    };
    // The colon has to follow the tag directly, so a longer tag that merely starts with the same
    // letters does not count. A category given by the user replaces the one passed in.
    auto given = [&](std::string_view tag) {
        for (const std::string& extra : o.extra_headers)
            if (extra.size() > tag.size() && extra.starts_with(tag) && extra[tag.size()] == ':')
                return true;
        return false;
    };
    line("CREATED-BY", std::string(kProgramId) + " " + o.version);
    line("CONTEST", o.contest);
    line("CALLSIGN", o.callsign);
    line("OPERATORS", o.operators);
    line("GRID-LOCATOR", o.grid);
    if (!given("CATEGORY-BAND")) line("CATEGORY-BAND", band_category);
    if (!given("CATEGORY-MODE")) line("CATEGORY-MODE", mode_category);
    // Copied as they stand with just a line end added; cabrillo_header_line makes the "TAG: value"
    // shape that the test above looks for.
    for (const std::string& extra : o.extra_headers) {
        h += extra;
        h += "\r\n";
    }
    return h;
}

// Takes the line apart at its first colon, checks the tag and then the value, and puts it together
// again with one space after the colon. `why` may be null, and is left alone on success.
std::optional<std::string> cabrillo_header_line(std::string_view text, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return fail("TAG: value");
    const std::string_view tag = text.substr(0, colon);
    if (tag.empty()) return fail("no tag before the colon");
    // Small letters are refused, not raised, so the own-tag test below can compare exactly.
    for (char c : tag)
        if (!((c >= 'A' && c <= 'Z') || c == '-'))
            return fail("a tag is capitals and dashes, such as CATEGORY-OPERATOR");
    for (std::string_view own : kOwnTags)
        if (tag == own) return fail("a line the Cabrillo form writes itself");
    const std::string_view value = trim_spaces(text.substr(colon + 1));
    if (value.empty()) return fail("no value after the colon");
    if (!is_printable_ascii(value)) return fail("the value is not plain ASCII");
    std::string reason;
    // The tag's own rules have the last word, and the text they return is what is written, not the
    // text typed.
    const std::optional<std::string> v = cabrillo_tag_value(tag, value, &reason);
    if (!v) {
        if (why) *why = reason;
        return std::nullopt;
    }
    std::string out(tag);
    out += ": ";
    out += *v;
    return out;
}

// Brings the words to single spaces with none at the ends: " RST   # " becomes "RST #". The
// constructor splits at each space and relies on this.
std::optional<std::string> cabrillo_exchange_template(std::string_view text) {
    if (!is_printable_ascii(text)) return std::nullopt;
    std::string out;
    append_words(out, text, false);
    if (out.empty()) return std::nullopt;
    return out;
}

bool is_cabrillo_contest(std::string_view contest) {
    return !contest.empty() && is_printable_ascii(contest) &&
           contest.find(' ') == std::string_view::npos;
}

std::string_view cabrillo_mode(std::string_view mode) {
    // Empty means the mode has no row or the row has no Cabrillo name; x_qso_reason reports either
    // as no_mode.
    const LoggedMode* m = logged_mode(mode);
    return m ? m->cabrillo : std::string_view();
}

std::string_view cabrillo_frequency(std::string_view band_value) {
    // "70Cm" becomes "70cm", place 19 of the plan, which gives "432". A name outside the plan and
    // a band listed without a frequency both come back empty, and callers treat them alike.
    const std::size_t rank = band_rank(adif3_band(band_value));
    return rank < kBandPlan.size() ? kBandPlan[rank].cabrillo : std::string_view();
}

// The log's band table's frequencies, from the band plan when compiling.
constexpr auto kTableFrequencies = [] {
    // Entry i belongs to kBands[i], so the lookup by band_number below depends on that number
    // being the band's place in kBands.
    std::array<std::string_view, kBands.size()> f{};
    for (std::size_t i = 0; i < kBands.size(); ++i) {
        const std::size_t rank = band_rank(kBands[i].value);
        f[i] = rank < kBandPlan.size() ? kBandPlan[rank].cabrillo : std::string_view();
    }
    return f;
}();

std::string_view cabrillo_frequency(const Band& band) {
    return kTableFrequencies[band_number(band)];
}

std::string_view x_qso_reason_text(XQsoReason reason) {
    switch (reason) {
        case XQsoReason::none:
            return "";
        case XQsoReason::no_call:
            return "no call";
        case XQsoReason::call_with_space:
            return "a call with a space inside";
        case XQsoReason::no_mode:
            return "no mode";
        case XQsoReason::no_band:
            return "a band without a frequency TrustedQSL's Cabrillo reader takes";
        case XQsoReason::bad_date:
            return "a date that is not one";
        case XQsoReason::bad_time:
            return "a time that is not one";
        case XQsoReason::off_contest_band:
            return "a band the contest does not use";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

ContestChoice choose_contest(std::string_view name) {
    ContestChoice c;
    c.row = find_contest(name);
    c.contest = c.row ? *c.row : generic_contest(name);
    // An unlisted contest keeps the name the user gave, while its rules come from the generic
    // contest.
    if (!c.row) c.contest.cabrillo = name;
    return c;
}

CabrilloForm::CabrilloForm(const CabrilloOptions& options, Mode mode,
                           const ExchangeSettings& settings)
    : header_(cabrillo_header(options)), choice_(choose_contest(options.contest)), mode_(mode) {
    // The name is set again from the form's own copy, so that it does not hang on the caller's
    // options. This has to come before mode_note_ is put together from it.
    if (!choice_.row) {
        contest_name_ = options.contest;
        choice_.contest.cabrillo = contest_name_;
    }
    for (char c : trim_spaces(options.callsign)) call_ += ascii_upper(c);
    // The sent exchange as the options checked it, or the template's
    // default: the report and the serial of each line.
    std::optional<std::string> t = cabrillo_exchange_template(options.exchange_sent);
    // Next choice when the option is empty or not printable: the contest's own sent exchange, and
    // after that the report and serial.
    if (!t) t = sent_exchange(choice_.contest, "", nullptr);
    if (!t) t = "RST #";
    received_kinds_ = template_words(choice_.contest.received);
    mode_note_ = "not a mode " + std::string(choice_.contest.cabrillo) + " counts";
    std::string_view rest = *t;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        template_parts_.emplace_back(rest.substr(0, space));
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    // These sums let append_record reserve room without walking the template again. "RST #" gives
    // 4 characters and 1 serial.
    for (const std::string& part : template_parts_) {
        template_chars_ += part.size();
        for (char c : part) template_serials_ += c == '#';
    }
    // The handler puts the comment and a space in front of its column's cut.
    comment_column_ = settings.comment_column;
    // The extra one is the space: a comment of 5 characters means 6 to skip.
    comment_prefix_ = settings.additional_comment.size() + 1;
}

// The first test that fails gives the reason, so a record without call and mode is reported as
// no_call. Each text is finished with before the next one reuses scratch.
XQsoReason x_qso_reason(const QsoFields& f, std::string& scratch) {
    const bool plain = f.bytes.plain_text();
    const std::string_view call = adif3_text(f.call, plain, scratch);
    if (call.empty()) return XQsoReason::no_call;
    if (call.find(' ') != std::string_view::npos) return XQsoReason::call_with_space;
    if (cabrillo_mode(adif3_text(f.mode, plain, scratch)).empty()) return XQsoReason::no_mode;
    // A band found in the log's table has its frequency ready; another is looked up by its text.
    if ((f.band ? cabrillo_frequency(*f.band) : cabrillo_frequency(f.band_value)).empty())
        return XQsoReason::no_band;
    if (!is_calendar_date(adif3_text(f.date, plain, scratch))) return XQsoReason::bad_date;
    if (!is_hhmm(adif3_text(f.time, plain, scratch))) return XQsoReason::bad_time;
    return XQsoReason::none;
}

XQsoReason x_qso_reason(const QsoFields& f, const Contest& contest, std::string& scratch) {
    // The contest's bands are asked only about a record that is sound otherwise, so a bad date on
    // an unused band is reported as the bad date.
    const XQsoReason r = x_qso_reason(f, scratch);
    if (r != XQsoReason::none) return r;
    return contest_band(contest, adif3_band(f.band_value)) ? XQsoReason::none
                                                           : XQsoReason::off_contest_band;
}

void CabrilloForm::note(std::string_view field, std::string_view value, std::string_view text) {
    // Entries past note_count_ are left from earlier lines and get overwritten, which lets their
    // strings keep their memory. Only the first note_count_ belong to the current line.
    if (note_count_ == notes_.size()) notes_.emplace_back();
    RobotNote& n = notes_[note_count_++];
    n.field.assign(field);
    n.value.assign(value);
    n.text.assign(text);
}

// The contest's bands, asked once per band of the log's table.
bool CabrilloForm::band_used(const QsoFields& f) {
    if (!f.band) return contest_band(choice_.contest, adif3_band(f.band_value));
    // A negative entry has not been asked yet; 0 and 1 are the remembered answers. The contest is
    // fixed once the form is built, so an answer stays good.
    signed char& used = band_used_[band_number(*f.band)];
    if (used < 0) used = contest_band(choice_.contest, adif3_band(f.band_value)) ? 1 : 0;
    return used != 0;
}

CabrilloLine CabrilloForm::append_record(std::string& out, std::string_view line,
                                         const QsoFields& f, const Exchange& x,
                                         std::optional<XQsoReason> reason) {
    // What the line is about decides its tag; the report asks the same rule.
    const Contest& contest = choice_.contest;
    const bool plain = f.bytes.plain_text();
    reason_ = reason ? *reason : x_qso_reason(f, scratch_);
    // Applied to a reason handed in as well, so the caller may pass the result of the check that
    // knows no contest.
    if (reason_ == XQsoReason::none && !band_used(f)) reason_ = XQsoReason::off_contest_band;
    note_count_ = 0;
    // Copied out, because the calls below write over scratch_ and the word is needed near the end
    // of the line.
    call_word_.assign(one_word(f.call, scratch_, plain));

    std::string_view mode = cabrillo_mode(adif3_text(f.mode, plain, scratch_));
    // Notes are made for counting lines alone; an X-QSO line gets neither this one nor the one
    // about the exchange.
    if (reason_ == XQsoReason::none && !contest_mode(contest, mode))
        note("mode", f.mode, mode_note_);
    if (mode.empty()) mode = "-";
    std::string_view freq = f.band ? cabrillo_frequency(*f.band) : cabrillo_frequency(f.band_value);
    if (freq.empty()) freq = "-";
    // "20240131" is written "2024-01-31", which fills the 10 columns. Text that is no date is
    // still written, squeezed into one word, so the fields after it keep their order.
    if (std::string_view d = adif3_text(f.date, plain, scratch_); is_calendar_date(d)) {
        date_.assign(d.substr(0, 4));
        date_.append("-").append(d.substr(4, 2)).append("-").append(d.substr(6, 2));
    } else {
        date_.assign(one_word(f.date, scratch_, plain));
    }
    if (std::string_view t = adif3_text(f.time, plain, scratch_); is_hhmm(t)) {
        time_.assign(t);
    } else {
        time_.assign(one_word(f.time, scratch_, plain));
    }

    // Received: the log's words in the template's places, exactly its count.
    serial_.assign(one_word(f.stx, scratch_, plain));
    // Has to be complete before fit_of, which reads received_text_ as part of its key.
    received_text_.clear();
    append_received(received_text_, line, x);
    const FitMemo& m = fit_of(one_word(f.rst_rcvd, scratch_, plain));
    if (!m.fit.fits && reason_ == XQsoReason::none) note("exchange", received_text_, m.fit.why);
    // Last of the pieces, as it may stand in the scratch.
    const std::string_view rst_sent = one_word(f.rst_sent, scratch_, plain);
    const std::string_view call = call_.empty() ? std::string_view("-") : std::string_view(call_);

    // The line is written in place: room for the widest it can be, each
    // piece copied into its column, the rest cut off at the end.
    std::size_t room = 80 + freq.size() + mode.size() + date_.size() + time_.size() + call.size() +
                       call_word_.size() + template_chars_ + template_serials_ * serial_.size() +
                       template_parts_.size() * (rst_sent.size() + kRstWidth + 1);
    // The 80 above covers the fixed parts: tag 7, frequency 5, four fields with their spaces 33,
    // sent part 11, received call 14 and line end 2, 72 in all. The writers below check no bounds,
    // so a new or wider column must be counted here too.
    for (const std::string& w : m.words) room += w.size() + kRstWidth + 1;
    const std::size_t start = out.size();
    // May move the string's memory, so the pointers are taken afterwards.
    out.resize(start + room);
    char* const first = out.data() + start;
    char* p = first;
    auto put = [&p](std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    };
    // Fills up to the width counted from the start of the field. A longer word is not cut; it
    // pushes the rest of the line to the right.
    auto pad = [&p](char* from, std::size_t width) {
        if (p < from + width) {
            std::memset(p, ' ', from + width - p);
            p = from + width;
        }
    };
    // One field: a space, then a word left-aligned in its column.
    auto field = [&](std::string_view word, std::size_t width) {
        *p++ = ' ';
        char* const at = p;
        put(word);
        pad(at, width);
    };
    // "X-QSO: " is two characters longer, so the columns of such a line stand two places further
    // right.
    put(reason_ == XQsoReason::none ? std::string_view("QSO: ") : std::string_view("X-QSO: "));
    // "7000" gets one space in front, "14000" none.
    if (freq.size() < kFreqWidth) {
        std::memset(p, ' ', kFreqWidth - freq.size());
        p += kFreqWidth - freq.size();
    }
    put(freq);
    field(mode, 2);
    field(date_, 10);
    field(time_, 4);
    field(call, kCallWidth);

    // Sent: the template's words, "RST" the log's report, "#" its serial.
    *p++ = ' ';
    char* const sent = p;
    for (std::size_t i = 0; i < template_parts_.size(); ++i) {
        const std::string& part = template_parts_[i];
        if (i > 0) *p++ = ' ';
        // Only a part that is exactly "RST" stands for the report, whereas each "#" inside any
        // other part becomes the serial. With report 599 and serial 12, "RST #" gives "599 12".
        if (part == "RST") {
            put(rst_sent);
            // The report keeps its column, as in the 3.0 templates.
            if (i == 0) pad(sent, kRstWidth);
            continue;
        }
        for (char c : part) {
            if (c == '#')
                put(serial_);
            else
                *p++ = c;
        }
    }
    // "599 12" gets four more spaces here, so the received call starts in the same column on each
    // line whose sent part fits in 10.
    pad(sent, kRstWidth + 1 + kExchWidth);

    field(call_word_, kCallWidth);
    for (std::size_t i = 0; i < m.words.size(); ++i)
        field(m.words[i], i == 0 && received_kinds_[i]->first == WordValue::rst ? kRstWidth : 0);
    // No spaces before the line end.
    while (p > first && p[-1] == ' ') --p;
    // The padding of a short last word was taken back just before, and the resize then cuts off
    // the room that was not used.
    put("\r\n");
    out.resize(start + (p - first));
    return reason_ == XQsoReason::none ? CabrilloLine::qso : CabrilloLine::x_qso;
}

const CabrilloForm::FitMemo& CabrilloForm::fit_of(std::string_view rst) {
    // The report is a single word, so the first space in the key marks where it ends, and
    // different pairs cannot give the same key. The contest is the same for the whole form and
    // need not be in it.
    fit_key_.assign(rst).append(1, ' ').append(received_text_);
    // One entry per slot: another key that falls on it replaces the old one. The returned
    // reference therefore holds only until the next call.
    FitMemo& m = fit_memo_[std::hash<std::string_view>{}(fit_key_) % kFitMemoSlots];
    if (m.filled && m.key == fit_key_) return m;
    m.fit = fit_received(choice_.contest, received_kinds_, rst, received_text_, m.words, given_);
    // The robot note's text: the reason, and what a reshaped exchange became.
    if (m.fit.reshaped) {
        // Added once, when the entry is made, so later lines with the same exchange find the
        // finished text.
        m.fit.why += "; written \"";
        for (std::size_t i = 0; i < m.words.size(); ++i)
            m.fit.why.append(i ? " " : "").append(m.words[i]);
        m.fit.why += '"';
    }
    m.key = fit_key_;
    m.filled = true;
    return m;
}

void CabrilloForm::append_column(std::string& out, std::string_view value, bool with_comment) {
    // A value shorter than the prefix cannot hold it and is kept whole.
    if (with_comment && value.size() >= comment_prefix_) value.remove_prefix(comment_prefix_);
    // A space goes in only when out has text that does not end in one, so a second column is
    // parted from the first and the first starts clean.
    append_words(out, adif3_text(value, word_), !out.empty() && out.back() != ' ');
}

// Where the received words come from depends on the shape: one column's value, both values in
// order, or the line's own exchange area.
void CabrilloForm::append_received(std::string& out, std::string_view line, const Exchange& x) {
    switch (x.shape) {
        case Shape::one_column:
            append_column(out, x.value1, comment_column_ == 1);
            return;
        case Shape::two_column:
            append_column(out, x.value1, comment_column_ == 1);
            append_column(out, x.value2, comment_column_ == 2);
            return;
        case Shape::name_qth:
        case Shape::comment:
        case Shape::contest_id:
            break;
    }
    // With an extra column in use the other shapes add nothing, and the received text stays empty.
    // In the remaining modes the words are cut from the line itself.
    if (mode_ == Mode::extra_column || mode_ == Mode::extra_column_comment) return;
    append_words(out, adif3_text(take(line, layout::exchange_area), word_), false);
}

}  // namespace korvel
