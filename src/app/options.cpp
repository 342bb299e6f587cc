// The options of the command line.
//
// To add an option: one row in kOptions below, whose handler stores what
// the option says in Parse (or straight in CommandLine / RunSettings), or
// its fault; a field in RunSettings when the run needs it; and, when it
// cannot go with some other option, a test in check_and_fill(). The help
// text is made from the table. A usage error is the parse's result: the
// first fault found ends the parse.
#include "app/options.hpp"

#include <getopt.h>
#include <sys/stat.h>
#include <langinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cwchar>
#include <optional>
#include <string_view>

#include "app/quoting.hpp"
#include "columns/letter_table.hpp"
#include "columns/positions.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "engine/forms/cabrillo.hpp"
#include "engine/forms/cabrillo_tags.hpp"
#include "engine/forms/adif3_checks.hpp"
#include "shell/file_names.hpp"
#include "shell/program.hpp"
#include "text/ascii.hpp"

namespace korvel {

namespace {

// One --column as parse_column() accepted it: the positions and the field have already passed
// their own tests, so check_and_fill() only judges how many columns there are and what stands
// beside them.
struct ColumnOption {
    std::string text;  // as given, for messages
    ChosenColumn column;
};

// Everything the options said, before the tests between them.
struct Parse {
    CommandLine cl;
    std::vector<std::pair<std::string, std::string>> ids;  // option name, identifier
    std::vector<ColumnOption> columns;
    std::optional<std::string> comment;
    std::optional<int> comment_column;
    std::optional<std::string> output;
    bool cabrillo = false;
    std::vector<std::string> cabrillo_headers;  // as cabrillo_header_line() wrote them
    std::optional<std::string> exchange_sent;
    std::string fault;  // the usage error, once one is found

    // Notes the usage error; false, for the caller to return.
    bool fail(std::string message) {
        if (fault.empty()) fault = std::move(message);
        return false;
    }
};

// A station's call sign, checked for its form, in capitals.
std::optional<std::string> call_sign(Parse& p, const char* arg) {
    if (!is_call_sign(arg)) {
        p.fail("invalid call sign " + quote_value(arg) + " (letters, digits and /)");
        return std::nullopt;
    }
    return ascii_upper(arg);
}

// A text for the records, as the prompts would hold it when typed on the
// terminal: each character of the locale's encoding becomes its code-page
// byte, so the menu and the options write the same bytes for the same
// answer. A character the code page lacks, or a byte that is no character
// of the locale, cannot be written as meant: a usage error that names it,
// where the prompt would refuse the key.
std::optional<std::string> code_page_text(Parse& p, std::string_view arg, const char* what) {
    std::string out;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < arg.size();) {
        const unsigned char c = static_cast<unsigned char>(arg[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::string bad = std::string("invalid ") + what + " " + quote_value(arg) + ": ";
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, arg.data() + i, arg.size() - i, &state);
        if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            p.fail(bad + "byte " + hex + " is not a character in the locale's encoding (" +
                   nl_langinfo(CODESET) + ")");
            return std::nullopt;
        }
        const int b = unicode_to_cp437(static_cast<char32_t>(wc));
        if (b <= 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(wc));
            p.fail(bad + quote_value(arg.substr(i, n)) + " (" + code + ") is not in the code page");
            return std::nullopt;
        }
        out += static_cast<char>(b);
        i += n;
    }
    return out;
}

