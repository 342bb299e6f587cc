// The report keeps counts and lists; the judge decides what a record holds.
#include "engine/report/report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "engine/forms/adif3_text.hpp"
#include "engine/forms/band_plan.hpp"
#include "engine/forms/cabrillo.hpp"
#include "engine/forms/adif3_checks.hpp"
#include "engine/verdicts/readers.hpp"

namespace korvel {

namespace {

// Line numbers, counts and percent-free totals in the summary, the notes and the table all go
// through here; the listing itself uses put_number(), which writes without making a string.
std::string number(std::uint64_t n) {
    return std::to_string(n);
}

// Zero takes the plural form, so a summary reads "0 QSOs", "1 QSO", "2 QSOs".
std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return number(n) + " " + std::string(n == 1 ? one : many);
}

// What the ADIF 3 form writes for a field's value: "written as "RTTY"",
// "written as "SSB" with submode "USB"", or "left out".
std::string written_text(std::string_view field, std::string_view value) {
    // The spelled value may be a view into this string, so it has to live until the last use of t,
    // below the mode and band steps.
    std::string scratch;
    std::string_view t = adif3_text(value, scratch);
    std::string_view submode;
    const FieldRow* row = field_row_named(field);
    // A field with no row of its own is spelled as plain text.
    const Adif3Spelling spelling = row ? row->adif3 : Adif3Spelling::text;
    if (spelling == Adif3Spelling::mode) {
        const Adif3Mode m = adif3_mode(t);
        t = m.mode;
        submode = m.submode;
    } else if (spelling == Adif3Spelling::band) {
        t = adif3_band(t);
    }
    // Tested only after the mode and band spellings, so a value that was empty from the start and
    // one that those steps turned into nothing both read "left out".
    if (t.empty()) return "left out";
    std::string s = "written as " + quoted_for_report(t);
    if (!submode.empty()) s += " with submode " + quoted_for_report(submode);
    return s;
}

// "LoTW, ADIF 3, lenient", for each set of readers.
std::string who_text(Readers who) {
    std::string s;
    auto part = [&](Readers r, std::string_view name) {
        // Readers is a set of bits: each name is added when its bit is set, with a comma before it
        // unless it is the first. An empty set gives an empty string.
        if (!(who & r)) return;
        if (!s.empty()) s += ", ";
        s += name;
    };
    part(kLotw, "LoTW");
    part(kStrict, "ADIF 3");
    part(kLenient, "lenient");
    part(kRobot, "robot");
    return s;
}

// One text for each value a byte can hold, built once at start-up. A finding stores its readers in
// one byte, so put_linter_line() only indexes this table and joins no names per line.
const std::array<std::string, 256> kWhoTexts = [] {
    std::array<std::string, 256> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = who_text(static_cast<Readers>(i));
    return t;
}();

// Text put in place in a buffer whose room the caller made sure of: the
// listing's fixed pieces are plain copies.
struct PlacedText {
    // The next byte to write. No bound is checked here: write() calls make_room() with room_for()
    // before it sets this pointer, so a reason that grows longer than room_for() allows must raise
    // that estimate too.
    char* p;
    PlacedText& operator+=(char c) {
        *p++ = c;
        return *this;
    }
    PlacedText& operator+=(std::string_view t) {
        std::memcpy(p, t.data(), t.size());
        p += t.size();
        return *this;
    }
    // Same shape as std::string's append, so that put_number(), put_quoted() and put_reason() can
    // write to a string or to a buffer from one template.
    void append(const char* data, std::size_t n) {
        std::memcpy(p, data, n);
        p += n;
    }
};

// The room a finding's line may take: each byte of its texts quoted (four
// bytes at most) and what the ADIF 3 form wrote of it (a byte spelled as up
// to three letters, each quoted as two), its line number, its readers and
// the longest reason.
template <class F>
std::size_t room_for(std::string_view log, const F& f) {
    // Twelve per byte covers four for the quoted value plus six for its ADIF 3 spelling. With a
    // log name of 10 bytes and texts of 4, 6 and 0 bytes the room is 10 + 12 * 10 + 512 = 642.
    return log.size() + 12 * (f.field.size() + f.value.size() + f.detail.size()) + 512;
}

template <class Out>
void put_number(Out& s, std::uint64_t n) {
    // Two digits at a time from the end.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // Twenty digits hold the largest 64-bit number, so the buffer is filled from its end and
    // cannot run out.
    char t[20];
    char* p = t + sizeof t;
    // 12345 goes in as "45", then "23", which leaves n = 1 for the single-digit branch below. The
    // pairs table saves half of the divisions.
    while (n >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    // One or two digits are left. The split keeps a leading zero out, and a plain 0 still prints
    // as "0".
    if (n >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * n, 2);
    } else {
        *--p = static_cast<char>('0' + n);
    }
    s.append(p, static_cast<std::size_t>(t + sizeof t - p));
}

// What likely_mode() says of a mode and whether it is another entry than
// the mode's own: most findings of a log name the same few modes.
struct LikelyModes {
    std::string value;
    std::string_view likely;
    bool known = false;
    std::string_view of(std::string_view mode) {
        // The flag is needed besides the comparison: before the first call the remembered value is
        // empty and would match an empty mode that was never looked up.
        if (!known || mode != value) {
            value.assign(mode);
            likely = likely_mode(mode);
            // A suggestion that leads to the same table entry as the mode itself tells the reader
            // nothing, so it is dropped and put_reason() prints no "(likely ...)".
            if (!likely.empty() && mode_entry(likely) == mode_entry(mode)) likely = {};
            known = true;
        }
        return likely;
    }
};

// A value as quoted_for_report() spells it, appended.
template <class Out>
void put_quoted(Out& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;  // bytes that stand as they are, not yet appended
    const char* p = value.data();
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Taken as unsigned so that bytes above 127 do not turn negative, which would pass for
        // control bytes and index kHex below zero.
        const auto b = static_cast<unsigned char>(p[i]);
        if (b >= 32 && b <= 126 && b != '"' && b != '\\') [[likely]] {
            ++plain;
            continue;
        }
        // Copies the run of plain bytes that ends just before this one. For a"b the run is "a"
        // when the quote is met, then the escape goes out, and the last append after the loop
        // brings the "b".
        out.append(p + i - plain, plain);
        plain = 0;
        switch (b) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += "\\x";
                // High half first, then the low half: byte 27 gives 1 and 11, spelled \x1b.
                out += kHex[b >> 4];
                out += kHex[b & 15];
        }
    }
    out.append(p + value.size() - plain, plain);
    out += '"';
}

