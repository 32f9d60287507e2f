#pragma once
// A text of the report record that copies cheaply. A short text is held inline, as a string
// would hold it; a long one is held once and every copy shares it. A workbook can name one long
// cell text from thousands of cells, and the analysis copies a row's texts into several lists:
// shared, the text costs its bytes once however many records hold it.

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace zt {

class SharedText {
public:
    // Texts from this length on are shared rather than copied.
    static constexpr std::size_t kShareFrom = 64;

    SharedText() = default;
    SharedText(std::string_view text) { assign(text); }  // NOLINT: a text converts implicitly
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}  // NOLINT
    SharedText(const char* text) : SharedText(std::string_view(text)) {}         // NOLINT
    SharedText(std::string&& text);                                              // NOLINT
    // A text that lies in storage `owner` keeps alive; shared without a copy when long.
    SharedText(const std::shared_ptr<const void>& owner, std::string_view text);

    std::string_view view() const {
        return shared_ ? std::string_view(shared_.get(), size_) : std::string_view(inline_);
    }
    operator std::string_view() const { return view(); }  // NOLINT
    std::string str() const { return std::string(view()); }
    const char* data() const { return view().data(); }
    std::size_t size() const { return shared_ ? size_ : inline_.size(); }
    bool empty() const { return size() == 0; }
    // Whether both hold the same stored copy (not merely equal bytes).
    bool shares_storage_with(const SharedText& other) const {
        return shared_ != nullptr && shared_.get() == other.shared_.get() && size_ == other.size_;
    }

    // Against anything that reads as a text (another SharedText, a string, a literal, a view).
    template <class T>
    requires std::is_convertible_v<const T&, std::string_view>
    friend bool operator==(const SharedText& a, const T& b) {
        return a.view() == std::string_view(b);
    }
    template <class T>
    requires std::is_convertible_v<const T&, std::string_view>
    friend std::strong_ordering operator<=>(const SharedText& a, const T& b) {
        return a.view() <=> std::string_view(b);
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) {
        return out << text.view();
    }

private:
    void assign(std::string_view text);

    std::string inline_;                  // a short text; empty when shared_ holds it
    std::shared_ptr<const char> shared_;  // a long text's first byte
    std::size_t size_ = 0;                // the long text's length
};

struct SharedTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

// Hands out the texts of one source whose equal texts lie at one address (the cells of a sheet
// grid that name one shared string, say): a long text is copied the first time it is met and
// shared from then on, so that naming it from every row costs nothing more.
class SharedTextSource {
public:
    SharedText get(std::string_view text);

private:
    std::unordered_map<const char*, SharedText> long_texts_;
};

}  // namespace zt
