#pragma once
// A text of the report record that copies cheaply. A short text is held inline; a long one is
// held once and every copy shares it. A workbook can name one long
// cell text from thousands of cells, and the analysis copies a row's texts into several lists:
// shared, the text costs its bytes once however many records hold it.

#include <atomic>
#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace zt {

class SharedText {
public:
    // Texts from this length on are shared rather than held inline.
    static constexpr std::size_t kShareFrom = 23;

    SharedText() noexcept { set_small(0); }
    SharedText(std::string_view text) { assign(text); }  // NOLINT: a text converts implicitly
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}  // NOLINT
    SharedText(const char* text) : SharedText(std::string_view(text)) {}         // NOLINT
    SharedText(const SharedText& other) noexcept : bytes_(other.bytes_) { retain(); }
    SharedText(SharedText&& other) noexcept : bytes_(other.bytes_) { other.set_small(0); }
    SharedText& operator=(const SharedText& other) noexcept {
        SharedText copy(other);
        swap(copy);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        SharedText taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~SharedText() { release(); }

    std::string_view view() const {
        if (is_long()) return {bytes_.long_text.block->bytes, bytes_.long_text.size};
        return {bytes_.small, static_cast<std::size_t>(bytes_.small[kSmallSize])};
    }
    operator std::string_view() const { return view(); }  // NOLINT
    std::string str() const { return std::string(view()); }
    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }
    // Whether both hold the same stored copy (not merely equal bytes).
    bool shares_storage_with(const SharedText& other) const {
        return is_long() && other.is_long() &&
               bytes_.long_text.block == other.bytes_.long_text.block;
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
    // A long text and the count of the texts that hold it.
    struct Block {
        std::atomic<std::size_t> holders;
        char bytes[1];
    };
    static constexpr std::size_t kSmallSize = 23;  // the last byte: the length, or kLong
    static constexpr char kLong = static_cast<char>(0x7f);

    bool is_long() const { return bytes_.small[kSmallSize] == kLong; }
    void set_small(std::size_t size) { bytes_.small[kSmallSize] = static_cast<char>(size); }
    void assign(std::string_view text);
    void retain() {
        if (is_long()) bytes_.long_text.block->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release();
    void swap(SharedText& other) noexcept { std::swap(bytes_, other.bytes_); }

    // 24 bytes: a short text inline with its length in the last byte, or a long text's block.
    union Bytes {
        char small[kSmallSize + 1];
        struct {
            Block* block;
            std::size_t size;
        } long_text;
    } bytes_{};  // zeroed whole, so no byte of it is ever read unset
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
