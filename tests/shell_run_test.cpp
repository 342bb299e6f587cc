// Whole runs on the scripted backend: the command-line run, the menu and its
// modes, the reports.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <filesystem>
#include <functional>
#include <vector>

#include "console/console.hpp"
#include "ctype_locale.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::row;

// The fixed columns matter here: counted from 1, the text is 67 characters long, with ANNA in
// columns 54 to 57 and TX in 66 to 67. The column-selection cases type those positions as keys, so
// a shifted field breaks them as well as the records.
const std::string kLine = " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX";
// Comes once at the start of an output, even when no QSO is converted. The tests compare whole
// files, so the CR LF pairs count too.
const std::string kHeader =
    "header <adif_ver:3>1.6\r\nFrom KORVEL conversion utility by VORAX.<eoh>\r\n";
// The part of a record that is the same in each mode tested here, derived from kLine: 05-Jan-03
// becomes 20030105 and 12:34 fills both time fields. The number in each tag is the byte length of
// its value, as in 5 for Q1ABC.
const std::string kFixed =
    "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m<stx:2>42"
    "<call:5>Q1ABC";
// The whole record of the automatic mode, which the command-line run also writes. Other modes put
// a different tail after kFixed.
const std::string kNameRecord =
    kFixed + "<name:4>ANNA<qth:2>TX<rst_sent:3>599<rst_rcvd:3>599<eor>\r\n";

// A log of n copies of the worked example, with one rejected band line.
std::string small_log(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kLine + "\r\n";
    // The band reads 6m where kLine has 20, at the same line width. This line must add neither a
    // record nor a count, so small_log(3) has four lines but yields 3 QSOs.
    s += " 6mCW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX\r\n";
    return s;
}

// Entry 0 is screen row 1. The list must keep 16 entries, in step with the loops and the colour
// table in expect_menu.
const char* kMenuRows[] = {
    "KORVEL v. 1.6",
    "MIRA LOG (.dat) to ADIF (.adi) conversion utility",
    "Copyright (C) 2026 The KORVEL developers",
    "",
    "",
    "Press: [F1] - automatic NAME/QTH or COMMENTS mode",
    "       [F2] - CONTEST_ID mode",
    "       [F3] - CONTEST IDENTIFIER into COMMENTS field",
    "       [F4] - Choose more columns",
    "       [F5] - Choose more columns with additional comment",
    "       [F6] - Quit",
    "",
    "",
    "       [F10] - help",
    "",
    "       *** Empty filename means QUIT! ***",
};

// Checks the whole menu screen: text, colours and the resting cursor. It serves both after ignored
// keys and after quitting, since neither may change the picture.
void expect_menu(const Screen& s) {
    for (int r = 1; r <= 16; ++r) EXPECT_EQ(row(s, r), kMenuRows[r - 1]) << "row " << r;
    for (int r = 17; r <= 25; ++r) EXPECT_EQ(row(s, r), "") << "row " << r;
    // One attribute for each of rows 1 to 16. The entries for blank rows are not compared, because
    // those rows have no text to colour.
    const int colour[] = {11, 11, 11, 7, 7, 14, 14, 14, 14, 14, 14, 7, 7, 14, 7, 11};
    for (int r = 1; r <= 16; ++r) {
        const int len = static_cast<int>(std::string(kMenuRows[r - 1]).size());
        // An empty row would give the column range 1 to 0, so its text check is skipped.
        if (len) {
            EXPECT_TRUE(test::row_attr_is(s, r, static_cast<std::uint8_t>(colour[r - 1]), 1, len))
                << "row " << r;
        }
        // Colour must stop where the text ends. For a blank row len is 0, so this covers the full
        // width from column 1.
        EXPECT_TRUE(test::row_attr_is(s, r, 0x07, len + 1, kCols)) << "row " << r;
    }
    // The cursor rests two rows below the last menu line, with the attribute back to normal.
    EXPECT_EQ(s.row(), 18);
    EXPECT_EQ(s.col(), 1);
    EXPECT_EQ(s.attr(), 0x07);
}

