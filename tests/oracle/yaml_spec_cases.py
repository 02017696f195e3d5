#!/usr/bin/env python3
# Writes tests/cases/run/std/std_yaml_rules.zyl and its expected output: YAML
# texts grouped by the rule they exercise, each with the value yaml.parse (or
# yaml.parse_all, for streams) must give or the line and column where it must
# refuse the text, written by hand from YAML 1.2's productions and examples.
# The program compares every case itself and prints one line per group, and
# a line for each case that disagrees. An error may also name a fragment its
# message must hold (the tag it refuses, the reason a key can't be held).
import os
from zyl_text import lit, num, quote, SHOW, write_seeds

class E:
    def __init__(self, line, col, frag=""):
        self.line, self.col, self.frag = line, col, frag

NOT_KEY = "can't be a key"
NOT_READ = "is not read"
INF, NAN = float("inf"), float("nan")

GROUPS = [
    ("double-quoted scalars", "one", [
        ("escapes", '"\\0\\a\\b\\t\\\t\\n\\v\\f\\r\\e\\ \\"\\/\\\\\\N\\_\\L\\P"',
         "\0\a\b\t\t\n\v\f\r\x1b \"/\\\x85\xa0\u2028\u2029"),
        ("hex escapes", '"\\x41\\u00e9\\U0001F600\\x7f"', "A\u00e9\U0001F600\x7f"),
        ("folding", '"folded \nto a space,\t\n \nto a line feed, or \t\\\n \\ \tnon-content"',
         "folded to a space,\nto a line feed, or \t \tnon-content"),
        ("leading and trailing blanks", '" 1st non-empty\n\n 2nd non-empty \n\t3rd non-empty "',
         " 1st non-empty\n2nd non-empty 3rd non-empty "),
        ("escaped blanks before a break", 'a: "x\\t  \n  y\\ \n  z"', {"a": "x\t y  z"}),
        ("escaped breaks", '"a\\\n   b\\\n\n  c"', "ab\nc"),
        ("empty lines", '"a\n\n\n  b"', "a\n\nb"),
        ("a line of blanks is empty", '"a\n  \t \n b"', "a\nb"),
        ("blanks before the closing quote", '"a  " # c', "a  "),
        ("keys", '"a b": c\n"": d\n"\\u0041": e', {"a b": "c", "": "d", "A": "e"}),
        ("continuation one past the key", 'k:\n  "a\n b"\n', {"k": "a b"}),
        ("continuation in a sequence", '- "a\n b"\n', ["a b"]),
        ("continuation at the key's indentation", 'k:\n  "a\nb"\n', E(3, 1)),
        ("continuation of a nested key", 'a:\n  b: "x\n  y"\n', E(3, 3)),
        ("unknown escape", '"\\c"', E(1, 2)),
        ("short hex escape", '"\\x4g"', E(1, 2)),
        ("no closing quote", '"abc\n', E(1, 1)),
        ("backslash at the end of the text", '"a\\', E(1, 1)),
        ("document marker inside", '"a\n---\nb"', E(2, 1)),
        ("text after the closing quote", '"a"b', E(1, 4)),
        ("comment without a blank before", '"a"#c', E(1, 4)),
        ("implicit key over two lines", '"a\nb": c', E(2, 3)),
    ]),
    ("single-quoted scalars", "one", [
        ("doubled quote", "'it''s'", "it's"),
        ("folding", "' 1st non-empty\n\n 2nd non-empty \n\t3rd non-empty '", " 1st non-empty\n2nd non-empty 3rd non-empty "),
        ("backslash is text", "'a\\nb\\'", "a\\nb\\"),
        ("empty", "a: ''", {"a": ""}),
        ("doubled quote before a break", "'a''\n  b'", "a' b"),
        ("no closing quote", "'a", E(1, 1)),
    ]),
    ("plain scalars", "one", [
        ("indicators inside", "- ::vector\n- \": - ()\"\n- Up, up, and away!\n- -123\n- http://example.com/foo#bar\n"
         "- [ ::vector,\n  \": - ()\",\n  \"Up, up and away!\",\n  -123,\n  http://example.com/foo#bar ]\n",
         ["::vector", ": - ()", "Up, up, and away!", -123, "http://example.com/foo#bar",
          ["::vector", ": - ()", "Up, up and away!", -123, "http://example.com/foo#bar"]]),
        ("folding over lines", "1st non-empty\n\n 2nd non-empty \n\t3rd non-empty\n", "1st non-empty\n2nd non-empty 3rd non-empty"),
        ("indicators not followed by a blank", "a: x-y ?z :w\nb: c#d e #f\na:b: g\nhttp://x: y\n",
         {"a": "x-y ?z :w", "b": "c#d e", "a:b": "g", "http://x": "y"}),
        ("continued value", "a: b\n  c\n\n  d\ne: f\n", {"a": "b c\nd", "e": "f"}),
        ("dash continuations", "- a\n - b\n", ["a - b"]),
        ("dash continuation in a nested sequence", "a:\n - b\n  - c\n", {"a": ["b - c"]}),
        ("tab inside and after", "a\tb: c \t\n", {"a\tb": "c"}),
        ("quotes inside", "a: b 'c' \"d\"\n", {"a": "b 'c' \"d\""}),
        ("markers inside are text", "---a\n", "---a"),
        ("dots continue a line", "a\n...x\n", "a ...x"),
        ("implicit key over two lines", "a\nb: c\n", E(2, 2)),
        ("comment between lines", "a: b\n# c\n  d\n", E(3, 3)),
        ("reserved indicator", "a: @b\n", E(1, 4)),
        ("backquote", "a: `b\n", E(1, 4)),
        ("percent at the start", "a: %b\n", E(1, 4)),
        ("key on a value's line", "a: b:\n", E(1, 4)),
        ("keys that start with a colon", "::\n:a: b\n", {":": None, ":a": "b"}),
    ]),
    ("block scalars", "one", [
        ("headers", "- | # Empty header\n literal\n- >1 # Indentation indicator\n  folded\n- |+ # Chomping indicator\n keep\n\n"
         "- >1- # Both indicators\n  strip\n", ["literal\n", " folded\n", "keep\n\n", " strip"]),
        ("detected indentation", "- |\n detected\n- >\n \n  \n  # detected\n- |1\n  explicit\n- >\n \t\n detected\n",
         ["detected\n", "\n\n# detected\n", " explicit\n", "\t\ndetected\n"]),
        ("final break", "strip: |-\n  text\nclip: |\n  text\nkeep: |+\n  text\n", {"strip": "text", "clip": "text\n", "keep": "text\n"}),
        ("trailing lines and comments", " # Strip\n  # Comments:\nstrip: |-\n  # text\n  \n # Clip\n  # comments:\n\nclip: |\n  # text\n \n"
         " # Keep\n  # comments:\n\nkeep: |+\n  # text\n\n # Trail\n  # comments.\n",
         {"strip": "# text", "clip": "# text\n", "keep": "# text\n\n"}),
        ("empty content", "strip: >-\n\nclip: >\n\nkeep: |+\n\n", {"strip": "", "clip": "", "keep": "\n"}),
        ("literal", "|\n literal\n \ttext\n\n", "literal\n\ttext\n"),
        ("literal with blank lines", "|\n \n  \n  literal\n   \n  \n  text\n\n # Comment\n", "\n\nliteral\n \n\ntext\n"),
        ("folded", ">\n folded\n text\n\n", "folded text\n"),
        ("folded with more-indented lines", ">\n\n folded\n line\n\n next\n line\n   * bullet\n\n   * list\n   * lines\n\n last\n line\n\n# Comment\n",
         "\nfolded line\nnext line\n  * bullet\n\n  * list\n  * lines\n\nlast line\n"),
        ("more-indented and tab lines", "- >\n a\n  b\n c\n- >\n a\n\n  b\n- >\n a\n \tb\n c\n", ["a\n b\nc\n", "a\n\n b\n", "a\n\tb\nc\n"]),
        ("trailing blanks are text", "- |\n  a  \n- >\n  a \n  b\n- |\n  x\n    \n  y\n- >\n a\n   \n b\n",
         ["a  \n", "a  b\n", "x\n  \ny\n", "a\n  \nb\n"]),
        ("indicators in either order", "- |2-\n   x\n- |-2\n   x\n", [" x", " x"]),
        ("indentation indicator under a nested key", "a:\n  b: |1\n    x\n", {"a": {"b": " x\n"}}),
        ("empty before the next key", "a: |-\nb: |\nc: 1\n", {"a": "", "b": "", "c": 1}),
        ("markers indented are text", "a: |\n  ---\n  ...\n", {"a": "---\n...\n"}),
        ("ended by a document marker", "--- |\n  a\n...\n", "a\n"),
        ("indicator 0", "|0\n x\n", E(1, 2)),
        ("two chomping indicators", "|++\n x\n", E(1, 3)),
        ("text after the header", "| x\n", E(1, 3)),
        ("leading blank line with more spaces", "- |\n  \n text\n", E(2, 3)),
        ("text less indented than the first line", "- >\n  text\n text\n", E(3, 2)),
        ("text less indented than the indicator", "- |2\n text\n", E(2, 2)),
        ("later line less indented", "a: |\n    x\n  y\n", E(3, 3)),
        ("tab as indentation", "a: |\n\tx\n", E(2, 1)),
    ]),
    ("flow collections", "one", [
        ("sequences", "- [ one, two, ]\n- [three ,four]\n", [["one", "two"], ["three", "four"]]),
        ("entries over lines", "[\n\"double\n quoted\", 'single\n           quoted',\nplain\n text, [ nested ],\nsingle: pair,\n]\n",
         ["double quoted", "single quoted", "plain text", ["nested"], {"single": "pair"}]),
        ("mappings", "- { one : two , three: four , }\n- {five: six,seven : eight}\n",
         [{"one": "two", "three": "four"}, {"five": "six", "seven": "eight"}]),
        ("omitted keys and values", "{\nunquoted : \"separate\",\nhttp://foo.com,\nomitted value:,\n: omitted key,\n}\n",
         {"unquoted": "separate", "http://foo.com": None, "omitted value": None, "": "omitted key"}),
        ("adjacent values after quoted keys", "{\n\"adjacent\":value,\n\"readable\": value,\n\"empty\":\n}\n",
         {"adjacent": "value", "readable": "value", "empty": None}),
        ("JSON", '{"a":1,"b":[true,null,-2.5],"c":{"d":"e"},"f":[]}', {"a": 1, "b": [True, None, -2.5], "c": {"d": "e"}, "f": []}),
        ("pairs in sequences", "[\n[\nfoo: bar\n],\n[\n? foo\n bar : baz\n],\n[ YAML : separate ],\n[ : empty key entry ],\n[\"a\":b, \"c\" :d, e: ]\n]\n",
         [[{"foo": "bar"}], [{"foo bar": "baz"}], [{"YAML": "separate"}], [{"": "empty key entry"}], [{"a": "b"}, {"c": "d"}, {"e": None}]]),
        ("colons in plain scalars", "[a:b, c:, a :b, {a:1}, {a :b}]\n", ["a:b", {"c": None}, "a :b", {"a:1": None}, {"a :b": None}]),
        ("nodes of every kind", "- [ a, b ]\n- { a: b }\n- \"a\"\n- 'b'\n- c\n- [[], {}, [{}], {a: []}]\n",
         [["a", "b"], {"a": "b"}, "a", "b", "c", [[], {}, [{}], {"a": []}]]),
        ("properties", "[&a x, *a, !!str 1, &b [y], *b, !!str, &c , *c]\n", ["x", "x", "1", ["y"], ["y"], "", None, None]),
        ("key's colon on the next line", "- {\"foo\"\n  : bar}\n- {foo\n  : bar}\n", [{"foo": "bar"}, {"foo": "bar"}]),
        ("value on the next line", "{a:\n b, c: , d: e,}\n", {"a": "b", "c": None, "d": "e"}),
        ("comments", "[a, # x\n b # y\n ]\n", ["a", "b"]),
        ("plain over lines", "[a\n b, c]\n", ["a b", "c"]),
        ("lines indented past the key", "a: [b,\n c]\nd:\n  [e,\n   f]\n", {"a": ["b", "c"], "d": ["e", "f"]}),
        ("closing bracket at the key's indentation", "a: {\n  b: c\n}\n", E(3, 1)),
        ("document marker inside", "[\n---\n]\n", E(2, 1)),
        ("empty entry", "[a, , b]\n", E(1, 5)),
        ("lone comma", "[,]\n", E(1, 2)),
        ("extra closing bracket", "{a: b}}\n", E(1, 7)),
        ("text after the collection", "[a] b\n", E(1, 5)),
        ("two colons", "{a: b: c}\n", E(1, 6)),
        ("a key given twice among many", "{a: 0, b: 1, c: 2, d: 3, e: 4, f: 5, g: 6, h: 7, i: 8, j: 9, j: 10}\n", E(1, 62)),
        ("pair's key over two lines", "[ key\n  : value ]\n", E(1, 3)),
        ("quoted pair's key over two lines", "[ \"key\"\n  :value ]\n", E(1, 3)),
        ("plain pair's key over two lines", "[ foo\n bar: invalid ]\n", E(1, 3)),
        ("block sequence inside", "[- a]\n", E(1, 2)),
        ("mapping as a pair's key", "[ {JSON: like}:adjacent ]\n", E(1, 3, NOT_KEY)),
        ("no closing bracket", "[a, b\n", E(1, 1)),
    ]),
    ("block collections and indentation", "one", [
        ("sequence in a mapping", "block sequence:\n  - one\n  - two : three\n", {"block sequence": ["one", {"two": "three"}]}),
        ("entry kinds", "- # Empty\n- |\n block node\n- - one # Compact\n  - two # sequence\n- one: two # Compact mapping\n",
         [None, "block node\n", ["one", "two"], {"one": "two"}]),
        ("mapping in a mapping", "block mapping:\n key: value\n", {"block mapping": {"key": "value"}}),
        ("values of every kind", "plain key: in-line value\n: # Both empty\n\"quoted key\":\n- entry\n",
         {"plain key": "in-line value", "": None, "quoted key": ["entry"]}),
        ("nodes below their entry", "-\n  \"flow in block\"\n- >\n Block scalar\n- !!map # Block collection\n  foo : bar\n",
         ["flow in block", "Block scalar\n", {"foo": "bar"}]),
        ("tagged collections", "sequence: !!seq\n- entry\n- !!seq\n - nested\nmapping: !!map\n foo: bar\n",
         {"sequence": ["entry", ["nested"]], "mapping": {"foo": "bar"}}),
        ("indentation and comments", "  # Leading comment line spaces are\n   # neither content nor indentation.\n    \nNot indented:\n"
         " By one space: |\n    By four\n      spaces\n Flow style: [    # Leading spaces\n   By two,        # in flow style\n"
         "  Also by two,    # are neither\n  \tStill by two   # content nor\n    ]             # indentation.\n",
         {"Not indented": {"By one space": "By four\n  spaces\n", "Flow style": ["By two", "Also by two", "Still by two"]}}),
        ("compact nesting", "- - - a\n    - b\n  - c\n- d: 1\n  e: 2\n", [[["a", "b"], "c"], {"d": 1, "e": 2}]),
        ("sequence at its key's indentation", "a:\n- b\n- c\nd: e\n", {"a": ["b", "c"], "d": "e"}),
        ("empty entries", "a:\nb:\nc:\n-\n-\n", {"a": None, "b": None, "c": [None, None]}),
        ("comments at any indentation", "a: 1\n   # c\n# d\nb: 2\n", {"a": 1, "b": 2}),
        ("tabs that separate", "? a\n: -\tb\n  -  -\tc\n     - d\n", {"a": ["b", ["c", "d"]]}),
        ("trailing tabs", "a: b\t\nseq:\t\n - a\t\nc: d\t#X\n", {"a": "b", "seq": ["a"], "c": "d"}),
        ("a line of tabs", "a: 1\n\t\nb:\t\t2\n", {"a": 1, "b": 2}),
        ("sibling less indented", "a:\n    b: 1\n  c: 2\n", E(3, 3)),
        ("a key given twice among many", "a: 0\nb: 1\nc: 2\nd: 3\ne: 4\nf: 5\ng: 6\nh: 7\ni: 8\nj: 9\nc: 10\n", E(11, 1)),
        ("a key given twice among the first", "a: 1\nb: 2\na: 3\n", E(3, 1)),
        ("compact mapping's key more indented", "- a: 1\n   b: 2\n", E(2, 5)),
        ("mapping as an explicit key", "- sun: yellow\n- ? earth: blue\n  : moon: white\n", E(2, 3, NOT_KEY)),
        ("tab as indentation", "-\n\t- a\n", E(2, 1)),
        ("tab before a compact mapping", "-\ta: b\n", E(1, 2)),
        ("blank and tab before a key", " \ta: 1\n", E(1, 2)),
        ("sequence on its key's line", "a:\t- b\n", E(1, 4)),
    ]),
    ("anchors and aliases", "one", [
        ("override", "First occurrence: &anchor Foo\nSecond occurrence: *anchor\nOverride anchor: &anchor Bar\nReuse anchor: *anchor\n",
         {"First occurrence": "Foo", "Second occurrence": "Foo", "Override anchor": "Bar", "Reuse anchor": "Bar"}),
        ("on later keys", "a: 1\n&x b: 2\n&y c: 3\nd: *x\ne: *y\n", {"a": 1, "b": 2, "c": 3, "d": "b", "e": "c"}),
        ("names with colons", "&a: key: &a value\nfoo:\n  *a:\n", {"key": "value", "foo": "key"}),
        ("on empty nodes", "a: &x\nb: *x\nc: [&y , *y]\n", {"a": None, "b": None, "c": [None, None]}),
        ("alias as a key keeps the key's text", "- &n 0x10: a\n- *n : b\n- {*n : c}\n", [{"0x10": "a"}, {"0x10": "b"}, {"0x10": "c"}]),
        ("on a collection below its key", "a: &x !!seq\n- b\nc: *x\nd: &m\n  e: f\ng: *m\n",
         {"a": ["b"], "c": ["b"], "d": {"e": "f"}, "g": {"e": "f"}}),
        ("on block scalars and flow keys", "a: &x |\n  t\nb: *x\nc: {&k d: e, f: *k}\n", {"a": "t\n", "b": "t\n", "c": {"d": "e", "f": "d"}}),
        ("on a mapping's first key, not the mapping", "- &a a: b\n- *a\n", [{"a": "b"}, "a"]),
        ("alias before its anchor", "a: *b\nb: &b x\n", E(1, 4)),
        ("alias inside its own anchor", "&m\na: 1\nb: *m\n", E(3, 4)),
        ("text after an alias", "x: &b 1\na: *b c\n", E(2, 7)),
        ("tag on an alias", "- &a x\n- !!str *a\n", E(2, 9)),
        ("anchor before a block entry", "&x - a\n", E(1, 4)),
    ]),
    ("empty keys and values", "one", [
        ("empty key", ":\n", {"": None}),
        ("in a sequence", "- :\n- : a\n", [{"": None}, {"": "a"}]),
        ("after a key", "a:\n: b\n", {"a": None, "": "b"}),
        ("in flow", "- {: }\n- [: ]\n", [{"": None}, [{"": None}]]),
        ("given twice", ": a\n: b\n", E(2, 1)),
    ]),
    ("tags", "one", [
        ("core tags", "- !!int 0o17\n- !!int 0x1f\n- !!float 3\n- !!bool True\n- !!null NULL\n- !!str ~\n- !<tag:yaml.org,2002:int> 5\n- ! 12\n- ! 'a'\n",
         [15, 31, 3, True, None, "~", 5, "12", "a"]),
        ("non-specific tag on collections", "- ! {a: b}\n- ! [c]\n", [{"a": "b"}, ["c"]]),
        ("on empty nodes", "a: !!str # c\nb: 1\nc: [!!str, !!null]\n", {"a": "", "b": 1, "c": ["", None]}),
        ("on keys", "!!str 1: a\n? !!str 2\n: b\n", {"1": "a", "2": "b"}),
        ("declared handle", "%TAG !yaml! tag:yaml.org,2002:\n---\n!yaml!str a\n", "a"),
        ("plain text on a mapping tag", "!!str\na: b\n", E(1, 1)),
        ("sign on a hexadecimal int", "!!int -0x1\n", E(1, 7)),
        ("a float as an int", "!!int 1.5\n", E(1, 7)),
        ("local tag", "a: !foo b\n", E(1, 4, "the tag !foo " + NOT_READ)),
        ("verbatim local tag", "!<!foo> a\n", E(1, 1, "!<!foo> " + NOT_READ)),
        ("other global tags", "- !!binary aGk=\n", E(1, 3, "!!binary " + NOT_READ)),
        ("set", "!!set {a, b}\n", E(1, 1, "!!set " + NOT_READ)),
        ("tag of a declared handle", "%TAG !e! tag:example.com,2000:\n---\n!e!foo a\n", E(3, 1, "!e!foo " + NOT_READ)),
    ]),
    ("explicit keys", "one", [
        ("block keys", "? explicit key # Empty value\n? |\n  block key\n: - one # Explicit compact\n  - two # block value\n",
         {"explicit key": None, "block key\n": ["one", "two"]}),
        ("beside implicit keys", "? a\n: b\nc: d\n?\n: e\n", {"a": "b", "c": "d", "": "e"}),
        ("alone", "?\n", {"": None}),
        ("over lines", "? a\n  b\n: c\n? \"d\n  e\"\n: f\n", {"a b": "c", "d e": "f"}),
        ("nested", "a:\n  ? b\n  : c\n: d\n", {"a": {"b": "c"}, "": "d"}),
        ("properties", "? &k a\n: b\nc: *k\n? !!str 1\n: 2\n", {"a": "b", "c": "a", "1": 2}),
        ("mapping as a key", "? a: b\n: c\n", E(1, 1, NOT_KEY)),
        ("sequence as a key", "? [a]\n: b\n", E(1, 1, NOT_KEY)),
        ("given twice", "? a\n? a\n", E(2, 1)),
    ]),
    ("merge keys are plain keys", "one", [
        ("in a block mapping", "a: &b {x: 1}\nc:\n  <<: *b\n  y: 2\n", {"a": {"x": 1}, "c": {"<<": {"x": 1}, "y": 2}}),
        ("with any value", "<<: 1\nd: {<<: [2]}\n", {"<<": 1, "d": {"<<": [2]}}),
        ("twice", "<<: {a: 1}\n<<: {b: 2}\n", E(2, 1)),
    ]),
    ("core schema", "one", [
        ("integers about the length read in place",
         "[999999999999999, -99999999999999, +99999999999999, 1234567890123456, -1234567890123456, 012.5, 10.25, 1.5e1, -0]\n",
         [999999999999999, -99999999999999, 99999999999999, 1234567890123456, -1234567890123456, 12.5, 10.25, 15, 0]),
        ("numbers", "[0o8, 0x, +0x1, -.5, +12, 012, 1_0, .e3, 1e3, 6.8523015e+5, ., +, 0.]\n",
         ["0o8", "0x", "+0x1", -0.5, 12, 12, "1_0", ".e3", 1000, 685230.15, ".", "+", 0]),
        ("special floats", "[.inf, -.inf, +.Inf, .NaN, -.nan, .iNf]\n", [INF, -INF, INF, NAN, "-.nan", ".iNf"]),
        ("booleans and nulls", "[true, True, TRUE, tRue, null, Null, NULL, nUll, ~, yes, off]\n",
         [True, True, True, "tRue", None, None, None, "nUll", None, "yes", "off"]),
        ("keys keep their text", "1: a\n1.0: b\n~: c\ntrue: d\n", {"1": "a", "1.0": "b", "~": "c", "true": "d"}),
        ("the same text twice", "a: 1\n'a': 2\n", E(2, 1)),
    ]),
    ("documents and directives", "all", [
        ("directives", "%YAML 1.2\n---\na\n...\n%YAML 1.1\n%TAG !e! tag:yaml.org,2002:\n--- !e!str b\n", ["a", "b"]),
        ("reserved directive and comments", "# c\n%FOO bar baz\n---\na\n", ["a"]),
        ("bare documents after an end", "a\n...\nb\n...\n---\nc\n", ["a", "b", "c"]),
        ("empty documents", "---\n--- # c\n...\n", [None, None]),
        ("an end alone", "...\n", []),
        ("scalars on marker lines", "--- a\n b\n--- \"c\nd\"\n--- |\n e\n--- >\n f\n", ["a b", "c d", "e\n", "f\n"]),
        ("byte order mark", "\ufeff--- a\n", ["a"]),
        ("block nodes below the marker", "---\n- a\n---\nb: c\n", [["a"], {"b": "c"}]),
        ("lines that look like directives", "---\nscalar\n%YAML 1.2\n--- |\n%!PS-Adobe-2.0\n...\n%YAML 1.2\n---\n# Empty\n...\n",
         ["scalar %YAML 1.2", "%!PS-Adobe-2.0\n", None]),
        ("directive after a mapping", "---\nkey: value\n%YAML 1.2\n---\n", E(3, 1)),
        ("directive without an end before it", "%YAML 1.2\n---\na # c\n%YAML 1.2\n---\nb\n", E(4, 1)),
        ("directive inside an empty document", "---\n%YAML 1.2\n---\n", E(2, 1)),
        ("text after an end", "a\n... x\n", E(2, 5)),
        ("handles last for one document", "%TAG !e! tag:yaml.org,2002:\n--- !e!str a\n...\n--- !e!str b\n", E(4, 5)),
        ("YAML directive without a version", "%YAML\n---\n", E(1, 6)),
        ("anchors last for one document", "--- &a x\n--- *a\n", E(2, 5)),
    ]),
    ("positions", "one", [
        ("columns count characters", "\u00e9: [a,\nb]\n", E(2, 1)),
        ("columns after characters outside ASCII", "\u00e9 \u00e9: b: c\n", E(1, 6)),
        ("an escape of a character outside ASCII", 'k\u00e9: "caf\u00e9 \\\u00e9"\n', E(1, 11, "'\\\u00e9'")),
        ("characters outside ASCII in every kind of scalar",
         "- \"\u00e7a  \n  va\"\n- '\u00e9t\u00e9''s  \n  x'\n- |\n  \u00fc line\n   \u00f6 more\n"
         "- [\u00e9, \u00fc: \u00f6, {\u4e2d\u6587: 1}]\n- &\u00f1 a\n- *\u00f1\n",
         ["\u00e7a va", "\u00e9t\u00e9's x", "\u00fc line\n \u00f6 more\n", ["\u00e9", {"\u00fc": "\u00f6"}, {"\u4e2d\u6587": 1}], "a", "a"]),
        ("characters of two, three and four bytes at indicators",
         "\U0001F600a: [\U0001F600, b\U0001F600: \U0001D11E, {\u20ac: \u00a2}]\n\U0001D11E: |\n  \U0001F600\n&\u00e4 \u20acx: *\u00e4\n",
         {"\U0001F600a": ["\U0001F600", {"b\U0001F600": "\U0001D11E"}, {"\u20ac": "\u00a2"}], "\U0001D11E": "\U0001F600\n", "\u20acx": "\u20acx"}),
        ("carriage returns end lines", "a: 1\rb: [\r c]\r\nd: \"\r \"\n", {"a": 1, "b": ["c"], "d": " "}),
    ]),
]

