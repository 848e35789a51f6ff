/*
 * Parses the scenario text that tells the modem what calls do, and finds the block for a dialled
 * number. parse_scenario() takes the first word of each line as its key; a number or ring-in line
 * opens a block, and the attempt, answer and remote lines after it go to the newest entry. The
 * helpers return false with a reason, which is then given the source name and line number. After a
 * failure the output may hold the part read so far.
 */
#include "scenario.h"

#include "settings.h"

#include <ctype.h>
#include <fstream>
#include <sstream>

namespace modemsim {

// Drops tone and pulse letters, pauses and punctuation, so "T555-1234" becomes "5551234" and
// compares equal to the same number written otherwise.
std::string normalise_number(const std::string& number) {
    std::string out;
    for (char c : number)
        if (isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') out += c;
    return out;
}

// An exact number wins over a "*" block wherever the two stand. The result points into numbers, so
// it holds only while that vector is unchanged; null means that no block fits.
const number_block* scenario::block_for(const std::string& dialled) const {
    std::string wanted = normalise_number(dialled);
    const number_block* any = nullptr;
    for (const number_block& b : numbers) {
        if (b.number == "*") {
            if (!any) any = &b;
        } else if (b.number == wanted) {
            return &b;
        }
    }
    return any;
}

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Carriage returns count as blanks here, which lets files with CR LF line ends parse like those
// with LF.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits off the first blank-separated word of rest.
std::string take_word(std::string& rest) {
    rest = trim(rest);
    size_t end = rest.find_first_of(" \t");
    std::string word = rest.substr(0, end);
    rest = end == std::string::npos ? "" : trim(rest.substr(end));
    return word;
}

// Seconds with up to three decimals, 0 to one day, as milliseconds.
bool parse_seconds(const std::string& word, uint32_t& ms) {
    if (word.empty()) return false;
    // Integer arithmetic keeps the milliseconds exact. For "1.25" whole is 1, the decimals add 2 *
    // 100 and 5 * 10, and the result is 1250. A fourth decimal finds scale at 1 and is refused.
    uint64_t whole = 0, frac = 0, scale = 1000;
    size_t i = 0;
    bool digits = false;
    for (; i < word.size() && isdigit(static_cast<unsigned char>(word[i])); ++i) {
        whole = whole * 10 + static_cast<uint64_t>(word[i] - '0');
        digits = true;
        // Tested at each digit, so a long run of digits cannot overflow.
        if (whole > 86400) return false;
    }
    if (i < word.size() && word[i] == '.') {
        for (++i; i < word.size() && isdigit(static_cast<unsigned char>(word[i])); ++i) {
            if (scale == 1) return false;
            scale /= 10;
            frac += static_cast<uint64_t>(word[i] - '0') * scale;
            digits = true;
        }
    }
    // Needs at least one digit on either side of the point: ".5" and "5." pass, a lone "." does
    // not. Anything left over, such as a unit, fails.
    if (!digits || i != word.size()) return false;
    ms = static_cast<uint32_t>(whole * 1000 + frac);
    return true;
}

bool parse_count(const std::string& word, uint32_t max, uint32_t& value) {
    size_t pos = 0;
    // The position test refuses words with something behind the digits.
    return read_decimal(word, pos, value) && pos == word.size() && value <= max;
}

// A text value: double-quoted or bare, with escapes.
bool parse_text(const std::string& raw, std::string& out, std::string& why) {
    // Outer blanks go before the quotes do, so a text keeps leading or trailing blanks only when
    // quoted.
    std::string s = trim(raw);
    if (!s.empty() && s[0] == '"') {
        if (s.size() < 2 || s.back() != '"') {
            why = "missing closing quote";
            return false;
        }
        // The quotes come off before escapes are read, so a text whose last quote is escaped ends
        // in a lone backslash and is refused below.
        s = s.substr(1, s.size() - 2);
    }
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) {
            why = "text ends in a lone backslash";
            return false;
        }
        switch (s[i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // Here i stands on the x, so both digits must lie at i + 1 and i + 2 inside the text.
            if (i + 2 >= s.size() || !isxdigit(static_cast<unsigned char>(s[i + 1])) ||
                !isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                why = "\\x needs two hex digits";
                return false;
            }
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Moves to the second digit; the loop's own step then passes it.
            i += 2;
            break;
        }
        default:
            why = std::string("unknown escape \\") + s[i];
            return false;
        }
    }
    return true;
}