// START-END:FIELD. The positions are read and judged by the same rules as
// the answers at the position prompts.
std::optional<ColumnOption> parse_column(Parse& p, const char* arg) {
    const std::string text = arg;
    const std::string bad = "invalid column " + quote_value(text);
    auto fail = [&p](std::string message) -> std::optional<ColumnOption> {
        p.fail(std::move(message));
        return std::nullopt;
    };
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return fail(bad + " (START-END:FIELD)");
    const std::string span = text.substr(0, colon);
    const std::string field = text.substr(colon + 1);
    // The dash between the positions is the first one after the number the
    // start begins with, so a sign or an exponent's sign is not taken for it.
    std::size_t lead = 0;
    while (lead < span.size() && (span[lead] == ' ' || span[lead] == '\t')) ++lead;
    std::size_t used = 0;
    Number::parse(std::string_view(span).substr(lead), &used);
    const std::size_t dash = span.find('-', std::max<std::size_t>(lead + used, 1));
    if (dash == std::string::npos) return fail(bad + " (START-END:FIELD)");
    const std::string start_text = span.substr(0, dash);
    const std::string end_text = span.substr(dash + 1);
    const Number start = number_answer(start_text);
    const Number end = number_answer(end_text);
    if (start.is_zero())
        return fail(bad + ": start position " + quote_value(start_text) + " is not a position");
    if (start_fault(start) != PositionFault::none)
        return fail(bad + ": start position " + quote_value(start_text) +
                    " must be " + kPositionRange);
    if (end.is_zero())
        return fail(bad + ": end position " + quote_value(end_text) + " is not a position");
    switch (end_fault(start, end)) {
        case PositionFault::none:
            break;
        case PositionFault::order:
            return fail(bad + ": end position " + quote_value(end_text) +
                        " must be higher than start");
        case PositionFault::range:
            return fail(bad + ": end position " + quote_value(end_text) +
                        " must be " + kPositionRange);
    }
    ColumnOption c{text, {}};
    c.column.start = start;
    c.column.length = column_length(start, end);
    const auto tag = lookup_tag_or_field(field);
    if (!tag)
        return fail(bad + ": unknown field " + quote_value(field) + " (a-y or a name such as age)");
    c.column.tag = std::string(*tag);
    return c;
}

// One row of kOptions. The same row feeds getopt_long's tables, the dispatch in
// parse_command_line(), the error texts and the help, so these cannot drift apart.
struct Option {
    const char* name;  // the long name
    char short_name;   // 0: none
    // It also decides whether getopt_long demands an argument, and therefore whether apply() gets
    // text or a null pointer.
    const char* arg;   // nullptr: no argument; else its name in the help
    // Lines are broken by hand with \n, and usage_text() indents each of them. The text must not
    // be empty, because the option's name is printed together with its first line.
    const char* help;
    // Called at once for each occurrence, in command-line order. A handler that assigns lets the
    // last occurrence win, one that appends collects them all; tests against other options do not
    // belong here, as later ones are still unread.
    void (*apply)(Parse& p, const char* arg);
};

