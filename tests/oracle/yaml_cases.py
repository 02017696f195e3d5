#!/usr/bin/env python3
# Writes tests/cases/run/std/std_yaml.zyl and its expected output from a table
# of YAML texts and the JSON (or the error) that yaml.parse must give, written
# by hand from YAML 1.2's rules; nan and the infinities show as nan, inf and
# -inf. The script checks that each expected value is JSON.
import json, os
from zyl_text import lit, SHOW, write_seeds

CASES = [
    # Block mappings and sequences nested by indentation, comments.
    ("a: 1\nb:\n  c: x\n  d:\n    e: true\n# comment\nf: ~  # trailing\n", '{"a":1,"b":{"c":"x","d":{"e":true}},"f":null}'),
    ("- a\n- b\n-\n  - c\n- - d\n  - e\n- k: 1\n  j: 2\n-\n", '["a","b",["c"],["d","e"],{"k":1,"j":2},null]'),
    ("key:\n- x\n- y\nnext:\n  - z\nempty:\nlast: 1\n", '{"key":["x","y"],"next":["z"],"empty":null,"last":1}'),
    ('"quoted key": 1\n\'single\': 2\nwith space: 3\nurl: http://x.org/a:b\n"a: b": c\n1: one\n', '{"quoted key":1,"single":2,"with space":3,"url":"http://x.org/a:b","a: b":"c","1":"one"}'),
    # Flow collections, over lines, nested, trailing commas, JSON as YAML.
    ("a: [1, two, 'three', \"four\", [5], {six: 6}]\nb: {x: 1, y: [a, b], z}\nc: []\nd: {}\n", '{"a":[1,"two","three","four",[5],{"six":6}],"b":{"x":1,"y":["a","b"],"z":null},"c":[],"d":{}}'),
    ("a: [1,\n  2, # two\n  3,\n ]\nb: {\"k\": [true, null], \"n\": -1.5e3}\nc: [a: 1, b]\n", '{"a":[1,2,3],"b":{"k":[true,null],"n":-1500},"c":[{"a":1},"b"]}'),
    ('{"json": ["works", 1, {"too": false}]}', '{"json":["works",1,{"too":false}]}'),
    ("a: [1 2, x y: z]\n", '{"a":["1 2",{"x y":"z"}]}'),
    # Plain scalars over lines fold into one; blank lines are line breaks.
    ("text: one\n  two\n\n  three\nnext: a b  c\n", '{"text":"one two\\nthree","next":"a b  c"}'),
    ("- plain # comment\n- a#b\n- -1\n- -x\n- :x\n- ?y\n", '["plain","a#b",-1,"-x",":x","?y"]'),
    # Quoted scalars: escapes, doubled quotes, folding.
    ('a: "tab\\t nl\\n q\\" bs\\\\ \\x41 \\u00e9 \\U0001F600 \\/ \\0 \\e"\nb: \'it\'\'s \\n raw\'\n', '{"a":"tab\\t nl\\n q\\" bs\\\\ A é 😀 / \\u0000 \\u001b","b":"it\'s \\\\n raw"}'),
    ('a: "one\n  two\n\n  three"\nb: \'x\n  y\'\nc: "join\\\n   ed"\n', '{"a":"one two\\nthree","b":"x y","c":"joined"}'),
    # Block scalars: literal and folded, chomping, indentation indicator.
    ("lit: |\n  one\n    two\n\n  three\nfold: >\n  a\n  b\n\n  c\n    more\n  d\nend: 1\n", '{"lit":"one\\n  two\\n\\nthree\\n","fold":"a b\\nc\\n  more\\nd\\n","end":1}'),
    ("strip: |-\n  x\n\nclip: |\n  x\n\n\nkeep: |+\n  x\n\n\nempty: |\nlast: >+\n  y\n", '{"strip":"x","clip":"x\\n","keep":"x\\n\\n\\n","empty":"","last":"y\\n"}'),
    ("a: |2\n    two spaces kept\n  b\nb: >1-\n  lead\n", '{"a":"  two spaces kept\\nb\\n","b":" lead"}'),
    ("- |\n  in a list\n- >\n  folded\n  item\n", '["in a list\\n","folded item\\n"]'),
    # At the end of the text, the last line's missing line break is not added.
    ("a: |\n  x", '{"a":"x"}'),
    ("a: |+\n  x\n", '{"a":"x\\n"}'),
    ("a: >+\n  x\n\n", '{"a":"x\\n\\n"}'),
    # Core schema resolution.
    ("- null\n- Null\n- NULL\n- ~\n-\n- nil\n- true\n- True\n- TRUE\n- false\n- yes\n- on\n", '[null,null,null,null,null,"nil",true,true,true,false,"yes","on"]'),
    ("- 0\n- -17\n- +5\n- 010\n- 0o17\n- 0x1F\n- 0b11\n- 1_000\n- -0x1\n- 9007199254740992\n", '[0,-17,5,10,15,31,"0b11","1_000","-0x1",9007199254740992.0]'),
    ("- 1.5\n- -0.25\n- .5\n- 1.\n- 1e3\n- -2.5E-3\n- .inf\n- -.Inf\n- +.INF\n- .nan\n- .NaN\n- 1.2.3\n- 1e\n- '1'\n- !!str 2\n", '[1.5,-0.25,0.5,1,1000,-0.0025,inf,-inf,inf,nan,nan,"1.2.3","1e","1","2"]'),
    # Anchors and aliases; `<<` is a key as any other.
    ("base: &b\n  x: 1\n  y: 2\nref: *b\nlist: [&v 7, *v]\nmerged:\n  <<: *b\n  y: 3\nmulti:\n  <<: [*b, {z: 4}]\n", '{"base":{"x":1,"y":2},"ref":{"x":1,"y":2},"list":[7,7],"merged":{"<<":{"x":1,"y":2},"y":3},"multi":{"<<":[{"x":1,"y":2},{"z":4}]}}'),
    ("- &a one\n- *a\n- &a two\n- *a\n", '["one","one","two","two"]'),
    # Documents.
    ("---\na: 1\n...\n", '{"a":1}'),
    ("a: 1\n---\n---\n", '{"a":1}'),
    ("%YAML 1.2\n---\n- x\n", '["x"]'),
    # A line of a plain scalar may start with '%'; only a document's prefix holds directives.
    ("a\n%YAML 1.2\n---\n", '"a %YAML 1.2"'),
    ("--- |\n  text\n", '"text\\n"'),
    ("", "null"),
    ("# only a comment\n\n", "null"),
    ("plain text\n", '"plain text"'),
    ("\ufeffa: 1\r\nb: 2\r\n", '{"a":1,"b":2}'),
    ("a:\tx\nb: [\t1]\n", '{"a":"x","b":[1]}'),
    # A blank or tab that an escape gives stays before a line break; literal
    # ones go. Continuation lines may hold tabs after their indentation.
    ('a: "x\\t\n  y"\nb: "x\\ \n  y"\nc: "x\t\n  y"\nd: \'p  \n\n  q\'\ne: "j\\\n\n  k"\n', '{"a":"x\\t y","b":"x  y","c":"x y","d":"p\\nq","e":"j\\nk"}'),
    ("a:\n \tb\nc:\t[\t1,\t2]\nd: x\n \ty\n", '{"a":"b","c":[1,2],"d":"x y"}'),
    ("- \ta\n-\tb\n", '["a","b"]'),
    ("? c\n: -\td\n  -  -\te\n     - f\ng: \"h\n  \ti\"\nj: \"k\n \t \t l \t \"\n", '{"c":["d",["e","f"]],"g":"h i","j":"k l \\t "}'),
    # A block scalar's last line of blanks without a line break; blank lines
    # before its text as indented as the text, or less.
    ("a: |\n  x\n  ", '{"a":"x\\n"}'),
    ("a: |+\n  x\n\n  ", '{"a":"x\\n\\n"}'),
    ("a: |+\n\nb: |+\n  ", '{"a":"\\n","b":""}'),
    ("a: >\n\n  x\nb: |\n \n  y\n", '{"a":"\\nx\\n","b":"\\ny\\n"}'),
    # Anchors on keys name the key; on a line of their own, the collection
    # below.
    ("- &a a: b\n- *a\n- &m\n  c: d\n- *m\n", '[{"a":"b"},"a",{"c":"d"},{"c":"d"}]'),
    ("&x a: &y b\nk: v\n&z z: 1\n*y : c\nd: *x\nw: *z\n&n 2: e\nf: *n\n", '{"a":"b","k":"v","z":1,"b":"c","d":"a","w":"z","2":"e","f":2}'),
    ("a: &s\n- x\n- y\nb: *s\nc: &t\n  - z\nd: *t\n", '{"a":["x","y"],"b":["x","y"],"c":["z"],"d":["z"]}'),
    ("&top\n- p\n", '["p"]'),
    ("a:\n  &x\n- b\nc: *x\n", '{"a":["b"],"c":["b"]}'),
    # Empty keys.
    (": a\n", '{"":"a"}'),
    ("x:\n  : a\ny:\n- : b\nz: {: c}\nw: [: d]\n", '{"x":{"":"a"},"y":[{"":"b"}],"z":{"":"c"},"w":[{"":"d"}]}'),
    # The core schema's tags, on values, keys and empty nodes.
    ("- !!int 42\n- !!int '7'\n- !!int 0x1F\n- !!float 1\n- !!float '-2.5'\n- !!float .inf\n- !!bool true\n- !!bool \"false\"\n- !!null ~\n- !!null\n- !!str 1\n- !!str\n- ! 12\n- !!str true\n- !!str &a 3\n- &b !!int 4\n- *a\n- *b\n", '[42,7,31,1,-2.5,inf,true,false,null,null,"1","","12","true","3",4,"3",4]'),
    ("!!map\na: !!seq\n- !!str x\nb: !!map {c: d}\nc: !!seq [e]\nd: !!str |\n  lit\n", '{"a":["x"],"b":{"c":"d"},"c":["e"],"d":"lit\\n"}'),
    ("!!str a: b\n!!int 1: c\n!!null : d\n", '{"a":"b","1":"c","":"d"}'),
    ("{ a: !!str , b: c, !!str : e, f: !!null }\n", '{"a":"","b":"c","":"e","f":null}'),
    ("%TAG !e! tag:yaml.org,2002:\n---\n- !e!int 5\n- !<tag:yaml.org,2002:str> 6\n- [!!int 7, !!str 8]\n", '[5,"6",[7,"8"]]'),
    # Explicit keys, in blocks and in flow.
    ("? a\n: 1\n? b\n? c\n: 3\n? |\n  block\n:\n  - x\n  - y\n? d\n: - e\n  - f\n", '{"a":1,"b":null,"c":3,"block\\n":["x","y"],"d":["e","f"]}'),
    ("- ? a\n  : b\n- ? c\n- ? 1.50\n  : ~\n", '[{"a":"b"},{"c":null},{"1.50":null}]'),
    ("a: {? b: 1, ? c, ? : d}\ne: [? f: 2, ? g]\n", '{"a":{"b":1,"c":null,"":"d"},"e":[{"f":2},{"g":null}]}'),
    ("{\n? explicit: entry,\nimplicit: entry,\n?\n}\n", '{"explicit":"entry","implicit":"entry","":null}'),
    # Flow collections over lines: indented more than their key; keys of a
    # flow mapping may take several lines.
    ("a: [b,\n  c]\nd: {e: f,\n g: h\n }\n", '{"a":["b","c"],"d":{"e":"f","g":"h"}}'),
    ("{a\n b: c, \"d\n e\": f}\n", '{"a b":"c","d e":"f"}'),
    ("[a\n\n  b, -c, d-, -1]\n", '["a\\nb","-c","d-",-1]'),
    # Directives before a document's `---`.
    ("%YAML 1.2 # version\n%TAG ! tag:example.com,2000:\n%FUTURE some words\n--- x\n", '"x"'),
]

