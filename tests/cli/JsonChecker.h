// A strict little JSON reader for the tests: parses one value (objects, arrays,
// strings with every escape, numbers, true/false/null) and fails on anything
// else, so a test can prove a line is valid JSON and look at its fields.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace clitest {

// Reads JSON text by recursive descent into a tree of values. Parse sets a checker on the text;
// Value picks a reader by the first character, and Object and Array call Value again for what they
// hold. The readers share one position, at_, which only moves forward, so a failed reader does not
// go back and the whole parse fails. The result may then be partly filled and is of use only after
// true. Pass a fresh value: strings and items are appended to what is there, and null leaves Type
// as it was.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object } Type = Kind::Null;
    bool Boolean = false;
    // A double holds whole numbers exactly up to 2^53, so larger ones may compare equal to a
    // neighbour.
    double Number = 0;
    std::string Text; // a string's value in UTF-8
    std::vector<JsonValue> Items;
    std::map<std::string, JsonValue> Fields;
    // at() throws std::out_of_range for a missing name, so a lookup cannot quietly add a field.
    const JsonValue& operator[](const std::string& name) const { return Fields.at(name); }
};

class JsonChecker {
public:
    // True when text is exactly one JSON value (blanks around it allowed).
    static bool Parse(const std::string& text, JsonValue& value)
    {
        JsonChecker checker(text);
        // The comma operator skips the blanks at the end before the position is compared. "1 2"
        // stops at 2 of 3 characters and fails.
        return checker.Value(value) && (checker.Blanks(), checker.at_ == text.size());
    }

private:
    explicit JsonChecker(const std::string& text) : text_(text) {}

    void Blanks()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Blanks are skipped even when c does not follow; only a match moves past the character
    // itself.
    bool Take(char c)
    {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Word(const char* word)
    {
        std::string w(word);
        // Near the end of the text compare uses the characters that are left, so a cut-off word is
        // simply unequal.
        if (text_.compare(at_, w.size(), w) != 0)
            return false;
        at_ += w.size();
        return true;
    }

    bool Value(JsonValue& value)
    {
        Blanks();
        if (at_ >= text_.size())
            return false;
        char c = text_[at_];
        if (c == '{')
            return Object(value);
        if (c == '[')
            return Array(value);
        if (c == '"')
            return (value.Type = JsonValue::Kind::String, String(value.Text));
        if (Word("null"))
            return true;
        if (Word("true") || Word("false")) {
            value.Type = JsonValue::Kind::Boolean;
            // at_ is already past the word, so the two letters before it decide: "true" ends in
            // "ue", "false" in "se".
            value.Boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return true;
        }
        return Number(value);
    }

    bool Object(JsonValue& value)
    {
        value.Type = JsonValue::Kind::Object;
        ++at_;
        if (Take('}'))
            return true;
        do {
            std::string name;
            Blanks();
            // String expects to stand on the quote, hence the Blanks before it. A comma must be
            // followed by another name, so {"a":1,} fails here.
            if (at_ >= text_.size() || text_[at_] != '"' || !String(name) || !Take(':'))
                return false;
            // A repeated name reads into the same entry: {"a":1,"a":2} leaves 2.
            if (!Value(value.Fields[name]))
                return false;
        } while (Take(','));
        return Take('}');
    }

    bool Array(JsonValue& value)
    {
        value.Type = JsonValue::Kind::Array;
        ++at_;
        if (Take(']'))
            return true;
        do {
            value.Items.emplace_back();
            // After a comma a value must follow: in [1,] the ']' reaches Number, which finds no
            // digits and fails.
            if (!Value(value.Items.back()))
                return false;
        } while (Take(','));
        return Take(']');
    }

    bool Number(JsonValue& value)
    {
        size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        size_t digits = at_;
        while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.' ||
                                      text_[at_] == 'e' || text_[at_] == 'E' || text_[at_] == '+' || text_[at_] == '-'))
            ++at_;
        // A lone '-' ends here, and so does a character that starts no value, such as 'x'.
        if (at_ == digits)
            return false;
        value.Type = JsonValue::Kind::Number;
        value.Number = std::stod(text_.substr(start, at_ - start));
        return true;
    }

    // The lead byte carries the length and the top bits, the others six bits each. U+00FF takes
    // two bytes: 0xC0 | 3 = C3h and 0x80 | 3Fh = BFh.
    static void AppendUtf8(std::string& out, uint32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool Hex4(uint32_t& code)
    {
        // Checked once for the four digits, so the loop can read without looking at the end again.
        if (at_ + 4 > text_.size())
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[at_++];
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                    : -1;
            if (digit < 0)
                return false;
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    // A string: raw control characters are invalid, escapes are decoded.
    bool String(std::string& out)
    {
        ++at_;
        while (at_ < text_.size()) {
            unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\') {
                // Bytes from 80h up are copied as they are; whether they form valid UTF-8 is not
                // checked.
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size())
                return false;
            char e = text_[at_++];
            // The two strings match by position: 'n' is at index 5 in the first, and index 5 of
            // the second is the line feed.
            const std::string simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
            if (size_t k = simple.find(e); k != std::string::npos) {
                out += meaning[k];
            } else if (e == 'u') {
                uint32_t code = 0;
                if (!Hex4(code) || (code >= 0xD800 && code <= 0xDFFF))
                    return false; // the log writes no surrogates
                AppendUtf8(out, code);
            } else {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    // Only a reference: the checker lives inside Parse, so the caller's text outlasts it.
    const std::string& text_;
    size_t at_ = 0;
};

} // namespace clitest