// clang-format off
const Option kOptions[] = {
    {"contest-id", 'c', "ID",
     "the contest identifier as CONTEST_ID (the F2\n"
     "mode); with --cabrillo the log's CONTEST:",
     [](Parse& p, const char* a) {
         if (auto id = code_page_text(p, a, "contest identifier"))
             p.ids.emplace_back("--contest-id", std::move(*id));
     }},
    {"id-comment", 'C', "ID", "the contest identifier as COMMENT (the F3 mode)",
     [](Parse& p, const char* a) {
         if (auto id = code_page_text(p, a, "contest identifier"))
             p.ids.emplace_back("--id-comment", std::move(*id));
     }},
    {"column", 'x', "START-END:FIELD",
     "copy positions START to END of the exchange\n"
     "into FIELD: a letter a-y of the selection screen\n"
     "or the field's name (age, state ...); once or\n"
     "twice (the F4 mode)",
     [](Parse& p, const char* a) {
         if (auto column = parse_column(p, a)) p.columns.push_back(std::move(*column));
     }},
    {"comment", 0, "TEXT", "with --column: TEXT and a space before a\ncolumn (the F5 mode)",
     [](Parse& p, const char* a) { p.comment = code_page_text(p, a, "comment"); }},
    {"comment-column", 0, "N", "the column (1 or 2) that --comment goes\nbefore; 1 if not given",
     [](Parse& p, const char* a) {
         const std::string_view v = a;
         if (v != "1" && v != "2") {
             p.fail("invalid comment column " + quote_value(v) + " (1 or 2)");
             return;
         }
         p.comment_column = v == "1" ? 1 : 2;
     }},
    {"output", 'o', "BASE",
     "write BASE.ADI (a typed .adi is kept);\n- is standard output, and a device or FIFO\nis "
     "written as named",
     [](Parse& p, const char* a) {
         if (!*a) p.fail("empty output file name");
         p.output = a;
     }},
    {"adif3", 0, nullptr,
     "write ADIF 3: version 3.1.4 header, modes and\n"
     "bands as listed (RTT as RTTY), values in ASCII,\n"
     "no empty fields",
     [](Parse& p, const char*) { p.cl.settings.form.adif3 = true; }},
    {"cabrillo", 0, nullptr,
     "write a Cabrillo 3.0 log BASE.LOG for the\n"
     "contest's robot instead of the ADIF; needs -c\n"
     "and --station-callsign",
     [](Parse& p, const char*) { p.cabrillo = true; }},
    {"cabrillo-header", 0, "'TAG: VALUE'",
     "with --cabrillo: one more header line, such as\n"
     "'CATEGORY-OPERATOR: SINGLE-OP'; repeatable",
     [](Parse& p, const char* a) {
         std::string why;
         const auto line = cabrillo_header_line(a, &why);
         if (!line) {
             p.fail("invalid Cabrillo header " + quote_value(a) + " (" + why + ")");
             return;
         }
         p.cabrillo_headers.push_back(*line);
     }},
    {"exchange-sent", 0, "WORDS",
     "with --cabrillo: the exchange sent, by the\n"
     "contest's template (--contests); RST is the\n"
     "log's report, # the serial, as in '599 #', '14'",
     [](Parse& p, const char* a) {
         const auto words = cabrillo_exchange_template(a);
         if (!words) {
             p.fail("invalid sent exchange " + quote_value(a) + " (ASCII words)");
             return;
         }
         p.exchange_sent = *words;
     }},
    {"station-callsign", 0, "CALL", "add STATION_CALLSIGN to every record",
     [](Parse& p, const char* a) {
         if (auto call = call_sign(p, a)) p.cl.settings.form.station_callsign = std::move(*call);
     }},
    {"operator", 0, "CALL", "add OPERATOR to every record",
     [](Parse& p, const char* a) {
         if (auto call = call_sign(p, a)) p.cl.settings.form.operator_call = std::move(*call);
     }},
    {"my-gridsquare", 0, "LOCATOR", "add MY_GRIDSQUARE (4, 6 or 8 characters)",
     [](Parse& p, const char* a) {
         if (!is_locator(a)) p.fail("invalid locator " + quote_value(a) + " (such as JO62QM)");
         p.cl.settings.form.my_gridsquare = a;
     }},
    {"report", 0, "FILE",
     "write the whole conversion report to FILE;\n- is standard output; with several\n"
     "BASEs, each under its log's name",
     [](Parse& p, const char* a) {
         if (!*a) p.fail("empty report file name");
         p.cl.settings.report_file = a;
     }},
    {"check", 0, nullptr,
     "list every finding on standard output, as a\n"
     "linter does; write no ADIF; status 3 when a\n"
     "reader would refuse a record",
     [](Parse& p, const char*) { p.cl.settings.check_only = true; }},
    {"strict", 0, nullptr,
     "exit status 3 when LoTW or a strict ADIF\nreader would refuse a record",
     [](Parse& p, const char*) { p.cl.settings.strict = true; }},
    {"quiet", 'q', nullptr, "no screen and no summary; of the report only\nits counts",
     [](Parse& p, const char*) {
         p.cl.quiet = true;
         p.cl.settings.report_counts = true;
     }},
    {"help", 'h', nullptr, "show this help and exit",
     [](Parse& p, const char*) { p.cl.action = CommandLine::Action::help; }},
    {"version", 'V', nullptr, "show the version and exit",
     [](Parse& p, const char*) { p.cl.action = CommandLine::Action::version; }},
    {"contests", 0, nullptr,
     "list the contests --cabrillo knows: their\n"
     "names, the call's word, the exchange's words",
     [](Parse& p, const char*) { p.cl.action = CommandLine::Action::contests; }},
};
// clang-format on

