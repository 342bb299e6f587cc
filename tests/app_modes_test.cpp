// Every mode of the menu against the options that name it: the same answers
// must give the same ADIF bytes and the same final screen.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// The bytes are read once in each test and then written into every temporary directory, so all
// runs being compared start from an identical log.
std::string example_log() {
    return test::read_file(fs::path(KORVEL_EXAMPLES_DIR) / "contest.DAT");
}

// Builds an argv as main would receive it. The pointers lead into the strings of the by-value
// parameter, which stay alive for the whole call, and the caller must supply the program name as
// the first word.
ParsedCommandLine parsed(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // The closing null that argv has by the C++ standard. It is not counted: argc comes from
    // words.size().
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(words.size()), argv.data());
}

// Words that must parse.
CommandLine parse(std::vector<std::string> words) {
    ParsedCommandLine p = parsed(std::move(words));
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot stand
    // in a function that returns one. After a failure the caller still gets the command line and
    // goes on.
    EXPECT_EQ(p.usage_error, "");
    return p.command_line;
}

// One row says the same thing twice, as keys for the menu and as options, and the test demands
// equal results.
struct Case {
    const char* name;
    int key;                   // the function key, or '*'
    std::string before_files;  // answers to the mode's questions
    // For example "54\r64\rl\rn" gives start 54, end 64 and field letter l, and declines a second
    // column; with y the answers for the second column follow directly. The y and n take no Enter.
    std::string after_files;   // answers at the selection screen
    std::vector<std::string> options;
};

// Each row runs twice, once through the menu by key script and once through parsed options, each
// in its own directory. The bytes and screens are kept outside the blocks to be compared when both
// runs are over.
TEST(MenuAndOptions, EveryModeWritesTheSameBytesBothWays) {
    const Case cases[] = {
        {"F1 automatic", 1, "", "", {}},
        {"* automatic", '*', "", "", {}},
        {"F2 contest id, trailing spaces kept", 2, "CQ-WW  \r", "", {"-c", "CQ-WW  "}},
        {"F2 long option", 2, "RDXC\r", "", {"--contest-id=RDXC"}},
        {"F3 identifier as comment", 3, "CQWW\r", "", {"-C", "CQWW"}},
        {"F4 one column by letter", 4, "", "54\r64\rl\rn", {"-x", "54-64:l"}},
        {"F4 one column by name", 4, "", "54\r64\rl\rn", {"--column=54-64:NAME"}},
        {"F4 two columns", 4, "", "54\r64\rl\ry66\r76\rf\r", {"-x", "54-64:name", "-x", "66-76:f"}},
        {"F4 fractional positions", 4, "", "54.6\r60.5\rA\rn", {"-x", "54.6-60.5:age"}},
        {"F4 widest column", 4, "", "54\r77\rd\rn", {"-x", "54-77:comment"}},
        {"F4 digits beyond a double",
         4,
         "",
         "60.50000000000000001\r70\rm\rn",
         {"-x", "60.50000000000000001-70:notes"}},
        {"F5 comment before column 1",
         5,
         "TNX  \r1\r",
         "54\r64\rl\rn",
         {"--comment", "TNX  ", "-x", "54-64:l"}},
        {"F5 comment before column 2",
         5,
         "TNX\r2\r",
         "54\r64\rl\ry66\r76\rw\r",
         {"--comment=TNX", "--comment-column=2", "-x", "54-64:l", "-x", "66-76:state"}},
        {"F5 comment column 1 of two",
         5,
         "73\r1\r",
         "54\r60\rq\ry61\r70\rr\r",
         {"--comment", "73", "--comment-column", "1", "-x", "54-60:qsl_via", "-x", "61-70:r"}},
    };
    const std::string log = example_log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string menu_bytes, option_bytes;
        Screen menu_screen, option_screen;
        {
            test::TempDir dir;
            test::write_file("contest.DAT", log);
            test::AppRun run;
            if (c.key == '*')
                run.backend.type("*");
            else
                run.backend.press_f(c.key);
            // The order is that of the program's questions: the mode's own, then input and output
            // names, then the selection screen. A string in the wrong field would answer the wrong
            // question.
            run.backend.type(c.before_files + "contest\rout\r" + c.after_files);
            test::run_app_scripted(run, "");
            // Together with the check that no keys are left, this proves the script fits the
            // questions exactly: none went unanswered and no answer was left over.
            ASSERT_FALSE(run.script_ran_out);
            ASSERT_EQ(run.result.status, 0);
            EXPECT_EQ(run.backend.keys_left(), 0u);
            menu_bytes = test::read_file("out.ADI");
            menu_screen = run.screen;
        }
        {
            // A fresh directory, so the out.ADI of the menu run cannot be mistaken for the output
            // of this one.
            test::TempDir dir;
            test::write_file("contest.DAT", log);
            std::vector<std::string> words = {"korvel"};
            words.insert(words.end(), c.options.begin(), c.options.end());
            words.insert(words.end(), {"-o", "out", "contest"});
            const CommandLine cl = parse(words);
            ASSERT_EQ(cl.action, CommandLine::Action::convert);
            // Has to hold before bases[0] is used below, and shows that no option's value was
            // taken for a log name.
            ASSERT_EQ(cl.bases, std::vector<std::string>{"contest"});
            RunSettings settings = cl.settings;
            settings.input_name = cl.bases[0];
            test::AppRun run;
            test::run_app_scripted(run, settings);
            ASSERT_EQ(run.result.status, 0);
            option_bytes = test::read_file("out.ADI");
            option_screen = run.screen;
        }
        // 290 records, so a wrong mode cannot pass by writing nothing.
        EXPECT_GT(menu_bytes.size(), 290u * 100);
        EXPECT_EQ(option_bytes, menu_bytes);
        // Screen rows count from 1, so the last one is kRows itself. Comparing row by row lets a
        // failure name the row that differs.
        for (int r = 1; r <= kRows; ++r)
            EXPECT_EQ(test::row(option_screen, r), test::row(menu_screen, r)) << "row " << r;
    }
}

