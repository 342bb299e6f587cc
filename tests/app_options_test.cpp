// The command line as getopt_long takes it apart, and the usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.hpp"
#include "command_line_util.hpp"
#include "ctype_locale.hpp"

namespace korvel {
namespace {

// Each block parses a command line of its own and checks the settings it must fill; parse here
// takes the words after the program's name.
TEST(CommandLineOptions, FillTheRunSettingsAsTheQuestionsWould) {
    using A = CommandLine::Action;
    {
        const CommandLine cl = parse({});
        EXPECT_EQ(cl.action, A::menu);
    }
    // Help wins over a log name, and in the last row over a bad option that comes after it. --he
    // is accepted as a short form because no other option begins so.
    for (auto words : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help"}, {"--he"}, {"contest", "--help"}, {"-h", "--bogus"}}) {
        EXPECT_EQ(parse(words).action, A::help) << words[0];
    }
    EXPECT_EQ(parse({"-V"}).action, A::version);
    EXPECT_EQ(parse({"--version"}).action, A::version);

    {
        const CommandLine cl = parse({"contest"});
        EXPECT_EQ(cl.action, A::convert);
        EXPECT_EQ(cl.bases, std::vector<std::string>{"contest"});
        EXPECT_EQ(cl.settings.mode, Mode::automatic);
        EXPECT_EQ(cl.settings.output_name, "");
        EXPECT_FALSE(cl.quiet);
    }
    {
        // Options after the names too (GNU order); "--" ends them.
        const CommandLine cl = parse({"a", "-q", "b", "--", "-odd", "-"});
        EXPECT_EQ(cl.bases, (std::vector<std::string>{"a", "b", "-odd", "-"}));
        EXPECT_TRUE(cl.quiet);
    }
    {
        const CommandLine cl = parse({"-c", "CQWW  ", "-o", "out", "contest"});
        EXPECT_EQ(cl.settings.mode, Mode::contest_id);
        // The two trailing spaces are part of the identifier, and the length kept beside it counts
        // them: 4 + 2 = 6.
        EXPECT_EQ(cl.settings.contest_id, "CQWW  ");
        EXPECT_EQ(cl.settings.contest_id_length, 6);
        EXPECT_EQ(cl.settings.output_name, "out");
    }
    {
        // A repeated option: the last one counts, as in GNU tools.
        const CommandLine cl = parse({"-c", "A", "--contest-id=B", "-o", "o1", "-o", "o2", "x"});
        EXPECT_EQ(cl.settings.contest_id, "B");
        EXPECT_EQ(cl.settings.output_name, "o2");
    }
    {
        const CommandLine cl = parse({"--id-comment=", "x"});
        // The option itself chooses the mode, so an empty identifier is an answer and not the same
        // as no option.
        EXPECT_EQ(cl.settings.mode, Mode::id_as_comment);
        EXPECT_EQ(cl.settings.contest_id, "");
    }
    {
        const CommandLine cl = parse({"-x", "54.6-60:State", "x"});
        EXPECT_EQ(cl.settings.mode, Mode::extra_column);
        EXPECT_EQ(cl.settings.column1.start.text(), "54.6");
        // Both ends belong to the column, so its length is 60 - 54.6 + 1 = 6.4. The field name is
        // matched without regard to case: State gives the state tag.
        EXPECT_EQ(cl.settings.column1.length.text(), "6.4");
        EXPECT_EQ(cl.settings.column1.tag, "<state:");
        EXPECT_FALSE(cl.settings.second_column);
        EXPECT_TRUE(cl.settings.comment_column.is_zero());
    }
    {
        // Decimal arithmetic, as at the prompts: 11.5 rounds to 12.
        const CommandLine cl = parse({"-x", "54.1-64.6:a", "x"});
        // 64.6 - 54.1 + 1 is exactly 11.5 in decimal. Binary doubles hold neither position
        // exactly, and their result can fall just below 11.5, which would round to 11 and cut the
        // column by one.
        EXPECT_EQ(cl.settings.column1.length.text(), "11.5");
        EXPECT_EQ(cl.settings.column1.rounded().length, 12);
    }
    {
        // The positions read as the prompts read them: the number an answer
        // begins with, exponent and all.
        const CommandLine cl = parse({"-x", " 5.4e1-77xyz:Y", "-x", "+6.1d+1-6.2E1:a", "x"});
        // 5.4e1 is 54, and 77xyz is read up to its first letter as 77, giving 77 - 54 + 1 = 24
        // positions. A d serves as the exponent letter as well, so the second column runs from 61
        // to 62.
        EXPECT_EQ(cl.settings.column1.start, Number(54));
        EXPECT_EQ(cl.settings.column1.length, Number(24));
        EXPECT_EQ(cl.settings.column1.tag, "<ve_prov:");
        EXPECT_TRUE(cl.settings.second_column);
        EXPECT_EQ(cl.settings.column2.start, Number(61));
        EXPECT_EQ(cl.settings.column2.length, Number(2));
        EXPECT_EQ(cl.settings.column2.tag, "<age:");
    }
    {
        const CommandLine cl = parse({"--comment", "TNX  ", "-x", "54-60:l", "x"});
        EXPECT_EQ(cl.settings.mode, Mode::extra_column_comment);
        // Trailing spaces go from the comment, though a contest identifier keeps its own. With no
        // --comment-column the comment goes to column 1.
        EXPECT_EQ(cl.settings.additional_comment, "TNX");
        EXPECT_EQ(cl.settings.comment_column, Number(1));
    }
    {
        const CommandLine cl = parse(
            {"--comment=A", "--comment-column=2", "-x", "54-60:l", "-x", "61-62:ten_ten", "x"});
        EXPECT_EQ(cl.settings.comment_column, Number(2));
        EXPECT_EQ(cl.settings.column2.tag, "<ten_ten:");
    }
    {
        // A letter of the locale's encoding is held as the code page byte the
        // keyboard would give: u-umlaut is 0x81, sharp s 0xE1.
        CtypeLocale utf8("C.UTF-8");
        ASSERT_TRUE(utf8.ok()) << "no C.UTF-8 locale";
        const CommandLine cl = parse({"--comment=Gr\xc3\xbc\xc3\x9f", "-x", "54-60:l", "x"});
        EXPECT_EQ(cl.settings.additional_comment, "Gr\x81\xe1");
    }
    {
        const CommandLine cl = parse({"-o", "-", "-"});
        EXPECT_EQ(cl.settings.output_name, "-");
        EXPECT_EQ(cl.bases, std::vector<std::string>{"-"});
    }
}

// Unlike an empty command line, which opens the menu, one with just -q or -c A and no log is an
// error.
TEST(CommandLineOptions, ContradictionsAndMistakesAreUsageErrors) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // A name cut short is reported in full, as --adif is by --adif3, unless two options share the
    // beginning, as with --comm. In a column the dash of a sign or an exponent belongs to the
    // number: -60-70 starts at -60, and 5.4e-1-60 at 5.4e-1. 54abc-60 passes because the number is
    // read up to the first letter. Both ends must lie from 54 to 77, the end above the start; 0 is
    // turned down with the same words as abc.
    const Case cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--bogus=1", "x"}, "unrecognized option '--bogus=1'"},
        {{"-z", "x"}, "invalid option -- 'z'"},
        {{"-qz", "x"}, "invalid option -- 'z'"},
        {{"--comm=x", "x"}, "option '--comm' is ambiguous"},
        {{"--quiet=1", "x"}, "option '--quiet' doesn't allow an argument"},
        // Long options without a letter of their own say the same.
        {{"--adif3=yes", "x"}, "option '--adif3' doesn't allow an argument"},
        {{"--check=", "x"}, "option '--check' doesn't allow an argument"},
        {{"--strict=0", "x"}, "option '--strict' doesn't allow an argument"},
        {{"--adif=yes", "x"}, "option '--adif3' doesn't allow an argument"},
        {{"--output=", "x"}, "empty output file name"},
        {{"-o", "", "x"}, "empty output file name"},
        {{"x", "-c"}, "option requires an argument -- 'c'"},
        {{"x", "--output"}, "option '--output' requires an argument"},
        {{"-c", "A", "-C", "B", "x"}, "--contest-id and --id-comment cannot go together"},
        {{"-c", "A", "-c", "B", "-C", "C", "x"},
         "--contest-id and --id-comment cannot go together"},
        {{"-c", "A", "-x", "54-60:a", "x"}, "--contest-id and --column cannot go together"},
        {{"--comment", "A", "x"}, "--comment needs --column"},
        {{"--comment-column=1", "-x", "54-60:a", "x"}, "--comment-column needs --comment"},
        {{"--comment=A", "--comment-column=3", "-x", "54-60:a", "x"},
         "invalid comment column '3' (1 or 2)"},
        {{"--comment=A", "--comment-column=1.5", "-x", "54-60:a", "x"},
         "invalid comment column '1.5' (1 or 2)"},
        {{"--comment=A", "--comment-column=2", "-x", "54-60:a", "x"},
         "--comment-column=2 needs a second --column"},
        {{"-x", "54-60:a", "-x", "54-60:a", "-x", "54-60:a", "x"}, "--column at most twice"},
        {{"-o", "out", "a", "b"}, "--output with more than one BASE"},
        {{"-", "-"}, "standard input ('-') can be read only once"},
        {{"-c", "A"}, "missing BASE"},
        {{"-q"}, "missing BASE"},
        {{"-x", "54-60", "x"}, "invalid column '54-60' (START-END:FIELD)"},
        {{"-x", "54:a", "x"}, "invalid column '54:a' (START-END:FIELD)"},
        {{"-x", "53-60:a", "x"}, "start position '53' must be >= 54 and <= 77"},
        {{"-x", "78-80:a", "x"}, "start position '78' must be >= 54 and <= 77"},
        {{"-x", "abc-60:a", "x"}, "start position 'abc' is not a position"},
        {{"-x", "0-60:a", "x"}, "start position '0' is not a position"},
        {{"-x", "60-60:a", "x"}, "end position '60' must be higher than start"},
        {{"-x", "60-59:a", "x"}, "end position '59' must be higher than start"},
        {{"-x", "60-78:a", "x"}, "end position '78' must be >= 54 and <= 77"},
        {{"-x", "77-78:a", "x"}, "end position '78' must be >= 54 and <= 77"},
        {{"-x", "60-:a", "x"}, "end position '' is not a position"},
        {{"-x", "-60-70:a", "x"}, "start position '-60' must be >= 54 and <= 77"},
        {{"-x", "5.4e-1-60:a", "x"}, "start position '5.4e-1' must be >= 54 and <= 77"},
        {{"-x", "54abc-60:a", "x"}, "(accepted)"},
        {{"-x", "60-61:z", "x"}, "unknown field 'z'"},
        {{"-x", "60-61:", "x"}, "unknown field ''"},
        {{"-x", "60-61:agex", "x"}, "unknown field 'agex'"},
        {{""}, "empty BASE"},
        // Values are quoted for the terminal: no raw escape reaches it.
        {{"-x", "60-61:\x1b[2J", "x"}, "unknown field ''$'\\033''[2J'"},
    };
    for (const Case& c : cases) {
        const std::string got = usage_error_of(c.words);
        // A part of the message is enough here, and an accepted line comes back as the text
        // (accepted), so a row can ask for that too.
        EXPECT_NE(got.find(c.message), std::string::npos)
            << "words[0]=" << c.words[0] << "\n got: " << got << "\n want: " << c.message;
    }
}