// What the finding says after its line and who: field, quoted value and
// reason, appended.
template <class Out, class F>
void put_reason(Out& s, const F& f, LikelyModes& modes) {
    // The opening that most reasons share: field name, quoted value and a space. Cases that call
    // it must do so before their own words.
    auto head = [&] {
        s += f.field;
        s += ' ';
        put_quoted(s, f.value);
        s += ' ';
    };
    // Each case ends in a return, and there is no default, so a compiler that warns of unhandled
    // enumerators can point at a new kind that has no text yet.
    switch (f.kind) {
        case FindingKind::empty_required:
            s += f.field;
            s += " empty: a record needs one";
            return;
        case FindingKind::mode_not_listed: {
            head();
            s += "not in their mode lists";
            // The memo lives in the caller, so a listing where the same mode repeats looks it up
            // once per run of equal modes.
            const std::string_view likely = modes.of(f.value);
            if (!likely.empty()) {
                s += " (likely ";
                s += likely;
                s += ')';
            }
            return;
        }
        case FindingKind::band_not_listed:
            head();
            s += "not in their band lists";
            return;
        case FindingKind::bad_date:
            head();
            s += "not a calendar date YYYYMMDD";
            return;
        case FindingKind::bad_time:
            head();
            s += "not a time HHMM from 0000 to 2359";
            return;
        case FindingKind::not_call_sign:
            head();
            s += "is not a call sign";
            return;
        case FindingKind::control_bytes:
            head();
            s += "holds a tab or control byte";
            return;
        case FindingKind::non_ascii:
            head();
            // Both texts mean that a byte is outside ASCII; the check of the whole value only
            // decides which encoding is named.
            s += is_utf8_text(f.value) ? "holds bytes outside ASCII (UTF-8 text)"
                                       : "holds bytes outside ASCII (code-page text)";
            return;
        case FindingKind::not_whole_number:
            head();
            s += "not a whole number";
            return;
        case FindingKind::wrong_type: {
            std::string scratch;
            // The reason is not stored with the finding but worked out again from the field and
            // value: first the ADIF type check on the ADIF 3 text, then the LoTW propagation
            // words, and "not a number" when neither has anything to say.
            std::string_view problem = typed_field_problem(f.field, adif3_text(f.value, scratch));
            if (problem.empty()) problem = lotw_propagation_words(f.field, f.value);
            head();
            s += problem.empty() ? std::string_view("not a number") : problem;
            return;
        }
        case FindingKind::month_unknown:
            head();
            s += "not a month name in any case: the date is left out";
            return;
        case FindingKind::empty_before_field:
            s += f.field;
            s += " empty: the field after it is lost";
            return;
        case FindingKind::holds_eoh:
            head();
            s += "holds \"<eoh>\": PyQSO imports nothing from this file";
            return;
        case FindingKind::holds_eor:
            head();
            s += "holds \"<eor>\": the record is read as two";
            return;
        case FindingKind::holds_tag_fault:
            head();
            s += "holds \"<\": PyQSO imports nothing from this file";
            return;
        case FindingKind::holds_bracket:
            head();
            // When a value holds both brackets only "<" is named.
            s += f.value.find('<') != std::string::npos ? "holds \"<\"" : "holds \">\"";
            s += ": the value ends there and what follows is misread";
            return;
        case FindingKind::month_carried:
            head();
            s += "not a month name: the date took ";
            s += f.detail;
            s += " from the line before";
            return;
        case FindingKind::band_beyond_table:
            s += "band code ";
            put_quoted(s, f.value);
            s += " converted beyond the classic band table, as \"";
            s += f.detail;
            s += '"';
            return;
        case FindingKind::written_otherwise:
            head();
            s += written_text(f.field, f.value);
            return;
        case FindingKind::skipped:
            // The value is the band column of a skipped line, which line_skipped() stored without
            // a field name, so the words "band code" are written here.
            s += "band code ";
            put_quoted(s, f.value);
            s += " not in the table";
            return;
        case FindingKind::dupe:
            s += "dupe of line ";
            // For a dupe, extra holds the line of the first QSO. The field, value and detail are
            // the call, band and mode that write() has unpacked from the key; they are printed
            // bare, not quoted.
            put_number(s, f.extra);
            s += " (";
            s += f.field;
            s += ' ';
            s += f.value;
            s += ' ';
            s += f.detail;
            s += ')';
            return;
        case FindingKind::robot:
            s += f.field;
            s += ' ';
            put_quoted(s, f.value);
            s += ' ';
            s += f.detail;
            return;
        case FindingKind::x_qso: {
            // A detail is present when the Cabrillo form's note gave a contest name; extra is then
            // not read as a reason. Otherwise extra holds the XQsoReason that record_converted()
            // stored.
            if (!f.detail.empty()) {
                s += "a band ";
                s += f.detail;
                s += " does not use";
            } else {
                s += x_qso_reason_text(static_cast<XQsoReason>(f.extra));
            }
            if (!f.value.empty()) {
                s += " (";
                s += f.field;
                s += ' ';
                put_quoted(s, f.value);
                s += ')';
            }
            return;
        }
    }
    // Reached only by a kind that no case above handles: the line then still shows its field and
    // value.
    head();
}

// YYYYMMDDHHMM as "YYYY-MM-DD HH:MM".
std::string date_time_text(std::uint64_t stamp) {
    char t[24];
    // The stamp is cut by division: 202405311830 gives 2024, 05, 31, 18 and 30, printed as
    // "2024-05-31 18:30".
    std::snprintf(t, sizeof t, "%04u-%02u-%02u %02u:%02u", unsigned(stamp / 100000000),
                  unsigned(stamp / 1000000 % 100), unsigned(stamp / 10000 % 100),
                  unsigned(stamp / 100 % 100), unsigned(stamp % 100));
    return t;
}

// The field and value an X-QSO: reason is about.
std::pair<std::string_view, std::string_view> x_qso_field(XQsoReason r, const QsoFields& f) {
    // Two reasons concern the call and share its field. No reason gives two empty views, and
    // put_reason() leaves the brackets out when the value is empty.
    switch (r) {
        case XQsoReason::no_call:
        case XQsoReason::call_with_space:
            return {field_name(RecordField::call, {}), f.call};
        case XQsoReason::no_mode:
            return {field_name(RecordField::mode, {}), f.mode};
        case XQsoReason::no_band:
            return {field_name(RecordField::band, {}), f.band_value};
        case XQsoReason::bad_date:
            return {kDateName, f.date};
        case XQsoReason::bad_time:
            return {kTimeOnName, f.time};
        case XQsoReason::off_contest_band:
            return {"band", f.band_value};
        case XQsoReason::none:
            break;
    }
    return {};
}

