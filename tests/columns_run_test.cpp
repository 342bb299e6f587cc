// Whole runs of the extra-column modes, checked byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "columns_test_support.hpp"

namespace korvel {
namespace {

using columns_test::kFixedFields;

TEST(ExtraColumnRun, RecordsCarryTheChosenColumns) {
    struct Case {
        const char* name;
        const char* comment_column;  // F5 with comment "TNX", or F4 when empty
        std::vector<Key> keys;       // after the file names
        const char* tail;            // each record after the call
    };
    auto keys = [](std::string text) {
        std::vector<Key> k;
        for (char c : text) k.push_back(Key{static_cast<std::uint8_t>(c), 0});
        return k;
    };
    auto then = [](std::vector<Key> a, const std::vector<Key>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Refused letters, then keys the question ignores: x, Enter, F1 (its
    // string "@"), F7 (extended, no string).
    const std::vector<Key> fussy =
        then(keys("54\r57\rz\r\rab\rL\rx\r"), {function_key(1), function_key(7), Key{'n', 0}});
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