const Option* find_short(int c) {
    for (const Option& o : kOptions)
        if (o.short_name != 0 && o.short_name == c) return &o;
    return nullptr;
}

// getopt_long says only "?" for an unknown or ambiguous long option.
std::string long_option_fault(const char* given) {
    // The word must begin with "--", as the two characters are skipped unseen; the callers pass on
    // only words that were read as long options.
    std::string_view name = given + 2;
    const std::size_t eq = name.find('=');
    // An argument joined with "=" is cut off before the names are compared: "--outp=x" is looked
    // up as "outp".
    if (eq != std::string_view::npos) name = name.substr(0, eq);
    int matches = 0;
    const Option* match = nullptr;
    for (const Option& o : kOptions) {
        if (std::string_view(o.name).starts_with(name)) {
            ++matches;
            match = &o;
        }
    }
    const std::string shown = quote_value(std::string("--") + std::string(name));
    if (matches > 1) return "option " + shown + " is ambiguous";
    // For "--quiet=1" the one match takes no argument, yet an "=" was given. The message uses the
    // full name from the table even when the user abbreviated it.
    if (matches == 1 && eq != std::string_view::npos && !match->arg)
        return "option " + quote_value(std::string("--") + match->name) +
               " doesn't allow an argument";
    if (matches == 1 && match->arg)
        return "option " + quote_value(std::string("--") + match->name) + " requires an argument";
    // The whole word is shown here, with any "=" part, since no name in the table accounts for it.
    return "unrecognized option " + quote_value(given);
}

// The station's own header lines (name, address, e-mail, club, location),
// kept once in $XDG_CONFIG_HOME/korvel/cabrillo-station (~/.config when it
// is not set), one "TAG: value" a line, "#" lines and blank ones apart. A
// tag the command line gives is taken from there instead.
bool add_station_lines(Parse& p, std::vector<std::string>& headers) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string path;
    if (xdg && *xdg == '/')
        path = std::string(xdg) + "/korvel/cabrillo-station";
    else if (home && *home == '/')
        path = std::string(home) + "/.config/korvel/cabrillo-station";
    else
        return true;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode) || st.st_size > (64 << 10))
        return p.fail(path + ": not a file of header lines");
    std::ifstream in(path, std::ios::binary);
    if (!in) return p.fail(path + ": cannot be read");
    std::vector<std::string> given_tags;
    for (const std::string& h : headers) given_tags.push_back(h.substr(0, h.find(':')));
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::string_view t = trim_spaces(text);
        if (t.empty() || t[0] == '#') continue;
        std::string why;
        const auto line = cabrillo_header_line(t, &why);
        const std::string where = path + ":" + std::to_string(number);
        if (!line) return p.fail(where + ": invalid Cabrillo header " + quote_value(text) + " (" + why + ")");
        const std::string tag = line->substr(0, line->find(':'));
        if (!is_station_tag(tag))
            return p.fail(where + ": " + tag +
                        " is no station line (NAME, ADDRESS..., EMAIL, CLUB, LOCATION)");
        if (std::find(given_tags.begin(), given_tags.end(), tag) == given_tags.end())
            headers.push_back(*line);
    }
    return true;
}

// --adif3 -c naming a contest of the table: its CONTEST_ID spelling and the
// received exchange in the template's typed fields.
void adif3_contest(RunSettings& s) {
    if (s.form.adif3 && s.mode == Mode::contest_id) s.form.contest = find_contest(s.contest_id);
}

// The contest in the table's spelling, and the sent exchange checked
// against its template: a usage error names the template's words.
bool check_contest(Parse& p, CabrilloOptions& o, const std::string& exchange_sent) {
    const ContestChoice choice = choose_contest(o.contest);
    if (choice.row) o.contest = std::string(choice.row->cabrillo);
    std::string why;
    const auto sent = sent_exchange(choice.contest, exchange_sent, &why);
    if (!sent) return p.fail("--cabrillo: " + why);
    o.exchange_sent = *sent;
    return true;
}