// Appends to a string, for text().
class StringOut : public ByteSink {
  public:
    void write(const char* data, std::size_t n) override { text.append(data, n); }
    std::string text;
};

}  // namespace

std::string quoted_for_report(std::string_view value) {
    std::string out;
    put_quoted(out, value);
    return out;
}

// ---- FindingList ----

FindingList::~FindingList() {
    // The file was unlinked as soon as it was made, so closing it also frees its space on disk.
    if (file_) std::fclose(file_);
}

// Takes over a finding from another list as the packed bytes it already has, which spares
// unpacking and packing it. Only the line and the extra number are replaced, since those change
// when a chunk is merged.
void FindingList::add_record(const FindingView& f, std::uint64_t line, std::uint64_t extra) {
    ++count_;
    // The count is raised before this test and the kept number after it, so count_ goes on past
    // the limit while the list stays at its size.
    if (kept_ >= limit_) return;
    ++kept_;
    const std::size_t need = f.record.size();
    if (memory_size_ + need > kMemory && memory_size_ > 0 && !file_failed_) [[unlikely]]
        spill();
    if (memory_size_ + need > memory_room_) [[unlikely]]
        grow(need);
    char* p = memory_.get() + memory_size_;
    std::memcpy(p, f.record.data(), need);
    // These two overwrite the first 16 bytes of the copied record; the offsets must stay the same
    // as those add() writes, the line at 0 and the extra at 8.
    std::memcpy(p, &line, 8);
    std::memcpy(p + 8, &extra, 8);
    memory_size_ += need;
}

void FindingList::grow(std::size_t need) {
    // Doubling keeps the number of copies low as the list grows; small lists start with 4096
    // bytes.
    std::size_t room = std::max<std::size_t>(memory_room_ * 2, 4096);
    // A doubling that would pass kMemory stops at it, since spill() empties the memory there. The
    // memory goes above kMemory only for a single longer record or after the file failed.
    if (room > kMemory && memory_room_ < kMemory) room = kMemory;
    // Last of the three steps, so that the new room holds the record even when doubling or the cap
    // came out too small.
    room = std::max(room, memory_size_ + need);
    std::unique_ptr<char[]> more(new char[room]);
    if (memory_size_ > 0) std::memcpy(more.get(), memory_.get(), memory_size_);
    memory_ = std::move(more);
    memory_room_ = room;
}

void FindingList::add(std::uint64_t line, FindingKind kind, Readers who, std::string_view field,
                      std::string_view value, std::string_view detail, std::uint64_t extra) {
    // Packs one finding as a fixed head followed by the bytes of field, value and detail. Nothing
    // in the record points outside it, so the caller's views may end after this call and the block
    // can go to the file as it is.
    ++count_;
    if (kept_ >= limit_) return;
    ++kept_;
    // The head keeps these two lengths in one byte each, so longer texts are cut to 255 bytes. The
    // value has a four-byte length and is kept whole.
    field = field.substr(0, 255);
    detail = detail.substr(0, 255);
    const auto value_size = static_cast<std::uint32_t>(value.size());
    // The records stay within kMemory (a record longer than that alone, or
    // all of them once the file took no more).
    const std::size_t need = kFindingHead + field.size() + value.size() + detail.size();
    // Spilling comes before growing: it sets memory_size_ to zero, and then the record often fits
    // the room already there. With nothing in memory a spill would gain nothing, and after a
    // failed write it is no longer tried.
    if (memory_size_ + need > kMemory && memory_size_ > 0 && !file_failed_) [[unlikely]]
        spill();
    if (memory_size_ + need > memory_room_) [[unlikely]]
        grow(need);
    char* p = memory_.get() + memory_size_;
    std::memcpy(p, &line, 8);
    std::memcpy(p + 8, &extra, 8);
    // Kind, readers and the two short lengths take a byte each at 16 to 19, then the value's
    // length fills 20 to 23. A reader of the records has to use the same offsets.
    p[16] = static_cast<char>(kind);
    p[17] = static_cast<char>(who);
    p[18] = static_cast<char>(field.size());
    p[19] = static_cast<char>(detail.size());
    std::memcpy(p + 20, &value_size, 4);
    p += kFindingHead;
    for (std::string_view piece : {field, value, detail}) {
        if (piece.empty()) continue;  // an empty view may hold no pointer
        std::memcpy(p, piece.data(), piece.size());
        p += piece.size();
    }
    memory_size_ += need;
}

// To a file that no other process sees and that goes when it is closed.
// Without room there the rest stays in memory.
void FindingList::spill() {
    if (file_failed_) return;
    if (!file_) {
        const char* dir = std::getenv("TMPDIR");
        std::string path = std::string(dir && *dir ? dir : "/tmp") + "/korvel-report-XXXXXX";
        // A TMPDIR that cannot take the file ends the run, as any file
        // that cannot be written does.
        std::string made = path;
        // mkstemp() replaces the X's in place, so it works on a copy and the error below can name
        // the pattern as it was asked for.
        const int fd = ::mkstemp(made.data());
        // Saved at once, because later calls may change errno.
        int err = errno;
        if (fd < 0) throw IoError(error_code_from_errno(err), path, err);
        // From here on the real name is needed, for the unlink and for messages; path_ keeps it
        // although the name is gone from the directory.
        path = std::move(made);
        ::unlink(path.c_str());
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        file_ = ::fdopen(fd, "w+b");
        if (!file_) {
            // Read before the descriptor is closed, as close() may set errno itself.
            err = errno;
            ::close(fd);
            throw IoError(error_code_from_errno(err), path, err);
        }
        path_ = std::move(path);
    }
    // The flush is part of the test: a full disk may show only when the buffered bytes are really
    // written.
    if (std::fwrite(memory_.get(), 1, memory_size_, file_) != memory_size_ ||
        std::fflush(file_) != 0) {
        // The file is read up to what it held whole; the rest stays in memory.
        std::clearerr(file_);
        file_failed_ = true;
        return;
    }
    // Raised only after a whole block went out, so file_size_ marks the end of the complete
    // records. Memory is emptied at the same moment, so no finding is in both places.
    file_size_ += memory_size_;
    memory_size_ = 0;
}

void FindingList::read_failed(int err) const {
    // A short read without an error number means that the file held less than file_size_ says, so
    // there is no system message to give and a text takes its place.
    if (err != 0) throw IoError(error_code_from_errno(err), path_, err);
    throw IoError(kDeviceIoError, path_, std::string("the temporary file ended early"));
}