// A text the records would hold must reach them whole: a character the code
// page lacks, or a byte that is no character of the locale, is named in a
// usage error instead of being left out.
TEST(CommandLineOptions, TextTheCodePageCannotHoldIsAUsageError) {
    struct Case {
        const char* locale;
        std::vector<std::string> words;
        const char* message;
    };
    // The same word can pass or fail by locale: the capital U-umlaut is one character in UTF-8,
    // but in the C locale its first byte, 0xC3, is already no character. A character that decodes
    // yet has no place in the code page is named with its U+ number; a byte that does not decode
    // is named in hex.
    const Case cases[] = {
        {"C.UTF-8",
         {"-c", "\u20acuro", "x"},
         "invalid contest identifier '\u20acuro': '\u20ac' (U+20AC) is not in the code page"},
        {"C.UTF-8",
         {"-C", "SP-\u0141\u00f3d\u017a", "x"},
         "invalid contest identifier 'SP-\u0141\u00f3d\u017a': '\u0141' (U+0141) is not in the "
         "code page"},
        {"C.UTF-8",
         {"--comment=73 \u2764", "-x", "54-60:a", "x"},
         "invalid comment '73 \u2764': '\u2764' (U+2764) is not in the code page"},
        // Not UTF-8 at all under a UTF-8 locale: the byte is named.
        {"C.UTF-8",
         {"-c", "Gr\xfc\xdf", "x"},
         "invalid contest identifier 'Gr'$'\\374\\337': byte 0xFC is not a character in the "
         "locale's encoding (UTF-8)"},
        {"C",
         {"-c", "\u00dcBER-TEST", "x"},
         "invalid contest identifier ''$'\\303\\234''BER-TEST': byte 0xC3 is not a character in "
         "the locale's encoding (ANSI_X3.4-1968)"},
        // What the code page holds passes, in either locale.
        {"C.UTF-8", {"-c", "\u00dcBER-TEST\u00b1\u2591", "x"}, "(accepted)"},
        {"C", {"-c", "UBER-TEST\t~", "x"}, "(accepted)"},
    };
    for (const Case& c : cases) {
        // Set anew for each row, and before the words are parsed, because the result depends on
        // it.
        CtypeLocale locale(c.locale);
        ASSERT_TRUE(locale.ok()) << c.locale;
        // The whole message has to match here, not a part, so nothing may be added or lost around
        // the quoted text.
        EXPECT_EQ(usage_error_of(c.words), c.message) << c.locale << " " << c.words[1];
    }
    // The text that passes is the code page's bytes.
    CtypeLocale utf8("C.UTF-8");
    // Each character becomes one byte, though in UTF-8 those beyond ASCII here take two or three.
    // The literal is split after \x9a because B and E are hex digits and would be taken into the
    // escape.
    EXPECT_EQ(parse({"-c", "\u00dcBER-TEST\u00b1\u2591", "x"}).settings.contest_id,
              "\x9a"
              "BER-TEST\xf1\xb0");
}

