// The main menu's keys: every key the menu acts on, by the character it types
// and by its function key, and the keys it ignores.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/scripted_backend.hpp"
#include "shell/main_menu.hpp"

namespace korvel {
namespace {

using Action = MenuChoice::Action;

constexpr MenuChoice convert(Mode m) {
    return {Action::convert, m};
}

std::string describe(const std::optional<MenuChoice>& c) {
    if (!c) return "ignored";
    return "action " + std::to_string(static_cast<int>(c->action)) + " mode " +
           std::to_string(static_cast<int>(c->mode));
}

TEST(MenuKeys, EachCharacterChoosesItsEntryAndOthersAreIgnored) {
    const struct {
        Key key;
        std::optional<MenuChoice> want;
    } cases[] = {
        {Key::character('@'), convert(Mode::automatic)},
        {Key::character('*'), convert(Mode::automatic)},
        {Key::character('~'), convert(Mode::contest_id)},
        {Key::character('\\'), convert(Mode::id_as_comment)},
        {Key::character('^'), convert(Mode::extra_column)},
        {Key::character('='), convert(Mode::extra_column_comment)},
        {Key::character('!'), MenuChoice{Action::quit}},
        {Key::character('|'), MenuChoice{Action::help}},
        // The function keys count only by the strings they deliver.
        {Key::function(1), std::nullopt},
        {Key::function(6), std::nullopt},
        {Key::function(10), std::nullopt},
        {key::kEnter, std::nullopt},
        {key::kEsc, std::nullopt},
        {Key::character('a'), std::nullopt},
        {Key::character('F'), std::nullopt},
        {Key::character('1'), std::nullopt},
        {Key::character(' '), std::nullopt},
        {Key::character('/'), std::nullopt},
        {Key::extended(scan::kUp), std::nullopt},
        // A code-page letter is not the ASCII token its byte might resemble.
        {Key::character(0x81, U'\u00fc'), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu_choice(c.key), c.want)
            << "ch " << int(c.key.ch()) << " scan " << int(c.key.scan()) << " gave "
            << describe(menu_choice(c.key));
    }
}

TEST(MenuKeys, FunctionKeysTypeTheirEntriesAfterTheTop) {
    const struct {
        int n;
        std::optional<MenuChoice> want;
    } cases[] = {
        {1, convert(Mode::automatic)},
        {2, convert(Mode::contest_id)},
        {3, convert(Mode::id_as_comment)},
        {4, convert(Mode::extra_column)},
        {5, convert(Mode::extra_column_comment)},
        {6, MenuChoice{Action::quit}},
        {7, std::nullopt},
        {8, std::nullopt},
        {9, std::nullopt},
        {10, MenuChoice{Action::help}},
    };
    for (const auto& c : cases) {
        ScriptedBackend backend;
        Console con(backend);
        define_menu_keys(con);
        backend.press_f(c.n);
        const Key first = con.wait_key();
        EXPECT_EQ(menu_choice(first), c.want)
            << "F" << c.n << " gave " << describe(menu_choice(first));
        // One character each: nothing else is left behind for the next question.
        EXPECT_FALSE(con.key_waiting()) << "F" << c.n;
        if (!c.want) {
            EXPECT_EQ(first, Key::function(c.n)) << "F" << c.n;
        }
    }
}

}  // namespace
}  // namespace korvel