// ---- ConversionReport ----

ConversionReport::ConversionReport(ReportOptions options)
    : options_(std::move(options)),
      judge_(options_.form, options_.mode, options_.settings_text,
             options_.form == Form::cabrillo ? find_contest(options_.contest) : nullptr),
      list_(options_.whole ? FindingList::kAll : ReportOptions::kShort) {}

// Makes the report for a later chunk of the input with the same options. It counts lines from its
// own start; absorb() shifts them.
std::unique_ptr<ConversionObserver> ConversionReport::fresh() const {
    auto later = std::make_unique<ConversionReport>(options_);
    // Once the short form is full, a chunk's dupes are only counted.
    later->dupes_ = dupes_.fresh(!list_.full());
    // A chunk needs to keep only what this list still has room for: with a limit of 50 and 48
    // kept, it keeps 2. The min() stops the unsigned subtraction from wrapping. A list that keeps
    // all passes no limit on.
    if (list_.limit() != FindingList::kAll)
        later->list_.set_limit(list_.limit() - std::min(list_.limit(), list_.kept()));
    return later;
}

std::uint64_t ConversionReport::records_for(Readers reader) const {
    // Matches a single reader, not a set: a combination of bits falls through to 0. lines_for()
    // differs there, as it tests bits.
    if (reader == kLotw) return for_reader_[0];
    if (reader == kStrict) return for_reader_[1];
    if (reader == kLenient) return for_reader_[2];
    if (reader == kRobot) return robot_;
    return 0;
}

namespace {

// A QSO line holds a date DD-MMM-YY near where the layout puts it, even
// with its columns shifted; a log's title and its last lines do not.
bool qso_shaped(std::string_view line) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The search ends a few columns past the hour field, so a date far to the right in a line of
    // text does not make it a QSO. Lines shorter than nine bytes never match.
    const std::size_t end = std::min<std::size_t>(line.size(), layout::hour.first + 8);
    // Nine bytes are compared from each start: digits at 0, 1, 7 and 8 and hyphens at 2 and 6. The
    // month's letters are not looked at, so a misspelled month still counts as a QSO line.
    for (std::size_t i = 0; i + 9 <= end; ++i)
        if (digit(line[i]) && digit(line[i + 1]) && line[i + 2] == '-' && line[i + 6] == '-' &&
            digit(line[i + 7]) && digit(line[i + 8]))
            return true;
    return false;
}

}  // namespace

// Sorts a skipped line into one of three groups: blank, text that is not a QSO, or a QSO whose
// band code was not found. Only the last becomes a finding; the other two are just counted, and
// the first few text lines are remembered for notes().
void ConversionReport::line_skipped(std::uint64_t line_number, std::string_view line) {
    ++skipped_;
    // Holds for an empty line as well as one of spaces only. A line with nothing but a tab is not
    // blank here and goes on as text.
    if (line.find_first_not_of(' ') == std::string_view::npos) {
        ++blank_skipped_;
        return;
    }
    if (!qso_shaped(line)) {
        if (text_line_numbers_.size() < kTextLinesNamed) text_line_numbers_.push_back(line_number);
        ++text_lines_;
        return;
    }
    list_.add(line_number, FindingKind::skipped, 0, {}, take(line, layout::band));
}

void ConversionReport::add(FindingKind kind, Readers who, std::string_view field,
                           std::string_view value) {
    // Gathers the readers over all findings of the current record, so that record_converted() can
    // count a record once per reader however many findings it has.
    who_ |= who;
    std::string_view detail;
    switch (kind) {
        case FindingKind::non_ascii:
            // Remembered for the classic form only, for the note that advises the ADIF 3 form; the
            // first such line stays.
            if (first_utf8_line_ == 0 && options_.form == Form::classic && is_utf8_text(value))
                first_utf8_line_ = line_;
            break;
        case FindingKind::written_otherwise:
            changed_here_ = true;
            break;
        case FindingKind::band_beyond_table:
            changed_here_ = true;
            detail = fields_->band_value;
            break;
        case FindingKind::month_carried:
            guessed_here_ = true;
            // The month digits of YYYYMMDD: "20240531" gives "05". This needs the date already
            // converted, with at least four characters.
            detail = fields_->date.substr(4, 2);
            break;
        default:
            break;
    }
    // The line comes from record_converted(), which sets line_ and fields_ before it calls the
    // judge; the judge itself passes no line number.
    list_.add(line_, kind, who, field, value, detail);
}