TEST(CommandLineRun, SmallLogBannerRecordsAndSummaryOnRow9) {
    test::TempDir dir;
    // Four lines make 276 bytes, small enough that no progress frame appears and the summary
    // follows close under the banner.
    test::write_file("log.DAT", small_log(3));
    test::AppRun run;
    test::run_app_scripted(run, "log");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(test::read_file("log.ADI"), kHeader + kNameRecord + kNameRecord + kNameRecord);
    EXPECT_EQ(row(run.screen, 1), "KORVEL v. 1.6");
    EXPECT_EQ(row(run.screen, 2), "MIRA LOG (.dat) to ADIF (.adi) conversion utility");
    EXPECT_EQ(row(run.screen, 3), "Copyright (C) 2026 The KORVEL developers");
    for (int r = 4; r <= 8; ++r) EXPECT_EQ(row(run.screen, r), "");
    // The untrimmed row is used on purpose: 26 characters of text and gap, the digit 3, then three
    // blanks. This proves that no further digit or leftover text follows the count.
    EXPECT_EQ(run.screen.row_text(9).substr(0, 30), "Number of converted QSOs  3   ");
    EXPECT_EQ(run.screen.row(), 10);
}

TEST(CommandLineRun, LargeLogSummaryBelowProgressFrame) {
    test::TempDir dir;
    test::write_file("big.DAT", small_log(200));  // 69 bytes a line: over 8000
    test::AppRun run;
    test::run_app_scripted(run, "big");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(row(run.screen, 9), "         Converting big.dat to big.adi");
    // A block drawn inside the frame. It ties this case to a summary on row 15, while a run that
    // draws none ends on row 16.
    EXPECT_EQ(run.screen.at(11, 12).ch, 219);
    EXPECT_EQ(row(run.screen, 15), "Number of converted QSOs  200");
}

TEST(CommandLineRun, NoBlockDrawnPutsSummaryOnRow16) {
    test::TempDir dir;
    // Every line rejected: the counter never moves the bar.
    std::string log;
    // Replaces the first three characters, the blank and the band, and keeps the width. The log is
    // then 200 lines of 69 bytes, large enough for the frame although nothing converts.
    for (int i = 0; i < 200; ++i) log += "XXX" + kLine.substr(3) + "\r\n";
    test::write_file("rej.DAT", log);
    test::AppRun run;
    test::run_app_scripted(run, "rej");
    EXPECT_EQ(row(run.screen, 16), "Number of converted QSOs  0");
    // With no QSO accepted the output is still created and holds just the header.
    EXPECT_EQ(test::read_file("rej.ADI"), kHeader);
}

TEST(CommandLineRun, MissingInputReportsAndCreatesNoOutput) {
    test::TempDir dir;
    test::AppRun run;
    test::run_app_scripted(run, "absent");
    // The error number and the name tried, with its upper-case extension, go to the top row, and
    // no output may be left behind in either case.
    EXPECT_EQ(run.result.status, 1);
    EXPECT_FALSE(fs::exists("absent.ADI"));
    EXPECT_FALSE(fs::exists("absent.adi"));
    EXPECT_EQ(row(run.screen, 1), "Run-time error 53: File not found (absent.DAT)");
}

TEST(CommandLineRun, FailuresCarryTheirErrorNumbers) {
    test::TempDir dir;
    // A directory that bears the input's name: it is found but cannot be read as a file, which
    // must give error 75 and not 53.
    fs::create_directory("dir.DAT");
    struct Case {
        const char* base;
        const char* first_row;
    } cases[] = {
        {"dir", "Run-time error 75: Path/File access error (dir.DAT)"},
        {"nodir/x", "Run-time error 76: Path not found (nodir/x.DAT)"},
    };
    // The second case differs from a plain missing file: its parent directory does not exist, so
    // the number is 76 where "absent" gives 53.
    for (const auto& c : cases) {
        test::AppRun run;
        test::run_app_scripted(run, c.base);
        EXPECT_EQ(run.result.status, 1) << c.base;
        EXPECT_EQ(row(run.screen, 1), c.first_row);
    }
}

TEST(CommandLineRun, LowerCaseInputGivesLowerCaseOutput) {
    test::TempDir dir;
    test::write_file("low.dat", small_log(1));
    test::AppRun run;
    test::run_app_scripted(run, "low");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(test::read_file("low.adi"), kHeader + kNameRecord);
}

