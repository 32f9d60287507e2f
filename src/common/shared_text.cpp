#include "common/shared_text.hpp"

#include <cstring>

namespace zt {

SharedText::SharedText(std::string&& text) {
    if (text.size() < kShareFrom) {
        inline_ = std::move(text);
        return;
    }
    auto owned = std::make_shared<const std::string>(std::move(text));
    size_ = owned->size();
    shared_ = std::shared_ptr<const char>(owned, owned->data());
}

SharedText::SharedText(const std::shared_ptr<const void>& owner, std::string_view text) {
    if (text.size() < kShareFrom || owner == nullptr) {
        assign(text);
        return;
    }
    size_ = text.size();
    shared_ = std::shared_ptr<const char>(owner, text.data());
}

void SharedText::assign(std::string_view text) {
    if (text.size() < kShareFrom) {
        inline_.assign(text);
        return;
    }
    std::shared_ptr<char[]> bytes(new char[text.size()]);
    std::memcpy(bytes.get(), text.data(), text.size());
    size_ = text.size();
    shared_ = std::shared_ptr<const char>(bytes, bytes.get());
}

SharedText SharedTextSource::get(std::string_view text) {
    if (text.size() < SharedText::kShareFrom) return SharedText(text);
    auto [it, added] = long_texts_.try_emplace(text.data());
    if (added) {
        it->second = SharedText(text);
    } else if (it->second.size() != text.size()) {
        return SharedText(text);  // a different text starting at the same byte
    }
    return it->second;
}

}  // namespace zt