void ConversionReport::record_converted(std::uint64_t n, std::string_view line,
                                        std::string_view written, const QsoFields& f,
                                        const Exchange& x) {
    ++records_;
    if (first_record_line_ == 0) first_record_line_ = n;
    last_record_line_ = n;
    line_ = n;
    fields_ = &f;
    // Per-record state is cleared before the judge runs, because its findings come back through
    // add() and build it up again.
    who_ = 0;
    changed_here_ = guessed_here_ = false;
    // The dupe finder looks the call up first: the judge keeps its verdict
    // on the call beside it. The dupe is listed after the judge's findings.
    // The mode's column of the table stands for the mode in the judge's
    // and the dupe finder's tables of the modes seen.
    const std::size_t column = mode_column(f.mode);
    // Columns past the slots the judge and the dupe finder have are passed as -1, meaning no slot;
    // the table of QSOs still uses the real column.
    const int mode_slot = column < RecordJudge::kModeSlots ? static_cast<int>(column) : -1;
    const bool dupe = dupes_.repeats(n, f, mode_slot);
    judge_.judge(line, written, f, x, *this, dupes_.last_call_note(), mode_slot);
    // Adds 0 or 1 per reader. Two findings that strict readers refuse and one that lenient readers
    // alter raise each of those counts by one.
    for_reader_[0] += (who_ & kLotw) != 0;
    for_reader_[1] += (who_ & kStrict) != 0;
    for_reader_[2] += (who_ & kLenient) != 0;
    if ((who_ & kStrict) && first_strict_line_ == 0) first_strict_line_ = n;
    // These flags count records, not findings: a record with three rewritten values adds one.
    changed_ += changed_here_;
    guessed_ += guessed_here_;

    if (dupe) {
        // A full list would drop the entry, so the key is not built and only the total grows.
        if (list_.full()) {
            list_.count_more(1);
        } else {
            list_.add(n, FindingKind::dupe, 0, {}, dupes_.key_bytes(), {}, dupes_.first_line());
        }
    }
    // Once the short form holds what it shows, no dupe is listed again.
    if (!lines_stopped_ && list_.full()) {
        dupes_.stop_first_lines();
        lines_stopped_ = true;
    }
    if (options_.contest_row && options_.form == Form::adif3 && x.shape == Shape::contest_id)
        judge_contest(n, f, x);
    if (options_.form == Form::cabrillo) {
        // A band the contest does not use comes as the Cabrillo form's note,
        // which names the contest.
        if (const XQsoReason r = judge_.x_qso();
            r != XQsoReason::none && r != XQsoReason::off_contest_band) {
            // The reason's number is kept in extra, where put_reason() turns it into words.
            ++x_qsos_;
            const auto [field, value] = x_qso_field(r, f);
            list_.add(n, FindingKind::x_qso, 0, field, value, {}, static_cast<std::uint64_t>(r));
        }
    }

    std::size_t band;
    // The row is looked up by band table entry instead of by name. The reference lets the else
    // branch fill the slot, so band_index() searches the names once per entry. f.band must point
    // to an entry.
    if (std::size_t& at = band_rows_[band_number(*f.band)]; at != kNone) {
        band = at;
    } else {
        band = at = band_index(f.band_value);
    }
    // Both indexes exist by now: mode_column() ran first and widened every row, and a row made by
    // band_index() starts with a column for each mode known.
    ++counts_[band][column];

    if (judge_.dated()) {
        // A calendar date and an HHMM time: digits, eight and four.
        std::uint64_t bytes;
        std::memcpy(&bytes, f.date.data(), 8);
        // QSOs of one day follow each other, so the digits are converted only when the eight bytes
        // differ from the last date's. A value of 0 means that none has been converted yet.
        if (bytes != last_date_bytes_ || last_date_value_ == 0) {
            last_date_bytes_ = bytes;
            last_date_value_ = 0;
            for (char c : f.date) last_date_value_ = last_date_value_ * 10 + (c - '0');
        }
        // "1830" gives 1830, and with the date 20240531 the stamp is 202405311830. Stamps built
        // this way sort as numbers in order of time.
        const std::uint64_t time = (f.time[0] - '0') * 1000 + (f.time[1] - '0') * 100 +
                                   (f.time[2] - '0') * 10 + (f.time[3] - '0');
        dated(n, last_date_value_ * 10000 + time);
    }
}

// Speaks of the record judged last, so it has to be asked after record_converted() for that record
// and before the next one.
std::optional<std::uint8_t> ConversionReport::x_qso_of_fields() const {
    if (options_.form != Form::cabrillo) return std::nullopt;
    return static_cast<std::uint8_t>(judge_.x_qso());
}

// Takes what the writing form or judge_contest() found about a record. An X-QSO note counts a line
// each time; a robot note counts a record.
void ConversionReport::record_noted(std::uint64_t n, const FormNote& note) {
    if (note.x_qso) {
        ++x_qsos_;
        list_.add(n, FindingKind::x_qso, 0, note.field, note.value, note.text, note.reason);
        return;
    }
    if (robot_line_ != n || robot_ == 0) ++robot_;
    robot_line_ = n;
    list_.add(n, FindingKind::robot, kRobot, note.field, note.value, note.text);
}

// The record as the contest's Cabrillo log would hold it: its mode, its
// band and its received exchange by the template.
void ConversionReport::judge_contest(std::uint64_t n, const QsoFields& f, const Exchange& x) {
    // Up to three notes may follow: the mode, the band and the exchange are tested on their own,
    // and a fault in one does not stop the others.
    const Contest& c = *options_.contest_row;
    const std::string name(c.cabrillo);
    if (!contest_mode(c, cabrillo_mode(adif3_text(f.mode, scratch_))))
        record_noted(n, {false, 0, "mode", f.mode, "not a mode " + name + " counts"});
    if (!contest_band(c, adif3_band(f.band_value)))
        record_noted(n, {false, 0, "band", f.band_value, "not a band " + name + " uses"});
    contest_text_.clear();
    // Drops leading spaces and shortens runs to one, and the loop after it drops the trailing one:
    // "  ABC  DEF " becomes "ABC DEF". The template is then matched on words alone.
    for (char ch : adif3_text(x.area, scratch_)) {
        if (ch == ' ' && (contest_text_.empty() || contest_text_.back() == ' ')) continue;
        contest_text_ += ch;
    }
    while (!contest_text_.empty() && contest_text_.back() == ' ') contest_text_.pop_back();
    const ExchangeFit fit =
        fit_received(c, trim_spaces(f.rst_rcvd), contest_text_, contest_words_);
    if (!fit.fits) record_noted(n, {false, 0, "exchange", contest_text_, fit.why});
}

// Keeps what the table's last lines need without storing every stamp. A line of 0 marks a Stamp
// that is not set, so real line numbers must start at 1. back_ is the first record older than the
// dated one just before it: with 1830, 1832, 1831 it is the third. Equal times do not count.
void ConversionReport::dated(std::uint64_t line, std::uint64_t stamp) {
    const Stamp s{stamp, line};
    if (first_.line == 0)
        first_ = s;
    else if (back_.line == 0 && stamp < last_.at)
        back_ = s;
    // Strict comparisons, so among QSOs of the same minute the first in the input is named.
    if (earliest_.line == 0 || stamp < earliest_.at) earliest_ = s;
    if (latest_.line == 0 || stamp > latest_.at) latest_ = s;
    last_ = s;
}

std::size_t ConversionReport::band_index(std::string_view band) {
    auto at = std::find(bands_.begin(), bands_.end(), band);
    if (at != bands_.end()) return static_cast<std::size_t>(at - bands_.begin());
    bands_.emplace_back(band);
    // A new band starts with a zero for each mode seen so far, which keeps the rows as wide as
    // modes_.
    counts_.emplace_back(modes_.size(), 0);
    return bands_.size() - 1;
}

std::size_t ConversionReport::mode_index(std::string_view mode) {
    auto at = std::find(modes_.begin(), modes_.end(), mode);
    if (at != modes_.end()) return static_cast<std::size_t>(at - modes_.begin());
    modes_.emplace_back(mode);
    // Columns are only ever added at the end, so the column numbers in mode_columns_ and the
    // counts already made stay right.
    for (auto& row : counts_) row.resize(modes_.size(), 0);
    return modes_.size() - 1;
}

