// Prompts: the typed line, its echo and editing, and the answer rules.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/scripted_backend.hpp"
#include "ctype_locale.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

using test::row;

// Leading blanks and tabs are dropped, trailing ones stay. A comma ends the answer unless the
// answer opens with a quote: "a,b" in quotes gives a,b and what follows the closing quote is lost.
// A quote further in, as in x"y, is an ordinary character.
TEST(TextAnswer, Rules) {
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"  \t name", "name"},    {"a,b", "a"}, {"\"a,b\" c", "a,b"}, {"\"open", "open"},
        {"trail   ", "trail   "}, {"", ""},     {"   ", ""},          {",x", ""},
        {"x\"y", "x\"y"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_answer(c.line), c.answer) << c.line;
}

// The longest leading number counts and the rest of the line is ignored, so "1,5" is 1 and "60 61"
// is 60. A line that starts with no number gives 0 rather than an error, so a caller cannot tell
// "abc" from a typed 0.
TEST(NumberAnswer, Rules) {
    // The value as plain decimal text: nothing of the typed digits is lost.
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"54", "54"},
        {"  54.6", "54.6"},
        {"-1", "-1"},
        {"+3", "3"},
        {"abc", "0"},
        {"", "0"},
        {"1e1", "10"},
        {"1e", "1"},
        {"1e+", "1"},
        {".5", "0.5"},
        {"5.", "5"},
        {".", "0"},
        {"-.", "0"},
        {"7x", "7"},
        {"1,5", "1"},
        {"\t2", "2"},
        {"-", "0"},
        {"2D2", "200"},
        {"5.45e1", "54.5"},
        {"545d-1", "54.5"},
        {"60 61", "60"},
        {"-0", "0"},
        {"007.50", "7.5"},
        {"60.50000000000000001", "60.50000000000000001"},
        {"53.99999999999999999", "53.99999999999999999"},
        {"0.0000000054e10", "54"},
        {"1e-30", "0.000000000000000000000000000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_answer(c.line).text(), c.value) << c.line;
}

// The framework builds a new fixture for each test, so queued keys, key strings and the beep count
// do not carry over. backend must stay declared before con, because members are initialised in
// that order and con is built from it.
struct PromptFixture : ::testing::Test {
    ScriptedBackend backend;
    Console con{backend};
};

// The keys are queued before the prompt is called, because the call returns only once it has read
// Enter. Enter is not part of the answer; it moves the cursor from row 21 to row 22, column 1.
TEST_F(PromptFixture, EchoesAnswerAfterPromptAndEndsLine) {
    con.move_cursor(21, 1);
    backend.type("contest\r");
    EXPECT_EQ(con.prompt_text("Input filename [.dat will be added]: "), "contest");
    EXPECT_EQ(row(con.screen(), 21), "Input filename [.dat will be added]: contest");
    EXPECT_EQ(con.current_row(), 22);
    EXPECT_EQ(con.screen().col(), 1);
}

// The second argument puts "? " between the prompt and the answer; without it the prompt text
// stands as given.
TEST_F(PromptFixture, QuestionMarkOnlyWhenAsked) {
    backend.type("a\r");
    con.prompt_text(" Select ADIF column (see ADIF Selection menu): ", true);
    EXPECT_EQ(row(con.screen(), 1), " Select ADIF column (see ADIF Selection menu): ? a");
}

// The line goes abc, then ab after Backspace, a after Left, axy after typing, and empty after Esc,
// which clears it in one step. The "ok" that follows is therefore the whole answer.
TEST_F(PromptFixture, BackspaceLeftAndEscErase) {
    backend.type("abc\b");
    backend.press_scan(scan::kLeft);
    backend.type("xy\x1bok\r");
    EXPECT_EQ(con.prompt_text("> "), "ok");
    EXPECT_EQ(row(con.screen(), 1), "> ok");
}

// Backspace with nothing typed must stop at the prompt; going further would erase the "> " checked
// on the screen. The undefined F7 and Home add no characters.
TEST_F(PromptFixture, BackspaceOnEmptyLineAndOtherExtendedKeysDoNothing) {
    backend.type("\b");
    backend.press_f(7);
    backend.press_scan(scan::kHome);
    backend.type("z\r");
    EXPECT_EQ(con.prompt_text("> "), "z");
    EXPECT_EQ(row(con.screen(), 1), "> z");
}