// The file names of the README: BASE.DAT, else BASE.dat, else any other
// case of the extension; the output is an existing BASE.ADI in any case,
// else BASE.adi for a .dat input, else BASE.ADI. Each input holds its own
// number of QSOs, so the count says which one was read.
TEST(CommandLineRun, FileNamesInEveryCaseOfTheExtensions) {
    const struct {
        const char* what;
        const char* base;
        std::vector<std::string> inputs;   // written with 1, 2, 3 ... QSOs
        std::vector<std::string> outputs;  // existing, holding "old"
        const char* read;                  // the input the run reads
        const char* written;               // the output it writes
    } cases[] = {
        {"upper case", "b", {"b.DAT"}, {}, "b.DAT", "b.ADI"},
        {"lower case", "b", {"b.dat"}, {}, "b.dat", "b.adi"},
        {"upper before lower", "b", {"b.dat", "b.DAT"}, {}, "b.DAT", "b.ADI"},
        {"mixed case is found", "b", {"b.Dat"}, {}, "b.Dat", "b.ADI"},
        {"mixed case, an existing output reused", "b", {"b.Dat"}, {"b.Adi"}, "b.Dat", "b.Adi"},
        {"lower case, an existing upper output reused",
         "b",
         {"b.dat"},
         {"b.ADI"},
         "b.dat",
         "b.ADI"},
        {"upper case, an existing lower output reused",
         "b",
         {"b.DAT"},
         {"b.adi"},
         "b.DAT",
         "b.adi"},
        {"in a directory", "sub/b", {"sub/b.dAT"}, {"sub/b.aDI"}, "sub/b.dAT", "sub/b.aDI"},
    };
    for (const auto& c : cases) {
        // A new directory for each case keeps the outputs of one case from being reused or counted
        // in the next.
        test::TempDir dir;
        fs::create_directory("sub");
        int qsos = 0;
        int read_qsos = 0;
        for (const std::string& name : c.inputs) {
            // The first input gets 1 QSO, the second 2. In "upper before lower" b.dat has 1 and
            // b.DAT has 2, so the output must hold two records.
            test::write_file(name, small_log(++qsos));
            if (name == c.read) read_qsos = qsos;
        }
        // The old text must vanish entirely: the comparison below covers the whole file, so
        // appending to it or leaving a rest of it would fail.
        for (const std::string& name : c.outputs) test::write_file(name, "old");
        test::AppRun run;
        test::run_app_scripted(run, c.base);
        EXPECT_EQ(run.result.status, 0) << c.what;
        std::string expected = kHeader;
        for (int i = 0; i < read_qsos; ++i) expected += kNameRecord;
        EXPECT_EQ(test::read_file(c.written), expected) << c.what;
        // No other output appeared beside it.
        int adi = 0;
        // Both directories are searched in each case, so an output that lands in the wrong one is
        // counted too.
        for (const char* d : {".", "sub"})
            for (const auto& e : fs::directory_iterator(d)) {
                std::string ext = e.path().extension().string();
                // Lower-casing catches an output in whatever case it was written. The cast to
                // unsigned char is needed because std::tolower is undefined for negative values.
                for (char& ch : ext)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (ext == ".adi") ++adi;
            }
        EXPECT_EQ(adi, 1) << c.what;
    }
}

TEST(CommandLineRun, OutputWriteFailureNeverReportsSuccess) {
    // On Linux this device refuses each write with "no space left". Systems without it cannot
    // stage the failure, so the test is skipped there.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    test::TempDir dir;
    test::write_file("full.DAT", small_log(2));
    // The link is an existing full.ADI, so the run picks it as its output and writes into the
    // device.
    fs::create_symlink("/dev/full", "full.ADI");
    test::AppRun run;
    test::run_app_scripted(run, "full");
    EXPECT_EQ(run.result.status, 1);
    // The failure shows on closing, where the cursor stands after the banner.
    EXPECT_EQ(row(run.screen, 6), "Run-time error 61: Disk full (full.ADI)");
    // The count must appear on no row at all, since a summary beside the error would suggest a
    // usable output.
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(row(run.screen, r).find("Number of converted"), std::string::npos);
}