// A mode is at most three bytes: its bytes and length are the key of a
// small table of the columns of the modes seen.
std::size_t ConversionReport::mode_column(std::string_view mode) {
    // Longer names do not fit the key and take the slower search by name.
    if (mode.size() > 3) return mode_index(mode);
    const std::uint32_t key = short_text_key(mode);
    for (std::size_t i = 0; i < mode_keys_seen_; ++i)
        if (mode_keys_[i] == key) return mode_columns_[i];
    const std::size_t column = mode_index(mode);
    // When the small table is full, further modes are found by mode_index() each time: slower,
    // with the same column.
    if (mode_keys_seen_ < mode_keys_.size()) {
        mode_keys_[mode_keys_seen_] = key;
        mode_columns_[mode_keys_seen_++] = column;
    }
    return column;
}

void ConversionReport::count(std::size_t band, std::size_t mode, std::uint64_t n) {
    std::vector<std::uint64_t>& row = counts_[band];
    // absorb() finds the band and the mode as arguments of one call, in an order the language
    // leaves open; this widening makes the result the same either way.
    if (row.size() <= mode) row.resize(mode + 1, 0);
    row[mode] += n;
}

void ConversionReport::absorb(ConversionObserver& later_observer, std::uint64_t lines_before) {
    // The cast gives null for another kind of observer. Both that and a different form are refused
    // before anything is changed.
    auto* later = dynamic_cast<ConversionReport*>(&later_observer);
    if (!later || later->options_.form != options_.form)
        throw std::invalid_argument("a conversion report absorbs only its own kind");
    records_ += later->records_;
    skipped_ += later->skipped_;
    blank_skipped_ += later->blank_skipped_;
    for (std::size_t r = 0; r < for_reader_.size(); ++r) for_reader_[r] += later->for_reader_[r];
    changed_ += later->changed_;
    guessed_ += later->guessed_;
    x_qsos_ += later->x_qsos_;
    robot_ += later->robot_;
    if (first_strict_line_ == 0 && later->first_strict_line_ != 0)
        first_strict_line_ = later->first_strict_line_ + lines_before;
    if (first_utf8_line_ == 0 && later->first_utf8_line_ != 0)
        first_utf8_line_ = later->first_utf8_line_ + lines_before;
    // The test keeps a chunk without records from moving the last record's line.
    if (later->first_record_line_ != 0) {
        if (first_record_line_ == 0) first_record_line_ = later->first_record_line_ + lines_before;
        last_record_line_ = later->last_record_line_ + lines_before;
    }
    text_lines_ += later->text_lines_;
    // Chunks were each free to name kTextLinesNamed lines, so the limit is applied again here;
    // text_lines_ above has the full number.
    for (const std::uint64_t n : later->text_line_numbers_)
        if (text_line_numbers_.size() < kTextLinesNamed) text_line_numbers_.push_back(n + lines_before);

    // The chunk's findings in order, with the dupes of earlier chunks that
    // only now are known put in their places: after the judge's findings of
    // the same line, before its X-QSO:.
    const std::uint64_t dupes_before = dupes_.count() + later->dupes_.count();
    // A QSO that repeats one from an earlier chunk was no dupe inside its own. If the two finders
    // had 3 and 2 dupes and the merged one has 9, then 4 are new; with 1 of them returned for
    // listing, the other 3 are only counted.
    const std::vector<DupeFinder::Repeat> firsts =
        dupes_.absorb(later->dupes_, lines_before, !list_.full());
    // Those only counted (the short form is full) are findings all the same.
    list_.count_more(dupes_.count() - dupes_before - firsts.size());
    // The chunk is spent: its tables go now, not when its observer does.
    later->dupes_ = DupeFinder();
    std::size_t a = 0;
    auto put_first = [&](const DupeFinder::Repeat& r) {
        list_.add(r.line, FindingKind::dupe, 0, {}, r.key_bytes, {}, r.first_line);
    };
    // A merge of two lists in line order: the chunk's own findings and the newly found dupes. On
    // the same line a new dupe waits until the judge's findings have passed, but goes before an
    // X-QSO or robot note.
    later->list_.each_view([&](FindingView& f) {
        f.line += lines_before;
        while (a < firsts.size() && (firsts[a].line < f.line ||
                                     (firsts[a].line == f.line && (f.kind == FindingKind::x_qso ||
                                                                   f.kind == FindingKind::robot))))
            put_first(firsts[a++]);
        // The chunk named the first line it knew of itself, but the same QSO may stand in an
        // earlier chunk, so the merged finder is asked. For a full list the record is only counted
        // and the question is spared.
        if (f.kind == FindingKind::dupe && !list_.full())
            f.extra = dupes_.first_line_of(f.value, f.extra);
        list_.add_record(f, f.line, f.extra);
    });
    while (a < firsts.size()) put_first(firsts[a++]);
    // add_record() has counted what the chunk kept; this adds what it only counted. With 70 found
    // and 50 kept, 20 are added.
    list_.count_more(later->list_.count() - later->list_.kept());

    for (std::size_t b = 0; b < later->counts_.size(); ++b)
        for (std::size_t m = 0; m < later->counts_[b].size(); ++m)
            if (later->counts_[b][m] != 0)
                count(band_index(later->bands_[b]), mode_index(later->modes_[m]),
                      later->counts_[b][m]);

    auto moved = [&](Stamp s) {
        if (s.line != 0) s.line += lines_before;
        return s;
    };
    // A chunk with no dated record leaves all the stamps as they are.
    if (later->first_.line != 0) {
        // The seam is tested first: the chunk's first stamp against the last one before it. Only
        // if time did not go back there is the chunk's own back_ taken, which keeps the earliest
        // place. last_ must be replaced after this test.
        const Stamp first = moved(later->first_);
        if (first_.line == 0)
            first_ = first;
        else if (back_.line == 0 && first.at < last_.at)
            back_ = first;
        if (back_.line == 0 && later->back_.line != 0) back_ = moved(later->back_);
        if (earliest_.line == 0 || later->earliest_.at < earliest_.at)
            earliest_ = moved(later->earliest_);
        if (latest_.line == 0 || later->latest_.at > latest_.at) latest_ = moved(later->latest_);
        last_ = moved(later->last_);
    }
    // A chunk too short to decide does not wipe what an earlier one found.
    if (later->ends_ != LineEnds::undecided) ends_ = later->ends_;
    if (!lines_stopped_ && list_.full()) {
        dupes_.stop_first_lines();
        lines_stopped_ = true;
    }
}

std::vector<Finding> ConversionReport::findings(std::size_t most) const {
    std::vector<Finding> all;
    // Needed because the walk below adds a finding before it looks at the limit, and would return
    // one for a limit of 0.
    if (most == 0) return all;
    each_listed([&](const Finding& f) {
        all.push_back(f);
        return all.size() < most;
    });
    return all;
}

