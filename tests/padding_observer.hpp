// An observer that hands the conversion report each record's line padded
// with spaces past what the quick look takes, with the same fields: the
// full judging then decides. The engine's tests and the report fuzz target
// compare what the two ways find.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/report.hpp"

namespace korvel::testing {

class PaddingObserver : public ConversionObserver {
  public:
    explicit PaddingObserver(ConversionReport& report) : report_(report) {}
    void line_skipped(std::uint64_t n, std::string_view line) override {
        report_.line_skipped(n, line);
    }
    void record_converted(std::uint64_t n, std::string_view line, const QsoFields& f,
                          const Exchange& x) override {
        padded_.assign(line);
        padded_.resize(std::max<std::size_t>(padded_.size(), 90), ' ');
        report_.record_converted(n, padded_, f, x);
    }
    std::unique_ptr<ConversionObserver> fresh() const override { return nullptr; }
    void absorb(ConversionObserver&, std::uint64_t) override {}

  private:
    ConversionReport& report_;
    std::string padded_;
};

}  // namespace korvel::testing