// A letter beyond ASCII is the code page byte the terminal's key gives at
// the prompt, and the same byte from the option's text in the locale's
// encoding. A character the code page lacks is refused both ways, never
// left out without a word: the prompt beeps, the option is a usage error.
TEST(MenuAndOptions, AnswersBeyondAsciiWriteTheSameCodePageBytes) {
    // The option's text is decoded by the locale's character type, so the test needs a UTF-8
    // locale and is skipped where there is none.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    const std::string log = example_log();
    std::string menu_bytes, option_bytes;
    {
        test::TempDir dir;
        test::write_file("contest.DAT", log);
        test::AppRun run;
        run.backend.press_f(2);
        run.backend.type("Pr");
        run.backend.press(Key::character(0x81, U'\u00fc'));  // what the terminal gives for the key
        run.backend.press(Key::foreign(U'\u20ac'));          // no code page glyph
        run.backend.type("fung\r");
        run.backend.type("contest\rout\r");
        test::run_app_scripted(run, "");
        ASSERT_EQ(run.result.status, 0);
        // Exactly one beep also shows that the u-umlaut before it was accepted, and the typing
        // goes on after the refused key.
        EXPECT_EQ(run.backend.beeps, 1) << "the euro sign is refused with a beep";
        menu_bytes = test::read_file("out.ADI");
    }
    {
        test::TempDir dir;
        test::write_file("contest.DAT", log);
        const CommandLine cl = parse({"korvel", "-c",
                                      "Pr\u00fc"
                                      "fung",
                                      "-o", "out", "contest"});
        RunSettings settings = cl.settings;
        settings.input_name = "contest";
        test::AppRun run;
        test::run_app_scripted(run, settings);
        ASSERT_EQ(run.result.status, 0);
        option_bytes = test::read_file("out.ADI");
        // Uses parsed, not parse, because an error is wanted here and parse would count it as a
        // failure.
        EXPECT_NE(parsed({"korvel", "-c", "Pr\u00fc\u20acfung", "-o", "out", "contest"}).usage_error,
                  "");
    }
    std::setlocale(LC_CTYPE, "C");
    // The length 7 counts code page bytes: P, r, 0x81, f, u, n, g. In UTF-8 the umlaut would take
    // two bytes and make it 8. The literal is split after \x81 because f is a hexadecimal digit
    // and would be read as part of the escape.
    EXPECT_NE(menu_bytes.find("<contest_id:7>Pr\x81"
                              "fung<eor>"),
              std::string::npos);
    EXPECT_EQ(option_bytes, menu_bytes);
}

// The modes really differ: the table above would pass if the options were
// ignored and every run were automatic.
TEST(MenuAndOptions, EachOptionChangesTheRecords) {
    const std::string log = example_log();
    // Converts the example log with the given options and returns only the first record, without
    // its line end. No -o is given, so the output takes the input's base name.
    auto convert = [&](std::vector<std::string> options) {
        test::TempDir dir;
        test::write_file("contest.DAT", log);
        std::vector<std::string> words = {"korvel"};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back("contest");
        RunSettings settings = parse(words).settings;
        settings.input_name = "contest";
        test::AppRun run;
        test::run_app_scripted(run, settings);
        const std::string adi = test::read_file("contest.ADI");
        // Skips the header: "<eoh>" is 5 characters and the line end 2, hence 7.
        const std::size_t first = adi.find("<eoh>\r\n") + 7;
        return adi.substr(first, adi.find("\r\n", first) - first);
    };
    const std::string automatic = convert({});
    const std::string fields = "<rst_sent:3>599<rst_rcvd:3>599";
    // The baseline: in automatic mode the received 146 lands in a comment. The checks below look
    // for their field directly between the reports and <eor>, so this comment must be gone from
    // those records.
    EXPECT_NE(automatic.find(fields + "<comment:3>146<eor>"), std::string::npos) << automatic;
    EXPECT_NE(convert({"-c", "X1"}).find(fields + "<contest_id:2>X1<eor>"), std::string::npos);
    EXPECT_NE(convert({"-C", "X1"}).find(fields + "<comment:2>X1<eor>"), std::string::npos);
    // Columns 54 to 56 hold the three characters 146, and g sends them to cqz.
    EXPECT_NE(convert({"-x", "54-56:g"}).find(fields + "<cqz:3>146<eor>"), std::string::npos);
    // The comment goes in front with one space between, so the length is 2 + 1 + 3 = 6. No comment
    // column is given, and the text still joins the first column.
    EXPECT_NE(convert({"--comment=HI", "-x", "54-56:g"}).find(fields + "<cqz:6>HI 146<eor>"),
              std::string::npos);
}

}  // namespace
}  // namespace korvel
