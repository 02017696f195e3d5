#!/usr/bin/env bash
# Runs std.yaml over a checkout of the YAML test suite's data (the layout of
# its data branch: one folder per case, or per sub-case, holding in.yaml,
# in.json when the value can be written as JSON, and a file named error when
# the text is not YAML) and prints how many cases pass, then each that does
# not. Not run by CI; no data of the suite is kept in this checkout.
# A case passes when a text that is YAML gives the documents of in.json, and
# when a text that is not YAML is refused. Apart from the failures it counts:
# texts with no in.json (a value JSON can't hold) that yaml.parse_all
# refuses because a collection would be a key or a key is there twice, and
# texts refused for a tag outside the core schema.
# Usage: bench/yaml_suite.sh DATA_DIR [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: bench/yaml_suite.sh DATA_DIR [ZYL_EXE]" >&2; exit 2; }
DATA="$(cd "$1" && pwd)"
EXE="${2:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# One driver for every case: it reads the list of case folders and prints a
# line for each, the documents as a JSON list or the error's place and text.
cat >"$tmp/driver.zyl" <<'ZYL'
use std.env

fn main()
    list := fs.read_text(env.args()[0]) else e
        print("{e}")
        return
    for dir in list.lines()
        if dir == ""
            continue
        text := fs.read_text("{dir}/in.yaml") else e
            print("{dir}\terr\t0:0\t{e}")
            continue
        docs := yaml.parse_all(text) else e
            print("{dir}\terr\t{e.line}:{e.column}\t{e.message}")
            continue
        print("{dir}\tok\t{Json.Arr(docs).to_text()}")
ZYL
"$EXE" build "$tmp/driver.zyl" -o "$tmp/driver" >/dev/null
find "$DATA" -name in.yaml -printf '%h\n' | LC_ALL=C sort >"$tmp/list"
"$tmp/driver" "$tmp/list" >"$tmp/results"

python3 - "$DATA" "$tmp/results" <<'PY'
import json, os, sys
data, results = sys.argv[1], sys.argv[2]

def documents(text):
    dec, out, i = json.JSONDecoder(), [], 0
    while True:
        while i < len(text) and text[i].isspace():
            i += 1
        if i == len(text):
            return out
        v, i = dec.raw_decode(text, i)
        out.append(v)

counts = {"pass": 0, "wrong value": 0, "valid refused": 0, "not YAML accepted": 0,
          "collection key refused": 0, "repeated key refused": 0, "tag refused": 0, "read, no in.json": 0}
misses = []
for line in open(results, encoding="utf-8"):
    parts = line.rstrip("\n").split("\t")
    if len(parts) < 3:
        continue
    path, kind, rest = parts[0], parts[1], parts[2:]
    case = os.path.relpath(path, data)
    invalid = os.path.exists(os.path.join(path, "error"))
    jpath = os.path.join(path, "in.json")
    if invalid:
        if kind == "err":
            counts["pass"] += 1
        else:
            counts["not YAML accepted"] += 1
            misses.append((case, "not YAML, read as " + rest[0][:100]))
        continue
    if kind == "err":
        where, message = rest[0], rest[1] if len(rest) > 1 else ""
        if "can't be a key" in message and not os.path.exists(jpath):
            what = "collection key refused"
        elif "defined twice" in message and not os.path.exists(jpath):
            what = "repeated key refused"
        elif "is not read" in message and "tag" in message:
            what = "tag refused"
        else:
            what = "valid refused"
        counts[what] += 1
        if what == "valid refused":
            misses.append((case, "refused at %s: %s" % (where, message)))
        continue
    if not os.path.exists(jpath):
        counts["read, no in.json"] += 1
        misses.append((case, "read though in.json is missing: " + rest[0][:100]))
        continue
    with open(jpath, encoding="utf-8") as f:
        want = documents(f.read())
    got = json.loads(rest[0])
    if got == want:
        counts["pass"] += 1
    else:
        counts["wrong value"] += 1
        misses.append((case, "gives %s, wants %s" % (json.dumps(got)[:100], json.dumps(want)[:100])))

total = sum(counts.values())
print("yaml suite: %d cases; " % total + ", ".join("%s %d" % kv for kv in counts.items()))
for case, why in misses:
    print("  %s: %s" % (case, why))
PY
