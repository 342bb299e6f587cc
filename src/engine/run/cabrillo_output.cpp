#include "engine/run/cabrillo_output.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/forms/adif3_checks.hpp"
#include "engine/forms/cabrillo_tags.hpp"
#include "text/ascii.hpp"

namespace korvel {

namespace {

constexpr std::size_t kBlock = 64 << 10;

// CATEGORY-BAND's value of an ADIF band, empty for one it has none of: the
// band's name up to 2 m ("20M"), its frequency above ("432", "1.2G"), as
// the tag's values hold them.
std::string band_category_of(std::string_view band) {
    const std::string upper = ascii_upper(band);
    for (std::string_view v : {std::string_view(upper), cabrillo_frequency(band)})
        if (!v.empty())
            if (std::optional<std::string> c = cabrillo_tag_value("CATEGORY-BAND", v, nullptr))
                return *c;
    return {};
}

ModeSet mode_bit(std::string_view cabrillo_mode) {
    return cabrillo_mode == "CW"   ? kCw
           : cabrillo_mode == "PH" ? kPh
           : cabrillo_mode == "FM" ? kFm
           : cabrillo_mode == "RY" ? kRy
                                   : kDg;
}

std::string_view mode_category_of(ModeSet modes) {
    switch (modes) {
        case 0:
            return {};
        case kCw:
            return "CW";
        case kPh:
            return "SSB";
        case kFm:
            return "FM";
        case kRy:
            return "RTTY";
        case kDg:
        case kRy | kDg:
            return "DIGI";
        default:
            return "MIXED";
    }
}

}  // namespace

CabrilloOutput::CabrilloOutput(ByteSink& sink, const CabrilloOptions& options, Mode mode,
                               const ExchangeSettings& settings, ConversionObserver* inner)
    : sink_(&sink),
      options_(options),
      mode_(mode),
      settings_(settings),
      form_(options, mode, settings),
      inner_(inner) {}

CabrilloOutput::CabrilloOutput(const CabrilloOutput& whole,
                               std::unique_ptr<ConversionObserver> inner, bool)
    : sink_(nullptr),
      options_(whole.options_),
      mode_(whole.mode_),
      settings_(whole.settings_),
      form_(whole.options_, whole.mode_, whole.settings_),
      inner_(inner.get()),
      own_inner_(std::move(inner)) {}

CabrilloOutput::~CabrilloOutput() {
    if (spill_) std::fclose(spill_);
}

void CabrilloOutput::spill() {
    if (!sink_ || spill_failed_ || buffer_.size() < kMemory) return;
    if (!spill_) spill_ = std::tmpfile();
    if (!spill_ || std::fwrite(buffer_.data(), 1, buffer_.size(), spill_) != buffer_.size()) {
        // Whatever part got there is not counted: the file is read by offset.
        spill_failed_ = true;
        if (spill_) std::fseek(spill_, static_cast<long>(spilled_), SEEK_SET);
        return;
    }
    spilled_ += buffer_.size();
    buffer_.clear();
}

void CabrilloOutput::append_line(std::string& out, std::size_t offset, std::size_t size) {
    if (offset >= spilled_) {
        out.append(buffer_, offset - spilled_, size);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + size);
    if (std::fseek(spill_, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(out.data() + at, 1, size, spill_) != size)
        throw std::runtime_error("the Cabrillo log's temporary file cannot be read back");
}

void CabrilloOutput::finish() { write_log(true); }

// A run that ends early keeps one line for each record it counted, in time
// order, without END-OF-LOG: so that no robot takes it for a whole log.
void CabrilloOutput::flush_records() { write_log(false); }

void CabrilloOutput::write_log(bool with_end) {
    if (!sink_ || log_written_) return;
    log_written_ = true;
    std::string band;
    if (bands_.size() == 1) band = band_category_of(bands_[0]);
    band_category_ = bands_.empty() ? "" : band.empty() ? "ALL" : std::string(band);
    mode_category_ = mode_category_of(modes_);
    std::string out = cabrillo_header(options_, band_category_, mode_category_);

    // Which lines a later time in the log stands before.
    std::uint64_t latest = 0;
    for (const Entry& e : entries_) {
        if (e.at < latest) {
            if (moved_++ == 0) first_moved_ = e.line;
        }
        latest = std::max(latest, e.at);
    }
    if (moved_ > 0)
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.at < b.at; });
    if (spill_) std::fflush(spill_);
    std::size_t first = 0;
    if (moved_ == 0 && spill_) {
        // In order already: the file as it stands, then the buffer.
        std::rewind(spill_);
        sink_->write(out.data(), out.size());
        out.clear();
        std::vector<char> block(kBlock);
        for (std::uint64_t left = spilled_; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
            if (std::fread(block.data(), 1, n, spill_) != n)
                throw std::runtime_error("the Cabrillo log's temporary file cannot be read back");
            sink_->write(block.data(), n);
            left -= n;
        }
        while (first < entries_.size() && entries_[first].offset < spilled_) ++first;
    }
    for (std::size_t i = first; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        append_line(out, e.offset, e.size);
        if (out.size() >= kBlock) {
            sink_->write(out.data(), out.size());
            out.clear();
        }
    }
    if (with_end) out += CabrilloForm::end();
    sink_->write(out.data(), out.size());
    buffer_.clear();
    entries_.clear();
}

