/*
 * Checks that a literal text points at the caller's own bytes, while a text made from a
 * std::string copies them and then shares that one copy between SharedText objects.
 */
#include "core/shared_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedText, LiteralsAndHeapCopiesShareTheirBytes) {
    static constexpr std::string_view hello = "hello";
    const core::SharedText literal = core::SharedText::literal(hello);
    EXPECT_TRUE(literal.is_literal());
    // Equal addresses, not just equal characters, show that nothing was copied.
    EXPECT_EQ(literal.data(), hello.data());

    std::string source = "héllo";
    const core::SharedText heap(source);
    source[0] = 'X';  // the shared text took its own copy
    EXPECT_FALSE(heap.is_literal());
    EXPECT_EQ(heap, std::string_view("héllo"));

    const core::SharedText copy = heap;  // copying copies the reference, not the bytes
    EXPECT_EQ(copy.data(), heap.data());
    core::SharedText moved = std::move(const_cast<core::SharedText&>(copy));
    EXPECT_EQ(moved.view(), "héllo");
}

TEST(SharedText, DefaultIsEmpty) {
    const core::SharedText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.size(), 0u);
}

}  // namespace
