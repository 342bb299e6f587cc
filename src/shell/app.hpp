// One whole program run on a given backend; what main and the screen tests share.
#pragma once

#include <string>

#include "console/backend.hpp"

namespace korvel {

struct AppResult {
    int status = 0;
    int signal = 0;  // the signal that ended the program, if any
};

AppResult run_app(Backend& backend, const std::string& command_line);

}  // namespace korvel
