// The ADIF file: the two header lines and one record line per QSO.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "convert/exchange.hpp"
#include "convert/file_io.hpp"
#include "convert/record_layout.hpp"

namespace korvel {

// Appends the header and the records to one big buffer and hands it to the
// sink whenever the next record might not fit, and on flush().
class AdifWriter {
public:
    explicit AdifWriter(ByteSink& sink, std::size_t buffer_size = 1 << 20);
    void write_header();
    void write_record(const QsoFields& f, const Exchange& x);
    // Hands everything buffered to the sink. The buffer counts as handed over
    // even when the sink throws, so a later flush never repeats it.
    void flush();

private:
    char* room_for(std::size_t n);  // a place for n more bytes

    ByteSink& sink_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
};

// Writes n in decimal at p, no sign, no leading zeros; returns the end.
char* put_decimal(char* p, std::uint64_t n);

}  // namespace korvel
