#pragma once
// A one-pass compact JSON writer straight into a byte buffer, with the report's exact number
// layout. No document tree: callers write keys and values in the order they want them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zt {

// f64 as JSON: null when not finite; otherwise the shortest digits that read back as the same
// double, always with a decimal point or an exponent. Plain notation for decimal exponents -5 to
// 15 (1500.0, 0.1, 0.00001234, -0.0), else d[.ddd]e±x (1e+16, 1e-7, 5e-324).
void json_append_f64(std::string& out, double value);

// A JSON string. `"` and `\` escaped, \b \t \n \f \r, other controls as \u00xx, everything else
// as is. Invalid UTF-8 is replaced by U+FFFD, one per maximal ill-formed subpart (the Unicode
// recommendation), so the output is always valid UTF-8.
void json_append_string(std::string& out, std::string_view text);
// The bytes json_append_string appends for `text`, quotes included, without writing them.
std::size_t json_string_size(std::string_view text);

void json_append_u64(std::string& out, std::uint64_t value);
void json_append_i64(std::string& out, std::int64_t value);

// Tracks the commas between members and elements; nesting is the caller's business.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // A member's key and colon; the next call writes its value. `name` must need no escaping.
    void key(std::string_view name) {
        separate();
        out_.push_back('"');
        out_.append(name);
        out_.append("\":");
        need_comma_ = false;
    }

    void value_f64(double value) {
        separate();
        json_append_f64(out_, value);
    }
    void value_u64(std::uint64_t value) {
        separate();
        json_append_u64(out_, value);
    }
    void value_i64(std::int64_t value) {
        separate();
        json_append_i64(out_, value);
    }
    void value_bool(bool value) {
        separate();
        out_.append(value ? "true" : "false");
    }
    void value_null() {
        separate();
        out_.append("null");
    }
    void value_string(std::string_view text) {
        separate();
        json_append_string(out_, text);
    }
    void value_string(const std::string& text) { value_string(std::string_view(text)); }
    void value_string(const char* text) { value_string(std::string_view(text)); }
    void value_string(const std::optional<std::string>& text) {
        if (text) {
            value_string(std::string_view(*text));
        } else {
            value_null();
        }
    }
    void value_i64(const std::optional<std::int64_t>& value) {
        if (value) {
            value_i64(*value);
        } else {
            value_null();
        }
    }

    // Before writing a nested value by other means (e.g. a record's own writer).
    void element() { separate(); }

    std::string& buffer() { return out_; }

private:
    void separate() {
        if (need_comma_) out_.push_back(',');
        need_comma_ = true;
    }
    void open(char c) {
        separate();
        out_.push_back(c);
        need_comma_ = false;
    }
    void close(char c) {
        out_.push_back(c);
        need_comma_ = true;
    }

    std::string& out_;
    bool need_comma_ = false;
};

}  // namespace zt
