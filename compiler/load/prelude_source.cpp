// The prelude: source text compiled into every program, its core part
// always and each "## @module" part when the program names one of its items.
// It is lexed at the prelude's line base, so positions in it never collide
// with a program file's.
#include "load/load.hpp"

namespace zyl::load {

// Holds library source in the Zyl language as one string and hands out a reference to it; nothing
// here is compiled as C++. In the text, JSON input runs through a recursive-descent parser into a
// `Json` tree, which accessors read and `to_text` writes back. The derive functions take a
// `TypeInfo` and return method source that calls helpers such as `json_of_opt` and
// `JsonError.under`, so renaming a helper means changing the strings that name it too. The later
// parts are self-contained containers and lazy sequences, where `Deque` and `Heap` keep their
// order through index arithmetic on plain lists.
const std::string& PRELUDE() {
    // The static is built on the first call, once even when threads race, and later calls reuse
    // it. In a raw string a backslash reaches the text unchanged, so escapes such as `\\` are for
    // Zyl to read, and the closing parenthesis, `zyl` and quote must not occur together inside.
    // The text starts right after the opening parenthesis, so its first line is not blank. Index
    // arithmetic inside needs care: `JsonParser.unicode` joins D83D and DE00 as 0x10000 + 0x3D *
    // 0x400 + 0x200 = 0x1F600, and `Deque.pop_front` on back [1, 2, 3] moves [1, 2] reversed to
    // the front, then pops 1.
    static const std::string text = R"zyl(## The standard traits and `Ordering`, with the error records that tasks and
## `?` produce. Every program gets this part; the parts below are added only
## when a program names one of their items.

## The result of a comparison.
enum Ordering
    Less
    Equal
    Greater

## The memory order of an atomic operation; leaving it out means SeqCst.
enum AtomicOrder
    SeqCst
    Acquire
    Release
    AcqRel
    Relaxed

trait Eq
    fn eq(self, other Self) bool

trait Ord Eq
    fn cmp(self, other Self) Ordering
    fn min(self, other Self) Self
        if self.cmp(other) == Ordering.Greater
            return other
        return self
    fn max(self, other Self) Self
        if self.cmp(other) == Ordering.Less
            return other
        return self

trait ToStr
    fn to_str(self) str

## Map keys and set elements.
trait Hash Eq

## Clean-up of a unique type, run once when its owner goes out of scope.
trait Drop
    fn drop(mut self)

trait Add
    fn add(self, other Self) Self

trait Sub
    fn sub(self, other Self) Self

trait Mul
    fn mul(self, other Self) Self

trait Div
    fn div(self, other Self) Self

trait Rem
    fn rem(self, other Self) Self

trait Neg
    fn neg(self) Self

## What waiting on a task fails with when the task trapped.
error struct Trapped
    rule str
    message str

## What `?` fails with on `none` where the errors are inferred.
error struct Absent "a value is absent"

## What a cancelled task's cancellation check fails with.
error struct Cancelled "the task was cancelled"

## @module json

## A JSON value.
enum Json
    Null
    Bool(b bool)
    Num(n float)
    Str(s str)
    Arr(items List[Json])
    Obj(members List[JsonMember])

## One member of an object, in document order.
struct JsonMember
    key str
    value Json

## A JSON failure; `at` is the character offset of the problem, -1 when the
## value is tied to no text.
error struct JsonError
    at int
    message str

struct JsonParser
    chars List[char]
    pos int

fn JsonParser.fail_at(self, at int, message str) JsonError
    JsonError(at: at, message: message)

fn JsonParser.fail(self, message str) JsonError
    JsonError(at: self.pos, message: message)

fn JsonParser.at_end(self) bool
    self.pos >= self.chars.len()

fn JsonParser.peek(self) char
    self.chars[self.pos]

fn JsonParser.unexpected(self) JsonError
    if self.at_end()
        return self.fail("unexpected end of input")
    self.fail("unexpected character '{self.peek()}'")

fn JsonParser.skip_space(mut self)
    while not self.at_end()
        c := self.peek()
        if c != ' ' and c != '\t' and c != '\n' and c != '\r'
            return
        self.pos += 1

fn JsonParser.document(mut self) Json ! JsonError
    self.skip_space()
    v := self.value()?
    self.skip_space()
    if not self.at_end()
        return JsonError(at: self.pos, message: "extra data after value")
    v

fn JsonParser.value(mut self) Json ! JsonError
    if self.at_end()
        return self.unexpected()
    c := self.peek()
    if c == '\{'
        return self.object()
    if c == '['
        return self.array()
    if c == '"'
        return Json.Str(self.string()?)
    if c == 't'
        return self.word("true", Json.Bool(true))
    if c == 'f'
        return self.word("false", Json.Bool(false))
    if c == 'n'
        return self.word("null", Json.Null)
    if c == '-' or (c >= '0' and c <= '9')
        return self.number()
    self.unexpected()

fn JsonParser.word(mut self, w str, v Json) Json ! JsonError
    for ch in w.chars()
        if self.at_end() or self.peek() != ch
            return self.unexpected()
        self.pos += 1
    v

fn JsonParser.object(mut self) Json ! JsonError
    self.pos += 1
    mut members := []
    self.skip_space()
    if not self.at_end() and self.peek() == '}'
        self.pos += 1
        return Json.Obj(members)
    while true
        self.skip_space()
        if self.at_end() or self.peek() != '"'
            return self.unexpected()
        key := self.string()?
        self.skip_space()
        if self.at_end() or self.peek() != ':'
            return self.fail("expected ':' after object key")
        self.pos += 1
        self.skip_space()
        members.push(JsonMember(key: key, value: self.value()?))
        if self.container_end('}')?
            return Json.Obj(members)

fn JsonParser.array(mut self) Json ! JsonError
    self.pos += 1
    mut items := []
    self.skip_space()
    if not self.at_end() and self.peek() == ']'
        self.pos += 1
        return Json.Arr(items)
    while true
        self.skip_space()
        items.push(self.value()?)
        if self.container_end(']')?
            return Json.Arr(items)

## After a member or element: true at the closing character, false after a
## comma that another value follows.
fn JsonParser.container_end(mut self, close char) bool ! JsonError
    self.skip_space()
    if self.at_end()
        return self.unexpected()
    c := self.peek()
    if c == close
        self.pos += 1
        return true
    if c != ','
        return self.unexpected()
    comma := self.pos
    self.pos += 1
    self.skip_space()
    if not self.at_end() and (self.peek() == ']' or self.peek() == '}')
        return self.fail_at(comma, "trailing comma")
    false

fn JsonParser.string(mut self) str ! JsonError
    start := self.pos
    self.pos += 1
    mut out := ""
    while true
        if self.at_end()
            return self.fail_at(start, "unterminated string")
        c := self.peek()
        if c == '"'
            self.pos += 1
            return out
        if c < ' '
            return self.fail("control character in string")
        if c == '\\'
            out = out + self.escape()?
        else
            out = out + c.to_str()
            self.pos += 1

fn JsonParser.escape(mut self) str ! JsonError
    self.pos += 1
    if self.at_end()
        return self.fail("unexpected end of input")
    c := self.peek()
    self.pos += 1
    match c
        '"' => return "\""
        '\\' => return "\\"
        '/' => return "/"
        'n' => return "\n"
        'r' => return "\r"
        't' => return "\t"
        'b' => return char.from_int(8).to_str()
        'f' => return char.from_int(12).to_str()
        'u' => return self.unicode()
        _ => return self.fail("invalid escape '\\{c}'")

fn JsonParser.hex4(mut self) int ! JsonError
    mut n := 0
    for _ in 0..4
        if self.at_end()
            return self.fail("invalid unicode escape")
        c := self.peek()
        mut d := -1
        if c >= '0' and c <= '9'
            d = c.to_int() - '0'.to_int()
        elif c >= 'a' and c <= 'f'
            d = c.to_int() - 'a'.to_int() + 10
        elif c >= 'A' and c <= 'F'
            d = c.to_int() - 'A'.to_int() + 10
        if d < 0
            return self.fail("invalid unicode escape")
        n = n * 16 + d
        self.pos += 1
    n

fn JsonParser.unicode(mut self) str ! JsonError
    hi := self.hex4()?
    if hi >= 0xDC00 and hi <= 0xDFFF
        return self.fail("unpaired surrogate escape")
    if hi < 0xD800 or hi > 0xDBFF
        return char.from_int(hi).to_str()
    if self.pos + 1 >= self.chars.len() or self.chars[self.pos] != '\\' or self.chars[self.pos + 1] != 'u'
        return self.fail("unpaired surrogate escape")
    self.pos += 2
    lo := self.hex4()?
    if lo < 0xDC00 or lo > 0xDFFF
        return self.fail("unpaired surrogate escape")
    char.from_int(0x10000 + (hi - 0xD800) * 0x400 + (lo - 0xDC00)).to_str()

fn JsonParser.digits(mut self) int
    mut n := 0
    while not self.at_end() and self.peek() >= '0' and self.peek() <= '9'
        self.pos += 1
        n += 1
    n

fn JsonParser.number(mut self) Json ! JsonError
    start := self.pos
    if self.peek() == '-'
        self.pos += 1
    if self.digits() == 0
        return self.fail_at(start, "invalid number")
    if not self.at_end() and self.peek() == '.'
        self.pos += 1
        if self.digits() == 0
            return self.fail_at(start, "invalid number")
    if not self.at_end() and (self.peek() == 'e' or self.peek() == 'E')
        self.pos += 1
        if not self.at_end() and (self.peek() == '+' or self.peek() == '-')
            self.pos += 1
        if self.digits() == 0
            return self.fail_at(start, "invalid number")
    text := str.from_chars(self.chars[start..self.pos])
    n := text.to_float() else return self.fail_at(start, "invalid number")
    if n.is_infinite()
        return self.fail_at(start, "number out of range")
    Json.Num(n)

fn parse_json_lines(text str) List[Json]
    mut out := []
    for line in text.lines()
        if v := parse_json(line)
            out.push(v)
    out

fn parse_json(text str) Json ! JsonError
    mut p := JsonParser(chars: text.chars(), pos: 0)
    p.document()

fn json_num(n float) str
    if n.is_infinite() or n.is_nan()
        return "null"
    if n == n.floor() and n.abs() < 1e15
        return n.to_int().to_str()
    n.to_str()

fn json_quote(s str) str
    mut out := "\""
    for c in s.chars()
        if c == '"'
            out = out + "\\\""
        elif c == '\\'
            out = out + "\\\\"
        elif c == '\n'
            out = out + "\\n"
        elif c == '\r'
            out = out + "\\r"
        elif c == '\t'
            out = out + "\\t"
        elif c.to_int() == 8
            out = out + "\\b"
        elif c.to_int() == 12
            out = out + "\\f"
        elif c.to_int() < 32
            out = out + "\\u" + c.to_int().to_hex().pad_left(4, '0')
        else
            out = out + c.to_str()
    out + "\""

fn Json.to_text(self) str
    match self
        Null => "null"
        Bool(b) => if b then "true" else "false"
        Num(n) => json_num(n)
        Str(s) => json_quote(s)
        Arr(items) => "[" + items.map(|v| v.to_text()).join(",") + "]"
        Obj(members) => "\{" + members.map(|m| json_quote(m.key) + ":" + m.value.to_text()).join(",") + "}"

impl ToStr for Json
    fn to_str(self) str
        self.to_text()

fn Json.get(self, key str) Json?
    if members := self.as_obj()
        for m in members
            if m.key == key
                return m.value
    none

fn Json.at(self, i int) Json?
    if items := self.as_arr()
        if i >= 0 and i < items.len()
            return items[i]
    none

fn Json.as_str(self) str?
    match self
        Str(s) => s
        _ => none

fn Json.as_num(self) float?
    match self
        Num(n) => n
        _ => none

fn Json.as_bool(self) bool?
    match self
        Bool(b) => b
        _ => none

fn Json.as_arr(self) List[Json]?
    match self
        Arr(items) => items
        _ => none

fn Json.as_obj(self) List[JsonMember]?
    match self
        Obj(members) => members
        _ => none

fn Json.as_int(self) int?
    n := self.as_num() else return none
    if n != n.floor()
        return none
    n.to_int()

fn Json.str(self, key str) str?
    v := self.get(key) else return none
    v.as_str()

fn Json.num(self, key str) float?
    v := self.get(key) else return none
    v.as_num()

fn Json.bool(self, key str) bool?
    v := self.get(key) else return none
    v.as_bool()

fn Json.arr(self, key str) List[Json]?
    v := self.get(key) else return none
    v.as_arr()

fn Json.int(self, key str) int?
    v := self.get(key) else return none
    v.as_int()

fn Json.text(self, key str, default str) str
    v := self.str(key) else default
    v

fn Json.flag(self, key str, default bool) bool
    v := self.bool(key) else default
    v

fn Json.set(mut self, key str, value Json)
    match self
        Obj(members) =>
            mut ms := members
            for i in 0..ms.len()
                if ms[i].key == key
                    ms[i] = JsonMember(key: key, value: value)
                    self = Json.Obj(ms)
                    return
            ms.push(JsonMember(key: key, value: value))
            self = Json.Obj(ms)
        _ => panic("json.query.3: `set` needs a JSON object")

fn Json.kind(self) str
    match self
        Null => "null"
        Bool(_) => "bool"
        Num(_) => "number"
        Str(_) => "string"
        Arr(_) => "array"
        Obj(_) => "object"

fn Json.need(self, key str) Json ! JsonError
    self.get(key) else return JsonError(at: -1, message: "missing " + key)

fn Json.need_str(self) str ! JsonError
    self.as_str() else return JsonError(at: -1, message: "expected a string, found " + self.kind())

fn Json.need_num(self) float ! JsonError
    self.as_num() else return JsonError(at: -1, message: "expected a number, found " + self.kind())

fn Json.need_int(self) int ! JsonError
    self.as_int() else return JsonError(at: -1, message: "expected a whole number, found " + self.to_text())

fn Json.need_bool(self) bool ! JsonError
    self.as_bool() else return JsonError(at: -1, message: "expected a bool, found " + self.kind())

fn Json.need_arr(self) List[Json] ! JsonError
    self.as_arr() else return JsonError(at: -1, message: "expected an array, found " + self.kind())

fn Json.need_obj(self) List[JsonMember] ! JsonError
    self.as_obj() else return JsonError(at: -1, message: "expected an object, found " + self.kind())

fn Json.non_null(self) Json?
    match self
        Null => none
        _ => self

fn Json.opt(self, key str) Json?
    v := self.get(key) else return none
    v.non_null()

fn Json.variant_name(self) str ! JsonError
    match self
        Str(s) => return s
        Obj(_) =>
            k := self.need("kind")?
            name := k.need_str() else err
                return err.under("kind")
            return name
        _ => return JsonError(at: -1, message: "expected a variant name or an object with `kind`, found " + self.kind())

fn JsonError.under(self, part str) JsonError
    if self.message.starts_with("missing ")
        return JsonError(at: self.at, message: "missing " + json_path(part, self.message[8..]))
    head := self.message.split(": ")[0]
    if not head.contains(" ")
        return JsonError(at: self.at, message: json_path(part, self.message))
    JsonError(at: self.at, message: part + ": " + self.message)

fn json_path(part str, rest str) str
    if rest.starts_with("[")
        return part + rest
    part + "." + rest

## @module jsonderive

## A value with a JSON form; an `impl ToJson` without methods is derived.
@derive(derive_to_json) trait ToJson
    fn to_json(self) Json

impl ToJson for Json
    fn to_json(self) Json
        self

impl ToJson for str
    fn to_json(self) Json
        Json.Str(self)

impl ToJson for int
    fn to_json(self) Json
        Json.Num(self.to_float())

impl ToJson for float
    fn to_json(self) Json
        Json.Num(self)

impl ToJson for bool
    fn to_json(self) Json
        Json.Bool(self)

impl ToJson for List[T ToJson]
    fn to_json(self) Json
        Json.Arr(self.map(|v| v.to_json()))

fn json_of_map[K Hash, V ToJson](m Map[K, V]) Json
    mut members := []
    for k, v in m
        members.push(JsonMember(key: k.to_str(), value: v.to_json()))
    Json.Obj(members)

fn json_of_opt[T ToJson](v T?) Json
    x := v else return Json.Null
    x.to_json()

## A type readable from JSON; generic code calls `T.from_json(j)`.
@derive(derive_from_json) trait FromJson
    fn from_json(j Json) Self ! JsonError

impl FromJson for Json
    fn from_json(j Json) Self ! JsonError
        j

impl FromJson for str
    fn from_json(j Json) Self ! JsonError
        j.need_str()

impl FromJson for int
    fn from_json(j Json) Self ! JsonError
        j.need_int()

impl FromJson for float
    fn from_json(j Json) Self ! JsonError
        j.need_num()

impl FromJson for bool
    fn from_json(j Json) Self ! JsonError
        j.need_bool()

impl FromJson for List[T FromJson]
    fn from_json(j Json) Self ! JsonError
        mut out := []
        items := j.need_arr()?
        for i, item in items.enumerate()
            v := T.from_json(item) else err
                return err.under("[{i}]")
            out.push(v)
        out

fn load_json[T FromJson](path str) T ! JsonError
    text := fs.read_text(path) else err
        return JsonError(at: -1, message: path + ": " + err.kind.to_str())
    T.from_json(parse_json(text)?)

fn print_json[T ToJson](v T)
    print(v.to_json().to_text())

## The JSON derive generators: given a type, the text of its methods.
fn derive_to_json(t TypeInfo) str ! DeriveError
    mut out := "fn to_json(self) Json\n"
    match t.kind
        Struct =>
            out = out + "    Json.Obj([" + json_members(t.fields, "self.", "", "") + "])\n"
        Enum =>
            out = out + "    match self\n"
            for v in t.variants
                names := v.fields.map(|f| "v_" + f.name).join(", ")
                head := if v.fields.is_empty() then v.name else v.name + "(" + names + ")"
                kind := "JsonMember(\"kind\", Json.Str(\"" + v.name + "\"))"
                out = out + "        " + head + " => Json.Obj([" + json_members(v.fields, "v_", "", kind) + "])\n"
    out

fn json_members(fields List[FieldInfo], prefix str, indent str, first str) str
    mut parts := []
    if first != ""
        parts.push(first)
    for f in fields
        parts.push(indent + "JsonMember(\"" + f.name + "\", " + json_write(f.type_text, prefix + f.name, 0) + ")")
    parts.join(", ")

fn json_write(type_text str, e str, depth int) str
    if type_text.ends_with("?")
        return "json_of_opt(" + e + ")"
    if type_text.starts_with("Map[")
        return "json_of_map(" + e + ")"
    e + ".to_json()"

fn derive_from_json(t TypeInfo) str ! DeriveError
    mut out := "fn from_json(j Json) Self ! JsonError\n"
    match t.kind
        Struct =>
            out = out + json_fields(t.fields, "    ")?
            names := t.fields.map(|f| f.name + ": v_" + f.name).join(", ")
            out = out + "    " + t.name + "(" + names + ")\n"
        Enum =>
            out = out + "    match j.variant_name()?\n"
            for v in t.variants
                out = out + "        \"" + v.name + "\" =>\n"
                out = out + json_fields(v.fields, "            ")?
                names := v.fields.map(|f| "v_" + f.name).join(", ")
                built := if v.fields.is_empty() then t.name + "." + v.name else t.name + "." + v.name + "(" + names + ")"
                out = out + "            " + built + "\n"
            out = out + "        other => JsonError(-1, \"unknown " + t.name + " `\" + other + \"`\")\n"
    out

fn json_fields(fields List[FieldInfo], indent str) str ! DeriveError
    mut out := ""
    for f in fields
        out = out + json_read(f.type_text, "j.need(\"" + f.name + "\")?", "v_" + f.name, f.name, indent)?
    out

fn json_read(type_text str, src str, dest str, path str, indent str) str ! DeriveError
    if type_text.ends_with("?")
        return json_optional(type_text[0..type_text.len() - 1], src, dest, path, indent)
    if parts := json_tuple_parts(type_text)
        return DeriveError(message: "FromJson can't read the tuple type " + type_text)
    indent + dest + " := " + type_text + ".from_json(" + src + ") else err\n" + indent + "    return err.under(\"" + path + "\")\n"

fn json_tuple_parts(type_text str) List[str]?
    if not type_text.starts_with("(")
        return none
    type_text[1..type_text.len() - 1].split(", ")

fn json_optional(inner str, src str, dest str, path str, indent str) str ! DeriveError
    indent + dest + " := if v := j.opt(\"" + path + "\") then " + inner + ".from_json(v)? else none\n"

## @module default

## A type with a default value, `T.default()`.
@derive(derive_default) trait Default
    fn default() Self

impl Default for int
    fn default() Self
        0

impl Default for float
    fn default() Self
        0.0

impl Default for str
    fn default() Self
        ""

impl Default for bool
    fn default() Self
        false

impl Default for List[T]
    fn default() Self
        []

fn derive_default(t TypeInfo) str ! DeriveError
    match t.kind
        Enum => return DeriveError(message: "Default can't be derived for the enum " + t.name + ": write `impl Default for " + t.name + "` with a `default` function")
        Struct =>
            names := t.fields.map(|f| f.name + ": " + default_of(f.type_text)).join(", ")
            return "fn default() Self\n    " + t.name + "(" + names + ")\n"

fn default_of(type_text str) str
    if type_text.ends_with("?")
        return "none"
    if type_text.starts_with("List[") or type_text.starts_with("Map[") or type_text.starts_with("Set[")
        return type_text + "()"
    match type_text
        "int" => "0"
        "float" => "0.0"
        "str" => "\"\""
        "bool" => "false"
        _ => type_text + ".default()"

## @module argsderive

## What was wrong with the command line.
error struct ArgsFailure "{self.why}\n{self.usage}"
    why str
    usage str

## A struct read from the command line.
@derive(derive_from_args) trait FromArgs
    fn parse(name str, about str, words List[str]) Self ! ArgsFailure

fn derive_from_args(t TypeInfo) str ! DeriveError
    if t.kind == TypeKind.Enum
        return DeriveError(message: "FromArgs can only be derived for a struct; " + t.name + " is an enum")
    mut specs := []
    mut reads := []
    for f in t.fields
        short := ""
        if f.type_text == "bool"
            specs.push("args.flag(\"" + f.name + "\", \"" + short + "\", \"" + f.doc + "\")")
            reads.push(f.name + ": got.flag(\"" + f.name + "\")")
        elif f.type_text == "List[str]"
            specs.push("args.rest(\"" + f.name + "\", \"" + f.doc + "\")")
            reads.push(f.name + ": got.rest(\"" + f.name + "\")")
        else
            specs.push("args.opt(\"" + f.name + "\", \"" + short + "\", \"" + f.doc + "\", \"\")")
            reads.push(f.name + ": got.opt(\"" + f.name + "\") else \"\"")
    mut out := "fn parse(name str, about str, words List[str]) Self ! ArgsFailure\n"
    out = out + "    got := args.parse(name, about, [" + specs.join(", ") + "], words) else err\n"
    out = out + "        return ArgsFailure(why: err.why, usage: err.usage)\n"
    out + "    " + t.name + "(" + reads.join(", ") + ")\n"

## @module derive

## One struct or enum as declared, passed to a derive generator.
struct TypeInfo
    name str
    id str
    module str
    kind TypeKind
    is_error bool
    params List[str]
    fields List[FieldInfo]
    variants List[VariantInfo]

enum TypeKind
    Struct
    Enum

struct FieldInfo
    name str
    type_text str
    public bool
    doc str

struct VariantInfo
    name str
    fields List[FieldInfo]

## Why a generator cannot derive its trait for a type.
error struct DeriveError
    message str

## @module grid

## A two-dimensional list in one flat block, row by row.
struct Grid[T]
    rows int
    cols int
    cells List[T]

fn Grid.fill(rows int, cols int, v T) Self
    if rows < 0 or cols < 0
        panic("type.grid.1: a grid can't be {rows} by {cols}")
    mut cells := []
    for _ in 0..rows * cols
        cells.push(v)
    Grid(rows: rows, cols: cols, cells: cells)

fn Grid.from(xs List[List[T]]) Self
    mut cells := []
    cols := if xs.is_empty() then 0 else xs[0].len()
    for row in xs
        if row.len() != cols
            panic("type.grid.1: the rows of a grid must have the same length")
        for x in row
            cells.push(x)
    Grid(rows: xs.len(), cols: cols, cells: cells)

fn Grid.row(self, i int) List[T]
    self.cells[i * self.cols..(i + 1) * self.cols]

fn Grid.to_list(self) List[List[T]]
    mut out := []
    for i in 0..self.rows
        out.push(self.row(i))
    out

## @module heap

## A heap-ordered array, smallest first, or largest first when max_first.
struct Heap[T Ord]
    items List[T] = []
    max_first bool = false

fn Heap.from(xs List[T]) Self
    mut h := Heap(items: xs, max_first: false)
    h.heapify()
    h

fn Heap.from_max(xs List[T]) Self
    mut h := Heap(items: xs, max_first: true)
    h.heapify()
    h

fn Heap.before(self, a T, b T) bool
    if self.max_first
        return a > b
    a < b

fn Heap.heapify(mut self)
    mut i := self.items.len() / 2 - 1
    while i >= 0
        self.sift_down(i)
        i -= 1

fn Heap.sift_down(mut self, start int)
    mut i := start
    n := self.items.len()
    while true
        l := 2 * i + 1
        r := l + 1
        mut best := i
        if l < n and self.before(self.items[l], self.items[best])
            best = l
        if r < n and self.before(self.items[r], self.items[best]) and not (best == l and not self.before(self.items[r], self.items[l]))
            best = r
        if best == i
            return
        t := self.items[i]
        self.items[i] = self.items[best]
        self.items[best] = t
        i = best

fn Heap.push(mut self, x T)
    self.items.push(x)
    mut i := self.items.len() - 1
    while i > 0
        p := (i - 1) / 2
        if not self.before(self.items[i], self.items[p])
            return
        t := self.items[i]
        self.items[i] = self.items[p]
        self.items[p] = t
        i = p

fn Heap.pop(mut self) T?
    if self.items.is_empty()
        return none
    last := self.items.len() - 1
    t := self.items[0]
    self.items[0] = self.items[last]
    self.items[last] = t
    x := self.items.pop()
    self.sift_down(0)
    x

fn Heap.peek(self) T?
    if self.items.is_empty()
        return none
    self.items[0]

fn Heap.len(self) int
    self.items.len()

fn Heap.is_empty(self) bool
    self.items.is_empty()

fn Heap.to_sorted(self) List[T]
    mut copy := Heap(items: self.items, max_first: self.max_first)
    mut out := []
    while x := copy.pop()
        out.push(x)
    out

## @module deque

## The elements, first to last, are `front` reversed followed by `back`.
struct Deque[T]
    front List[T] = []
    back List[T] = []

fn Deque.from(xs List[T]) Self
    Deque(front: [], back: xs)

fn Deque.push_back(mut self, x T)
    self.back.push(x)

fn Deque.push_front(mut self, x T)
    self.front.push(x)

fn Deque.pop_back(mut self) T?
    if self.back.is_empty()
        n := self.front.len()
        if n == 0
            return none
        k := (n + 1) / 2
        moved := self.front[0..k]
        self.front = self.front[k..]
        self.back = moved.reversed()
    self.back.pop()

fn Deque.pop_front(mut self) T?
    if self.front.is_empty()
        n := self.back.len()
        if n == 0
            return none
        k := (n + 1) / 2
        moved := self.back[0..k]
        self.back = self.back[k..]
        self.front = moved.reversed()
    self.front.pop()

fn Deque.first(self) T?
    if not self.front.is_empty()
        return self.front[self.front.len() - 1]
    if not self.back.is_empty()
        return self.back[0]
    none

fn Deque.last(self) T?
    if not self.back.is_empty()
        return self.back[self.back.len() - 1]
    if not self.front.is_empty()
        return self.front[0]
    none

fn Deque.len(self) int
    self.front.len() + self.back.len()

fn Deque.is_empty(self) bool
    self.len() == 0

fn Deque.at(self, i int) T
    n := self.front.len()
    if i < 0 or i >= n + self.back.len()
        panic("type.deque.4: index {i} is outside 0..{n + self.back.len()}")
    if i < n
        return self.front[n - 1 - i]
    self.back[i - n]

fn Deque.set(mut self, i int, v T)
    n := self.front.len()
    if i < 0 or i >= n + self.back.len()
        panic("type.deque.6: index {i} is outside 0..{n + self.back.len()}")
    if i < n
        self.front[n - 1 - i] = v
    else
        self.back[i - n] = v

fn Deque.to_list(self) List[T]
    self.front.reversed() + self.back

fn Deque.filter(self, f fn(T) bool) Deque[T]
    Deque.from(self.to_list().filter(f))

fn Deque.take(self, n int) Deque[T]
    Deque.from(self.to_list().take(n))

fn Deque.skip(self, n int) Deque[T]
    Deque.from(self.to_list().skip(n))

fn Deque.take_while(self, f fn(T) bool) Deque[T]
    Deque.from(self.to_list().take_while(f))

fn Deque.skip_while(self, f fn(T) bool) Deque[T]
    Deque.from(self.to_list().skip_while(f))

fn Deque.map[U](self, f fn(T) U) List[U]
    self.to_list().map(f)

fn Deque.flat_map[U](self, f fn(T) List[U]) List[U]
    self.to_list().flat_map(f)

fn Deque.any(self, f fn(T) bool) bool
    self.to_list().any(f)

fn Deque.all(self, f fn(T) bool) bool
    self.to_list().all(f)

fn Deque.find(self, f fn(T) bool) T?
    self.to_list().find(f)

fn Deque.count(self, f fn(T) bool) int
    self.to_list().count(f)

fn Deque.fold[A](self, init A, f fn(A, T) A) A
    self.to_list().fold(init, f)

fn Deque.enumerate(self) List[(int, T)]
    self.to_list().enumerate()

fn Deque.zip[U](self, other List[U]) List[(T, U)]
    self.to_list().zip(other)

fn Deque.next(mut self) T?
    self.pop_front()

## @module seq

## A lazy sequence; `step` gives the next element or none at the end.
unique struct Seq[T]
    step fn() T?

fn Seq.next(mut self) T?
    self.step()

fn Seq.of(xs List[T]) Seq[T]
    for x in xs
        yield x

fn Seq.map[U](move self, f fn(T) U) Seq[U]
    for x in self
        yield f(x)

fn Seq.filter(move self, f fn(T) bool) Seq[T]
    for x in self
        if f(x)
            yield x

fn Seq.take_while(move self, f fn(T) bool) Seq[T]
    for x in self
        if not f(x)
            return
        yield x

fn Seq.take(move self, n int) Seq[T]
    mut left := n
    while left > 0
        x := self.next() else return
        left -= 1
        yield x

fn Seq.skip(move self, n int) Seq[T]
    mut i := 0
    for x in self
        if i >= n
            yield x
        i += 1

fn Seq.enumerate(move self) Seq[(int, T)]
    mut i := 0
    for x in self
        yield (i, x)
        i += 1

fn Seq.zip[U](move self, move other Seq[U]) Seq[(T, U)]
    mut o := other
    for x in self
        y := o.next() else return
        yield (x, y)

fn Seq.chain(move self, move other Seq[T]) Seq[T]
    for x in self
        yield x
    for y in other
        yield y

fn Seq.flat_map[U](move self, f fn(T) List[U]) Seq[U]
    for x in self
        for y in f(x)
            yield y

fn Seq.skip_while(move self, f fn(T) bool) Seq[T]
    mut skipping := true
    for x in self
        if skipping and f(x)
            continue
        skipping = false
        yield x

fn Seq.collect(move self) List[T]
    mut out := []
    for x in self
        out.push(x)
    out

fn Seq.count(move self) int
    mut n := 0
    for _ in self
        n += 1
    n

fn Seq.any(move self, f fn(T) bool) bool
    for x in self
        if f(x)
            return true
    false

fn Seq.all(move self, f fn(T) bool) bool
    for x in self
        if not f(x)
            return false
    true

fn Seq.find(move self, f fn(T) bool) T?
    for x in self
        if f(x)
            return x
    none

fn Seq.fold[A](move self, init A, f fn(A, T) A) A
    mut acc := init
    for x in self
        acc = f(acc, x)
    acc

## @module fail

## The standard text failure; it displays as its message.
error struct Fail "{self.msg}"
    msg str
)zyl";
    // Returning the static by reference avoids copying the whole text on each call, and the
    // reference stays valid after the function returns because the string lives until static
    // destruction at program exit. A local without `static` would leave the caller with a dangling
    // reference. Views or pointers into the characters hold for the same span, since the string is
    // const and is never reassigned, and concurrent reads need no lock. Code that runs during
    // static destruction must not count on the text still being there.
    return text;
}

}  // namespace zyl::load