// Reads the list, so it covers the findings kept, not those only counted; records_for() has the
// full number. Here a set of several readers works, and a record counts if it concerns any of
// them.
std::vector<std::uint64_t> ConversionReport::lines_for(Readers reader) const {
    std::vector<std::uint64_t> lines;
    list_.each([&](const Finding& f) {
        if (f.who & reader) lines.push_back(f.line);
    });
    // A record with several findings gives its line several times, and unique() removes only
    // neighbours, so the sort comes first.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Builds the one-line summary. The parts depend on the form: strict and lenient readers do not
// appear for Cabrillo, and the robot's count appears for Cabrillo or for ADIF 3 with a contest.
std::string ConversionReport::counts(bool checked) const {
    std::string s = plural(records_, "QSO", "QSOs") + (checked ? " checked" : " converted");
    s += "; LoTW would refuse " + number(records_for(kLotw));
    if (options_.form != Form::cabrillo)
        s += ", strict ADIF readers " + number(records_for(kStrict)) + ", lenient readers alter " +
             number(records_for(kLenient));
    if (options_.form == Form::adif3 && options_.contest_row)
        s += ", the contest's robot would misread " + number(robot_);
    if (options_.form == Form::adif3)
        s += "; " + plural(changed_, "record", "records") + " written otherwise for ADIF 3";
    if (options_.form == Form::cabrillo) {
        s += ", the contest's robot would misread " + number(robot_);
        s += "; " + plural(x_qsos_, "X-QSO line", "X-QSO lines");
    }
    // The first number includes the blank and the text lines named after it: "5 lines skipped, 2
    // empty, 1 not a QSO" leaves 2 lines with an unknown band code.
    s += "; " + plural(skipped_lines(), "line", "lines") + " skipped";
    if (blank_skipped_ > 0) s += ", " + number(blank_skipped_) + " empty";
    if (text_lines_ > 0) s += ", " + number(text_lines_) + (text_lines_ == 1 ? " not a QSO" : " not QSOs");
    s += "; " + plural(dupes(), "dupe", "dupes");
    if (guessed_ > 0)
        s += "; " + plural(guessed_, "date", "dates") + " took the month of the line before";
    return s;
}

std::string ConversionReport::linter_line(std::string_view log, const Finding& f) {
    std::string s;
    append_linter_line(s, log, f);
    return s;
}

namespace {

// One line of the listing without its line end, such as "my.log:12: LoTW, lenient: " followed by
// the reason. The label tells what kind of finding it is; a dupe has none, as its reason begins
// with the word itself.
template <class Out, class F>
void put_linter_line(Out& s, std::string_view log, const F& f, LikelyModes& modes) {
    s += log;
    s += ':';
    put_number(s, f.line);
    s += ": ";
    switch (f.kind) {
        case FindingKind::skipped:
            s += "skipped: ";
            break;
        case FindingKind::dupe:
            break;
        case FindingKind::x_qso:
            s += "X-QSO: ";
            break;
        case FindingKind::written_otherwise:
        case FindingKind::band_beyond_table:
            s += "changed: ";
            break;
        case FindingKind::month_carried:
            s += "guessed: ";
            break;
        default:
            s += kWhoTexts[f.who];
            s += ": ";
    }
    put_reason(s, f, modes);
}

}  // namespace

void ConversionReport::append_linter_line(std::string& s, std::string_view log,
                                          const Finding& f) {
    // A single line gains nothing from the memo, so it starts empty here; write() keeps one for
    // the whole listing.
    LikelyModes modes;
    put_linter_line(s, log, f, modes);
}

std::vector<std::string> ConversionReport::notes() const {
    std::vector<std::string> out;
    if (ends_ == LineEnds::text) out.push_back("Line ends: " + std::string(line_ends_text(ends_)));
    if (text_lines_ > 0) {
        // Before the first QSO the log's title, after the last its end.
        std::string s = text_lines_ == 1 ? "Not a QSO, left out: line " : "Not QSOs, left out: lines ";
        for (std::size_t i = 0; i < text_line_numbers_.size(); ++i) {
            const std::uint64_t n = text_line_numbers_[i];
            if (i > 0) s += ", ";
            s += number(n);
            if (records_ > 0 && n < first_record_line_)
                s += " (the title)";
            else if (records_ > 0 && n > last_record_line_)
                s += " (the end)";
        }
        if (text_lines_ > text_line_numbers_.size())
            s += " and " + number(text_lines_ - text_line_numbers_.size()) + " more";
        out.push_back(s + ".");
    }
    // The notes above make sense for a log without a single QSO; the ones below speak of records.
    if (records_ == 0) return out;
    if (options_.form == Form::classic)
        out.push_back(
            "Strict ADIF readers that read a whole file at once refuse all of it: its header "
            "says ADIF 1.6 (--adif3 writes 3.1.4).");
    else if (options_.form == Form::adif3 && first_strict_line_ != 0)
        out.push_back(
            "Strict ADIF readers that read a whole file at once refuse all of it, at line " +
            number(first_strict_line_) + ", the first record they refuse.");
    if (first_utf8_line_ != 0)
        out.push_back("Line " + number(first_utf8_line_) +
                      " is the first whose value holds UTF-8 text, whose length counts bytes: "
                      "readers that count characters lose the field after such a value, or the "
                      "record it ends (--adif3 writes ASCII).");
    // More than half, tested without division: 51 of 100 gives the note, 50 does not. So many
    // misread exchanges point to the wrong contest rather than to single errors.
    if ((options_.form == Form::cabrillo || options_.contest_row) && robot_ * 2 > records_)
        out.push_back("The robot would misread " + number(robot_) + " of " + number(records_) +
                      " QSOs: are these " + options_.contest + "'s exchanges? is -c right?");
    for (const std::string& n : extra_notes_) out.push_back(n);
    return out;
}

std::string ConversionReport::table_text() const {
    const std::uint64_t records = this->records();
    if (records == 0) return {};
    // Bands in the order of frequency, modes by their number of QSOs.
    std::vector<std::size_t> rows(bands_.size()), cols(modes_.size());
    // Rows and columns are sorted as lists of indexes, so counts_ and the names stay where they
    // are and the method can be const.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    for (std::size_t i = 0; i < cols.size(); ++i) cols[i] = i;
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        // Bands of equal rank fall back to their names, which keeps the order fixed however the
        // log was split into chunks.
        const std::size_t ra = band_rank(bands_[a]), rb = band_rank(bands_[b]);
        return ra != rb ? ra < rb : bands_[a] < bands_[b];
    });
    const auto& counts = counts_;
    std::vector<std::uint64_t> mode_total(modes_.size(), 0), band_total(bands_.size(), 0);
    for (std::size_t b = 0; b < bands_.size(); ++b)
        for (std::size_t m = 0; m < modes_.size(); ++m) {
            const std::uint64_t c = m < counts[b].size() ? counts[b][m] : 0;
            mode_total[m] += c;
            band_total[b] += c;
        }
    std::sort(cols.begin(), cols.end(), [&](std::size_t a, std::size_t b) {
        // The busiest mode stands first, with the name deciding between equal totals.
        return mode_total[a] != mode_total[b] ? mode_total[a] > mode_total[b]
                                              : modes_[a] < modes_[b];
    });
    // A damaged log may hold many odd modes: the rarest share one column.
    constexpr std::size_t kModeColumns = 8;
    bool other = cols.size() > kModeColumns;
    // Up to 8 modes each get a column. With 10, the 7 busiest are named and the remaining 3 go
    // into "other", so there are again 8 columns before the total.
    if (other) cols.resize(kModeColumns - 1);

    auto bare = [](std::string_view s) {
        // Uses the report's escapes without the quotes around them. A control byte in a damaged
        // name thus cannot break a line, and the size in bytes equals the width on screen.
        const std::string q = quoted_for_report(s);
        return q.substr(1, q.size() - 2);
    };
    std::vector<std::string> head = {"band"};
    for (std::size_t m : cols) head.push_back(modes_[m].empty() ? "(none)" : bare(modes_[m]));
    if (other) head.push_back("other");
    head.push_back("total");
    std::vector<std::vector<std::string>> table = {head};
    auto row_of = [&](std::string label, auto count_of, std::uint64_t total) {
        std::vector<std::string> r = {std::move(label)};
        // What the named columns add up to; "other" is the row's total less this, so each row adds
        // up whatever was left out.
        std::uint64_t shown = 0;
        for (std::size_t m : cols) {
            std::uint64_t c = count_of(m);
            shown += c;
            r.push_back(number(c));
        }
        if (other) r.push_back(number(total - shown));
        r.push_back(number(total));
        table.push_back(std::move(r));
    };
    for (std::size_t b : rows)
        row_of(
            bare(bands_[b]), [&](std::size_t m) { return m < counts[b].size() ? counts[b][m] : 0; },
            band_total[b]);
    row_of(
        "total", [&](std::size_t m) { return mode_total[m]; }, records);

    std::vector<std::size_t> width(head.size(), 0);
    // Every row has as many cells as the heading, because row_of() adds the "other" cell under the
    // same condition.
    for (const auto& r : table)
        for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
    std::string out = "QSOs by band and mode:\n";
    for (const auto& r : table) {
        std::string line = "  " + r[0] + std::string(width[0] - r[0].size(), ' ');
        // The first column is aligned on the left, and the numbers and their headings on the
        // right.
        for (std::size_t i = 1; i < r.size(); ++i)
            line += "  " + std::string(width[i] - r[i].size(), ' ') + r[i];
        out += line + "\n";
    }
    if (earliest_.line != 0)
        out += "  earliest QSO " + date_time_text(earliest_.at) + " (line " +
               number(earliest_.line) + "), latest QSO " + date_time_text(latest_.at) + " (line " +
               number(latest_.line) + ")\n";
    if (back_.line != 0)
        out += "  not in time order: line " + number(back_.line) + " goes back to " +
               date_time_text(back_.at) + "\n";
    return out;
}