// With --cabrillo, -c names the contest for the log's header and chooses no
// mode: the received exchange comes from the log as the mode has it.
// False on a usage error.
bool fill_cabrillo(Parse& p) {
    RunSettings& s = p.cl.settings;
    if (!p.cabrillo) {
        if (!p.cabrillo_headers.empty()) return p.fail("--cabrillo-header needs --cabrillo");
        if (p.exchange_sent) return p.fail("--exchange-sent needs --cabrillo");
        return true;
    }
    if (s.form.adif3) return p.fail("--cabrillo and --adif3 cannot go together");
    std::optional<std::string> contest;
    std::erase_if(p.ids, [&](const auto& id) {
        if (id.first != "--contest-id") return false;
        contest = id.second;
        return true;
    });
    if (!contest) return p.fail("--cabrillo needs -c/--contest-id, the contest (such as CQ-WW-CW)");
    // A few names of TrustedQSL's list hold spaces ("IL QSO Party").
    if (!find_contest(*contest) && !is_cabrillo_contest(*contest))
        return p.fail("invalid contest " + quote_value(*contest) +
                      " for --cabrillo (one word of ASCII, such as CQ-WW-CW)");
    if (s.form.station_callsign.empty()) return p.fail("--cabrillo needs --station-callsign");
    CabrilloOptions o;
    o.contest = *contest;
    o.callsign = s.form.station_callsign;
    o.operators = s.form.operator_call;
    o.grid = ascii_upper(s.form.my_gridsquare);
    for (const std::string& line : p.cabrillo_headers) {
        if (line.starts_with("OPERATORS:") && !o.operators.empty())
            return p.fail("--cabrillo-header OPERATORS: and --operator cannot go together");
        if (line.starts_with("GRID-LOCATOR:") && !o.grid.empty())
            return p.fail("--cabrillo-header GRID-LOCATOR: and --my-gridsquare cannot go together");
    }
    o.extra_headers = p.cabrillo_headers;
    if (!add_station_lines(p, o.extra_headers)) return false;
    if (!check_contest(p, o, p.exchange_sent.value_or(""))) return false;
    o.version = KORVEL_VERSION;
    s.cabrillo = std::move(o);
    return true;
}