// A key string goes through the same path as typed characters. It holds no Enter here, so the test
// has to send one to end the prompt.
TEST_F(PromptFixture, FunctionKeyStringsAreTypedText) {
    con.define_key(2, "~");
    backend.press_f(2);
    backend.type("\r");
    EXPECT_EQ(con.prompt_text(""), "~");
}

// Characters 256 to 300 are dropped, but Enter is still accepted on a full line; otherwise the
// prompt would not end.
TEST_F(PromptFixture, LineStopsAt255Characters) {
    backend.type(std::string(300, 'q') + "\r");
    EXPECT_EQ(con.prompt_text(""), std::string(255, 'q'));
}

TEST_F(PromptFixture, ErasingFollowsEchoAcrossWrapAndScroll) {
    con.move_cursor(25, 70);
    // 15 characters wrap past column 80 of the last row and scroll the screen.
    backend.type(std::string(15, 'w') + std::string(15, '\b') + "k\r");
    EXPECT_EQ(con.prompt_text("Q: "), "k");
    EXPECT_EQ(row(con.screen(), 24), std::string(69, ' ') + "Q: k");
    EXPECT_EQ(row(con.screen(), 25), "");
}

TEST_F(PromptFixture, NumberPromptReadsNumber) {
    backend.type("  54.6xyz\r");
    EXPECT_EQ(con.prompt_number(" Select start position [>=54]: ").text(), "54.6");
}

TEST_F(PromptFixture, TypedTextKeepsTheTerminalBytesBesideTheCells) {
    CtypeLocale utf8("C.UTF-8");
    // The expected bytes are UTF-8, so without such a locale the test is skipped rather than
    // failed.
    if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale on this system";
    const Key u_umlaut = Key::character(129, U'\u00FC');  // ü: code 129, typed as U+00FC
    const Key shade = Key::character(176, U'\u2591');
    const Key l_stroke = Key::foreign(U'\u0141');
    const Key o_acute = Key::character(0xA2, U'\u00F3');
    const Key z_acute = Key::foreign(U'\u017A');
    // cells and bytes hold the answer after the text rules have cut it, echo the line before that.
    // With leading blanks or quotes the echo is therefore longer than the answer.
    struct Case {
        std::vector<Key> keys;  // before Enter
        std::string cells, bytes;
        std::string echo;  // the line as it stays on the screen
    };
    auto text = [](std::string_view t) {
        std::vector<Key> k;
        for (char c : t) k.push_back(Key::character(static_cast<std::uint8_t>(c)));
        return k;
    };
    // The first list is taken by value and extended, so calls can be nested without changing the
    // lists passed in.
    auto join = [](std::vector<Key> a, const std::vector<Key>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {join(join(text("M"), {u_umlaut}), text("ller")), "M\x81ller", "M\xc3\xbcller",
         "M\x81ller"},
        {join(text("  d/"), {shade, shade}), "d/\xb0\xb0", "d/\xe2\x96\x91\xe2\x96\x91",
         "  d/\xb0\xb0"},
        // The answer rules cut the typed bytes where they cut the cells.
        {join(join(text("\""), {u_umlaut}), text(",x\"y")), "\x81,x", "\xc3\xbc,x", "\"\x81,x\"y"},
        {join(join(text("a"), {u_umlaut}), text(",b")), "a\x81", "a\xc3\xbc", "a\x81,b"},
        // An erased character goes from both.
        {join(join(text("ab"), {u_umlaut, key::kBackspace}), text("c")), "abc", "abc", "abc"},
        {join(join(text("ab"), {u_umlaut, Key::extended(scan::kLeft)}), {u_umlaut}), "ab\x81",
         "ab\xc3\xbc", "ab\x81"},
        {join(join(text("x"), {u_umlaut, key::kEsc}), text("ok")), "ok", "ok", "ok"},
        {text("plain"), "plain", "plain", "plain"},
        // A character the code page lacks stays in the name and shows as the
        // stand-in glyph: "Łódź" is found on the disk as typed.
        {join(join({l_stroke, o_acute}, text("d")), {z_acute}),
         "\xfe\xa2"
         "d\xfe",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba",
         "\xfe\xa2"
         "d\xfe"},
        {join(text("a"), {l_stroke, key::kBackspace, z_acute}), "a\xfe", "a\xc5\xba", "a\xfe"},
    };
    for (const Case& c : cases) {
        for (const Key& k : c.keys) backend.press(k);
        backend.type("\r");
        // One console serves all the cases, so clearing puts the next prompt back on row 1, where
        // the echo is read.
        con.clear_screen();
        const Console::TypedAnswer a = con.prompt_typed_text("Q: ");
        EXPECT_EQ(a.cells, c.cells) << c.bytes;
        EXPECT_EQ(a.bytes, c.bytes) << c.bytes;
        // The echo is the code-page cells.
        EXPECT_EQ(row(con.screen(), 1), "Q: " + c.echo) << c.bytes;
    }
}

