/*
 * Turns replay data into text, one line per fact, and reads such text back into a Replay. A replay
 * is a header up to "begin", then a body where input lines come before the "frame" or "idle" line
 * that closes them and the lines of a state check come after it. The append functions add to a
 * string the caller owns, so a caller can reuse its buffer. Reading splits each line into words
 * and hands them to the header or the body rules, and stops at the first bad line with its number.
 * Each form is spelled out in both halves, so a change to one needs the same change in the other.
 */
#include "platform/replay/replay_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/content/text_file.h"
#include "platform/replay/number_text.h"

namespace dg {

using nlohmann::json;

// ---- writing ----

std::string quote(const std::string& s) {
    // Control characters come out escaped, so a text holding a newline still fits on one line,
    // which the line-based reader needs. Other UTF-8 is kept as it is; invalid bytes become the
    // replacement character instead of making dump() throw, so such a text does not read back byte
    // for byte.
    return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Plain printable ASCII is copied between two quotes without building a JSON value. The first
// character that may need more sends the whole text through quote(), before anything was appended,
// so both ways give the same form.
void append_quoted(std::string& out, const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
            out += quote(s);
            return;
        }
    out += '"';
    out += s;
    out += '"';
}

void append_float(std::string& out, float f) { append_shortest(out, f); }

namespace {

// Puts a space before each number, so the word before it must not end in one: "mouse" has no
// trailing space in append_op, while "axis " needs one for the name.
void append_floats(std::string& out, std::initializer_list<float> fs) {
    for (float f : fs) {
        out += ' ';
        append_float(out, f);
    }
}

/// A whole number's digits, without a string of its own.
template <class T>
void append_whole(std::string& out, T v) {
    // The longest 64-bit number takes 20 characters, sign included, so to_chars cannot run out of
    // room here. It writes no terminator; the returned pointer gives the length.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The ids match those parse_op gives back: 0 left, 1 right, 2 middle. An id other than 1 or 2 is
// written as left.
const char* button_name(int id) {
    return id == 1 ? "right" : id == 2 ? "middle" : "left";
}

// The quotes carry the value's type: the number 5 is written as 5 and the text "5" as "5" with its
// quotes, and the reader chooses int or string by them.
void append_pref(std::string& out, const std::string& key, const Prefs::Value& v) {
    out += "pref " + quote(key) + ' ';
    if (std::holds_alternative<int>(v)) out += std::to_string(std::get<int>(v));
    else out += quote(std::get<std::string>(v));
    out += '\n';
}

}  // namespace

// Writes one whole line in the form parse_op reads. format_header puts "held " in front of the
// same line, so a form added here and there works in both places.
void append_op(std::string& out, const InputOp& op) {
    using K = InputOp::Kind;
    switch (op.kind) {
        case K::Mouse: out += "mouse"; append_floats(out, {op.x, op.y}); break;
        case K::Axis:
            out += "axis ";
            append_quoted(out, op.name);
            append_floats(out, {op.x});
            break;
        case K::Button:
            out += "button ";
            out += button_name(op.id);
            out += op.down ? " down" : " up";
            break;
        case K::Key:
            out += "key ";
            append_quoted(out, op.name);
            out += op.down ? " down" : " up";
            break;
        case K::TouchBegin:
        case K::TouchMove:
        case K::TouchEnd:
            out += "touch ";
            append_whole(out, op.id);
            out += op.kind == K::TouchBegin ? " begin" : op.kind == K::TouchMove ? " move" : " end";
            append_floats(out, {op.x, op.y});
            break;
        case K::Accel: out += "accel"; append_floats(out, {op.x, op.y, op.z}); break;
        // Both directions share one kind, and op.down tells on from off.
        case K::CaptureOn: out += op.down ? "capture on" : "capture off"; break;
        case K::Captured: out += op.down ? "captured on" : "captured off"; break;
    }
    out += '\n';
}

// Closes the frame: the reader gives it the input lines that came since the last closing line. The
// time comes as ready text, so a caller whose frame time has not changed need not format it again.
void append_frame_end(std::string& out, uint64_t number, std::string_view dt_text) {
    out += "frame ";
    append_whole(out, number);
    out += ' ';
    out += dt_text;
    out += '\n';
}

void append_frame_end(std::string& out, uint64_t number, float dt) {
    std::string text;
    append_float(text, dt);
    append_frame_end(out, number, text);
}

// Writes the lowest `digits` hex digits, highest first, and returns the position after the last;
// there is no terminator. For v = 0x1a2b and 2 digits the shifts are 4 and 0, which gives "2b".
// The clamp keeps the shift at 60 or less, since shifting a 64-bit value by 64 is undefined, and
// bounds the output to 16 characters.
char* put_hex(char* out, uint64_t v, int digits) {
    static const char* const kDigits = "0123456789abcdef";
    digits = std::clamp(digits, 0, 16);
    for (int i = digits - 1; i >= 0; --i) *out++ = kDigits[(v >> (4 * i)) & 15];
    return out;
}

void append_hex(std::string& out, uint64_t v, int digits) {
    // Exactly the most put_hex can write after its clamp.
    char buf[16];  // made whole, appended once
    out.append(buf, put_hex(buf, v, digits));
}

// The hash is padded with zeros to 16 digits because the reader refuses a hash of another length.
// The longest line takes 43 characters and its terminator, so the buffer holds it.
void append_hash(std::string& out, uint64_t frame, uint64_t hash) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "hash %llu %016llx\n", static_cast<unsigned long long>(frame),
                  static_cast<unsigned long long>(hash));
    out += buf;
}

