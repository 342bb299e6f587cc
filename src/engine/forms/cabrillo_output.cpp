/*
 * Makes a Cabrillo line of each converted record, gathers the lines in a buffer and hands them to
 * the sink in blocks. An output with a sink serves the whole run; one made by fresh() has none and
 * keeps its lines until absorb() moves them behind those of an earlier output. Chunks must
 * therefore be absorbed in log order, between write_header() and finish(). Each event also goes to
 * the wrapped observer, when there is one.
 */
#include "engine/forms/cabrillo_output.hpp"

#include <stdexcept>

namespace korvel {

namespace {

// 65536 bytes, the size at which the buffer is written out. It is no upper limit: a record or an
// absorbed chunk is appended whole before the size is looked at.
constexpr std::size_t kBlock = 64 << 10;

}  // namespace

CabrilloOutput::CabrilloOutput(ByteSink& sink, const CabrilloOptions& options, Mode mode,
                               const ExchangeSettings& settings, ConversionObserver* inner)
    : sink_(&sink),
      options_(options),
      mode_(mode),
      settings_(settings),
      form_(options, mode, settings),
      inner_(inner) {}

// The form is built anew from the options because it cannot be copied. inner_ takes the raw
// pointer before own_inner_ takes ownership, as members are initialised in the order of their
// declaration; the other order would leave inner_ null.
CabrilloOutput::CabrilloOutput(const CabrilloOutput& whole,
                               std::unique_ptr<ConversionObserver> inner)
    : sink_(nullptr),
      options_(whole.options_),
      mode_(whole.mode_),
      settings_(whole.settings_),
      form_(whole.options_, whole.mode_, whole.settings_),
      inner_(inner.get()),
      own_inner_(std::move(inner)) {}

void CabrilloOutput::write_header() {
    buffer_ += form_.header();
}

void CabrilloOutput::finish() {
    buffer_ += CabrilloForm::end();
    if (sink_) sink_->write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void CabrilloOutput::write_blocks() {
    if (sink_ && buffer_.size() >= kBlock) {
        sink_->write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
}

void CabrilloOutput::line_skipped(std::uint64_t line_number, std::string_view line) {
    if (inner_) inner_->line_skipped(line_number, line);
}

void CabrilloOutput::record_converted(std::uint64_t line_number, std::string_view line,
                                      std::string_view written, const QsoFields& fields,
                                      const Exchange& exchange) {
    if (inner_) inner_->record_converted(line_number, line, written, fields, exchange);
    if (form_.append_record(buffer_, line, fields, exchange) == CabrilloLine::x_qso) {
        ++x_qso_count_;
    }
    write_blocks();
}

std::unique_ptr<ConversionObserver> CabrilloOutput::fresh() const {
    return std::unique_ptr<CabrilloOutput>(
        new CabrilloOutput(*this, inner_ ? inner_->fresh() : nullptr));
}

void CabrilloOutput::absorb(ConversionObserver& later_observer, std::uint64_t lines_before) {
    auto* later = dynamic_cast<CabrilloOutput*>(&later_observer);
    if (!later) throw std::invalid_argument("a Cabrillo output absorbs only its own kind");
    if (inner_ && later->inner_) inner_->absorb(*later->inner_, lines_before);
    buffer_ += later->buffer_;
    later->buffer_.clear();
    x_qso_count_ += later->x_qso_count_;
    write_blocks();
}

}  // namespace korvel