void CabrilloOutput::line_skipped(std::uint64_t line_number, std::string_view line) {
    if (inner_) inner_->line_skipped(line_number, line);
}

void CabrilloOutput::record_converted(std::uint64_t line_number, std::string_view line,
                                      std::string_view written, const QsoFields& fields,
                                      const Exchange& exchange) {
    if (inner_) inner_->record_converted(line_number, line, written, fields, exchange);
    Entry e;
    const std::size_t start = buffer_.size();
    e.offset = spilled_ + start;
    e.line = line_number;
    // The report's judge has asked the X-QSO: rule of the fields already.
    std::optional<XQsoReason> reason;
    if (inner_)
        if (const std::optional<std::uint8_t> r = inner_->x_qso_of_fields())
            reason = static_cast<XQsoReason>(*r);
    const CabrilloLine kind = form_.append_record(buffer_, line, fields, exchange, reason);
    e.size = static_cast<std::uint32_t>(buffer_.size() - start);
    std::string scratch;
    const bool plain = fields.bytes.plain_text();
    const std::string_view date = adif3_text(fields.date, plain, scratch);
    if (is_calendar_date(date)) {
        std::uint64_t at = 0;
        for (char c : date) at = at * 10 + static_cast<std::uint64_t>(c - '0');
        const std::string_view time = adif3_text(fields.time, plain, scratch);
        if (is_hhmm(time)) {
            for (char c : time) at = at * 10 + static_cast<std::uint64_t>(c - '0');
            last_at_ = at;
            has_at_ = true;
        }
    }
    e.at = last_at_;
    e.inherits = !has_at_;
    entries_.push_back(e);

    if (kind == CabrilloLine::x_qso) {
        ++x_qso_count_;
        if (inner_ && form_.last_reason() == XQsoReason::off_contest_band)
            inner_->record_noted(line_number,
                                 {true, static_cast<std::uint8_t>(form_.last_reason()), "band",
                                  fields.band_value, form_.contest().cabrillo});
    } else {
        const std::string band(adif3_band(fields.band_value));
        if (std::find(bands_.begin(), bands_.end(), band) == bands_.end()) bands_.push_back(band);
        modes_ |= mode_bit(cabrillo_mode(adif3_text(fields.mode, plain, scratch)));
    }
    if (inner_)
        for (const RobotNote& n : form_.last_notes())
            inner_->record_noted(line_number, {false, 0, n.field, n.value, n.text});
    spill();
}

std::unique_ptr<ConversionObserver> CabrilloOutput::fresh() const {
    return std::unique_ptr<CabrilloOutput>(
        new CabrilloOutput(*this, inner_ ? inner_->fresh() : nullptr, true));
}

void CabrilloOutput::absorb(ConversionObserver& later_observer, std::uint64_t lines_before) {
    auto* later = dynamic_cast<CabrilloOutput*>(&later_observer);
    if (!later) throw std::invalid_argument("a Cabrillo output absorbs only its own kind");
    if (inner_ && later->inner_) inner_->absorb(*later->inner_, lines_before);
    const std::uint64_t shift = spilled_ + buffer_.size();
    buffer_ += later->buffer_;
    later->buffer_.clear();
    for (Entry e : later->entries_) {
        e.offset += shift;
        e.line += lines_before;
        if (e.inherits) {
            e.at = last_at_;
            e.inherits = !has_at_;
        }
        entries_.push_back(e);
    }
    later->entries_ = {};
    if (later->has_at_) {
        last_at_ = later->last_at_;
        has_at_ = true;
    }
    for (const std::string& b : later->bands_)
        if (std::find(bands_.begin(), bands_.end(), b) == bands_.end()) bands_.push_back(b);
    modes_ |= later->modes_;
    x_qso_count_ += later->x_qso_count_;
    spill();
}

}  // namespace korvel
