// Whole runs of the extra-column modes, checked byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "columns_test_support.hpp"

namespace korvel {
namespace {

using columns_test::kFixedFields;

constexpr const char* kExampleLabel = " Here is an example of your selected exchange: ";

TEST(ExtraColumnRun, RecordsCarryTheChosenColumns) {
    struct Case {
        const char* name;
        const char* comment_column;  // F5 with comment "TNX", or F4 when empty
        std::vector<Key> keys;       // after the file names
        const char* tail;            // each record after the call
    };
    auto keys = [](std::string text) {
        std::vector<Key> k;
        for (char c : text) k.push_back(Key::character(static_cast<std::uint8_t>(c)));
        return k;
    };
    auto then = [](std::vector<Key> a, const std::vector<Key>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Refused letters, then keys the question ignores: x, Enter, F1 (its
    // string "@"), F7 (extended, no string).
    const std::vector<Key> fussy = then(keys("54\r57\rz\r\rab\rL\rx\r"),
                                        {Key::function(1), Key::function(7), Key::character('n')});
    const Case cases[] = {
        {"worked example, one column", "", keys("54\r57\rl\rn"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<eor>"},
        {"worked example, comment before column 1", "1", keys("54\r57\rl\ry66\r67\rw\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:8>TNX ANNA<state:2>TX<eor>"},
        {"comment before column 2", "2", keys("54\r57\rl\ry66\r67\rw\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<state:6>TNX TX<eor>"},
        {"comment meant for a column not chosen", "2", keys("54\r77\rd\rN"),
         "<rst_sent:3>599<rst_rcvd:3>599<comment:14>ANNA        TX<eor>"},
        {"refused letters and ignored keys", "", fussy,
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<eor>"},
        {"warnings on the way", "", keys("53\r54\r54\r80\r57\rl\rn"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<eor>"},
        {"fractional start", "", keys("54.6\r60\rl\rn"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:3>NNA<eor>"},
        {"second column left at its end", "", keys("54\r57\rl\ry60\r0\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<eor>"},
        {"second column left at its start", "", keys("54\r57\rl\rYabc\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<eor>"},
        {"same letter twice", "", keys("54\r57\rl\ry66\r67\rL\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<name:2>TX<eor>"},
        {"second column after its own warning", "", keys("54\r57\ra\ry67\r66\r68\rg\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<age:4>ANNA<cqz:1>X<eor>"},
        // The column answer is judged by its decimal value: just below 3 or
        // just below 1 is taken, and names neither column.
        {"column answer just below 3", "2.99999999999999999999", keys("54\r57\rl\ry66\r67\rw\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<state:2>TX<eor>"},
        {"column answer just below 1", "0.99999999999999999999", keys("54\r57\rl\ry66\r67\rw\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<state:2>TX<eor>"},
        {"column answer 2.0", "2.0", keys("54\r57\rl\ry66\r67\rw\r"),
         "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<state:6>TNX TX<eor>"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        columns_test::write_worked_log();
        test::AppRun run;
        if (*c.comment_column)
            columns_test::reach_f5_screen(run.backend, "TNX", c.comment_column);
        else
            columns_test::reach_f4_screen(run.backend);
        for (const Key& k : c.keys) run.backend.press(k);
        test::run_app_scripted(run, "");
        ASSERT_FALSE(run.script_ran_out) << c.name;
        EXPECT_EQ(run.result.status, 0) << c.name;
        EXPECT_EQ(run.backend.keys_left(), 0u) << c.name;
        std::string expected = columns_test::kHeader;
        for (int i = 0; i < 14; ++i) expected += kFixedFields + c.tail + "\r\n";
        EXPECT_EQ(test::read_file("out.ADI"), expected) << c.name;
        // The run starts on a cleared screen in light grey on black.
        EXPECT_EQ(test::row(run.screen, 1), "KORVEL v. 1.6") << c.name;
        EXPECT_TRUE(test::row_attr_is(run.screen, 1, 0x07)) << c.name;
        EXPECT_EQ(test::row(run.screen, 9), "Number of converted QSOs  14") << c.name;
    }
}

// Positions are judged and cut by their decimal value as typed: the length
// end - start + 1 and the rounding of start and length (halves to even) are
// exact, however many digits the answer has. The example on the screen and
// the records cut alike.
TEST(ExtraColumnRun, FractionalPositionsCutByTheirDecimalValue) {
    // Positions 54-77 of every line hold A-X, so a cut names its positions.
    const std::string line = columns_test::kWorkedLine.substr(0, 53) + "ABCDEFGHIJKLMNOPQRSTUVWX";
    struct Case {
        const char* keys;  // start and end answers, refused ones included
        int warnings;
        const char* cut;
    } cases[] = {
        {"54.1\r64.6\r", 0, "ABCDEFGHIJKL"},              // 54, length 11.5 -> 12
        {"54.4\r75.9\r", 0, "ABCDEFGHIJKLMNOPQRSTUV"},    // 54, 22.5 -> 22
        {"54.6\r60\r", 0, "BCDEFG"},                      // 55, 6.4 -> 6: positions 55-60
        {"54.5\r57.5\r", 0, "ABCD"},                      // 54.5 -> 54, length 4
        {"55.5\r58\r", 0, "CDEF"},                        // 56, 3.5 -> 4
        {"56.5\r59.5\r", 0, "CDEF"},                      // 56, 4
        {"60.50000000000000001\r70\r", 0, "HIJKLMNOPQ"},  // 61, 10.49999999999999999 -> 10
        {"60.5\r70\r", 0, "GHIJKLMNOP"},                  // 60, 10.5 -> 10
        {"5.45e1\r545d-1\r55\r", 1, "AB"},                // 54.5: not higher; 1.5 -> 2
        {"53.99999999999999999\r54\r55\r", 1, "AB"},      // below 54
        {"60\r77.00000000000000001\r61\r", 1, "GH"},      // above 77
        {"60\r60.00000000000000001\r", 0, "G"},           // higher; 1.00000000000000001 -> 1
        {"76.6\r77\r", 0, "X"},                           // 77, 1.4 -> 1
        {"54\r77\r", 0, "ABCDEFGHIJKLMNOPQRSTUVWX"},
    };
    // Line 5, previewed on the example's row, is too short to show there.
    std::vector<std::string> log(14, line);
    log[4] = line.substr(0, 53);
    for (const auto& c : cases) {
        const std::string cut = c.cut;
        test::TempDir dir;
        columns_test::write_log(log);
        {
            // Up to the letter prompt: the warnings and the example.
            columns_test::BeepRun run;
            columns_test::reach_f4_screen(run.backend);
            run.backend.type(c.keys);
            columns_test::run_keeping_beep_screens(run);
            ASSERT_TRUE(run.script_ran_out) << c.keys;
            EXPECT_EQ(run.at_beeps.size(), 2u * c.warnings) << c.keys;
            EXPECT_EQ(test::row(run.screen, 14), kExampleLabel + cut) << c.keys;
        }
        test::AppRun run;
        columns_test::reach_f4_screen(run.backend);
        run.backend.type(std::string(c.keys) + "l\rn");
        test::run_app_scripted(run, "");
        ASSERT_FALSE(run.script_ran_out) << c.keys;
        std::string expected = columns_test::kHeader;
        for (int i = 0; i < 14; ++i) {
            const std::string value = i == 4 ? "" : cut;
            expected += kFixedFields +
                        "<rst_sent:3>599<rst_rcvd:3>599<name:" + std::to_string(value.size()) +
                        ">" + value + "<eor>\r\n";
        }
        EXPECT_EQ(test::read_file("out.ADI"), expected) << c.keys;
    }
}

TEST(ExtraColumnRun, AFailureAfterTheScreenIsARunTimeErrorNotFileNotFound) {
    // The screen switches the file-not-found guard off: a full disk during
    // the run is reported with its own number.
    test::TempDir dir;
    columns_test::write_worked_log();
    std::filesystem::create_symlink("/dev/full", "out.ADI");
    test::AppRun run;
    columns_test::reach_f4_screen(run.backend);
    run.backend.type("54\r57\rl\rn");
    test::run_app_scripted(run, "");
    ASSERT_FALSE(run.script_ran_out);
    EXPECT_EQ(run.result.status, 1);
    bool reported = false;
    for (int r = 1; r <= kRows; ++r) {
        EXPECT_NE(test::row(run.screen, r), "File not found!");
        if (test::row(run.screen, r).rfind("Run-time error 61: Disk full", 0) == 0) reported = true;
    }
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace korvel