TEST(CommandLineOptions, HelpNamesEveryOptionAndVersionIsGnuForm) {
    const std::string help = usage_text();
    EXPECT_EQ(help.rfind("Usage: korvel [OPTION]... [BASE]...\n", 0), 0u);
    for (const char* o : {"-c, --contest-id=ID", "-C, --id-comment=ID",
                          "-x, --column=START-END:FIELD", "--comment=TEXT", "--comment-column=N",
                          "-o, --output=BASE", "-q, --quiet", "-h, --help", "-V, --version"})
        EXPECT_NE(help.find(o), std::string::npos) << o;
    // Walks the help line by line; a line may have 79 bytes at most, its newline not counted, to
    // fit a terminal of 80 columns.
    std::size_t at = 0;
    while (at < help.size()) {
        const std::size_t nl = help.find('\n', at);
        EXPECT_LE(nl - at, 79u) << help.substr(at, nl - at);
        at = nl + 1;
    }
    const std::string v = version_text();
    // The number is spelled out here, so a new version must be entered on this line too.
    EXPECT_EQ(v.rfind("korvel 1.6\nCopyright (C) ", 0), 0u) << v;
    EXPECT_NE(v.find("\nLicense MIT"), std::string::npos) << v;
}

}  // namespace
}  // namespace korvel
