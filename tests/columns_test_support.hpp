// Shared pieces of the selection-screen tests: the worked example's log, the
// keys that reach the screen, and a run that keeps the screen at each beep.
#pragma once

#include <string>
#include <vector>

#include "console/console.hpp"
#include "screen_util.hpp"

namespace korvel::columns_test {

inline const std::string kWorkedLine =
    " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX";
inline const std::string kHeader =
    "header <adif_ver:3>1.6\r\nFrom KORVEL conversion utility by VORAX.<eoh>\r\n";
inline const std::string kFixedFields =
    "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m<stx:2>42"
    "<call:5>Q1ABC";

inline constexpr const char* kStandingWarning =
    "      WARNING! Check position of the exchange to be converted CAREFULLY !       ";

// "log.DAT" of the given lines, each ended by CR LF.
inline void write_log(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    test::write_file("log.DAT", s);
}

inline void write_worked_log(int lines = 14) {
    write_log(std::vector<std::string>(lines, kWorkedLine));
}

// F4 and the file names: the next key goes to the first start prompt.
inline void reach_f4_screen(ScriptedBackend& keys) {
    keys.press_f(4);
    keys.type("log\rout\r");
}

// F5 with the additional comment and its column, then the file names.
inline void reach_f5_screen(ScriptedBackend& keys, const std::string& comment,
                            const std::string& column) {
    keys.press_f(5);
    keys.type(comment + "\r" + column + "\r");
    keys.type("log\rout\r");
}

// A whole program on the scripted backend that also keeps the screen as it
// was shown when each beep sounded.
struct BeepRun {
    ScriptedBackend backend;
    std::vector<Screen> at_beeps;
    Screen screen;  // the last screen shown
    bool script_ran_out = false;
};

inline void run_keeping_beep_screens(BeepRun& run) {
    class Recorder : public Backend {
      public:
        explicit Recorder(BeepRun& run) : run_(run) {}
        void present(const Screen& s) override {
            run_.screen = s;
            run_.backend.present(s);
        }
        std::optional<Key> read_key(int t) override { return run_.backend.read_key(t); }
        void beep() override {
            run_.at_beeps.push_back(run_.screen);
            run_.backend.beep();
        }
        std::int64_t now_ms() override { return run_.backend.now_ms(); }
        void sleep_ms(int ms) override { run_.backend.sleep_ms(ms); }
        std::tm local_time() override { return run_.backend.local_time(); }
        void finish(const Screen& s) override {
            run_.screen = s;
            run_.backend.finish(s);
        }

      private:
        BeepRun& run_;
    };
    Recorder recorder(run);
    try {
        run_app(recorder, "");
    } catch (const ScriptExhausted&) {
        run.script_ran_out = true;
    }
}

}  // namespace korvel::columns_test