// The format line has to come first and "begin" last; the reader takes the lines between them in
// any order. The fps and content options are written only when set, so a header without them
// leaves those fields as they were.
std::string format_header(const ReplayHeader& h) {
    std::string out = "doorgunner replay " + std::to_string(kReplayFormat) + "\n";
    out += "version " + quote(h.version) + "\n";
    out += "seed " + std::to_string(h.seed) + "\n";
    out += "scene " + std::to_string(h.scene) + "\n";
    out += "level " + std::to_string(h.level) + "\n";
    out += std::string("platform ") + platform_name(h.platform) + "\n";
    out += "size " + std::to_string(h.width) + " " + std::to_string(h.height) + "\n";
    if (h.fps) out += "option fps 1\n";
    if (!h.content.empty()) out += "option content " + quote(h.content) + "\n";
    for (const auto& [k, v] : h.prefs) append_pref(out, k, v);
    const ReplayResume& r = h.resume;
    if (r.present) {
        out += "resume scene " + std::to_string(r.scene) + "\n";
        char buf[160];
        // 17 significant digits are enough for a double to read back as the same value, so a
        // resumed clock starts exactly where it was noted. The order is clock, real clock, fixed
        // accumulator, frame, time scale, and resume() picks them by position. The trailing space
        // leads to the time scale, a float that goes through append_float.
        std::snprintf(buf, sizeof buf, "resume clock %.17g %.17g %.17g %llu ", r.clock.clock,
                      r.clock.real_clock, r.clock.fixed_accum,
                      static_cast<unsigned long long>(r.clock.frame));
        out += buf;
        append_float(out, r.clock.time_scale);
        out += "\nresume random " + quote(r.random) + "\n";
        for (const auto& [name, value] : r.statics)
            out += "resume static " + quote(name) + " " + quote(value) + "\n";
    }
    for (const InputOp& op : h.held) {
        out += "held ";
        append_op(out, op);
    }
    out += "begin\n";
    return out;
}

// ---- reading ----

namespace {

/// Splits a line into words; a word that starts with '"' is a JSON string.
bool split(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted,
           std::string& why) {
    // The two lists stay parallel, one flag per word, because the unescaped word no longer shows
    // whether it was quoted. They are cleared, not made anew, so the reader can use the same two
    // for each line.
    words.clear();
    quoted.clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            // Looks for the closing quote and steps over a backslash together with the character
            // after it, so the inner quote of "a\"b" does not end the word. A backslash at the
            // very end takes j past n, which is why the test below is j >= n.
            size_t j = i + 1;
            while (j < n && line[j] != '"') j += line[j] == '\\' ? 2 : 1;
            // The comma form stores the message and then returns false; the parsing functions
            // below use it throughout.
            if (j >= n) return why = "unterminated quoted text", false;
            // Finding the closing quote does not prove the text between is valid JSON: a bad
            // escape makes parse() throw, and that becomes an ordinary error here.
            try {
                words.push_back(json::parse(line.substr(i, j - i + 1)).get<std::string>());
                quoted.push_back(true);
            } catch (const std::exception&) {
                return why = "bad quoted text", false;
            }
            i = j + 1;
            // Only a space may follow a closing quote, so "a"b is refused instead of being read as
            // two words.
            if (i < n && line[i] != ' ') return why = "text after a quoted word", false;
        } else {
            // A bare word runs to the next space and is never empty; an empty word has to be
            // written as "".
            size_t j = line.find(' ', i);
            if (j == std::string::npos) j = n;
            words.push_back(line.substr(i, j - i));
            quoted.push_back(false);
            i = j;
        }
    }
    return true;
}