// An answer that goes into the records or is read as a number takes only
// what a PC keyboard could have typed: a key the code page lacks is refused
// with a beep, never left out unseen.
TEST_F(PromptFixture, TextAndNumberPromptsRefuseKeysBeyondTheCodePage) {
    const Key o_acute = Key::character(0xA2, U'\u00F3');
    const Key u_umlaut = Key::character(0x81, U'\u00FC');
    backend.type("SP-");
    // Of these keys Ł, ź and € are foreign and must be refused; ó and ü have code-page codes, 0xA2
    // and 0x81, and go into the answer.
    for (const Key& k :
         {Key::foreign(U'\u0141'), o_acute, Key::character('d'), Key::foreign(U'\u017A'),
          Key::foreign(U'\u20AC'), Key::character('-'), u_umlaut, key::kEnter})
        backend.press(k);
    EXPECT_EQ(con.prompt_text("Id: "),
              "SP-\xa2"
              "d-\x81");
    // One beep for each refused key, three in all, and none for the keys that were taken.
    EXPECT_EQ(backend.beeps, 3);
    EXPECT_EQ(row(con.screen(), 1),
              "Id: SP-\xa2"
              "d-\x81");

    // The refused key between the two digits neither ends the number nor leaves a gap, so the
    // answer is 54. The beep count runs on from the first prompt, hence 4.
    backend.type("5");
    backend.press(
        Key::foreign(U'\u2153'));  // one third: the code page has only halves and quarters
    backend.type("4\r");
    EXPECT_EQ(con.prompt_number("N: ").text(), "54");
    EXPECT_EQ(backend.beeps, 4);
}

// A key string is handed out completely before the next key is read, so F3 arrives only after "a"
// and "b".
TEST_F(PromptFixture, FunctionKeyDeliversStringOneCharacterPerRead) {
    con.define_key(1, "ab");
    backend.press_f(1);
    backend.press_f(3);  // no string: extended code
    EXPECT_TRUE(con.key_waiting());
    EXPECT_EQ(con.read_key(), Key::character('a'));
    EXPECT_EQ(con.read_key(), Key::character('b'));
    EXPECT_EQ(con.read_key(), Key::extended(0x3d));
    EXPECT_EQ(con.read_key(), std::nullopt);
    // An empty string removes the definition: F1 gives its extended code again instead of
    // delivering nothing.
    con.define_key(1, "");
    backend.press_f(1);
    EXPECT_EQ(con.read_key(), Key::extended(0x3b));
}

// A waiting key neither cuts the pause short nor is lost. The time is read from the backend's own
// clock, so the 5000 ms are exact.
TEST_F(PromptFixture, WaitSecondsKeepsKeysTypedMeanwhile) {
    backend.type("5");
    con.wait_seconds(5);
    EXPECT_EQ(backend.clock_ms, 5000);
    EXPECT_EQ(con.read_key(), Key::character('5'));
}

// The time is only a lower bound, at least 400 ms for each of the two tones.
TEST_F(PromptFixture, BeepCountsTonesAndTakesTime) {
    con.beep(2);
    EXPECT_EQ(backend.beeps, 2);
    EXPECT_GE(backend.clock_ms, 800);
}

TEST_F(PromptFixture, TimeOfDayHasTwoDigitFields) {
    // 32707 seconds after midnight; the hour, minute and second all have one digit here, so each
    // needs its leading zero.
    backend.day_seconds = 9 * 3600 + 5 * 60 + 7;
    EXPECT_EQ(con.time_of_day(), "09:05:07");
}

}  // namespace
}  // namespace korvel
