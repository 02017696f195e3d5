/*
 * Pins the JSON reader, printer and accessors, mostly through tables that set an input beside the
 * result wanted. Text goes into parse_json, and the test compares either the error's message and
 * position or the value printed back with to_text. Later tests take parsed or hand-built values
 * through lookups, typed conversions and the wrapping of an error in a path. The last one covers
 * the quoting and display forms that error texts are built from. Each test makes its own values,
 * so no order between them matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/display.hpp"
#include "host/json.hpp"
#include "host/stack.hpp"
#include "host/sys.hpp"

using namespace zyl;

namespace {

// Folds success and failure into one string, so a row that unexpectedly fails to parse shows its
// error in the comparison instead of reading a value that isn't there.
std::string parsed_text(const std::string& in) {
    auto r = parse_json(in);
    return r ? r->to_text() : "error: " + r.error().to_str();
}

// A count of zero or less gives an empty text.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(JsonParse, Errors) {
    struct Case {
        std::string text;
        const char* message;
        int64_t at;
    } cases[] = {
        {"", "unexpected end of input", 0},
        {"   ", "unexpected end of input", 3},
        {"[", "unexpected end of input", 1},
        {"01", "extra data after value", 1},
        {"-01", "extra data after value", 2},
        {"trueX", "extra data after value", 4},
        {"[01]", "unexpected character '1'", 2},
        {"-", "invalid number", 1},
        {"[-]", "invalid number", 2},
        {"1.", "invalid number", 2},
        {"1e", "invalid number", 2},
        {"1.5e+", "invalid number", 5},
        {".5", "unexpected character '.'", 0},
        {"+1", "unexpected character '+'", 0},
        {"1e999", "number out of range", 0},
        {"[-1e400]", "number out of range", 1},
        {"[1,]", "trailing comma", 2},
        {"[1,}", "trailing comma", 2},
        {"{\"a\":1, }", "trailing comma", 6},
        {"[1 2]", "unexpected character '2'", 3},
        {"{\"a\" 1}", "expected ':' after object key", 5},
        {"{\"a\"", "unexpected end of input", 4},
        {"{1:2}", "unexpected character '1'", 1},
        {"{\"a\":}", "unexpected character '}'", 5},
        {"{\"a\":1 \"b\":2}", "unexpected character '\"'", 7},
        {"tru", "unexpected character 't'", 0},
        {"nul", "unexpected character 'n'", 0},
        {"é", "unexpected character 'é'", 0},
        {"\"ab", "unterminated string", 0},
        {"[\"a\nb\"]", "unterminated string", 1},
        {"\"ab\\", "unterminated string", 0},
        {"\"a\tb\"", "control character in string", 2},
        {"\"\\x\"", "invalid escape '\\x'", 1},
        {"\"\\u12\"", "invalid unicode escape", 1},
        {"\"\\u00zz\"", "invalid unicode escape", 1},
        {"\"\\udc00\"", "unpaired surrogate escape", 1},
        {"\"\\ud83d\"", "unpaired surrogate escape", 1},
        {"\"\\ud83dx\"", "unpaired surrogate escape", 1},
        {"\"\\ud83d\\u0041\"", "unpaired surrogate escape", 1},
        {"\"\\ud83d\\u12\"", "invalid unicode escape", 7},
        {"[\"é\",x]", "unexpected character 'x'", 5},  // positions count code points
    };
    for (const auto& c : cases) {
        auto r = parse_json(c.text);
        // Stops at the first text that parses, because the checks below read the error, which only
        // a failed result holds.
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().message, c.message) << c.text;
        EXPECT_EQ(r.error().at, c.at) << c.text;
    }
}

// Exactly JSON_MAX_DEPTH containers parse, and one more fails at the bracket that opens it. With
// `[` that is offset max. Each `{"a":` is five characters, so there it is max * 5. `[{"a":` opens
// two containers in six characters, so max / 2 repeats fill the limit and the next `[` is the one
// refused, which holds for an even limit.
void nesting_depth() {
    int max = JSON_MAX_DEPTH;
    EXPECT_TRUE(parse_json(repeat("[", max) + repeat("]", max)).ok());
    struct Case {
        std::string text;
        int64_t at;
    } cases[] = {
        {repeat("[", max + 1), max},
        {repeat("{\"a\":", max + 1), int64_t(max) * 5},
        {repeat("[{\"a\":", max / 2 + 1), int64_t(max / 2) * 6},  // at the first container too many
        {repeat("[", 200000), max},
    };
    for (const auto& c : cases) {
        auto r = parse_json(c.text);
        ASSERT_FALSE(r.ok());
        // The unclosed texts would also be errors at their end, so the message shows that the
        // depth check came first.
        EXPECT_EQ(r.error().message, "nesting too deep");
        EXPECT_EQ(r.error().at, c.at);
    }
}

// So deep a text needs more than the main thread's stack.
TEST(JsonParse, NestingDepth) { stack::run_big([] { nesting_depth(); return 0; }); }

TEST(JsonParse, ValuesPrintBack) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {" {\"a\" : [1, 2.5, true, false, null],\r\n\t\"b\": {}} ", "{\"a\":[1,2.5,true,false,null],\"b\":{}}"},
        {"[]", "[]"},
        {"-0", "0"},
        {"1E2", "100"},
        {"999999999999999", "999999999999999"},
        {"1e15", "1000000000000000.0"},
        {"-1.5e-7", "-1.5e-07"},
        {"1e-999", "0"},
        {"\"\\u00e9\"", "\"é\""},
        {"\"\\ud83d\\ude00\"", "\"😀\""},
        {"\"\\u0000\"", "\"\\u0000\""},
        {"\"\\u0001\"", "\"\\u0001\""},
        {"\"a\\/b\"", "\"a/b\""},
        {"\"\\\"\\\\\\b\\f\\n\\r\\t\"", "\"\\\"\\\\\\b\\f\\n\\r\\t\""},
        {"\"\x7f é\"", "\"\x7f é\""},
        {"{\"k\":1,\"k\":2}", "{\"k\":1,\"k\":2}"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed_text(c.in), c.out) << c.in;
    // The printer writes negative zero as `0`, so the table can't tell whether the sign was lost
    // in parsing. Reading the number itself can.
    auto neg = parse_json("-0");
    ASSERT_TRUE(neg.ok());
    EXPECT_TRUE(std::signbit(neg->n));
}

// NaN and the infinities have no JSON form and print as null. Whole numbers print without a
// fraction while their size is below 1e15; from there on the general float form takes over, so
// 999999999999999 stays bare and 1e15 gains `.0`.
TEST(JsonText, Numbers) {
    struct Case {
        double v;
        const char* want;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {-0.0, "0"},
        {3.0, "3"},
        {-2.0, "-2"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {999999999999999.0, "999999999999999"},
        {-999999999999999.0, "-999999999999999"},
        {1e15, "1000000000000000.0"},
        {1e300, "1e+300"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_num(c.v), c.want) << c.want;
}

// The input has five lines, and three documents come out: the malformed `{bad` and the blank line
// are dropped without an error, and the `\r` left before a newline does no harm.
TEST(JsonParse, Lines) {
    auto docs = parse_json_lines("1\n{bad\n[2]\r\n\n\"x\"");
    // The indexing below needs all three to be there.
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].to_text(), "1");
    EXPECT_EQ(docs[1].to_text(), "[2]");
    EXPECT_EQ(docs[2].to_text(), "\"x\"");
}

// A lookup that finds nothing gives a null pointer or an empty optional, and so does asking the
// wrong kind of value: a key of an array, an index past the end or below zero, or a string read as
// an integer.
TEST(JsonAccess, Lookups) {
    auto r = parse_json(R"({"k":1,"k":2,"s":"t","b":true,"n":null,"f":2.5,"a":[7,8],"big":1e19})");
    ASSERT_TRUE(r.ok());
    const Json& v = *r;
    EXPECT_EQ(v.get("k")->n, 1);  // the first of duplicates
    EXPECT_EQ(v.get("zz"), nullptr);
    EXPECT_EQ(v.get("a")->at(1)->n, 8);
    EXPECT_EQ(v.get("a")->at(2), nullptr);
    EXPECT_EQ(v.get("a")->at(-1), nullptr);
    EXPECT_EQ(v.get("a")->get("k"), nullptr);
    EXPECT_EQ(v.int_of("k"), 1);
    EXPECT_EQ(v.int_of("f"), std::nullopt);
    EXPECT_EQ(v.int_of("big"), std::nullopt);
    EXPECT_EQ(v.int_of("s"), std::nullopt);
    EXPECT_EQ(v.str_of("s"), "t");
    EXPECT_EQ(v.str_of("b"), std::nullopt);
    EXPECT_EQ(v.bool_of("b"), true);
    EXPECT_EQ(v.num_of("f"), 2.5);
    EXPECT_EQ(v.arr_of("a")->size(), 2u);
    EXPECT_EQ(v.text("s", "d"), "t");
    // The default stands in for a member of another type as well as for a missing one: `b` is
    // there, but it is a bool.
    EXPECT_EQ(v.text("b", "d"), "d");
    EXPECT_EQ(v.flag("b", false), true);
    EXPECT_EQ(v.flag("s", false), false);
    EXPECT_EQ(v.get("n")->tag, Json::Null);  // get gives Null, opt gives none
    EXPECT_EQ(v.opt("n"), nullptr);
    EXPECT_NE(v.opt("s"), nullptr);
    // Past 2^53 - 1 one float stands for several integers: none, as a fraction.
    EXPECT_EQ(Json::num(-9007199254740991.0).as_int(), -9007199254740991);
    // 2^53 + 1 has no double of its own and is read as 2^53, one past the largest integer
    // accepted, so none comes back instead of a neighbour.
    EXPECT_EQ(parse_json("9007199254740993")->as_int(), std::nullopt);
    // -2^63 would fit an int64_t exactly, yet it is refused, since the bound is 2^53 - 1 on both
    // sides.
    EXPECT_EQ(Json::num(-9223372036854775808.0).as_int(), std::nullopt);
    EXPECT_EQ(Json::num(std::nan("")).as_int(), std::nullopt);
}

// Setting a key that occurs twice changes the first and leaves the second, in step with get, which
// reads the first. A new key goes at the end.
TEST(JsonAccess, Set) {
    Json o = *parse_json(R"({"a":1,"b":2,"a":3})");
    o.set("a", Json::str("x"));
    o.set("c", Json::boolean(false));
    EXPECT_EQ(o.to_text(), R"({"a":"x","b":2,"a":3,"c":false})");
    // Setting a key on a value that isn't an object turns it into one, and the number it held is
    // gone.
    Json n = Json::num(1);
    n.set("k", Json::null());
    EXPECT_EQ(n.to_text(), R"({"k":null})");
}

TEST(JsonAccess, NeedForms) {
    Json obj = Json::obj();
    // Generic because the json_need functions return results of different types. The -1 in the
    // texts is the position of an error that comes from a value and not from a place in a text.
    auto msg = [](auto r) { return r ? std::string("ok") : r.error().message + " @" + std::to_string(r.error().at); };
    EXPECT_EQ(msg(json_need(obj, "name")), "missing name @-1");
    EXPECT_EQ(msg(json_need_str(Json::num(1))), "expected a string, found number @-1");
    EXPECT_EQ(msg(json_need_num(Json::str("1"))), "expected a number, found string @-1");
    // For a whole number the message shows the value found, not just its type, since 2.5 is
    // already a number.
    EXPECT_EQ(msg(json_need_int(Json::num(2.5))), "expected a whole number, found 2.5 @-1");
    EXPECT_EQ(msg(json_need_int(Json::str("a"))), "expected a whole number, found \"a\" @-1");
    // 1e17 has no fraction, so it fails on size alone and gets the longer message that names the
    // range.
    EXPECT_EQ(msg(json_need_int(Json::num(1e17))),
              "expected a whole number that a JSON number holds exactly (within ±9007199254740991), found 1e+17 @-1");
    EXPECT_EQ(msg(json_need_bool(Json::null())), "expected a bool, found null @-1");
    EXPECT_EQ(msg(json_need_arr(obj)), "expected an array, found object @-1");
    EXPECT_EQ(msg(json_need_obj(Json::arr())), "expected an object, found array @-1");
    EXPECT_EQ(msg(json_need_bool(Json::boolean(false))), "ok");
    EXPECT_EQ(*json_need_int(Json::num(-4)), -4);
}

// A variant is written either as a bare string or as an object whose `kind` holds the name; other
// members are ignored. A `kind` of the wrong type is reported under its own path, as `kind:
// expected a string, found number`.
TEST(JsonAccess, VariantName) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {R"("Leaf")", "Leaf"},
        {R"({"kind":"Node","x":1})", "Node"},
        {R"({})", "error: missing kind"},
        {R"({"kind":1})", "error: kind: expected a string, found number"},
        {R"(5)", "error: expected a variant name or an object with `kind`, found number"},
        {R"([])", "error: expected a variant name or an object with `kind`, found array"},
    };
    for (const auto& c : cases) {
        auto r = json_variant_name(*parse_json(c.in));
        EXPECT_EQ(r ? *r : "error: " + r.error().message, c.want) << c.in;
    }
}

TEST(JsonErrors, Under) {
    struct Case {
        const char* message;
        const char* part;
        const char* want;
    } cases[] = {
        {"missing kind", "[2]", "missing [2].kind"},
        {"missing [2].kind", "items", "missing items[2].kind"},
        {"expected a string, found number", "name", "name: expected a string, found number"},
        {"name: expected a string, found number", "[0]", "[0].name: expected a string, found number"},
        {"name: expected a string, found number", "list", "list.name: expected a string, found number"},
        {"bad key: x", "f", "f: bad key: x"},
        {"no colon here", "[1]", "[1]: no colon here"},
    };
    for (const auto& c : cases) {
        JsonError e = JsonError{7, c.message}.under(c.part);
        EXPECT_EQ(e.message, c.want) << c.message;
        // Wrapping changes the message only; the position in the text must survive it.
        EXPECT_EQ(e.at, 7);
    }
    // An index joins straight on, a name with a dot.
    EXPECT_EQ(json_path("a", "[1]"), "a[1]");
    EXPECT_EQ(json_path("a", "b"), "a.b");
}

TEST(Display, Texts) {
    struct Case {
        std::string in;
        std::string want;
    } cases[] = {
        {"", "\"\""},
        {"a\"b\\c\nd", "\"a\\\"b\\\\c\\nd\""},
        {"\t\r", "\"\\t\\r\""},
        {std::string("x\0y", 3), "\"x\\0y\""},
        {"\x01", "\"\\u{1}\""},
        {"\x1f", "\"\\u{1f}\""},
        {"\x7f", "\"\\u{7f}\""},
        {"\xc2\x85", "\"\\u{85}\""},
        {"\xc2\xa0", "\"\xc2\xa0\""},
        {"é😀", "\"é😀\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quote_display(c.in), c.want) << c.want;
    EXPECT_EQ((JsonError{-1, ""}).to_str(), "JsonError(at: -1, message: \"\")");
    EXPECT_EQ((JsonError{3, "say \"hi\"\n"}).to_str(), "JsonError(at: 3, message: \"say \\\"hi\\\"\\n\")");
    // display_text puts field values in as given, so a caller quotes strings first; the bool goes
    // in bare.
    EXPECT_EQ(display_text("attachcli.SendError", {{"message", quote_display("m")}, {"connected", bool_text(false)}}),
              "attachcli.SendError(message: \"m\", connected: false)");
    EXPECT_EQ((fs::IoError{"no/such", fs::IoKind::NotFound}).to_str(),
              "fs.IoError(path: \"no/such\", kind: fs.IoKind.NotFound)");
}
