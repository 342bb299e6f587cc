/*
 * Judges by shape alone whether a text can be a call sign: one pass checks the characters and
 * slash-separated parts, then the ending and first two characters are tested.
 */
#include "engine/callsign.hpp"

namespace korvel {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return upper(c) >= 'A' && upper(c) <= 'Z';
}

}  // namespace

bool is_call_sign(std::string_view call) {
    if (call.size() < 3 || call.size() > 20) return false;
    bool letter = false, digit = false;
    char previous = '/';  // so that a "/" first counts as an empty part
    for (char c : call) {
        if (is_digit(c)) {
            digit = true;
        } else if (is_letter(c)) {
            letter = true;
        } else if (c != '/' || previous == '/') {
            return false;
        }
        previous = c;
    }
    // The loop only rejects an empty part when the next "/" arrives, so "K1A/" is caught here.
    if (previous == '/' || !letter || !digit) return false;
    const char first = upper(call[0]), second = upper(call[1]);
    if (first == '0') return false;
    // Either case works: "1a0x" passes, "1B0X" fails.
    if (first == '1' && second != 'A' && second != 'M' && second != 'S') return false;
    return true;
}

}  // namespace korvel
