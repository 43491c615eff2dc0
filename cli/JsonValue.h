// A JSON value as the production log's readers need one: parsed whole from a
// line (strict JSON, depth bounded), numbers kept as their text as well, so a
// serial number of 20 digits loses nothing to a double.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class JsonValue {
public:
    enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };

    // The value the whole text holds; false with the reason (and where).
    static bool Parse(const std::string& text, JsonValue& value, std::string& error);

    Kind Type() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    // The member of that name; a null value when there is none (or this is no object).
    const JsonValue& operator[](const std::string& name) const;
    const std::vector<JsonValue>& Items() const { return items_; }
    // A string's text (UTF-8; \\u00XX escapes as their code points), a number's digits.
    const std::string& Text() const { return text_; }
    double Number() const;
    // A number that is a whole one from 0 to 2^64-1; nullopt otherwise.
    std::optional<uint64_t> Unsigned() const;

private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    std::string text_;
    std::vector<JsonValue> items_;
    std::map<std::string, JsonValue> members_;
};
