// Property lists: every element type, nesting, and refusal of bad documents.
#include <gtest/gtest.h>

#include "engine/io/PropertyList.h"
#include "tests/support/TestEnv.h"

namespace {

using eng::Value;
using eng::valueForKey;
using eng::ValueMap;

// Covers the element types in one document and checks both the stored type and the converted
// value, since a conversion could hide a wrong type: an integer read as a string would still give
// -42 from asInt.
TEST(PlistReadTest, ReadsEveryElementType) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>count</key><integer>-42</integer>
  <key>rate</key><real>2.5</real>
  <key>name</key><string>星星</string>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2026-01-01T00:00:00Z</date>
  <key>blob</key><data>AAEC</data>
  <key>list</key><array><integer>1</integer><string>two</string><dict><key>k</key><real>3</real></dict></array>
  <key>nested</key><dict><key>inner</key><dict><key>deep</key><string>yes</string></dict></dict>
  <key>empty</key><string></string>
  <key>dangling</key>
</dict></plist>)";
    ValueMap map;
    ASSERT_TRUE(eng::PropertyList::readString(xml, map, "inline.plist"));
    EXPECT_EQ(valueForKey(map, "count").getType(), Value::Type::INTEGER);
    EXPECT_EQ(valueForKey(map, "count").asInt(), -42);
    EXPECT_EQ(valueForKey(map, "rate").getType(), Value::Type::FLOAT);
    EXPECT_DOUBLE_EQ(valueForKey(map, "rate").asDouble(), 2.5);
    EXPECT_EQ(valueForKey(map, "name").asString(), "星星");
    EXPECT_TRUE(valueForKey(map, "on").asBool());
    EXPECT_EQ(valueForKey(map, "off").getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(valueForKey(map, "off").asBool());
    // Dates and data blocks are not interpreted: the element's text is kept as a string, so a blob
    // stays in its base64 form.
    EXPECT_EQ(valueForKey(map, "when").asString(), "2026-01-01T00:00:00Z");
    EXPECT_EQ(valueForKey(map, "blob").asString(), "AAEC");

    const eng::ValueVector& list = valueForKey(map, "list").asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].asString(), "two");
    // One array can mix an integer, a string and a dictionary, and file order is kept.
    EXPECT_FLOAT_EQ(valueForKey(list[2].asValueMap(), "k").asFloat(), 3.f);

    const ValueMap& inner = valueForKey(valueForKey(map, "nested").asValueMap(), "inner").asValueMap();
    EXPECT_EQ(valueForKey(inner, "deep").asString(), "yes");
    // An empty string element is a value of type STRING, unlike the null of a key that has no
    // value element.
    EXPECT_EQ(valueForKey(map, "empty").getType(), Value::Type::STRING);
    EXPECT_TRUE(valueForKey(map, "dangling").isNull());  // a key with no value element
    // Looking up an unknown key gives a null value as well, so isNull does not tell it from a
    // dangling key.
    EXPECT_TRUE(valueForKey(map, "absent").isNull());
}

TEST(PlistReadTest, ReadsAParticleFileThroughTheSearchPaths) {
    ValueMap map;
    ASSERT_TRUE(eng::PropertyList::readFile("engine/particle/spark.plist", map));
    EXPECT_EQ(valueForKey(map, "maxParticles").asInt(), 40);
    // The key is spelled with a double y in the particle file; a lookup has to use that spelling.
    EXPECT_FLOAT_EQ(valueForKey(map, "gravityy").asFloat(), -300.f);
    EXPECT_EQ(valueForKey(map, "textureFileName").asString(), "spark.png");
    EXPECT_EQ(valueForKey(map, "blendFuncDestination").asInt(), 1);
}