bool to_float(const std::string& s, float& out) { return parse_number(s, out); }
bool to_double(const std::string& s, double& out) { return parse_number(s, out); }
// The number must fill the whole word: "12x", an empty word, a leading plus and a value too large
// for T all fail. In base 16 a "0x" prefix fails too. `out` may already have changed on failure,
// as "12x" stores 12 first.
template <class T>
bool to_int(const std::string& s, T& out, int base = 10) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

/// Reads an input line ("mouse", "key"... without "held"); false when `w` is not one.
bool parse_op(const std::vector<std::string>& w, InputOp& op, std::string& why) {
    using K = InputOp::Kind;
    const std::string& c = w[0];
    // Has to run before anything indexes the words, since the `floats` helper below does not check
    // the size itself. That is why it stands on the left of each &&.
    auto count = [&](size_t n, const char* form) {
        if (w.size() != n) return why = std::string("expected \"") + form + "\"", false;
        return true;
    };
    auto floats = [&](size_t from, std::initializer_list<float*> outs) {
        size_t i = from;
        for (float* f : outs)
            if (!to_float(w[i++], *f)) return why = "bad number \"" + w[i - 1] + "\"", false;
        return true;
    };
    auto up_down = [&](const std::string& s) {
        if (s == "down") op.down = true;
        else if (s == "up") op.down = false;
        else return why = "expected down or up, got \"" + s + "\"", false;
        return true;
    };
    if (c == "mouse") {
        op.kind = K::Mouse;
        return count(3, "mouse X Y") && floats(1, {&op.x, &op.y});
    }
    if (c == "axis") {
        op.kind = K::Axis;
        // Read before the count is checked, hence its own size test. An empty axis name passes,
        // while an empty key name is refused below.
        op.name = w.size() > 1 ? w[1] : "";
        return count(3, "axis \"<name>\" V") && floats(2, {&op.x});
    }
    if (c == "button") {
        op.kind = K::Button;
        if (!count(3, "button left|right|middle down|up")) return false;
        if (w[1] == "left") op.id = 0;
        else if (w[1] == "right") op.id = 1;
        else if (w[1] == "middle") op.id = 2;
        else return why = "unknown mouse button \"" + w[1] + "\"", false;
        return up_down(w[2]);
    }
    if (c == "key") {
        op.kind = K::Key;
        if (!count(3, "key \"<name>\" down|up")) return false;
        op.name = w[1];
        if (op.name.empty()) return why = "empty key name", false;
        return up_down(w[2]);
    }
    if (c == "touch") {
        if (!count(5, "touch ID begin|move|end X Y")) return false;
        if (!to_int(w[1], op.id)) return why = "bad touch id \"" + w[1] + "\"", false;
        if (w[2] == "begin") op.kind = K::TouchBegin;
        else if (w[2] == "move") op.kind = K::TouchMove;
        else if (w[2] == "end") op.kind = K::TouchEnd;
        else return why = "expected begin, move or end, got \"" + w[2] + "\"", false;
        return floats(3, {&op.x, &op.y});
    }
    if (c == "accel") {
        op.kind = K::Accel;
        return count(4, "accel X Y Z") && floats(1, {&op.x, &op.y, &op.z});
    }
    if (c == "capture" || c == "captured") {
        // "capture off" is also kind CaptureOn, with down false; this mirrors append_op.
        op.kind = c == "capture" ? K::CaptureOn : K::Captured;
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off"))
            return why = "expected \"" + c + " on|off\"", false;
        op.down = w[1] == "on";
        return true;
    }
    why = "unknown line \"" + c + "\"";
    return false;
}

// Holds the state of one pass over a replay's text. `pending_` collects what comes before a
// frame's closing line, and `check_` collects object changes until the hash line that ends them.
// The counters are not reset by run(), so a Reader serves one text only. It keeps references to
// the label and the Replay, which must outlive it.
class Reader {
public:
    Reader(const std::string& label, Replay& out) : label_(label), r_(out) {}

