// Line reading: line ends, 0x1A, buffer boundaries and very long lines. Every
// table case is read whole and again with the bytes arriving a few at a
// time and through tiny buffers, so a CR and its LF land in different reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/lines.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::MemorySource;

std::vector<std::string> read_all(const std::string& input, std::size_t chunk,
                                  std::size_t buffer_size) {
    MemorySource src(input, chunk);
    LineReader reader(src, buffer_size);
    std::vector<std::string> lines;
    while (!reader.at_end()) {
        std::string_view line = reader.next();
        EXPECT_EQ(reader.line_length(), line.size());
        lines.emplace_back(line);
    }
    EXPECT_TRUE(reader.at_end());  // stays at the end
    EXPECT_EQ(reader.next(), "");

    // The loop's way, the end test and the line in one call, splits alike.
    MemorySource again(input, chunk);
    LineReader in_one(again, buffer_size);
    std::vector<std::string> same;
    for (std::string_view line; in_one.next_line(line);) {
        EXPECT_EQ(in_one.line_length(), line.size());
        same.emplace_back(line);
    }
    std::string_view after_end;
    EXPECT_FALSE(in_one.next_line(after_end));  // stays at the end
    EXPECT_EQ(same, lines);
    return lines;
}

struct LinesCase {
    std::string input;
    std::vector<std::string> lines;
};

TEST(LineReader, SplitsTheSameWayWhateverTheReadSizes) {
    const LinesCase cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"abc\r\n", {"abc"}},
        {"abc\r\ndef", {"abc", "def"}},
        {"a\rb\r", {"a", "b"}},
        {"\r", {""}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "\nb"}},  // one LF only belongs to the CR
        {"a\n\rb", {"a", "", "b"}},  // the first line end, an LF alone, decides
        {"a\nb\nc\n", {"a", "b", "c"}},  // a log of Linux line ends
        {"\n", {""}},
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\nb\nc", {"a", "b\nc"}},  // CR first: a later LF stays data
        {"a\r\n\x1A", {"a"}},
        {"a\r\x1A\r\nb", {"a"}},
        {"a\x1A"
         "b\r\nc",
         {"a"}},
        {"\x1A"
         "abc\r\n",
         {}},
        {"a\r\nbc\x1A", {"a", "bc"}},
        {"line one\r\nline two\r\n\r\nline four", {"line one", "line two", "", "line four"}},
        {std::string("\xff\x00\t\r\n\x1b", 6), {std::string("\xff\x00\t", 3), "\x1b"}},
        // A UTF-8 byte-order mark opening the log is no part of the first line;
        // anywhere else, or cut short, its bytes are.
        {"\xEF\xBB\xBF" " 20CW\r\nb", {" 20CW", "b"}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF\r\n", {""}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", {"\xEF\xBB\xBF" "a"}},
        {"\xEF\xBB", {"\xEF\xBB"}},
        {"\xEF\xBB" "a\r", {"\xEF\xBB" "a"}},
        {"a\r\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
    };
    const std::size_t whole = static_cast<std::size_t>(-1);
    for (const auto& c : cases) {
        for (std::size_t buffer : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                   std::size_t{1} << 20}) {
            for (std::size_t chunk :
                 {whole, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                  std::size_t{5}, std::size_t{6}, std::size_t{7}}) {
                EXPECT_EQ(read_all(c.input, chunk, buffer), c.lines)
                    << ::testing::PrintToString(c.input) << " buffer " << buffer << " chunk "
                    << chunk;
            }
        }
    }
}

// Line ends just before, on and after the edges of the 16-byte search steps
// and of the buffer, CR LF split between reads, lines longer than the buffer
// and runs of empty lines come out one by one.
TEST(LineReader, LineEndsAroundBlockAndBufferEdgesAreFoundOnce) {
    std::string input;
    std::vector<std::string> expected;
    for (std::size_t n : {0, 1, 61, 62, 63, 64, 65, 66, 126, 127, 128, 129, 0, 0, 190, 3, 255}) {
        std::string line;
        for (std::size_t i = 0; i < n; ++i) line.push_back(static_cast<char>('a' + (n + i) % 26));
        if (n % 5 == 2) line[n / 2] = '\n';  // an LF alone is an ordinary byte
        input += line + (n % 3 == 0 ? "\r" : "\r\n");
        expected.push_back(line);
    }
    input += "tail";
    expected.push_back("tail");
    const std::size_t whole = static_cast<std::size_t>(-1);
    for (std::size_t buffer : {std::size_t{64}, std::size_t{65}, std::size_t{100},
                               std::size_t{127}, std::size_t{300}, std::size_t{1} << 20}) {
        for (std::size_t chunk : {whole, std::size_t{1}, std::size_t{63}, std::size_t{64},
                                  std::size_t{65}, std::size_t{129}}) {
            EXPECT_EQ(read_all(input, chunk, buffer), expected)
                << "buffer " << buffer << " chunk " << chunk;
        }
    }
}

TEST(LineReader, LinesLongerThanTheBufferComeWhole) {
    std::string a(1000, 'a'), b(37, 'b'), c(4096, 'c');
    std::string input = a + "\r\n" + b + "\r" + c;
    for (std::size_t chunk : {std::size_t{7}, std::size_t{64}, std::size_t{5000}}) {
        EXPECT_EQ(read_all(input, chunk, 16), (std::vector<std::string>{a, b, c}));
    }
}

TEST(LineReader, KeepsOnlyTheFirstBytesWhenAsked) {
    std::string input = std::string(1000, 'x') + "\r\n" + "short\r\n" + std::string(300, 'y');
    MemorySource src(input, 100);
    LineReader reader(src, 64, 10);
    std::vector<std::pair<std::string, std::uint64_t>> got;
    while (!reader.at_end()) {
        std::string line(reader.next());
        got.emplace_back(line, reader.line_length());
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint64_t>>{
                       {"xxxxxxxxxx", 1000}, {"short", 5}, {"yyyyyyyyyy", 300}}));
}

// A source of one 50 MB line and then a short one, made up on the fly.
class HugeLineSource : public ByteSource {
public:
    static constexpr std::uint64_t kLength = 50ull << 20;
    std::size_t read(char* buf, std::size_t n) override {
        std::size_t k = 0;
        while (k < n && pos_ < kLength + 8) {
            buf[k++] = pos_ < kLength ? static_cast<char>('0' + pos_ % 10)
                                      : "\r\nlast\r\n"[pos_ - kLength];
            ++pos_;
        }
        return k;
    }

private:
    std::uint64_t pos_ = 0;
};

TEST(LineReader, ReadsA50MegabyteLine) {
    HugeLineSource src;
    LineReader reader(src);
    ASSERT_FALSE(reader.at_end());
    std::string_view huge = reader.next();
    ASSERT_EQ(huge.size(), HugeLineSource::kLength);
    EXPECT_EQ(huge.substr(0, 12), "012345678901");
    EXPECT_EQ(huge.substr(huge.size() - 3), "789");
    ASSERT_FALSE(reader.at_end());
    EXPECT_EQ(reader.next(), "last");
    EXPECT_TRUE(reader.at_end());
}

}  // namespace
}  // namespace korvel
