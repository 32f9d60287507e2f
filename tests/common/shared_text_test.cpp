/*
 * Tests SharedText and SharedTextSource. A SharedText copy shares one stored copy of a text of at
 * least kShareFrom bytes, while shorter texts are copied inline. SharedTextSource hands out a
 * shared copy for a repeated request with the same address and length. Equal bytes at another
 * address, or a shorter span of the same address, get a copy of their own.
 */
#include "common/shared_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zt::SharedText;

TEST(SharedText, LongTextsAreSharedByCopiesShortOnesHeldInline) {
    // A length of exactly kShareFrom is the shortest that is shared, and one byte fewer is held
    // inline, so these two texts sit on either side of the threshold.
    const std::string long_text(SharedText::kShareFrom, 'x');
    const std::string short_text(SharedText::kShareFrom - 1, 'x');
    const SharedText a(long_text);
    const SharedText b = a;  // NOLINT: the copy is the point
    EXPECT_TRUE(b.shares_storage_with(a));
    // Even a long text is copied into the SharedText's own storage, not pointed at in the
    // argument.
    EXPECT_NE(a.data(), long_text.data());
    EXPECT_EQ(b, long_text);
    const SharedText s(short_text);
    const SharedText t = s;  // NOLINT
    EXPECT_FALSE(t.shares_storage_with(s));
    EXPECT_EQ(t, short_text);
    EXPECT_TRUE(SharedText().empty());
    EXPECT_TRUE(SharedText(std::string_view()).empty());  // a null view
    // The comparison is byte-wise lexicographic, so 'a' against 'b' decides it before length does.
    EXPECT_LT(SharedText("ab"), "b");
    EXPECT_EQ(SharedText(std::string(long_text)).view(), long_text);
}

// Cells that name one stored text get one copy; a different text at another address its own.
TEST(SharedText, SourceCopiesEachStoredTextOnce) {
    const std::string stored(100, '\\');
    const std::string equal_elsewhere = stored;
    zt::SharedTextSource source;
    const SharedText first = source.get(stored);
    const SharedText again = source.get(stored);
    const SharedText other = source.get(equal_elsewhere);
    // This has the same start address as stored but 80 bytes instead of 100, and it still gets its
    // own copy.
    const SharedText shorter = source.get(std::string_view(stored).substr(0, 80));
    EXPECT_TRUE(again.shares_storage_with(first));
    EXPECT_FALSE(other.shares_storage_with(first));
    EXPECT_FALSE(shorter.shares_storage_with(first));
    EXPECT_EQ(first, stored);
    EXPECT_EQ(other, stored);
    EXPECT_EQ(shorter, std::string(80, '\\'));
    EXPECT_EQ(source.get("short"), "short");
}

}  // namespace