    // True means that every complete line was understood, not that the recording was finished:
    // without an "end" line, `complete` is not set and the frames read are still usable. On false
    // the Replay keeps what was read before the bad line.
    bool run(const std::string& text, std::string& error) {
        size_t pos = 0;
        bool in_body = false;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            // A cut can leave a line that still looks valid: "frame 12 0.016" cut to "frame 12
            // 0.01" would give a wrong time. The newline is the only proof that a line is whole,
            // so one without it is dropped.
            if (nl == std::string::npos) break;  // a partial last line: cut off there
            std::string line = text.substr(pos, nl - pos);
            pos = nl + 1;
            ++line_;
            // Accepts files whose lines end in CR LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line_ == 1) {
                if (line.rfind("doorgunner replay ", 0) != 0)
                    return error = label_ + ": not a doorgunner replay (its first line is not "
                                            "\"doorgunner replay " +
                                   std::to_string(kReplayFormat) + "\")",
                           false;
                int format = 0;
                // 18 is the length of "doorgunner replay " with its last space, so the rest of the
                // line must be the number alone.
                if (!to_int(line.substr(18), format) || format != kReplayFormat)
                    return error = label_ + ":1: replay format \"" + line.substr(18) +
                                   "\" is not known (this program reads format " +
                                   std::to_string(kReplayFormat) + ")",
                           false;
                continue;
            }
            if (line.empty()) continue;
            // Blank lines are skipped before this test, so they may follow the end line; nothing
            // else may.
            if (r_.complete) return fail(error, "text after the end line");
            if (!split(line, w_, quoted_, why_)) return fail(error, why_);
            // header() gets the flag by reference and sets it at "begin", so the next line goes to
            // body().
            bool ok = in_body ? body() : header(in_body);
            if (!ok) return fail(error, why_);
        }
        // Also reached by a text without a single newline, as no complete line was counted.
        if (line_ == 0) return error = label_ + ": empty file, not a replay", false;
        if (!in_body)
            return error = label_ + ": cut off inside its header (no \"begin\" line)", false;
        return true;
    }

