// The conversion loop: header, counting, the progress call per line read,
// failures passing through, and the example log against its golden ADIF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run/loop.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::convert_records;
using testing::kAdifHeader;
using testing::MemorySource;
using testing::StringSink;

const std::string& kLine = testing::kExampleLine;
const std::string& kRecord = testing::kExampleRecord;

class RecordingProgress : public ProgressSink {
public:
    void line_read(std::int64_t qso_counter) override { seen.push_back(qso_counter); }
    std::vector<std::int64_t> seen;
};

TEST(Convert, EmptyOrRejectedLogGivesTheHeaderOnly) {
    for (const std::string input : {"", "\x1A", "\r\n", " 6m  05-Jan-03\r\n70c\r\n"}) {
        MemorySource in(input);
        StringSink out;
        std::int64_t counter = 1;
        convert(in, out, Mode::automatic, {}, counter, nullptr);
        EXPECT_EQ(out.text, kAdifHeader) << ::testing::PrintToString(input);
        EXPECT_EQ(counter, 1);
    }
}

TEST(Convert, CountsRecordsAndReportsEveryLineRead) {
    std::string input =
        kLine + "\r\n" + "70c\r\n" + kLine + "\r\n\r\n" + kLine;  // no CR at the end
    MemorySource in(input);
    StringSink out;
    RecordingProgress progress;
    std::int64_t counter = 1;
    convert(in, out, Mode::automatic, {}, counter, &progress);
    EXPECT_EQ(counter, 4);
    // Taken before the band check, so a rejected line repeats the count before it.
    EXPECT_EQ(progress.seen, (std::vector<std::int64_t>{1, 2, 2, 3, 3}));
    EXPECT_EQ(out.text, std::string(kAdifHeader) + kRecord + kRecord + kRecord);
}

// The second copy of the line starts at position 69, so its band code lands
// in the exchange text and makes the record a comment.
// A log whose first line ends in LF alone (written on Linux, or passed
// through dos2unix) is read with text line ends: every line is a record.
TEST(Convert, LinuxLineEndsEndEveryLine) {
    std::int64_t counter = 0;
    EXPECT_EQ(convert_records(kLine + "\n" + kLine + "\n" + kLine + "\n", Mode::automatic, {},
                              &counter),
              kRecord + kRecord + kRecord);
    EXPECT_EQ(counter, 4);
    // A stray LF later in a log of CR line ends stays data, as ever.
    EXPECT_EQ(convert_records(kLine + "\r\n" + kLine + "\n" + kLine, Mode::automatic, {}, &counter),
              kRecord +
                  "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                  "<stx:2>42<call:5>Q1ABC<rst_sent:3>599<rst_rcvd:3>599<comment:13>ANNA TX\n 20CW"
                  "<eor>\r\n");
    EXPECT_EQ(counter, 3);
}

TEST(Convert, NothingAfterEndOfFileMarkIsConverted) {
    std::int64_t counter = 0;
    EXPECT_EQ(convert_records(kLine + "\r\n" + kLine + "\r\n\x1A" + kLine + "\r\n", Mode::automatic,
                              {}, &counter),
              kRecord + kRecord);
    EXPECT_EQ(counter, 3);
}

// A runaway line is read to its end; what stands after position 77 matters not.
TEST(Convert, ConvertsAroundAHugeLine) {
    std::string input =
        kLine + std::string(10, ' ') + std::string(3 << 20, 'Z') + "\r\n" + kLine + "\r\n";
    EXPECT_EQ(convert_records(input), kRecord + kRecord);
}

// Fails on the read after `good` bytes.
class FailingSource : public ByteSource {
public:
    FailingSource(std::string text, std::size_t good) : text_(std::move(text)), good_(good) {}
    std::size_t read(char* buf, std::size_t n) override {
        if (pos_ >= good_) throw IoError(kDeviceIoError, "log.DAT");
        std::size_t k = std::min(n, good_ - pos_);
        std::memcpy(buf, text_.data() + pos_, k);
        pos_ += k;
        return k;
    }

private:
    std::string text_;
    std::size_t good_;
    std::size_t pos_ = 0;
};

TEST(Convert, ReadFailurePassesThroughAfterWritingWhatWasConverted) {
    std::string two = kLine + "\r\n" + kLine + "\r\n";
    FailingSource in(two + two, two.size() + 10);
    StringSink out;
    std::int64_t counter = 1;
    try {
        convert(in, out, Mode::automatic, {}, counter, nullptr);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), kDeviceIoError);
        EXPECT_EQ(e.file(), "log.DAT");
    }
    EXPECT_EQ(out.text, std::string(kAdifHeader) + kRecord + kRecord);
    EXPECT_EQ(counter, 3);
}