# The value as the case program shows it: compact JSON, numbers as json_num
# writes them, nan and the infinities as words.
def show(v):
    if v is None:
        return "null"
    if v is True:
        return "true"
    if v is False:
        return "false"
    if isinstance(v, (int, float)):
        return num(v)
    if isinstance(v, str):
        return quote(v)
    if isinstance(v, list):
        return "[" + ",".join(show(x) for x in v) + "]"
    return "{" + ",".join(quote(k) + ":" + show(x) for k, x in v.items()) + "}"

rows = []
for group, how, cases in GROUPS:
    for label, text, want in cases:
        if isinstance(want, E):
            expect, frag = "error %d:%d" % (want.line, want.col), want.frag
        else:
            expect, frag = show(want), ""
        rows.append("(%s, %s, %s, %s, %s, %s)" % (lit(group), lit(how), lit(label), lit(text), lit(expect), lit(frag)))

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases", "run", "std")
src = ["# YAML texts grouped by the rule they exercise, each with the value yaml.parse",
       "# (yaml.parse_all for a stream) gives or the line and column where it refuses",
       "# the text; written by tests/oracle/yaml_spec_cases.py. Prints a line per group,",
       "# and one for each case that disagrees.",
       ] + SHOW + [
       "",
       "fn outcome(how str, text str) (str, str)",
       "    if how == \"all\"",
       "        docs := yaml.parse_all(text) else e",
       "            return (\"error {e.line}:{e.column}\", e.message)",
       "        return (show(Json.Arr(docs)), \"\")",
       "    v := yaml.parse(text) else e",
       "        return (\"error {e.line}:{e.column}\", e.message)",
       "    (show(v), \"\")",
       "",
       "fn main()",
       "    cases := [" + ", ".join(rows) + "]",
       "    mut group := \"\"",
       "    mut agree := 0",
       "    for i in 0..cases.len() + 1",
       "        if i == cases.len() or cases[i].0 != group",
       "            if group != \"\"",
       "                print(\"{group}: {agree} agree\")",
       "            if i == cases.len()",
       "                break",
       "            group = cases[i].0",
       "            agree = 0",
       "        _, how, label, text, want, frag := cases[i]",
       "        got, message := outcome(how, text)",
       "        if got == want and message.contains(frag)",
       "            agree += 1",
       "        else",
       "            print(\"  {label}: gives {got} {message}, wants {want} {frag}\")",
       ]
open(os.path.join(here, "std_yaml_rules.zyl"), "w").write("\n".join(src) + "\n")
lines = []
for group, how, cases in GROUPS:
    lines.append("%s: %d agree" % (group, len(cases)))
open(os.path.join(here, "std_yaml_rules.out"), "w").write("\n".join(lines) + "\n")

write_seeds("yaml", "rules", [t for _, _, cases in GROUPS for _, t, _ in cases])