TEST(MainMenu, DrawnExactlyAndIgnoresOtherKeys) {
    test::AppRun run;
    run.backend.press_f(7);
    run.backend.press_f(8);
    run.backend.press_f(9);
    run.backend.press_scan(scan::kUp);
    run.backend.press_scan(scan::kPgDn);
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x1ba"
    // would be read as one escape, not as Esc and the letter a.
    run.backend.type(
        "\r\x1b"
        "aZ09 ");
    test::run_app_scripted(run, "");
    // None of these keys quits, so the run can end only by using up the script. With no keys left,
    // the menu is known to have read each one.
    EXPECT_TRUE(run.script_ran_out);
    EXPECT_EQ(run.backend.keys_left(), 0u);
    expect_menu(run.screen);
}

TEST(MainMenu, QuitByF6OrBangLeavesMenu) {
    for (bool typed : {false, true}) {
        test::AppRun run;
        if (typed)
            run.backend.type("!");
        else
            run.backend.press_f(6);
        test::run_app_scripted(run, "");
        // The run must return by itself. Running out of script here would mean that the quit key
        // had been ignored.
        EXPECT_FALSE(run.script_ran_out);
        EXPECT_EQ(run.result.status, 0);
        expect_menu(run.screen);
    }
}

// One way into a mode. The test adds the file name answers itself, so keys covers just the menu
// key and the mode's own question.
struct ModeCase {
    const char* name;
    std::function<void(ScriptedBackend&)> keys;
    // Pairs of screen row and expected text. A case may list just some of the rows.
    std::vector<std::pair<int, std::string>> rows;  // rows seen before the screen clears
    std::string record_tail;                        // after the call
};

// Runs a mode to its end, checking the question rows on the last screen
// presented before the conversion cleared it.
class QuestionRows : public Backend {
  public:
    explicit QuestionRows(ScriptedBackend& inner) : inner_(inner) {}
    // Copies the whole screen as long as a row begins with the input question, so the last copy
    // also shows the answers typed after it. Once the conversion clears the questions,
    // last_questions stays as it was while final moves on.
    void present(const Screen& s) override {
        for (int r = 1; r <= kRows; ++r)
            if (test::row(s, r).rfind("Input filename", 0) == 0) last_questions = s;
        final = s;
    }
    // Keys and clock come from the wrapped script, so when it runs out its exception passes
    // through this class to the caller of run_app.
    std::optional<Key> read_key(int t) override { return inner_.read_key(t); }
    void beep() override {}
    std::int64_t now_ms() override { return inner_.now_ms(); }
    void sleep_ms(int ms) override { inner_.sleep_ms(ms); }
    std::tm local_time() override { return inner_.local_time(); }
    // Updates final alone; the copy of the questions must survive the end of the run.
    void finish(const Screen& s) override { final = s; }
    Screen last_questions, final;

  private:
    // Held by reference and not owned, so the scripted backend must outlive this object. The tests
    // declare it first.
    ScriptedBackend& inner_;
};

