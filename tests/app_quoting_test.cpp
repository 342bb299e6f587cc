// Names quoted for a terminal, checked against what GNU cat itself prints
// for a file that is not there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/quoting.hpp"

namespace korvel {
namespace {

// What `cat NAME` says on stderr about a missing NAME, between "cat: " and
// ": No such file or directory"; empty when cat cannot be run.
std::string cat_quotes(const std::string& name, const char* locale) {
    int err[2];
    if (::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::setenv("LC_ALL", locale, 1);
        ::execlp("cat", "cat", "--", name.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string head = "cat: ";
    const std::size_t tail = out.rfind(": ");
    if (out.rfind(head, 0) != 0 || tail == std::string::npos) return {};
    return out.substr(head.size(), tail - head.size());
}

class LocaleScope {
  public:
    explicit LocaleScope(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
    ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

const std::vector<std::string> kNames = {
    "contest.DAT",
    "dir/log-1_2.dat",
    "a b",
    "it's",
    "a'b c",
    "x'y",
    "a\x1b[31mred",
    "\x1b",
    "tab\there",
    "new\nline",
    "del\x7f",
    "a*b",
    "a=b",
    "~home",
    "a~",
    "#x",
    "a#",
    "$HOME",
    "back\\slash",
    "say \"hi\"",
    "{",
    "a{b}",
    "",
    "\xff\xfe",
    "M\xc3\xbcller",
    "\xc3",
    "semi;colon",
    "pipe|",
    "[x]",
    "q?",
    "caret^",
    "at@x,y:z%+",
};

TEST(QuoteName, AsGnuCatQuotesAMissingFile) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        LocaleScope scope(locale);
        if (!scope.ok()) continue;
        if (cat_quotes("x y", locale).empty()) GTEST_SKIP() << "GNU cat not runnable";
        for (const std::string& name : kNames) {
            EXPECT_EQ(quote_name(name), cat_quotes(name, locale))
                << "locale " << locale << ", name '" << name << "'";
        }
    }
}

TEST(QuoteName, ValuesAreAlwaysQuotedAndNothingRawGetsOut) {
    LocaleScope scope("C");
    EXPECT_EQ(quote_value("--bogus"), "'--bogus'");
    EXPECT_EQ(quote_value(""), "''");
    EXPECT_EQ(quote_value("a\x1b"), "'a'$'\\033'");
    EXPECT_EQ(quote_value("\x1b"
                          "b"),
              "''$'\\033''b'");
    // Every byte value alone: no control byte and nothing above 126 survives
    // in the C locale.
    for (int c = 0; c < 256; ++c) {
        const std::string q = quote_name(std::string(1, static_cast<char>(c)));
        for (unsigned char b : q) EXPECT_TRUE(b >= 0x20 && b < 0x7F) << "byte " << c;
    }
}

}  // namespace
}  // namespace korvel
