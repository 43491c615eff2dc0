// A small strict JSON reader.
#include "cli/JsonValue.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

// Checks and decodes one JSON text in a single pass by recursive descent: Document calls Value,
// which picks a reader by the first character, and Array and Object call Value again for their
// contents. The readers share at_, the next byte to read, which never passes the text's end. A
// reader that fails returns false and its callers stop at once, leaving the value partly filled.
// JsonValue::Parse is the way in; the accessors then read the finished tree and answer a missing
// member or a wrong kind with a null, zero or empty result instead of an error.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : text_(text) {}

    bool Document(JsonValue& value, std::string& error)
    {
        bool ok = Value(value, 0);
        Space();
        // Blanks may follow the value, but nothing else: "1 2" fails with at_ at 2, reported as
        // byte 3 since the message counts from 1.
        if (ok && at_ != text_.size())
            ok = Fail("text after the value");
        if (!ok)
            error = error_ + " at byte " + std::to_string(at_ + 1);
        return ok;
    }

private:
    // Bounds the recursion, and so the stack a hostile or broken line can use. The outermost value
    // has depth 0, so 65 nested empty arrays pass, while a number inside the innermost has depth
    // 65 and is refused.
    static constexpr int DeepestNesting = 64;

    // Keeps the first reason only. The innermost reader fails first and knows most; callers may
    // then call Fail with a broader text without hiding it.
    bool Fail(const char* what)
    {
        if (error_.empty())
            error_ = what;
        return false;
    }
    void Space()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool Word(const char* word)
    {
        std::string expected = word;
        // compare stops at the text's end, so a cut "tru" simply differs. What follows the word is
        // left to the caller to judge.
        if (text_.compare(at_, expected.size(), expected) != 0)
            return Fail("not a JSON value");
        at_ += expected.size();
        return true;
    }

    bool Value(JsonValue& value, int depth)
    {
        Space();
        if (depth > DeepestNesting)
            return Fail("nested too deep");
        if (at_ >= text_.size())
            return Fail("the text ends before a value");
        char c = text_[at_];
        if (c == '{')
            return Object(value, depth);
        if (c == '[')
            return Array(value, depth);
        if (c == '"') {
            value.kind_ = JsonValue::Kind::String;
            return String(value.text_);
        }
        if (c == 't' || c == 'f') {
            value.kind_ = JsonValue::Kind::Bool;
            value.bool_ = c == 't';
            return Word(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value.kind_ = JsonValue::Kind::Null;
            return Word("null");
        }
        // Any other character ends up here too, and Number refuses it as no JSON value.
        return Number(value);
    }

    bool Number(JsonValue& value)
    {
        size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        size_t digits = at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
            ++at_;
        // At least one digit is needed, and a leading zero must stand alone: "0" and "-0.5" pass,
        // "-" and "01" do not.
        if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1))
            return Fail("not a JSON value");
        if (at_ < text_.size() && text_[at_] == '.') {
            size_t fraction = ++at_;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
                ++at_;
            if (at_ == fraction)
                return Fail("a number without digits after its point");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
                ++at_;
            size_t exponent = at_;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
                ++at_;
            if (at_ == exponent)
                return Fail("a number without digits in its exponent");
        }
        value.kind_ = JsonValue::Kind::Number;
        // The text is kept as written, sign and exponent included; conversion waits until Number
        // or Unsigned is called.
        value.text_ = text_.substr(start, at_ - start);
        return true;
    }

    // Writes a code point as one to four bytes, the lead byte telling the length and each further
    // byte carrying six bits. E9h gives C3 A9: C0h | 3, then 80h | 29h. Surrogates must be joined
    // or refused before this call.
    static void Utf8(uint32_t code, std::string& out)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool Hex4(uint32_t& code)
    {
        // Checked once for all four digits, so the loop below can read without a test of its own.
        if (at_ + 4 > text_.size())
            return Fail("a \\u escape cut short");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[at_++];
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                    : -1;
            if (digit < 0)
                return Fail("a \\u escape with a bad digit");
            code = code << 4 | static_cast<uint32_t>(digit);
        }
        return true;
    }

    // Called with at_ on the character after the backslash; String has made sure there is one.
    bool Escape(std::string& out)
    {
        char c = text_[at_++];
        switch (c) {
        case '"':
        case '\\':
        case '/': out += c; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return Fail("an unknown escape in a string");
        }
        uint32_t code = 0;
        if (!Hex4(code))
            return false;
        if (code >= 0xD800 && code <= 0xDBFF && text_.compare(at_, 2, "\\u") == 0) {
            at_ += 2;
            uint32_t low = 0;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return Fail("a lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            return Fail("a lone surrogate");
        }
        Utf8(code, out);
        return true;
    }

    // Appends to out and expects at_ on the opening quote. Bytes from 80h up are copied unchanged,
    // without a check that they form valid UTF-8.
    bool String(std::string& out)
    {
        ++at_; // the opening quote
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            // Strict JSON wants line breaks and tabs inside a string written as escapes.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("a control character in a string");
            ++at_;
            if (c != '\\')
                out += c;
            else if (at_ >= text_.size() || !Escape(out))
                return Fail("a string cut short");
        }
        return Fail("a string without its closing quote");
    }

    bool Array(JsonValue& value, int depth)
    {
        value.kind_ = JsonValue::Kind::Array;
        ++at_;
        Space();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            value.items_.emplace_back();
            // The reference to the last item holds during the call, since the nested parse adds to
            // that item's own list and not to this one. After a comma a value must follow, so
            // "[1,]" fails here.
            if (!Value(value.items_.back(), depth + 1))
                return false;
            Space();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return true;
            }
            return Fail("an array without ',' or ']'");
        }
    }

    bool Object(JsonValue& value, int depth)
    {
        value.kind_ = JsonValue::Kind::Object;
        ++at_;
        Space();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            Space();
            std::string name;
            // Also refuses a comma before the closing brace, because a name has to come next. If
            // String failed, its own reason stands.
            if (at_ >= text_.size() || text_[at_] != '"' || !String(name))
                return Fail("an object member without its name");
            Space();
            if (at_ >= text_.size() || text_[at_] != ':')
                return Fail("an object member without ':'");
            ++at_;
            if (!Value(value.members_[name], depth + 1))
                return false;
            Space();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return true;
            }
            return Fail("an object without ',' or '}'");
        }
    }

    const std::string& text_;
    size_t at_ = 0;
    std::string error_;
};

bool JsonValue::Parse(const std::string& text, JsonValue& value, std::string& error)
{
    // Clears what an earlier parse left, since the readers append to the strings and lists they
    // find.
    value = JsonValue();
    return JsonParser(text).Document(value, error);
}

const JsonValue& JsonValue::operator[](const std::string& name) const
{
    // One shared null value that lives as long as the program, so the reference stays valid and
    // lookups can be chained through missing members.
    static const JsonValue none;
    auto found = members_.find(name);
    return found == members_.end() ? none : found->second;
}

double JsonValue::Number() const
{
    // The kind is tested because strings keep their content in text_ too: a quoted "12" gives 0,
    // not 12.
    return kind_ == Kind::Number ? std::strtod(text_.c_str(), nullptr) : 0;
}

std::optional<uint64_t> JsonValue::Unsigned() const
{
    // Digits only, so -5, 1.0 and 1e3 are refused even where their value would be whole.
    if (kind_ != Kind::Number || text_.empty() || text_.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // strtoull leaves errno alone on success, so an old ERANGE would look like an overflow.
    // 18446744073709551615 passes; one more gives nullopt.
    errno = 0;
    unsigned long long value = std::strtoull(text_.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    return value;
}