// "[after S] RESULT [connect text]"
bool parse_outcome(std::string rest, call_outcome& out, std::string& why) {
    // Fields the line does not mention keep what out already held, so a missing "after" leaves the
    // earlier delay in place.
    std::string word = take_word(rest);
    if (upper(word) == "AFTER") {
        std::string secs = take_word(rest);
        if (!parse_seconds(secs, out.delay_ms)) {
            why = "bad delay '" + secs + "' (seconds, 0 to 86400)";
            return false;
        }
        word = take_word(rest);
    }
    std::string w = upper(word);
    if (w == "CONNECT") {
        out.result = call_result::CONNECT;
        // The text keeps its case and is taken literally, without quotes or escapes. It may be
        // empty, which yields a bare CONNECT.
        out.connect_text = rest;
        return true;
    }
    // Joins the words again so that two-word results compare as one string; extra words make the
    // result unknown.
    std::string all = trim(upper(word + " " + rest));
    if (all == "BUSY") out.result = call_result::BUSY;
    else if (all == "NO CARRIER") out.result = call_result::NO_CARRIER;
    else if (all == "NO DIALTONE") out.result = call_result::NO_DIALTONE;
    else if (all == "NO ANSWER") out.result = call_result::NO_ANSWER;
    else if (all == "SILENCE") out.result = call_result::SILENCE;
    else {
        why = all.empty() ? std::string("missing result")
                          : "unknown result '" + trim(word + " " + rest) +
                                "' (CONNECT, BUSY, NO CARRIER, NO DIALTONE, NO ANSWER, SILENCE)";
        return false;
    }
    return true;
}

// Settings shared by call blocks and ring-in blocks.
bool parse_remote_line(const std::string& key, std::string rest, remote_end& r, bool& known,
                       std::string& why) {
    // An unknown key still returns true with known set to false, so the caller can tell it from a
    // known key with a bad value. The comma expressions below set the reason and return false in
    // one statement.
    known = true;
    if (key == "progress") {
        if (rest.empty()) return why = "progress needs a text", false;
        // Progress lines add up in file order, while a repeated protocol, compression or greeting
        // replaces the earlier one.
        r.progress.emplace_back();
        if (!parse_text(rest, r.progress.back(), why)) return false;
    } else if (key == "protocol") {
        if (rest.empty()) return why = "protocol needs a word", false;
        if (!parse_text(rest, r.protocol, why)) return false;
    } else if (key == "compression") {
        if (rest.empty()) return why = "compression needs a word", false;
        if (!parse_text(rest, r.compression, why)) return false;
    } else if (key == "greeting") {
        // Tries the delay on a copy, so a greeting without one is still whole for parse_text(). A
        // greeting that itself starts with the word "after" needs quotes.
        std::string probe = rest;
        if (upper(take_word(probe)) == "AFTER") {
            std::string secs = take_word(probe);
            if (!parse_seconds(secs, r.greeting_delay_ms))
                return why = "bad delay '" + secs + "' (seconds, 0 to 86400)", false;
            rest = probe;
        }
        if (!parse_text(rest, r.greeting, why)) return false;
    } else if (key == "echo") {
        std::string v = upper(rest);
        if (v != "ON" && v != "OFF") return why = "echo takes on or off", false;
        r.echo = v == "ON";
    } else if (key == "hangup") {
        std::string word = take_word(rest);
        if (upper(word) != "AFTER" || !parse_seconds(rest, r.hangup_after_ms))
            return why = "hangup takes: after <seconds>", false;
    } else {
        known = false;
    }
    return true;
}

enum class block_kind { NONE, NUMBER, RING_IN };

} // namespace