NOT_KEY = "a mapping or a sequence can't be a key: the keys of a Json object are text"
FLOOR = "this line must be indented more than the block node its flow collection or quoted scalar belongs to"
TAB = "a tab in indentation; YAML indents with spaces"
DIRECTIVES = "directives must be followed by a document that starts with '---'"

# Texts yaml.parse refuses, with its message.
BAD = [
    ("a: 1\na: 2\n", "line 2, column 1: the key a is defined twice"),
    ("{a: 1, a: 2}\n", "line 1, column 8: the key a is defined twice"),
    ("a:\n\tb: 1\n", "line 2, column 1: a tab in indentation; YAML indents with spaces"),
    ("\tx: 1\n", "line 1, column 1: a tab in indentation; YAML indents with spaces"),
    ("- a\n-\tb\n- |\n\tc\n", "line 4, column 1: a tab in indentation; YAML indents with spaces"),
    ("a: b: c\n", "line 1, column 4: a mapping can't start on the line of its key; put its keys on the lines below"),
    ("a: - b\n", "line 1, column 4: a sequence can't start on the line of its key; put its items on the lines below"),
    ("a: 1\n  b: 2\n", "line 2, column 4: ': ' inside a plain scalar; quote the text, or put a mapping's keys on lines of their own"),
    ("a:\n  b: 1\n   c: 2\n", "line 3, column 5: ': ' inside a plain scalar; quote the text, or put a mapping's keys on lines of their own"),
    ("a:\n  b:\n    c: 1\n   d: 2\n", "line 4, column 4: this line is indented more than the keys of its mapping"),
    ("a: 1\n- b\n", "line 2, column 1: a sequence item among the keys of a mapping (indent the items under their key)"),
    ("- a\nb: 1\n", "line 2, column 1: expected the end of the document, found 'b' (is it indented less than the node it belongs to?)"),
    ("a:\n  - x\n b: 1\n", "line 3, column 2: this line is indented more than the keys of its mapping"),
    ('a: "open\n', "line 1, column 4: the quoted scalar that starts here has no closing \""),
    ("a: 'open\n", "line 1, column 4: the quoted scalar that starts here has no closing '"),
    ('a: "bad \\q"\n', "line 1, column 9: invalid escape '\\q' in a double-quoted scalar"),
    ('a: "\\x4"\n', "line 1, column 5: \\x needs 2 hexadecimal digits"),
    ('a: "\\uD800"\n', "line 1, column 5: \\u escape of U+d800, which is not a Unicode scalar value"),
    ('a: "x" y\n', "line 1, column 8: expected the end of the line, found 'y'"),
    ("a: [1, 2\n", "line 1, column 4: the '[' that starts here has no closing ']'"),
    ("a: {x: 1\n", "line 1, column 4: the '{' that starts here has no closing '}'"),
    ("a: [1, }]\n", "line 1, column 8: expected a value in the flow collection, found '}'"),
    ("a: {[x]: 1}\n", "line 1, column 5: " + NOT_KEY),
    ("[a]: 1\n", "line 1, column 1: " + NOT_KEY),
    ("a: *nope\n", "line 1, column 4: no anchor &nope is defined before this alias"),
    ("a: &x [1, *x]\n", "line 1, column 11: no anchor &x is defined before this alias"),
    ("*a : 1\n", "line 1, column 1: no anchor &a is defined before this alias"),
    ("a: |x\n  b\n", "line 1, column 5: a block scalar's header is '|' or '>' with an optional '-' or '+' and an indentation digit, found 'x'"),
    ("a: 1\n---\nb: 2\n", "line 2, column 1: a second document starts here; yaml.parse_all reads every document of a stream"),
    ("a: 12345678901234567890\n", "line 1, column 4: the integer 12345678901234567890 is too large to keep exactly (beyond 2^53); quote it to keep it as text"),
    ("a: 1e400\n", "line 1, column 4: the float 1e400 is beyond the range of a float; quote it to keep it as text"),
    # Lines of a flow collection or quoted scalar not indented past their key.
    ("a: [1,\n  2,\n]\n", "line 3, column 1: " + FLOOR),
    ("a: [b,\nc]\n", "line 2, column 1: " + FLOOR),
    ('a: "x\ny"\n', "line 2, column 1: " + FLOOR),
    ('a: "x\n\ty"\n', "line 2, column 2: " + FLOOR),
    ("- [a,\nb]\n", "line 2, column 1: " + FLOOR),
    ("[a\n b: c]\n", "line 1, column 2: an implicit key in a flow sequence must be on one line"),
    ('["a\n b": c]\n', "line 1, column 2: an implicit key in a flow sequence must be on one line"),
    ("[-]\n", "line 1, column 2: expected a value in the flow collection, found '-'"),
    ("{a: -}\n", "line 1, column 5: expected a value in the flow collection, found '-'"),
    # Collections where they can't start; properties in the wrong place.
    ("--- a: b\n", "line 1, column 5: a mapping can't start on the '---' line; put its keys on the lines below"),
    ("--- - a\n", "line 1, column 5: a sequence can't start on the '---' line; put its items on the lines below"),
    ("&x - a\n", "line 1, column 4: a block collection can't start on the line of its anchor or tag; put its entries on the lines below"),
    ("a: &x\n- b\nc: &y *x\n", "line 3, column 7: an alias can't have an anchor or a tag"),
    ("a: &b &c x\n", "line 1, column 7: a node has one anchor at most"),
    ("a: !!str !!str x\n", "line 1, column 10: a node has one tag at most"),
    ("a: |\n    \n  x\n", "line 2, column 5: a blank line at the start of a block scalar has more spaces than its first line of text"),
    # Tabs as indentation.
    ("a:\n\t- b\n", "line 2, column 1: " + TAB),
    ("- \t- b\n", "line 1, column 3: " + TAB),
    ("a:\n  b: 1\n \tc: 2\n", "line 3, column 2: " + TAB),
    # Directives: a document must follow, with its `---`, and their words be right.
    ("%YAML 1.2\n", "line 1, column 1: " + DIRECTIVES),
    ("%YAML 1.2\na: 1\n", "line 1, column 1: " + DIRECTIVES),
    ("%YAML 1.2 x\n---\n", "line 1, column 11: expected the end of the line, found 'x'"),
    ("%YAML 1.2\n%YAML 1.2\n---\n", "line 2, column 1: a second %YAML directive for one document"),
    ("%YAML 2.0\n---\n", "line 1, column 7: YAML 2.0 is not read; this reader reads YAML 1.x"),
    ("%YAML 1.2\n---\n%YAML 1.2\n---\n", "line 3, column 1: expected a value, found '%'"),
    ("%TAG !x! tag:a,2000:\n---\n- !y!b 1\n", "line 3, column 3: the tag handle !y! is not declared by a %TAG directive"),
    # Tags: a scalar of another kind than its tag says, and tags not read.
    ("a: !!int x\n", "line 1, column 10: 'x' is not an integer, as its tag !!int says"),
    ("a: !!float 1e\n", "line 1, column 12: '1e' is not a number, as its tag !!float says"),
    ("a: !!bool yes\n", "line 1, column 11: !!bool tags true or false, found 'yes'"),
    ("a: !!null 0\n", "line 1, column 11: !!null tags null, ~ or nothing, found '0'"),
    ("a: !!map x\n", "line 1, column 4: the tag !!map tags a mapping, not a scalar"),
    ("a: !!seq {b: c}\n", "line 1, column 4: the tag !!seq tags a sequence, not a mapping"),
    ("a: !!int [1]\n", "line 1, column 4: the tag !!int tags a scalar, not a sequence"),
    ("a: !!int 3\nb: !local x\n", "line 2, column 4: the tag !local is not read; only !!str, !!int, !!float, !!bool, !!null, !!map and !!seq are"),
    ("a: !!binary x\n", "line 1, column 4: the tag !!binary is not read; only !!str, !!int, !!float, !!bool, !!null, !!map and !!seq are"),
    # Keys a Json object can't hold, and explicit keys given twice.
    ("? - a\n: b\n", "line 1, column 1: " + NOT_KEY),
    ("? [a]\n", "line 1, column 1: " + NOT_KEY),
    ("{? [a]: b}\n", "line 1, column 2: " + NOT_KEY),
    ("a: &m {b: c}\n*m : d\n", "line 2, column 1: " + NOT_KEY),
    ("? a\n: 1\na: 2\n", "line 3, column 1: the key a is defined twice"),
    ("a: \x01\n", "line 1, column 4: control character U+0001: YAML text holds printable characters, tabs and line ends only"),
]

for t, want in CASES:
    json.loads(want.replace("nan", "null").replace("-inf", "null").replace("inf", "null"))

out = [w for _, w in CASES] + [m for _, m in BAD]
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases", "run", "std")
src = ["# yaml.parse reads the YAML a configuration file uses into Json values (expected",
       "# output written by hand in tests/oracle/yaml_cases.py) and fails on bad text with",
       "# a line, a column and a message.",
       ] + SHOW + [
       "",
       "fn main()",
       "    texts := [" + ", ".join(lit(t) for t, _ in CASES + BAD) + "]",
       "    for t in texts",
       "        v := yaml.parse(t) else e",
       '            print("{e}")',
       "            continue",
       "        print(show(v))",
       ]
open(os.path.join(here, "std_yaml.zyl"), "w").write("\n".join(src) + "\n")
open(os.path.join(here, "std_yaml.out"), "w").write("\n".join(out) + "\n")

write_seeds("yaml", "cases", [t for t, _ in CASES + BAD])
