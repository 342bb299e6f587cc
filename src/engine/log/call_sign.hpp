// The test of a call sign's shape, for the log's calls in the report and
// for the station's own call.
#pragma once

#include <string_view>

namespace korvel {

// The shape LoTW's upload signer takes, case aside:
//   - letters, digits and "/" only, 3 to 20 of them (the signer reads no
//     longer call), at least one letter and one digit;
//   - parts between "/" never empty (no "/" first, last or doubled);
//   - not beginning with "0", nor with "1" unless followed by A, M or S (no
//     country holds those blocks).
// The signer also refuses every call beginning with "Q"; that block is left
// to the table of which prefixes a country holds, and is no matter of shape:
// "Q1ABC/P" passes here.
bool is_call_sign(std::string_view call);

}  // namespace korvel