class FullSink : public ByteSink {
public:
    void write(const char*, std::size_t) override {
        ++writes;
        throw IoError(kDiskFull, "log.ADI");
    }
    int writes = 0;
};

TEST(Convert, WriteFailurePassesThroughAndIsNotRetried) {
    MemorySource in(kLine + "\r\n");
    FullSink out;
    std::int64_t counter = 1;
    try {
        convert(in, out, Mode::automatic, {}, counter, nullptr);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), kDiskFull);
    }
    EXPECT_EQ(out.writes, 1);
}

// A log of `n` lines that differ in their serial, and its output.
std::pair<std::string, std::string> numbered_log(int n) {
    std::string input;
    std::string expected(kAdifHeader);
    for (int i = 0; i < n; ++i) {
        std::string serial = std::to_string(i);
        std::string line = kLine;
        line.replace(22, 5, std::string(5 - serial.size(), ' ') + serial);
        input += line + "\r\n";
        expected +=
            "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
            "<stx:" +
            std::to_string(serial.size()) + ">" + serial +
            "<call:5>Q1ABC<name:4>ANNA<qth:2>TX<rst_sent:3>599<rst_rcvd:3>599<eor>\r\n";
    }
    return {input, expected};
}

// Output larger than the writer's buffer comes out whole and in order.
TEST(Convert, ManyRecordsCrossTheOutputBuffer) {
    const auto [input, expected] = numbered_log(20000);
    MemorySource in(input, 4099);
    StringSink out;
    std::int64_t counter = 1;
    convert(in, out, Mode::automatic, {}, counter, nullptr);
    EXPECT_EQ(counter, 20001);
    EXPECT_EQ(out.text, expected);
}

// Keeps what it is handed, the end of each write, and fails the write with
// the number `fail_at` (counted from 1; never when 0).
class BlockSink : public ByteSink {
public:
    explicit BlockSink(int fail_at = 0) : fail_at_(fail_at) {}
    void write(const char* data, std::size_t n) override {
        if (++writes == fail_at_) throw IoError(kDiskFull, "log.ADI");
        text.append(data, n);
        ends.push_back(text.size());
    }
    std::string text;
    std::vector<std::size_t> ends;
    int writes = 0;

private:
    int fail_at_;
};

// Every write but the last ends on a multiple of the writer's block, records
// crossing a block's end are split there; after a failed write nothing more
// reaches the file, not even the rest of the record it split.
TEST(Convert, WritesEndOnBlockBoundariesAndNothingFollowsAFailedOne) {
    const auto [input, expected] = numbered_log(3000);
    const ConversionBuffers buffers{4099, 8192};
    {
        MemorySource in(input);
        BlockSink out;
        std::int64_t counter = 1;
        convert(in, out, Mode::automatic, {}, counter, nullptr, nullptr, buffers);
        EXPECT_EQ(out.text, expected);
        ASSERT_GT(out.ends.size(), 10u);
        for (std::size_t i = 0; i + 1 < out.ends.size(); ++i)
            EXPECT_EQ(out.ends[i] % 8192, 0u) << "write " << i;
        EXPECT_EQ(out.ends.back(), expected.size());
    }
    {
        MemorySource in(input);
        BlockSink out(3);
        std::int64_t counter = 1;
        EXPECT_THROW(convert(in, out, Mode::automatic, {}, counter, nullptr, nullptr, buffers),
                     IoError);
        EXPECT_EQ(out.writes, 3);
        EXPECT_EQ(out.text, expected.substr(0, 2 * 8192));
    }
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Convert, ExampleLogMatchesItsGoldenFile) {
    std::string input = slurp(KORVEL_EXAMPLES_DIR "/contest.DAT");
    std::string expected = slurp(KORVEL_TEST_DATA_DIR "/contest.expected.adi");
    ASSERT_FALSE(input.empty());
    ASSERT_FALSE(expected.empty());
    MemorySource in(input);
    StringSink out;
    std::int64_t counter = 1;
    convert(in, out, Mode::automatic, {}, counter, nullptr);
    EXPECT_TRUE(out.text == expected) << "the conversion differs from the golden file";
}

}  // namespace
}  // namespace korvel
