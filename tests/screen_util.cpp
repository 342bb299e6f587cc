/*
 * Puts a test into a scratch working directory and runs the application against scripted keys.
 * Each run wraps the caller's scripted backend in a forwarding one that copies screens into the
 * same AppRun, then records either the result or that the script ran out.
 */
#include "screen_util.hpp"

#include <unistd.h>

#include <random>

#include "console/console.hpp"

namespace korvel::test {

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("korvel-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    // Taken before the change below so the destructor can go back; the working directory is
    // process-wide, so nested instances must end in reverse order.
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    // Errors go into ec because an exception leaving a destructor would terminate the whole test
    // program.
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
}

namespace {
// Keeps the last screen presented or finished, so a test sees the final
// state; once the script has run out, the screen stays as last presented.
class CapturingBackend : public Backend {
  public:
    CapturingBackend(ScriptedBackend& inner, Screen& out) : inner_(inner), out_(out) {}
    void present(const Screen& s) override {
        out_ = s;
        inner_.present(s);
    }
    std::optional<Key> read_key(int t) override { return inner_.read_key(t); }
    void beep() override { inner_.beep(); }
    std::int64_t now_ms() override { return inner_.now_ms(); }
    void sleep_ms(int ms) override { inner_.sleep_ms(ms); }
    std::tm local_time() override { return inner_.local_time(); }
    int ms_into_second() override { return inner_.ms_into_second(); }
    void finish(const Screen& s) override {
        if (!inner_.ran_out()) out_ = s;
        inner_.finish(s);
    }

  private:
    ScriptedBackend& inner_;
    Screen& out_;
};
}  // namespace

void run_app_scripted(AppRun& run, const std::string& command_line) {
    CapturingBackend backend(run.backend, run.screen);
    try {
        run.result = run_app(backend, command_line);
    } catch (const ScriptExhausted&) {
        // The throw skips the assignment above, so run.result keeps the value it had before the
        // call.
        run.script_ran_out = true;
    }
}

void run_app_scripted(AppRun& run, const RunSettings& command_line_run) {
    CapturingBackend backend(run.backend, run.screen);
    try {
        run.result = run_app(backend, command_line_run);
    } catch (const ScriptExhausted&) {
        run.script_ran_out = true;
    }
}

}  // namespace korvel::test
