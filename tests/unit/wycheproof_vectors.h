// Reads Wycheproof's ECDSA P1363 verification vectors (JSON) and runs them through the platform's
// signature check. Shared by the GoogleTest on Linux and the console check of the Windows build.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/crypto.h"

namespace wycheproof {

// Just enough JSON for the vector file: objects, arrays, strings, numbers, literals.
struct Value {
    // A default-made Value is already a JSON null, so the parser's null branch only has to step
    // over the word.
    enum Kind { null, boolean, number, string, array, object } kind = null;
    // Literals keep "true" or "false" here as well. For null, arrays and objects it stays empty,
    // so reading the text of the wrong kind yields an empty string, not an error.
    std::string text;  // string value, or the number's digits
    std::vector<Value> items;
    std::map<std::string, Value> members;

    // Throws on a missing name or a value that is not an object, so chained lookups stop at the
    // first wrong level. The reference points into this value and lives only as long as it does.
    const Value& operator[](const std::string& name) const {
        auto it = members.find(name);
        if (kind != object || it == members.end()) throw std::runtime_error("missing member " + name);
        return it->second;
    }
};

// Recursive descent over one cursor, i_, which each method leaves just past what it consumed.
class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}
    Value document() {
        Value v = value();
        space();
        if (i_ != s_.size()) fail("trailing text");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) {
        throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(i_));
    }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // Skips white space even when the character does not match; only a match is consumed, so
    // callers can probe for one token and then try another.
    bool take(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail("unexpected character");
    }
    // Returns the decoded text without its quotes. Unescaped bytes are copied as they are, so
    // UTF-8 in the file passes through unchanged.
    std::string string_body() {
        expect('"');
        std::string out;
        while (true) {
            if (i_ >= s_.size()) fail("unterminated string");
            char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i_ >= s_.size()) fail("bad escape");
            char e = s_[i_++];
            switch (e) {
                case 'n':
                    out.push_back('\n');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'u': {
                    if (i_ + 4 > s_.size()) fail("bad escape");
                    unsigned cp = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
                    i_ += 4;
                    if (cp < 0x80) {
                        out.push_back(static_cast<char>(cp));
                    } else if (cp < 0x800) {
                        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                    } else {
                        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                    }
                    break;
                }
                default:
                    // Quote, backslash and slash stand for themselves after a backslash.
                    out.push_back(e);
            }
        }
    }
    // The first character after white space picks the kind; arrays and objects call back here for
    // their elements.
    Value value() {
        space();
        if (i_ >= s_.size()) fail("unexpected end");
        Value v;
        char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.kind = Value::object;
            // The empty object is settled first because the loop below demands a name on every
            // pass.
            if (take('}')) return v;
            do {
                space();
                std::string name = string_body();
                expect(':');
                // A repeated name overwrites the earlier value.
                v.members[name] = value();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++i_;
            v.kind = Value::array;
            if (take(']')) return v;
            do v.items.push_back(value());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.kind = Value::string;
            v.text = string_body();
        } else if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 5, "false") == 0) {
            // The comparisons stop at the end of the text, so a cut-off "tru" matches no literal
            // and ends in the number branch, which rejects it.
            v.kind = Value::boolean;
            v.text = s_[i_] == 't' ? "true" : "false";
            i_ += v.text.size();
        } else if (s_.compare(i_, 4, "null") == 0) {
            i_ += 4;
        } else {
            v.kind = Value::number;
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                                      s_[i_] == '+' || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
                v.text.push_back(s_[i_++]);
            // Nothing collected means the character starts no JSON value; without this check it
            // would pass as an empty number.
            if (v.text.empty()) fail("unexpected character");
        }
        return v;
    }

    // Held by reference, so the text must outlive the parser.
    const std::string& s_;
    std::size_t i_ = 0;
};

inline std::vector<std::uint8_t> from_hex(const std::string& hex) {
    // Without this, "abc" would quietly decode as 0xAB 0x0C. An empty string is fine and gives no
    // bytes.
    if (hex.size() % 2) throw std::runtime_error("odd hex length");
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

struct Case {
    int id = 0;
    std::string comment;
    std::vector<std::uint8_t> key;  // X then Y
    std::vector<std::uint8_t> msg;
    std::vector<std::uint8_t> sig;
    bool valid = false;
};

// Flattens the groups into one list in file order, copying each group's key into its cases. Any
// malformed entry throws, so no partial list is returned.
inline std::vector<Case> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    const Value doc = Parser(text).document();
    std::vector<Case> cases;
    for (const Value& group : doc["testGroups"].items) {
        std::vector<std::uint8_t> point = from_hex(group["publicKey"]["uncompressed"].text);
        // One 0x04 marker plus 32 bytes each for X and Y makes 65. The size is tested first so
        // that point[0] is never read from an empty vector.
        if (point.size() != 65 || point[0] != 0x04)
            throw std::runtime_error("key is not an uncompressed point");
        std::vector<std::uint8_t> key(point.begin() + 1, point.end());
        for (const Value& t : group["tests"].items) {
            Case c;
            c.id = std::stoi(t["tcId"].text);
            c.comment = t["comment"].text;
            c.key = key;
            c.msg = from_hex(t["msg"].text);
            c.sig = from_hex(t["sig"].text);
            const std::string& result = t["result"].text;
            // A third kind of result stops the load; otherwise it would count as invalid below.
            if (result != "valid" && result != "invalid")
                throw std::runtime_error("unexpected result " + result);
            c.valid = result == "valid";
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

// What the check says about a case. A signature that is not 64 bytes long can never reach the
// platform call (an update file's signature is always its last 64 bytes), so it counts as refused.
inline bool accepted(const Case& c) {
    // The verify call gets bare pointers without lengths, so the size has to be settled here; load
    // already guarantees 64 key bytes.
    if (c.sig.size() != 64) return false;
    const brantelo::platform::Digest d = brantelo::platform::sha256(c.msg.data(), c.msg.size());
    return brantelo::platform::ecdsa_p256_verify(c.key.data(), d, c.sig.data());
}

}  // namespace wycheproof