// False on a usage error.
bool check_and_fill(Parse& p) {
    CommandLine& cl = p.cl;
    RunSettings& s = cl.settings;
    if (!fill_cabrillo(p)) return false;
    // The same option again overrides; the two identifier modes exclude each other.
    for (const auto& id : p.ids)
        if (id.first != p.ids[0].first)
            return p.fail("--contest-id and --id-comment cannot go together");
    if (p.ids.size() > 1) p.ids.erase(p.ids.begin(), p.ids.end() - 1);
    if (!p.ids.empty() && !p.columns.empty())
        return p.fail(p.ids[0].first + " and --column cannot go together");
    if (p.columns.size() > 2) return p.fail("--column at most twice");
    if (p.comment && p.columns.empty()) return p.fail("--comment needs --column");
    if (p.comment_column && !p.comment) return p.fail("--comment-column needs --comment");
    if (p.comment_column == 2 && p.columns.size() < 2)
        return p.fail("--comment-column=2 needs a second --column");
    if (p.output && cl.bases.size() > 1) return p.fail("--output with more than one BASE");
    int stdin_bases = 0;
    for (const std::string& b : cl.bases) stdin_bases += b == "-";
    if (stdin_bases > 1) return p.fail("standard input ('-') can be read only once");
    if (cl.bases.empty()) {
        // The form of the output and the report's options serve the menu too.
        const bool any = !p.ids.empty() || !p.columns.empty() || p.output || cl.quiet;
        if (any) return p.fail("missing BASE: the options convert the logs named after them");
        return true;
    }
    cl.action = CommandLine::Action::convert;

    // What the menu's questions would have set for the same answers.
    if (!p.ids.empty()) {
        s.mode = p.ids[0].first == "--contest-id" ? Mode::contest_id : Mode::id_as_comment;
        s.contest_id = p.ids[0].second;
        s.contest_id_length = static_cast<int>(s.contest_id.size());
        adif3_contest(s);
    }
    if (!p.columns.empty()) {
        s.mode = p.comment ? Mode::extra_column_comment : Mode::extra_column;
        if (p.comment) {
            std::string comment = *p.comment;
            comment.erase(comment.find_last_not_of(' ') + 1);
            s.additional_comment = comment;
            s.comment_column = Number(p.comment_column.value_or(1));
        }
        s.column1 = p.columns[0].column;
        s.second_column = p.columns.size() == 2;
        if (s.second_column) s.column2 = p.columns[1].column;
    }
    if (p.output) s.output_name = *p.output;
    return true;
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, char** argv) {
    std::string short_options = ":";  // a missing argument gives ':'
    std::vector<option> long_options;
    for (const Option& o : kOptions) {
        if (o.short_name != 0) {
            short_options += o.short_name;
            if (o.arg) short_options += ':';
        }
        // Long-only options get values of their own: getopt_long takes an
        // abbreviation that fits two options with the same value for either.
        const int value = o.short_name != 0 ? o.short_name : 256 + static_cast<int>(&o - kOptions);
        long_options.push_back({o.name, o.arg ? required_argument : no_argument, nullptr, value});
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    Parse p;
    auto usage_error = [&p](std::string message) {
        p.fail(std::move(message));
        return ParsedCommandLine{{}, p.fault};
    };
    opterr = 0;
    optind = 0;  // a fresh scan, also when called again
    for (;;) {
        int index = -1;
        const int c = getopt_long(argc, argv, short_options.c_str(), long_options.data(), &index);
        if (c == -1) break;
        if (c == '?') {
            // A known letter, or the value of a long-only option, here is a
            // long option given an argument it does not take; an unknown
            // letter is a short option.
            if (optopt != 0 && optopt < 256 && !find_short(optopt))
                return usage_error("invalid option -- " +
                                   quote_value(std::string(1, static_cast<char>(optopt))));
            return usage_error(long_option_fault(argv[optind - 1]));
        }
        if (c == ':') {
            // The argument is missing only at the end: the option is the last word.
            const char* given = argv[optind - 1];
            if (std::string_view(given).starts_with("--"))
                return usage_error(long_option_fault(given));
            return usage_error("option requires an argument -- " +
                               quote_value(std::string(1, static_cast<char>(optopt))));
        }
        const Option* o = index >= 0 ? &kOptions[index] : find_short(c);
        if (!o) return usage_error("invalid option");
        o->apply(p, optarg);
        if (!p.fault.empty()) return usage_error(p.fault);
        // What the report depends on, for the command that lists every finding.
        static constexpr std::string_view kNotTheReports[] = {"output", "report", "check", "strict",
                                                              "quiet"};
        if (std::find(std::begin(kNotTheReports), std::end(kNotTheReports), o->name) ==
            std::end(kNotTheReports)) {
            p.cl.settings.check_options += std::string(" --") + o->name;
            if (o->arg) p.cl.settings.check_options += "=" + quote_name(optarg);
        }
        // --help and --version answer at once, whatever follows.
        if (p.cl.action != CommandLine::Action::menu) return {p.cl, {}};
    }
    for (int i = optind; i < argc; ++i) {
        // Leading spaces are no part of a name.
        std::string_view base = argv[i];
        while (!base.empty() && base.front() == ' ') base.remove_prefix(1);
        if (base.empty()) return usage_error("empty BASE " + quote_value(argv[i]));
        p.cl.bases.emplace_back(base);
    }
    if (!check_and_fill(p)) return usage_error(p.fault);
    if (const std::string fault = standard_output_fault(p.cl.bases, p.cl.settings); !fault.empty())
        return usage_error(fault);
    return {p.cl, {}};
}

std::string usage_text() {
    std::string t =
        "Usage: korvel [OPTION]... [BASE]...\n"
        "Convert contest logs BASE.DAT (fixed-column text, one QSO per line) into\n"
        "ADIF files BASE.ADI. Without a BASE: the interactive menu (needs a terminal).\n"
        "\n"
        "Without options each BASE is converted in the automatic mode (name and QTH,\n"
        "or a comment, from the exchange); the options choose the menu's other modes.\n"
        "\n";
    for (const Option& o : kOptions) {
        std::string head = "  ";
        head += o.short_name ? std::string("-") + o.short_name + ", " : std::string("    ");
        head += "--";
        head += o.name;
        if (o.arg) head += std::string("=") + o.arg;
        std::string_view help = o.help;
        bool first = true;
        while (!help.empty()) {
            const std::size_t nl = help.find('\n');
            const std::string_view line = help.substr(0, nl);
            help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
            std::string left = first ? head : std::string();
            if (left.size() >= 28) {
                t += left + "\n";
                left.clear();
            }
            left.resize(28, ' ');
            t += left;
            t += line;
            t += '\n';
            first = false;
        }
    }
    t += "  --                        end of options: what follows are BASEs\n"
         "\n"
         "A BASE is a file name without its extension: BASE.DAT is used if it exists,\n"
         "else BASE.dat; the output is BASE.ADI (BASE.adi after a .dat input). A BASE\n"
         "ending in .dat names the file itself. - reads the log from standard input and,\n"
         "unless --output says otherwise, writes the ADIF to standard output; then the\n"
         "screen goes to standard error.\n"
         "\n"
         "Examples:\n"
         "  korvel contest                   contest.DAT to contest.ADI\n"
         "  korvel -c CQWW -o out contest    with <contest_id:4>CQWW, into out.ADI\n"
         "  korvel -x 54-64:name -x 66-76:f contest\n"
         "  korvel -q a b c                  three logs, errors and counts only\n"
         "  korvel --check contest           what readers would refuse or alter, by line\n"
         "  korvel --adif3 --station-callsign=Q1XYZ contest\n"
         "  korvel --cabrillo -c CQ-WW-CW --exchange-sent=14 --station-callsign=Q1XYZ\n"
         "         contest                   contest.DAT to the Cabrillo log contest.LOG\n"
         "  cat contest.DAT | korvel -o - - > contest.adi\n"
         "\n"
         "After each conversion a short report goes to standard error: how many records\n"
         "LoTW, strict ADIF readers and lenient readers would refuse or alter, lines\n"
         "skipped and dupes, the first findings, and the --check command that lists\n"
         "them all.\n"
         "\n"
         "Exit status: 0 converted (or quit at the menu), 1 a file could not be read\n"
         "or written, 2 usage error (such as the menu without a terminal), 3 with\n"
         "--check or --strict: a record LoTW or a strict reader would refuse, 128+N\n"
         "signal N. With several BASEs, the highest of them.\n"
         "\n"
         "In the menu: F1-F5 the modes, F6 quit, F10 the help file korvel.hlp.\n"
         "See korvel(1).\n";
    return t;
}

std::string contests_text() {
    return contests_listing();
}

std::string version_text() {
    // KORVEL_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time; the std::string around them makes the + signs that follow work.
    return std::string("korvel " KORVEL_VERSION "\n") + kCopyrightLine +
           "\n"
           "License MIT: <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string terminal_failure_text(const char* term, int description) {
    const std::string fix = "install the package ncurses-term, or set TERM=xterm-256color";
    if (term == nullptr || *term == '\0')
        return "cannot set up the terminal: TERM is not set (set it to the terminal's name, "
               "such as xterm-256color)";
    const std::string named = "TERM=" + quote_value(term);
    if (description == 0)
        return "cannot set up the terminal: " + named + " is not in the terminal database (" +
               fix + ")";
    if (description < 0)
        return "cannot set up the terminal: no terminal database (install the package "
               "ncurses-base, and ncurses-term for more terminals)";
    return "cannot set up the terminal " + named + " (it lacks cursor addressing: " + fix + ")";
}

}  // namespace korvel
