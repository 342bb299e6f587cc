// Test helper: sets LC_CTYPE for a scope.
#pragma once

#include <clocale>
#include <string>

namespace korvel {

// ok() false when the system lacks the locale; the old one comes back at the end of the scope.
class CtypeLocale {
  public:
    explicit CtypeLocale(const char* name) {
        const char* old = std::setlocale(LC_CTYPE, nullptr);
        old_ = old ? old : "C";
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, old_.c_str()); }
    CtypeLocale(const CtypeLocale&) = delete;
    CtypeLocale& operator=(const CtypeLocale&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string old_;
    bool ok_ = false;
};

}  // namespace korvel
