// Names holding characters that show nothing or turn the text around are
// escaped like control characters, so that no name passes for another.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/quoting.hpp"

namespace korvel {
namespace {

// The UTF-8 bytes of a code point.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string octal_escapes(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        char e[8];
        std::snprintf(e, sizeof e, "\\%03o", b);
        out += e;
    }
    return out;
}

class QuoteNameInUtf8 : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale on this system";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(QuoteNameInUtf8, FormatAndInvisibleCharactersAreEscaped) {
    // The bidirectional controls, the zero-width characters and marks, the
    // BOM, and others of their kind that glibc calls printable.
    const char32_t escaped[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068,
                                0x2069, 0x061C, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0xFEFF,
                                0x00AD, 0x2060, 0x2028, 0x2029, 0x115F, 0x3164, 0xFE0F, 0xE0041};
    // The first and the last code point of each run of default-ignorable
    // and format characters in Unicode, as its tables list them.
    const char32_t bounds[] = {
        0x00AD,  0x034F,  0x0600,  0x0605,  0x061C,  0x06DD,  0x070F,  0x0890,  0x0891,
        0x08E2,  0x115F,  0x1160,  0x17B4,  0x17B5,  0x180B,  0x180F,  0x200B,  0x200F,
        0x2028,  0x202E,  0x2060,  0x2064,  0x206A,  0x206F,  0x3164,  0xFE00,  0xFE0F,
        0xFEFF,  0xFFA0,  0xFFF9,  0xFFFB,  0x110BD, 0x110CD, 0x13430, 0x1343F, 0x1BCA0,
        0x1BCA3, 0x1D173, 0x1D17A, 0xE0001, 0xE0020, 0xE007F, 0xE0100, 0xE01EF};
    std::vector<char32_t> all(std::begin(escaped), std::end(escaped));
    all.insert(all.end(), std::begin(bounds), std::end(bounds));
    for (char32_t c : all) {
        std::string name = "a";
        name += utf8(c);
        name += 'b';
        std::string want = "'a'$'";
        want += octal_escapes(utf8(c));
        want += "''b'";
        EXPECT_EQ(quote_name(name), want) << "U+" << std::hex << static_cast<unsigned>(c);
    }
    // Letters and symbols beside them stay as they are.
    // Just outside the runs.
    for (const std::string name : {"a\u034Eb", "a\u0606b", "a\u180Ab", "a\u2027b", "a\u205Fb",
                                   "a\u3165b", "a\uFDFFb", "a\uFE10b", "a\U0001D172b"})
        EXPECT_EQ(quote_name(name), name);
    for (const std::string name : {"M\u00fcller", "\u65e5\u672c", "\u05e9\u05dc\u05d5\u05dd",
                                   "caf\u00e9\u2014bar", "\u00a0nbsp"}) {
        EXPECT_EQ(quote_name(name), name);
    }
}

TEST(FailureText, NamesBothFilesQuoted) {
    EXPECT_EQ(failure_text("LOG.ADI", "the output is the same file as the log", "LOG.DAT"),
              "LOG.ADI: the output is the same file as the log LOG.DAT");
    EXPECT_EQ(failure_text("", "standard output is the same file as the log", "a b.DAT"),
              "standard output is the same file as the log 'a b.DAT'");
    EXPECT_EQ(failure_text("x\x1b.ADI", "being written by another korvel"),
              "'x'$'\\033''.ADI': being written by another korvel");
    EXPECT_EQ(failure_text("", "write error: No space left on device"),
              "write error: No space left on device");
}

}  // namespace
}  // namespace korvel