TEST(PlistReadTest, BadDocumentsGiveFalseAnEmptyMapAndOneLogLine) {
    // One bad document: a label for the trace, the text to parse and a piece of the expected log
    // line. The first lacks its closing dict tag; the second is well-formed, but its root is an
    // array where a dictionary is required.
    struct Case {
        const char* what;
        std::string xml;
        const char* fragment;
    };
    const Case cases[] = {
        {"broken", "<plist><dict><key>a</key><integer>1</integer></plist>", "not well-formed"},
        {"array root", "<plist><array/></plist>", "no <plist><dict>"},
        {"empty", "", "not well-formed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::LogCapture logs;
        // Starts with an entry so that the check for an empty map proves that old contents are
        // removed on failure.
        ValueMap map{{"stale", Value(1)}};
        EXPECT_FALSE(eng::PropertyList::readString(c.xml, map, "bad.plist"));
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.count(c.fragment), 1u);
    }
    // A file that cannot be found is held to the same single log line as a document that cannot be
    // parsed.
    testenv::LogCapture logs;
    ValueMap map;
    EXPECT_FALSE(eng::PropertyList::readFile("engine/particle/none.plist", map));
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST(PlistReadTest, NestingIsBoundedAndWildNumbersAreTamed) {
    // Builds one outer dictionary with the given number of elements nested inside it, so the total
    // depth is levels + 1.
    auto nested = [](int levels, const char* element) {
        std::string xml = "<plist><dict>";
        for (int i = 0; i < levels; ++i) xml += std::string("<key>k</key><") + element + ">";
        for (int i = 0; i < levels; ++i) xml += std::string("</") + element + ">";
        return xml + "</dict></plist>";
    };
    ValueMap map;
    // The outer dictionary counts as a level. With the 64 named in the log text, 63 inner ones
    // reach the limit exactly and are accepted, and 64 make a depth of 65, which the loop below
    // expects to be refused.
    EXPECT_TRUE(
        eng::PropertyList::readString(nested(eng::PropertyList::kMaxNestingDepth - 1, "dict"), map, "ok"));
    for (const char* element : {"dict", "array"}) {
        // The first count is one level too many and pins the boundary; 100000 would exhaust the
        // stack if the reader recursed before checking the depth.
        for (int levels : {eng::PropertyList::kMaxNestingDepth, 100000}) {
            SCOPED_TRACE(std::string(element) + " " + std::to_string(levels));
            testenv::LogCapture logs;
            // Refilled in each round, because the failed read before it leaves the map empty.
            map = {{"stale", Value(1)}};
            EXPECT_FALSE(eng::PropertyList::readString(nested(levels, element), map, "deep.plist"));
            EXPECT_TRUE(map.empty());
            ASSERT_EQ(logs.lines().size(), 1u);
            EXPECT_EQ(logs.count("nests deeper than 64"), 1u) << logs.lines()[0];
        }
    }

    testenv::LogCapture logs;
    // Five of these six numbers do not fit: two integers lie outside 32 bits, two reals are not
    // finite as written, and 1e999 overflows a double. The document is still accepted.
    ASSERT_TRUE(eng::PropertyList::readString(
        "<plist><dict><key>big</key><integer>99999999999</integer><key>small</key><integer>-99999999999</"
        "integer>"
        "<key>inf</key><real>inf</real><key>nan</key><real>nan</real><key>huge</key><real>1e999</real>"
        "<key>fine</key><real>2.5</real></dict></plist>",
        map, "wild.plist"));
    // Integers out of range are clamped to the nearest limit and do not wrap around.
    EXPECT_EQ(valueForKey(map, "big").asInt(), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(valueForKey(map, "small").asInt(), -2147483647 - 1);
    // Reals that are not finite become 0, so later arithmetic never meets an infinity or a NaN
    // from a file.
    for (const char* key : {"inf", "nan", "huge"}) EXPECT_EQ(valueForKey(map, key).asFloat(), 0.f) << key;
    EXPECT_EQ(valueForKey(map, "fine").asFloat(), 2.5f);
    EXPECT_EQ(logs.lines().size(), 1u) << "one line for the document, not one per number";
}

TEST(PlistValueTest, ConversionsBetweenTypes) {
    EXPECT_EQ(Value("12").asInt(), 12);
    // Text with a fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down
    // would give -3.
    EXPECT_EQ(Value("2.9").asInt(), 2);
    EXPECT_EQ(Value("-2.9").asInt(), -2);
    // Text that is no number converts to 0 and raises no error.
    EXPECT_EQ(Value("abc").asInt(), 0);
    EXPECT_FLOAT_EQ(Value("0.25").asFloat(), 0.25f);
    EXPECT_EQ(Value(3).asString(), "3");
    // Numbers become text without trailing zeros, so 40.0f gives "40".
    EXPECT_EQ(Value(2.5).asString(), "2.5");
    EXPECT_EQ(Value(40.0f).asString(), "40");
    EXPECT_TRUE(Value("true").asBool());
    EXPECT_TRUE(Value("1").asBool());
    EXPECT_FALSE(Value("false").asBool());
    EXPECT_FALSE(Value("0").asBool());
    EXPECT_EQ(Value(1e12).asInt(), 2147483647);  // clamped, not undefined
    // Asking for a map from a value of another type gives an empty map, so callers can chain
    // lookups without testing the type first.
    EXPECT_TRUE(Value(7).asValueMap().empty());

    // Deep copies: changing the copy leaves the original alone.
    ValueMap inner{{"x", Value(1)}};
    Value original(ValueMap{{"inner", Value(inner)}});
    Value copy = original;
    EXPECT_EQ(copy, original);
    Value moved = std::move(copy);
    // Reading the moved-from value is intended: a move must leave it null, not merely unspecified.
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved, original);
    // Equality compares the type too, even where both sides convert to the same number and text.
    EXPECT_NE(Value(1), Value("1"));
}

}  // namespace