TEST(MenuModes, QuestionsOnTheirRowsAndRecordsByteForByte) {
    // The report fields close the common part of each tail. The name and place fields come before
    // them only in the automatic mode.
    const std::string reports = "<rst_sent:3>599<rst_rcvd:3>599";
    std::vector<ModeCase> cases = {
        {"F1",
         [](ScriptedBackend& b) { b.press_f(1); },
         {{21, "Input filename [.dat will be added]: log"},
          {22, "Output filename [.adi will be added]: out"}},
         "<name:4>ANNA<qth:2>TX" + reports + "<eor>\r\n"},
        {"star",
         [](ScriptedBackend& b) { b.type("*"); },
         {{21, "Input filename [.dat will be added]: log"}},
         "<name:4>ANNA<qth:2>TX" + reports + "<eor>\r\n"},
        {"F2 with trailing spaces",
         [](ScriptedBackend& b) {
             b.press_f(2);
             // The two trailing spaces belong to the identifier: 7 characters plus 2 give the
             // length 9 in the record. On the screen row they cannot be told from blank cells.
             b.type("DX-TEST  \r");
         },
         {{19, "Enter contest identifier: DX-TEST"},
          {22, "Input filename [.dat will be added]: log"},
          {23, "Output filename [.adi will be added]: out"}},
         reports + "<contest_id:9>DX-TEST  <eor>\r\n"},
        {"F3 empty identifier",
         [](ScriptedBackend& b) {
             b.press_f(3);
             // An empty answer is accepted, and the record then has no comment field at all rather
             // than one of length 0.
             b.type("\r");
         },
         {{19, "Enter contest identifier:"}, {22, "Input filename [.dat will be added]: log"}},
         reports + "<eor>\r\n"},
        {"F3 identifier",
         [](ScriptedBackend& b) {
             b.type("\\");
             // Leading spaces are echoed on the screen but dropped from the field, so the length
             // is 7 and not 9.
             b.type("  DX-TEST\r");
         },
         {{19, "Enter contest identifier:   DX-TEST"}},
         reports + "<comment:7>DX-TEST<eor>\r\n"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::write_file("log.DAT", small_log(2));
        ScriptedBackend keys;
        c.keys(keys);
        // Each mode ends with the same two file questions, and these answers must be the last keys
        // in the script.
        keys.type("log\rout\r");
        QuestionRows backend(keys);
        // Called directly because the run needs the wrapping backend. Nothing here catches
        // ScriptExhausted, so a mode that asks one question too many fails by that exception.
        AppResult r = run_app(backend, "");
        EXPECT_EQ(r.status, 0) << c.name;
        for (const auto& [rw, text] : c.rows)
            EXPECT_EQ(row(backend.last_questions, rw), text) << c.name << " row " << rw;
        const std::string rec = kFixed + c.record_tail;
        EXPECT_EQ(test::read_file("out.ADI"), kHeader + rec + rec) << c.name;
        EXPECT_EQ(row(backend.final, 9), "Number of converted QSOs  2") << c.name;
    }
}

TEST(MenuModes, ColumnQuestionRepeatsUntilOneOrTwo) {
    test::TempDir dir;
    test::write_file("log.DAT", small_log(14));
    ScriptedBackend keys;
    keys.type("=");
    keys.type("TNX  \r");
    // Text, 0, 3 and a negative number are refused, and 2 is accepted. That makes five prints of
    // the question.
    keys.type("abc\r0\r3\r-1\r2\r");
    keys.type("log\rout\r");
    QuestionRows backend(keys);
    try {
        run_app(backend, "");
    } catch (const ScriptExhausted&) {
        // The selection screen waits for its positions; the questions are done.
    }
    // Four refused answers push the rows down by four; the screen scrolled.
    const Screen& s = backend.last_questions;
    // Counts the question wherever it stands, because scrolling moves the earlier prints.
    // Comparing only the start of the row leaves the typed answers out of it.
    int found = 0;
    for (int r = 1; r <= 25; ++r)
        if (row(s, r).rfind("What column should contain the additional comment? [1 or 2]: ", 0) ==
            0)
            ++found;
    EXPECT_EQ(found, 5);
}

TEST(RunSetup, EmptyInputNameQuitsThroughReport) {
    test::TempDir dir;
    test::AppRun run;
    run.backend.press_f(1);
    // Enter alone at the input question. The run must end with the report, with status 1, and not
    // ask for an output name.
    run.backend.type("\r");
    test::run_app_scripted(run, "");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(row(run.screen, 1), "File not found!");
    EXPECT_EQ(row(run.screen, 2), "Input file must be in same directory with KORVEL.");
    EXPECT_EQ(row(run.screen, 3), "Check file name and start KORVEL again!");
    EXPECT_EQ(run.screen.row(), 4);
}

TEST(RunSetup, MissingInputReportsBeforeOutputQuestion) {
    test::TempDir dir;
    test::AppRun run;
    run.backend.press_f(1);
    run.backend.type("nothere\rout\r");
    test::run_app_scripted(run, "");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(row(run.screen, 1), "File not found!");
    EXPECT_EQ(run.backend.keys_left(), 4u);  // "out\r" never read
    // The run stops before any output is opened, so the directory stays as empty as it began.
    EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST(RunSetup, OddNamesEndInTheReportNeverACrash) {
    test::TempDir dir;
    test::write_file("log.DAT", small_log(1));
    // Makes the output name adir.ADI unusable, as a directory already has it.
    fs::create_directory("adir.ADI");
    struct Case {
        const char* keys;
        int status;
    } cases[] = {
        {"log\radir\r", 1},         // output is a directory
        {"log\rno/such/dir\r", 1},  // output in a missing directory
        {"/\r", 1},                 // input "/.DAT"
        {"log\r\r", 0},             // empty output name writes ".ADI"
        {"\"log\"\r\"with space\"\r", 0},
    };
    // All cases share one directory, so log.DAT serves each of them and the files written by the
    // last two are still there for the checks after the loop.
    for (const auto& c : cases) {
        test::AppRun run;
        run.backend.press_f(1);
        run.backend.type(c.keys);
        test::run_app_scripted(run, "");
        EXPECT_FALSE(run.script_ran_out) << c.keys;
        EXPECT_EQ(run.result.status, c.status) << c.keys;
        if (c.status == 1) {
            // The same report serves for an output that cannot be opened, even though the input
            // log exists.
            EXPECT_EQ(row(run.screen, 1), "File not found!") << c.keys;
        }
    }
    EXPECT_TRUE(fs::exists(".ADI"));
    // The quotes typed around a name are removed, which leaves the space inside it as part of the
    // file name.
    EXPECT_TRUE(fs::exists("with space.ADI"));
}

TEST(RunSetup, FileNamesAreTheTypedBytesIdentifiersTheCodePage) {
    // Typed on a UTF-8 terminal: ü arrives as U+00FC, code 129 on the screen.
    CtypeLocale utf8("C.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale on this system";
    // The key carries both forms of the letter: cell 129 for the screen and identifiers, and the
    // character U+00FC, which becomes the bytes C3 BC in a file name.
    const Key u = Key::character(129, U'\u00FC');
    test::TempDir dir;
    test::write_file("M\xc3\xbcller.DAT", small_log(120));  // large enough for the frame
    test::AppRun run;
    // This mode asks for an identifier and both file names, so one run shows the two treatments of
    // the same key side by side.
    run.backend.press_f(2);
    auto type_with_u = [&](std::string_view before, std::string_view after) {
        run.backend.type(before);
        run.backend.press(u);
        run.backend.type(after);
        run.backend.type("\r");
    };
    type_with_u("Z", "rich");     // the contest identifier
    type_with_u("M", "ller");     // input
    type_with_u("Ausgabe-", "");  // output
    test::run_app_scripted(run, "");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_TRUE(fs::exists("Ausgabe-\xc3\xbc.ADI"));
    const std::string out = test::read_file("Ausgabe-\xc3\xbc.ADI");
    // Six bytes: Z, 0x81 and "rich". In UTF-8 the same name would take seven, so the length also
    // shows which form was written.
    EXPECT_NE(out.find("<contest_id:6>Z\x81rich<eor>"), std::string::npos);
    EXPECT_EQ(out.find("\xc3"), std::string::npos);
    // The screen names the files in code-page cells, as they were echoed.
    EXPECT_EQ(row(run.screen, 9),
              std::string(9, ' ') + "Converting M\x81ller.dat to Ausgabe-\x81.adi");
}

// Letters the code page lacks stay in a typed file name, so a log named on
// Linux is found; the screen shows the stand-in glyph for each, and in an
// identifier the same keys are refused with a beep.
TEST(RunSetup, FileNamesKeepLettersBeyondTheCodePage) {
    CtypeLocale utf8("C.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale on this system";
    test::TempDir dir;
    // The literal is split before d, which is a hex digit and would otherwise be drawn into the
    // escape ahead of it.
    const std::string lodz =
        "\xc5\x81\xc3\xb3"
        "d\xc5\xba";  // Łódź
    test::write_file(lodz + ".DAT", small_log(120));
    test::AppRun run;
    run.backend.press_f(2);
    // Sends no Enter, so that callers can put text before the letters, as with "SP-", or after
    // them, as with "-out".
    auto type_lodz = [&] {
        run.backend.press(Key::foreign(U'\u0141'));
        run.backend.press(Key::character(0xA2, U'\u00F3'));
        run.backend.type("d");
        run.backend.press(Key::foreign(U'\u017A'));
    };
    run.backend.type("SP-");
    type_lodz();
    run.backend.type("\r");  // the contest identifier
    type_lodz();
    run.backend.type("\r");  // input
    type_lodz();
    run.backend.type("-out\r");  // output
    test::run_app_scripted(run, "");
    ASSERT_EQ(run.result.status, 0);
    // The same two letters are typed three times, but only the identifier may beep. Six beeps
    // would mean that the file names refuse them too.
    EXPECT_EQ(run.backend.beeps, 2) << "the identifier refuses the two letters";
    // Stops the test here if the file is missing, as the checks of its contents would mean
    // nothing.
    ASSERT_TRUE(fs::exists(lodz + "-out.ADI"));
    const std::string out = test::read_file(lodz + "-out.ADI");
    EXPECT_NE(out.find("<contest_id:5>SP-\xa2"
                       "d<eor>"),
              std::string::npos);
    // Each letter without a cell of its own shows as 0xFE, while the file on disk keeps its real
    // name.
    EXPECT_EQ(row(run.screen, 9), std::string(9, ' ') +
                                      "Converting \xfe\xa2"
                                      "d\xfe.dat to \xfe\xa2"
                                      "d\xfe-out.adi");
    EXPECT_EQ(row(run.screen, 15), "Number of converted QSOs  120");
}

// A restart keeps the answers of an earlier set-up and resets the mode. The
// answers a later run can still use are the additional comment and its
// column (the contest identifier is asked only by modes whose set-up ends
// in their run): an F5 set-up abandoned at the column screen leaves "TNX"
// before column 1 for an F4 run. The abandoned output stays empty.
TEST(RunSettings, AnswersSurviveARestartButTheModeDoesNot) {
    // The kept comment, a blank and the text of columns 54 to 57 form one value: 3 + 1 + 4 gives
    // the length 8.
    const std::string f4_tail = "<rst_sent:3>599<rst_rcvd:3>599<name:8>TNX ANNA<eor>\r\n";
    const struct {
        const char* what;
        std::function<void(ScriptedBackend&)> before;  // up to the restart(s)
        std::function<void(ScriptedBackend&)> after;   // the run
        std::string record;
    } cases[] = {
        {"F5 left by 0, then F4",
         [](ScriptedBackend& k) {
             k.press_f(5);
             // Answers the comment, its column, the input and the output, then gives 0 at the
             // first position prompt, which leads back to the menu.
             k.type("TNX\r1\rlog\rout\r0\r");
         },
         [](ScriptedBackend& k) {
             k.press_f(4);
             // The second run writes to out2, so the abandoned out can still be examined
             // afterwards.
             k.type("log\rout2\r54\r57\rl\rn");
         },
         kFixed + f4_tail},
        {"F5 left by 0 at its end prompt, F10 and Esc, then F4",
         [](ScriptedBackend& k) {
             k.press_f(5);
             k.type("TNX\r1\rlog\rout\r54\r0\r");
             k.press_f(10);
             k.press(key::kEsc);
         },
         [](ScriptedBackend& k) {
             k.press_f(4);
             k.type("log\rout2\r54\r57\rl\rn");
         },
         kFixed + f4_tail},
        // The mode does not survive: after F4 is left, F1 is the automatic mode.
        {"F4 left by 0, then F1",
         [](ScriptedBackend& k) {
             k.press_f(4);
             k.type("log\rout\r0\r");
         },
         [](ScriptedBackend& k) {
             k.press_f(1);
             k.type("log\rout2\r");
         },
         kNameRecord},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::write_file("log.DAT", small_log(14));
        // The second case opens the help with F10 before it returns to the menu, so a help file is
        // provided.
        test::write_file("korvel.hlp", "help\r\n");
        test::AppRun run;
        // Both parts go into one script. The keys of the second part work only if the first has
        // truly returned to the menu.
        c.before(run.backend);
        c.after(run.backend);
        test::run_app_scripted(run, "");
        EXPECT_FALSE(run.script_ran_out) << c.what;
        EXPECT_EQ(run.result.status, 0) << c.what;
        // Existence is checked on its own because the contents expected next are empty. The file
        // is created when its name is answered, before any column is chosen.
        EXPECT_TRUE(fs::exists("out.ADI")) << c.what;
        EXPECT_EQ(test::read_file("out.ADI"), "") << c.what;
        std::string expected = kHeader;
        // Fourteen records for the good lines; the rejected last line of the log adds nothing.
        for (int i = 0; i < 14; ++i) expected += c.record;
        EXPECT_EQ(test::read_file("out2.ADI"), expected) << c.what;
    }
}

}  // namespace
}  // namespace korvel
