# What the case generators of this folder share: texts as zyl string
# literals, the `show` function their case programs print values with, and
# the seed lists of the fuzz round's data mutants.
import json, math, os

HERE = os.path.dirname(os.path.abspath(__file__))

def lit(s):
    out = []
    for ch in s:
        k = ord(ch)
        if ch in "\\\"\n\r\t{":
            out.append({"\\": "\\\\", '"': '\\"', "\n": "\\n", "\r": "\\r", "\t": "\\t", "{": "\\{"}[ch])
        elif k < 0x20 or k == 0xFEFF or k == 0x7F:
            out.append("\\u{%x}" % k)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'

# A Json value as compact JSON, with nan and the infinities as words.
SHOW = ["fn show(v Json) str",
        "    match v",
        "        Json.Num(n) => if n != n then \"nan\" elif n - n != 0.0 then (if n > 0.0 then \"inf\" else \"-inf\") else json_num(n)",
        "        Json.Arr(items) => \"[{items.map(|x| show(x)).join(\",\")}]\"",
        "        Json.Obj(members) => \"\\{{members.map(|m| \"{json_quote(m.key)}:{show(m.value)}\").join(\",\")}}\"",
        "        Null | Bool | Str => v.to_text()"]

# The inputs of a case table are also seeds of the fuzz round's mutants of
# that parser (tests/fuzz/data/KIND/NAME.json, a list of texts).
def write_seeds(kind, name, texts):
    with open(os.path.join(HERE, "..", "fuzz", "data", kind, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(list(texts), f, ensure_ascii=False, indent=0)
        f.write("\n")

# A string as the prelude's json_quote writes it.
def quote(s):
    out = ['"']
    for ch in s:
        k = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif k >= 0x20:
            out.append(ch)
        else:
            out.append({"\n": "\\n", "\r": "\\r", "\t": "\\t", "\b": "\\b", "\f": "\\f"}.get(ch, "\\u%04x" % k))
    out.append('"')
    return "".join(out)

# A number as `show` writes it: as json_num does, nan and the infinities as words.
def num(n):
    if math.isnan(n):
        return "nan"
    if math.isinf(n):
        return "inf" if n > 0 else "-inf"
    if n == math.floor(n) and abs(n) < 1e15:
        return str(int(n))
    return repr(float(n))
