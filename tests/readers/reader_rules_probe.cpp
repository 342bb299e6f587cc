// Answers the readers test's questions about engine/readers.hpp and the call
// rule, one line in, one JSON line out, every text in hex so that any byte
// passes. In: a kind and its arguments, space-separated hex ("-" for none):
//   date V | time V | mode M S | band B | call C | lotw NAME=V ... | pyqso TEXT
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log/call_sign.hpp"
#include "engine/verdicts/readers.hpp"

namespace {

// Serves as a question loop: main splits a line into a kind and its words, decodes the words from
// hex, and answer calls the matching engine function and formats its result as JSON. Nothing is
// kept between lines, so questions can come in any order. Decoding takes two digits at a time, so
// "4142" becomes "AB", and a single digit left at the end is dropped.
std::string unhex(const std::string& h) {
    if (h == "-") return {};
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// Returns a complete JSON string, quotes included. The cast to unsigned char matters because a
// byte from 0x80 up may be a negative char, and b >> 4 would then index outside the digits.
std::string hex(std::string_view s) {
    static const char* d = "0123456789abcdef";
    std::string out = "\"";
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        out += d[b >> 4];
        out += d[b & 15];
    }
    return out + "\"";
}

std::string flag(bool b) {
    return b ? "true" : "false";
}

std::string answer(const std::string& kind, const std::vector<std::string>& args) {
    using namespace korvel;
    // A missing argument reads as empty, so "mode" with one word asks about an empty submode.
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    if (kind == "date") return flag(lotw_takes_date(arg(0)));
    if (kind == "time") return flag(lotw_takes_time(arg(0)));
    if (kind == "mode") return hex(lotw_mode(arg(0), arg(1)));
    if (kind == "band") return flag(lotw_takes_band(arg(0)));
    if (kind == "shape") return flag(is_call_sign(arg(0)));
    if (kind == "call") {
        switch (lotw_call(arg(0))) {
            case LotwCall::good:
                return "\"good\"";
            case LotwCall::q_block:
                return "\"q_block\"";
            case LotwCall::bad:
                return "\"bad\"";
        }
    }
    if (kind == "lotw") {
        LotwFields f;
        std::vector<std::pair<std::string, std::string>> fields;
        for (const std::string& a : args) {
            const std::size_t eq = a.find('=');
            fields.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        }
        // Runs only once fields is complete, so the growing vector can no longer move a string
        // that f may refer to. Unknown names are ignored, and the last of a repeated name wins.
        for (const auto& [name, value] : fields) {
            if (name == "CALL") f.call = value;
            if (name == "BAND") f.band = value;
            if (name == "MODE") f.mode = value;
            if (name == "SUBMODE") f.submode = value;
            if (name == "QSO_DATE") f.qso_date = value;
            if (name == "TIME_ON") f.time_on = value;
            if (name == "PROP_MODE") f.prop_mode = value;
            if (name == "SAT_NAME") f.sat_name = value;
        }
        const LotwVerdict v = lotw_verdict(f);
        return "{\"refused\":" + flag(v.refused) + ",\"q_block\":" + flag(v.q_block) +
               ",\"reason\":" + hex(v.reason) + "}";
    }
    if (kind == "pyqso") {
        const PyqsoRead r = pyqso_read(arg(0));
        // Names are hex too: the pair call, Q1ABC becomes "63616c6c":"5131414243". Pairs keep
        // their order, and a repeated name is written again.
        std::string out = "{\"fails\":" + flag(r.fails) + ",\"records\":[";
        for (std::size_t i = 0; i < r.records.size(); ++i) {
            out += i ? ",{" : "{";
            for (std::size_t j = 0; j < r.records[i].size(); ++j) {
                if (j) out += ',';
                out += hex(r.records[i][j].first);
                out += ':';
                out += hex(r.records[i][j].second);
            }
            out += "}";
        }
        return out + "]}";
    }
    return "null";
}

}  // namespace

int main() {
    // A blank line or unknown kind still gets an answer, "null", so answers stay in step with
    // questions. Reading cin flushes cout, to which it is tied.
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string kind, word;
        std::vector<std::string> args;
        in >> kind;
        while (in >> word) {
            // NAME=HEX for the lotw kind, plain HEX otherwise
            const std::size_t eq = word.find('=');
            // Only the part after the first '=' is hex: BAND=32304d becomes BAND=20M.
            args.push_back(eq == std::string::npos
                               ? unhex(word)
                               : word.substr(0, eq + 1) + unhex(word.substr(eq + 1)));
        }
        std::cout << answer(kind, args) << '\n';
    }
}