bool parse_scenario(const std::string& text, const std::string& source, scenario& out,
                    std::string& error) {
    out = scenario();
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    block_kind block = block_kind::NONE;
    // Captures line_no by reference, so the message names the line being read when it is called.
    auto fail = [&](const std::string& why) {
        error = source + ":" + std::to_string(line_no) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++line_no;
        std::string rest = trim(line);
        // A # marks a comment only at the start of a line, since it can also be part of a number.
        if (rest.empty() || rest[0] == '#') continue;
        std::string key = take_word(rest);
        for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        std::string why;

        if (key == "product") {
            if (rest.empty()) return fail("product needs a text");
            if (!parse_text(rest, out.product_code, why)) return fail(why);
        } else if (key == "defaults") {
            // Tries the settings on a throwaway copy, so a mistake is reported here with its line.
            // The text itself is kept, and the modem applies it at power-on and on &F.
            modem_settings probe = modem_settings::factory();
            std::string bad;
            if (!apply_settings(rest, probe, &bad))
                return fail("defaults: not a setting command at '" + bad + "'");
            out.defaults = rest;
        } else if (key == "power") {
            std::string v = upper(rest);
            if (v != "ON" && v != "OFF") return fail("power takes on or off");
            out.powered = v == "ON";
        } else if (key == "number") {
            std::string number = rest == "*" ? "*" : normalise_number(rest);
            if (number.empty()) return fail("number needs digits or *");
            // Compared after normalising, so "555-1234" and "5551234" count as the same number.
            for (const number_block& b : out.numbers)
                if (b.number == number) return fail("number " + rest + " given twice");
            out.numbers.push_back(number_block());
            out.numbers.back().number = number;
            block = block_kind::NUMBER;
        } else if (key == "ring-in") {
            ring_in_call call;
            // Stands until an answer line with its own outcome replaces it.
            call.answer.connect_text = "2400";
            bool have_after = false, have_rings = false;
            // Takes keyword and value in pairs, in whatever order they come. A missing or bad
            // value fails the line.
            while (!rest.empty()) {
                std::string word = upper(take_word(rest)), value = take_word(rest);
                uint32_t count;
                if (word == "AFTER" && parse_seconds(value, call.after_ms)) {
                    have_after = true;
                } else if (word == "RINGS" && parse_count(value, 255, count) && count > 0) {
                    call.rings = static_cast<uint16_t>(count);
                    have_rings = true;
                } else if (word == "EVERY" && parse_seconds(value, call.every_ms) &&
                           call.every_ms >= 2500) {
                } else {
                    return fail("ring-in takes: after <seconds> rings <1..255> [every <seconds, "
                                "2.5 or more>]");
                }
            }
            if (!have_after || !have_rings)
                return fail("ring-in takes: after <seconds> rings <1..255> [every <seconds, "
                            "2.5 or more>]");
            out.ring_ins.push_back(call);
            block = block_kind::RING_IN;
        } else if (key == "attempt") {
            if (block != block_kind::NUMBER) return fail("attempt outside a number block");
            call_outcome o;
            if (!parse_outcome(rest, o, why)) return fail(why);
            // File order is the order in which dial() uses the attempts.
            out.numbers.back().attempts.push_back(o);
        } else if (key == "answer") {
            if (block != block_kind::RING_IN) return fail("answer outside a ring-in block");
            if (!parse_outcome(rest, out.ring_ins.back().answer, why)) return fail(why);
        } else {
            if (block == block_kind::NONE) return fail("unknown keyword '" + key + "'");
            remote_end& r = block == block_kind::NUMBER ? out.numbers.back().remote
                                                        : out.ring_ins.back().remote;
            bool known;
            if (!parse_remote_line(key, rest, r, known, why)) return fail(why);
            if (!known) return fail("unknown keyword '" + key + "'");
        }
    }
    // Only the end of the text shows that a block got no attempt, so this check waits until here
    // and names the number, not a line. dial() relies on it when it picks the last attempt.
    for (const number_block& b : out.numbers)
        if (b.attempts.empty()) {
            error = source + ": number " + b.number + " has no attempt line";
            return false;
        }
    return true;
}

bool load_scenario_file(const std::string& path, scenario& out, std::string& error) {
    // Binary mode passes the bytes through unchanged; trim() deals with the carriage returns.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = path + ": cannot read";
        return false;
    }
    std::stringstream text;
    text << f.rdbuf();
    return parse_scenario(text.str(), path, out, error);
}

} // namespace modemsim