private:
    // The reason may quote words from the file, so it goes through printable() before it joins the
    // "label:line: " prefix.
    bool fail(std::string& error, const std::string& why) {
        error = label_ + ":" + std::to_string(line_) + ": " + printable(why, 160);
        return false;
    }
    bool want(size_t n, const char* form) {
        if (w_.size() != n) return why_ = std::string("expected \"") + form + "\"", false;
        return true;
    }
    // The field's own type sets the range: a minus sign fails for an unsigned field, and too large
    // a value fails instead of wrapping.
    bool integer(const std::string& s, auto& out) {
        if (!to_int(s, out)) return why_ = "bad whole number \"" + s + "\"", false;
        return true;
    }

    bool header(bool& in_body) {
        ReplayHeader& h = r_.header;
        const std::string& c = w_[0];
        if (c == "begin") {
            if (!want(1, "begin")) return false;
            in_body = true;
            // Worked out only at "begin", as the resume clock may stand anywhere in the header.
            // The clock holds the last frame already run, so with 600 there the first frame line
            // must say 601; without a resume part it must say 1.
            expected_frame_ = h.resume.present ? h.resume.clock.frame + 1 : 1;
            return true;
        }
        // The comma turns the assignment into a true result, and && lets it happen only when the
        // word count is right.
        if (c == "version") return want(2, "version \"<text>\"") && (h.version = w_[1], true);
        if (c == "seed") return want(2, "seed N") && integer(w_[1], h.seed);
        if (c == "scene") return want(2, "scene N") && integer(w_[1], h.scene);
        if (c == "level") return want(2, "level N") && integer(w_[1], h.level);
        if (c == "platform") {
            if (!want(2, "platform desktop|editor|mobile")) return false;
            if (!parse_platform(w_[1], h.platform))
                return why_ = "unknown platform \"" + w_[1] + "\"", false;
            return true;
        }
        if (c == "size") {
            if (!want(3, "size W H") || !integer(w_[1], h.width) || !integer(w_[2], h.height))
                return false;
            if (h.width < 16 || h.height < 16 || h.width > 16384 || h.height > 16384)
                return why_ = "screen size out of range", false;
            return true;
        }
        if (c == "option") {
            // Only "1" turns the option on; another value turns it off without an error.
            if (w_.size() == 3 && w_[1] == "fps") return (h.fps = w_[2] == "1"), true;
            if (w_.size() == 3 && w_[1] == "content") return (h.content = w_[2]), true;
            return why_ = "expected \"option fps 1\" or \"option content \"<dir>\"\"", false;
        }
        if (c == "pref") {
            // A key given twice keeps its last value.
            if (!want(3, "pref \"<key>\" <value>")) return false;
            // A quoted value is text; a bare one a whole number.
            if (quoted_[2]) h.prefs[w_[1]] = w_[2];
            else {
                int v = 0;
                if (!integer(w_[2], v)) return false;
                h.prefs[w_[1]] = v;
            }
            return true;
        }
        if (c == "resume") return resume();
        if (c == "held") {
            // parse_op reads the first word it is given, so at least one must follow "held".
            if (w_.size() < 2) return why_ = "expected \"held <input line>\"", false;
            std::vector<std::string> rest(w_.begin() + 1, w_.end());
            InputOp op;
            if (!parse_op(rest, op, why_)) return false;
            h.held.push_back(op);
            return true;
        }
        why_ = "unknown header line \"" + c + "\"";
        return false;
    }

    bool resume() {
        ReplayResume& r = r_.header.resume;
        // Any resume line, whatever its kind, marks the replay as starting from a noted state,
        // which changes the first frame number expected at "begin".
        r.present = true;
        const std::string what = w_.size() > 1 ? w_[1] : "";
        if (what == "scene") return want(3, "resume scene N") && integer(w_[2], r.scene);
        if (what == "clock") {
            // Seven words: "resume", "clock" and five values. The frame number, the fourth value,
            // is read apart as a whole number because a double cannot hold every 64-bit count
            // exactly.
            if (!want(7, "resume clock C R P N S")) return false;
            if (!to_double(w_[2], r.clock.clock) || !to_double(w_[3], r.clock.real_clock) ||
                !to_double(w_[4], r.clock.fixed_accum) || !to_float(w_[6], r.clock.time_scale))
                return why_ = "bad number in the clock", false;
            return integer(w_[5], r.clock.frame);
        }
        if (what == "random") return want(3, "resume random \"<state>\"") && (r.random = w_[2], true);
        if (what == "static") {
            if (!want(4, "resume static \"<name>\" \"<value>\"")) return false;
            r.statics.emplace_back(w_[2], w_[3]);
            return true;
        }
        why_ = "unknown resume line \"" + what + "\"";
        return false;
    }

    // Input, focus and screen lines go to the frame that closes next; "state", "new" and "gone"
    // lines belong to the hash line after them, which goes to the frame closed last. The expected
    // order is therefore input, closing line, changes, hash.
    bool body() {
        const std::string& c = w_[0];
        if (c == "frame") {
            float dt = 0;
            uint64_t n = 0;
            if (!want(3, "frame N DT") || !integer(w_[1], n)) return false;
            // Written as !(dt >= 0) so that NaN, for which the comparison is false, is refused
            // along with negative times.
            if (!to_float(w_[2], dt) || !(dt >= 0))
                return why_ = "bad frame time \"" + w_[2] + "\"", false;
            // Numbers must run without a gap or a repeat, so a lost or doubled piece of the file
            // shows up at the first frame after it.
            if (n != expected_frame_)
                return why_ = "frame " + std::to_string(n) + " where frame " +
                              std::to_string(expected_frame_) + " was due",
                       false;
            ++expected_frame_;
            pending_.stepped = true;
            pending_.number = n;
            pending_.dt = dt;
            close_frame();
            return true;
        }
        if (c == "idle") {
            if (!want(1, "idle")) return false;
            pending_.stepped = false;
            // An idle frame has no number of its own: it takes that of the last stepped frame and
            // does not advance the count. After frame 12 it carries 12, and the next frame line
            // must still say 13.
            pending_.number = expected_frame_ - 1;
            close_frame();
            return true;
        }
        if (c == "focus") {
            if (!want(2, "focus on|off") || (w_[1] != "on" && w_[1] != "off"))
                return why_ = "expected \"focus on|off\"", false;
            pending_.focus = w_[1] == "on" ? 1 : 0;
            return true;
        }
        if (c == "screen") {
            return want(3, "screen W H") && integer(w_[1], pending_.screen_w) &&
                   integer(w_[2], pending_.screen_h);
        }
        if (c == "state") {
            // The keyword and the object make two words and each field adds a name and a value, so
            // the count is even and at least 4; two changed fields give 6.
            if (w_.size() < 4 || w_.size() % 2 != 0)
                return why_ = "expected \"state \"<object>\" \"<field>\" \"<value>\" ...\"", false;
            StateDelta d;
            d.object = w_[1];
            for (size_t i = 2; i + 1 < w_.size(); i += 2) d.fields.emplace_back(w_[i], w_[i + 1]);
            check_.deltas.push_back(std::move(d));
            return true;
        }
        if (c == "new") {
            StateDelta d;
            d.kind = StateDelta::Kind::New;
            // The length is tested apart because to_int would also take fewer digits. Three words
            // are enough: an object may come with no value hashes.
            if (w_.size() < 3 || w_[2].size() != 16 || !to_int(w_[2], d.names, 16))
                return why_ = "expected \"new \"<object>\" <16 hex> <8 hex> ...\"", false;
            d.object = w_[1];
            for (size_t i = 3; i < w_.size(); ++i) {
                uint32_t v = 0;
                if (w_[i].size() != 8 || !to_int(w_[i], v, 16))
                    return why_ = "bad value hash \"" + w_[i] + "\"", false;
                d.values.push_back(v);
            }
            check_.deltas.push_back(std::move(d));
            return true;
        }
        if (c == "gone") {
            if (!want(2, "gone \"<object>\"")) return false;
            StateDelta d;
            d.kind = StateDelta::Kind::Gone;
            d.object = w_[1];
            check_.deltas.push_back(std::move(d));
            return true;
        }
        if (c == "hash") {
            uint64_t n = 0, h = 0;
            if (!want(3, "hash N <hex>") || !integer(w_[1], n)) return false;
            if (w_[2].size() != 16 || !to_int(w_[2], h, 16))
                return why_ = "bad hash \"" + w_[2] + "\"", false;
            // A check describes the state after the last stepped frame, so it must carry that
            // frame's number, one less than the number due next.
            if (n != expected_frame_ - 1)
                return why_ = "hash of frame " + std::to_string(n) + " after frame " +
                              std::to_string(expected_frame_ - 1),
                       false;
            check_.frame = n;
            check_.hash = h;
            // Before any frame the check describes the state the replay starts from. Idle frames
            // are in the list too, so a hash after a leading idle frame goes to that frame
            // instead.
            if (r_.frames.empty()) {
                r_.has_start_check = true;
                r_.start_check = std::move(check_);
            } else {
                r_.frames.back().has_check = true;
                r_.frames.back().check = std::move(check_);
            }
            // The check was moved from, so it is reset to a known empty state before the next
            // changes are collected.
            check_ = {};
            return true;
        }
        if (c == "end") {
            uint64_t n = 0;
            if (!want(2, "end N") || !integer(w_[1], n)) return false;
            // The end line must name the last stepped frame, so a file that lost frames just
            // before it is refused.
            if (n != expected_frame_ - 1)
                return why_ = "end at frame " + std::to_string(n) + " after frame " +
                              std::to_string(expected_frame_ - 1),
                       false;
            r_.complete = true;
            return true;
        }
        // Any other word is tried as an input line, so an unknown body line gets its error from
        // parse_op.
        InputOp op;
        if (!parse_op(w_, op, why_)) return false;
        pending_.ops.push_back(std::move(op));
        return true;
    }

    // Stores the frame with the line number of its closing line and starts an empty one, so input
    // never carries over into the next frame. Changes not yet ended by a hash line are dropped
    // here, so they cannot join a later frame's check.
    void close_frame() {
        pending_.line = line_;
        r_.frames.push_back(std::move(pending_));
        pending_ = {};
        check_ = {};
    }

    const std::string& label_;
    Replay& r_;
    // Counts from 1 and includes blank lines, so error messages match what an editor shows.
    int line_ = 0;
    std::vector<std::string> w_;
    std::string why_;
    std::vector<bool> quoted_;
    // The number the next frame line must carry; one less is the last stepped frame, which the
    // idle, hash and end lines rely on.
    uint64_t expected_frame_ = 1;
    ReplayFrame pending_;
    ReplayCheck check_;
};

}  // namespace

// Clears `out` first, so nothing from an earlier replay remains. After a failure it may hold a
// partly read replay, so the result has to be tested before `out` is used.
bool parse_replay(const std::string& text, const std::string& label, Replay& out,
                  std::string& error) {
    out = {};
    Reader r(label, out);
    return r.run(text, error);
}

}  // namespace dg
