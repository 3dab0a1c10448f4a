/*
 * Looks up embedded files by their full relative path and compares the bytes, telling an empty
 * file from a missing one.
 */
#include <gtest/gtest.h>

#include "embedded/core_test_assets.h"

namespace {

TEST(EmbeddedAssets, KeepExactBytesAndAreFoundByPath) {
    EXPECT_EQ(embedded::core_test_assets("crlf.txt"), std::string_view("line one\r\nline two\r\n"));
    // The explicit length keeps the leading NUL from ending the view at once.
    EXPECT_EQ(embedded::core_test_assets("nested/bytes.bin"), std::string_view("\x00\x01\xff\xfe", 4));
    EXPECT_EQ(embedded::core_test_assets("empty.txt"), std::string_view());
    EXPECT_EQ(embedded::core_test_assets("missing.txt"), std::nullopt);
    EXPECT_EQ(embedded::core_test_assets("crlf"), std::nullopt);
    EXPECT_EQ(embedded::core_test_assets_all().size(), 3u);
}

}  // namespace
