// Character references: the named list, the numeric forms, and everything that must stay as written.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "design-core/html/entities.h"

namespace {

using design_core::html::decode_entities;

struct Case {
    friend void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << '"'; }
    std::string input;
    std::string expected;
};

class DecodeEntities : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeEntities, Decodes) {
    EXPECT_EQ(decode_entities(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeEntities,
    ::testing::Values(
        Case{"a &amp; b", "a & b"}, Case{"&lt;p&gt;", "<p>"}, Case{"no references", "no references"},
        // Names match with exact case and need their ";" right after the name.
        Case{"&AMP;", "&AMP;"}, Case{"&amp", "&amp"}, Case{"&amp x;", "&amp x;"}, Case{"&ampx;", "&ampx;"},
        Case{"&#65;", "A"}, Case{"&#x41;", "A"}, Case{"&#X41;", "A"}, Case{"&#0065;", "A"}, Case{"&#+65;", "A"},
        Case{"&#x+41;", "A"}, Case{"&#xfF;", "\xC3\xBF"},
        Case{"&#-65;", "&#-65;"}, Case{"&#;", "&#;"}, Case{"&#x;", "&#x;"}, Case{"&#xZZ;", "&#xZZ;"},
        Case{"&#+;", "&#+;"}, Case{"&#1a;", "&#1a;"}, Case{"&#4294967296;", "&#4294967296;"},
        Case{"&#x110000;", "&#x110000;"}, Case{"&#xD800;", "&#xD800;"}, Case{"&#xDFFF;", "&#xDFFF;"},
        Case{"&#x10FFFF;", "\xF4\x8F\xBF\xBF"}, Case{"&#0;", std::string(1, '\0')},
        // An empty name: the first "&" stays, the second starts a reference.
        Case{"&&amp;", "&&"}, Case{"&;", "&;"}, Case{"&", "&"}, Case{"x&", "x&"},
        Case{"&nbsp;", "\xC2\xA0"}, Case{"&hellip;", "\xE2\x80\xA6"}, Case{"&check;&pound;", "\xE2\x9C\x93\xC2\xA3"},
        Case{"&quot;&apos;&times;&deg;", "\"'\xC3\x97\xC2\xB0"},
        // At most 11 bytes of name: 12 stay as written even when the number is valid.
        Case{"&#0000000065;", "A"}, Case{"&#00000000065;", "&#00000000065;"},
        // Unicode white space ends a name, multi-byte too (U+00A0, U+3000).
        Case{"&amp\xC2\xA0;", "&amp\xC2\xA0;"}, Case{"&amp\xE3\x80\x80;", "&amp\xE3\x80\x80;"},
        Case{"&amp\t;&amp;", "&amp\t;&"},
        // Unknown names stay and so does what follows them; multi-byte text beside references is kept.
        Case{"&unknown;&lt;", "&unknown;<"}, Case{"\xC3\xA9&amp;\xC3\xA9", "\xC3\xA9&\xC3\xA9"},
        Case{"&\xC3\xA9;", "&\xC3\xA9;"}, Case{"&#x41;&#x42;&#x43", "AB&#x43"}));

}  // namespace
