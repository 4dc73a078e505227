#include "sync/ident.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tf {
namespace {

const std::string kUuid = "6d3257db-1c39-45e9-915d-8e8b6c155926";
const std::string kUpper = "6D3257DB-1C39-45E9-915D-8E8B6C155926";

// Every kind of text a state holds, and those a step away from each kind: each must come back
// exactly as it went in, and be equal only to itself.
const std::vector<std::string> kTexts = {
    "",
    "a",
    "05__27",
    std::string("nul\0inside", 10),
    std::string(23, 'x'),  // the longest held in place
    std::string(24, 'x'),
    kUuid,
    kUuid + ".ics",
    kUuid + ".vcf",
    kUuid + "1234567",   // the longest tail after a UUID
    kUuid + "12345678",  // one more: on the heap
    kUpper,
    kUpper + ".ICS",
    "6d3257db-1c39-45e9-915d-8e8b6c155927.ics",  // UUIDs a digit apart, and after a tail
    "6d3257db-1c39-45e9-915d-8e8b6c155926.icsx",
    "7d3257db-1c39-45e9-915d-8e8b6c155926",
    "6D3257DB-1C39-45E9-915D-8E8B6C155927",
    "6d3257db-1c39-45e9-915d-8E8B6C155926",  // both cases: on the heap
    "00000000-0000-0000-0000-000000000000",  // no letter at all
    "6d3257db-1c39-45e9-915d+8e8b6c155926",  // a dash not a dash
    "6d3257db-1c39-45e9-915d-8e8b6c15592g",  // a digit not a digit
    "6d3257db1c3945e9915d8e8b6c155926abcd",  // 36 characters, no dashes
    "{6d3257db-1c39-45e9-915d-8e8b6c155926}",
    std::string(200, 'u'),
};

TEST(Ident, GivesBackEveryTextAsItWasAndIsEqualOnlyToTheSameText) {
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    const Ident ident(text);
    EXPECT_EQ(ident.spelled().view(), text);
    EXPECT_EQ(ident.str(), text);
    EXPECT_EQ(ident.size(), text.size());
    EXPECT_EQ(ident.empty(), text.empty());
    for (const std::string& other : kTexts) {
      EXPECT_EQ(ident == Ident(other), text == other) << other;
      EXPECT_EQ(ident <=> Ident(other), text <=> other) << other;
    }
  }
}

TEST(Ident, CopiesMovesAndSwapsKeepTheirTexts) {
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    Ident a(text);
    const Ident copy = a;
    Ident moved = std::move(a);
    EXPECT_TRUE(a.empty());  // NOLINT: a moved-from Ident is the empty text
    EXPECT_EQ(copy, text);
    EXPECT_EQ(moved, text);
    Ident b(kUuid + ".ics");
    b.swap(moved);
    EXPECT_EQ(b, text);
    EXPECT_EQ(moved, kUuid + ".ics");
    moved = copy;  // over an Ident of another kind
    EXPECT_EQ(moved, text);
    moved = Ident(std::string(300, 'h'));
    EXPECT_EQ(moved.size(), 300u);
  }
}

}  // namespace
}  // namespace tf