void ConversionReport::write(ByteSink& out, std::string_view log, Layout layout,
                             bool checked) const {
    // Lines are put in place in one buffer, handed over in blocks.
    constexpr std::size_t kBlock = 64 << 10;
    // Twice the block size: lines are handed over once a block is full, so there is normally
    // another block free for the next line.
    std::size_t size = 2 * kBlock;
    std::unique_ptr<char[]> buf(new char[size]);
    std::size_t used = 0;
    auto make_room = [&](std::size_t n) {
        // After this call n bytes are free behind used. It may empty or replace the buffer, so a
        // pointer into it must be taken afterwards.
        if (used + n <= size) return;
        out.write(buf.get(), used);
        used = 0;
        // The old content has just been written out, so the larger buffer starts empty and nothing
        // is copied.
        if (n > size) {
            buf.reset(new char[n]);
            size = n;
        }
    };
    auto handed_over = [&] {
        if (used >= kBlock) {
            out.write(buf.get(), used);
            used = 0;
        }
    };
    auto put = [&](std::string_view s) {
        // One byte more than the text, for the line end.
        make_room(s.size() + 1);
        std::memcpy(buf.get() + used, s.data(), s.size());
        used += s.size();
        buf[used++] = '\n';
        handed_over();
    };
    auto findings = [&] {
        // Declared outside the walk because a dupe's three texts are views into it until its line
        // is written.
        Dupe d;
        LikelyModes modes;
        list_.each_view([&](FindingView& f) {
            if (f.kind == FindingKind::dupe) {
                // A dupe is stored as the finder's packed key in the value alone. It is spelled
                // out only here, when it is printed, which keeps the list small.
                DupeFinder::spell(f.value, d);
                f.field = d.call;
                f.value = d.band;
                f.detail = d.mode;
            }
            // Called after the dupe's texts are in place, since the room depends on their lengths,
            // and before the pointer into the buffer is taken.
            make_room(room_for(log, f));
            PlacedText t{buf.get() + used};
            put_linter_line(t, log, f, modes);
            *t.p++ = '\n';
            used = static_cast<std::size_t>(t.p - buf.get());
            handed_over();
            // An output that a signal stopped takes nothing more: the list ends there.
            return out.stopped_by() == 0;
        });
    };
    auto table = [&] {
        const std::string t = table_text();
        // The table ends with a line end and put() adds one, so the last byte is cut. With no
        // records the text is empty and nothing is written, not even a blank line.
        if (!t.empty()) put(std::string_view(t).substr(0, t.size() - 1));
    };
    // A file opens with the summary and the notes. In the other layout they come last, where they
    // are still in view after a long listing.
    if (layout == Layout::file) {
        put(counts(checked));
        for (const std::string& n : notes()) put(n);
        findings();
        table();
    } else {
        findings();
        table();
        for (const std::string& n : notes()) put(n);
        put(std::string(log) + ": " + counts(true));
    }
    // Whatever did not fill a block goes out here; without it the end of the report would be lost.
    if (used > 0) out.write(buf.get(), used);
}

// Same path as write() with a string as the output, so both give the same bytes.
std::string ConversionReport::text(std::string_view log, Layout layout) const {
    StringOut out;
    write(out, log, layout);
    return out.text;
}

}  // namespace korvel
