// Whole sessions on the scripted backend: the bytes are the keys an
// operator presses (function keys, cursor keys, Esc, Enter, Backspace,
// typed text and letters the code page lacks) at the menu, the questions,
// the selection screen, the position dialogue and the help viewer. Whatever the keys, the program
// ends with status 0 or 1 or waits for more keys, and the cursor stays on
// the screen. Typed names cannot hold "/", so every file it creates is in
// the fuzzer's own scratch directory.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/app.hpp"
#include "console/console.hpp"
#include "console/scripted_backend.hpp"
#include "fuzz_support.hpp"

using namespace korvel;

namespace {

constexpr std::string_view kLine =
    " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX";

void write(const char* name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// Everything but the two files the sessions read.
void remove_what_a_session_left() {
    DIR* d = ::opendir(".");
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == ".." || n == "log.DAT" || n == "korvel.hlp") continue;
        ::unlink(n.c_str());
    }
    ::closedir(d);
}

// Keys that do something somewhere, and text that answers the questions.
constexpr std::uint8_t kScans[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68,  71,
                                   72, 73, 75, 77, 79, 80, 81, 82, 83, 115, 116};
constexpr char kText[] = "log0123456789 .-,\"+eEabcdlnrtuwxy*@~\\^=!|";

}  // namespace

static char g_dir[] = "/tmp/korvel-session-fuzz-XXXXXX";

// The scratch directory goes when the fuzzer ends.
static void remove_scratch_directory() {
    remove_what_a_session_left();
    ::unlink("log.DAT");
    ::unlink("korvel.hlp");
    if (::chdir("/") == 0) ::rmdir(g_dir);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!::mkdtemp(g_dir) || ::chdir(g_dir) != 0) std::abort();
    std::atexit(remove_scratch_directory);
    std::string log;
    for (int i = 0; i < 20; ++i) log += std::string(kLine) + "\r\n";
    write("log.DAT", log);
    std::string help;
    for (int i = 0; i < 60; ++i)
        help += "help line " + std::to_string(i) + std::string(90, '.') + "\r\n";
    write("korvel.hlp", help);
    return 0;
}

// Every screen shown keeps the cursor on the screen.
struct CheckingBackend : ScriptedBackend {
    void present(const Screen& s) override {
        fuzz::check(s.row() >= 1 && s.row() <= kRows && s.col() >= 1 && s.col() <= kCols,
                    "cursor on the screen");
        ScriptedBackend::present(s);
    }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size > 512) return 0;
    CheckingBackend backend;
    backend.idle_polls_allowed = 50;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        if (b < 0x40) {
            backend.type(std::string(1, kText[b % (sizeof kText - 1)]));
        } else if (b < 0x80) {
            backend.press_scan(kScans[b % sizeof kScans]);
        } else if (b < 0xA0) {
            static constexpr std::uint8_t kControl[] = {13, 27, 8, 9};
            backend.press(Key::character(kControl[b % 4]));
        } else if (b < 0xC0) {
            backend.type("log\r");  // a name that exists, to get past the questions
        } else if (b < 0xF8) {
            backend.type(std::string(1, static_cast<char>(b)));  // 8-bit text
        } else {
            backend.press(Key::foreign(U'\u0141' + (b & 7)));  // letters the code page lacks
        }
    }
    try {
        const AppResult r = run_app(backend, "");
        fuzz::check(r.status == 0 || r.status == 1, "status 0 or 1");
    } catch (const ScriptExhausted&) {
        // Still waiting for keys: a session cut short.
    }
    remove_what_a_session_left();
    return 0;
}
