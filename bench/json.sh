#!/usr/bin/env bash
# Json: (1) build a document of 200k values, text it, parse it back, walk it
# and text it again, and the same for 200k records by derived `to_json` and
# `from_json`; (2) read a generated file of about MB megabytes (26 by
# default), parse and walk it. zyl's `Json` side by side with Go's
# encoding/json and Python's json module: each program prints the same
# bytes; best wall time of 3 and peak memory, as ratios to Go and Python;
# (3) what one value of each kind costs in memory, beside Go. Each workload
# also runs with ZYL_THREADS=1, which shows what the pool adds.
# Usage: bench/json.sh [ZYL_EXE] [MB]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
MB="${2:-26}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

python3 "$ROOT/bench/json/gen_records.py" "$MB" "$tmp/data.json"

cat >"$tmp/walk.zyl" <<'ZYL'
fn walk(v Json) int
    match v
        Null => 1
        Bool(b) => if b then 2 else 3
        Num(n) => n.to_int() % 7
        Str(s) => s.byte_len()
        Arr(items) =>
            mut t := 0
            for x in items
                t += walk(x)
            t
        Obj(members) =>
            mut t := 0
            for m in members
                t += m.key.byte_len() + walk(m.value)
            t

ZYL

cat "$tmp/walk.zyl" - >"$tmp/doc.zyl" <<'ZYL'
fn build(n int) Json
    mut items := List[Json]()
    for i in 0..n / 4
        mut ms := List[JsonMember]()
        ms.push(JsonMember(key: "id", value: Json.Num(i.to_float())))
        ms.push(JsonMember(key: "name", value: Json.Str("item \"{i}\"\t")))
        ms.push(JsonMember(key: "ok", value: Json.Bool(i % 3 == 0)))
        ms.push(JsonMember(key: "tags", value: Json.Arr([Json.Str("a"), Json.Null])))
        items.push(Json.Obj(ms))
    Json.Arr(items)

fn main()
    text := build(200000).to_text()
    back := parse_json(text) else return
    print("{text.byte_len()} {walk(back)} {back.to_text() == text}")
ZYL

cat - "$tmp/walk.zyl" >"$tmp/file.zyl" <<'ZYL'
use std.env
use std.fs

fn main()
    text := fs.read_text(env.args()[0]) else ""
    v := parse_json(text) else return
    n := if items := v.as_arr() then items.len() else 0
    print("{n} records, walk {walk(v)}")
ZYL

cat >"$tmp/doc.go" <<'GO'
package main

import (
	"encoding/json"
	"fmt"
)

func build(n int) any {
	items := make([]any, 0, n/4)
	for i := 0; i < n/4; i++ {
		items = append(items, map[string]any{
			"id": float64(i), "name": fmt.Sprintf("item \"%d\"\t", i),
			"ok": i%3 == 0, "tags": []any{"a", nil},
		})
	}
	return items
}

func walk(v any) int {
	switch x := v.(type) {
	case nil:
		return 1
	case bool:
		if x {
			return 2
		}
		return 3
	case float64:
		return int(x) % 7
	case string:
		return len(x)
	case []any:
		t := 0
		for _, e := range x {
			t += walk(e)
		}
		return t
	case map[string]any:
		t := 0
		for k, e := range x {
			t += len(k) + walk(e)
		}
		return t
	}
	return 0
}

func main() {
	text, _ := json.Marshal(build(200000))
	var back any
	if json.Unmarshal(text, &back) != nil {
		return
	}
	again, _ := json.Marshal(back)
	fmt.Printf("%d %d %v\n", len(text), walk(back), string(again) == string(text))
}
GO

# The file twin shares walk with the document twin.
sed -n '/^func walk/,/^}/p' "$tmp/doc.go" >"$tmp/walk.go.part"
{
	printf 'package main\n\nimport (\n\t"encoding/json"\n\t"fmt"\n\t"os"\n)\n\n'
	cat "$tmp/walk.go.part"
	cat <<'GO'

func main() {
	text, err := os.ReadFile(os.Args[1])
	if err != nil {
		return
	}
	var v any
	if json.Unmarshal(text, &v) != nil {
		return
	}
	n := 0
	if items, ok := v.([]any); ok {
		n = len(items)
	}
	fmt.Printf("%d records, walk %d\n", n, walk(v))
}
GO
} >"$tmp/file.go"

cat >"$tmp/walk.py" <<'PY'
def walk(v):
    if v is None: return 1
    if v is True: return 2
    if v is False: return 3
    if isinstance(v, (int, float)): return int(v) % 7
    if isinstance(v, str): return len(v.encode())
    if isinstance(v, list): return sum(walk(x) for x in v)
    return sum(len(k.encode()) + walk(x) for k, x in v.items())
PY
cat "$tmp/walk.py" - >"$tmp/doc.py" <<'PY'
import json
items = [{"id": i, "name": 'item "%d"\t' % i, "ok": i % 3 == 0, "tags": ["a", None]} for i in range(200000 // 4)]
text = json.dumps(items, separators=(",", ":"))
back = json.loads(text)
again = json.dumps(back, separators=(",", ":"))
print(len(text.encode()), walk(back), str(again == text).lower())
PY
cat "$tmp/walk.py" - >"$tmp/file.py" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    v = json.loads(f.read())
print("%d records, walk %d" % (len(v) if isinstance(v, list) else 0, walk(v)))
PY

# (1b) Records with derived `to_json` / `from_json`: 200k of them written as
# one document, read back into records (`List[Item].from_json(parse_json(
# text)?)?`, which reads them straight from the text) and written again.
cat >"$tmp/derive.zyl" <<'ZYL'
struct Item
    id int
    name str
    price float
    ok bool
    tags List[str]

impl ToJson for Item
impl FromJson for Item

fn main() ! JsonError
    mut items := List[Item]()
    for i in 0..200000
        items.push(Item(id: i, name: "item {i}", price: (i % 1000).to_float() / 4.0, ok: i % 3 == 0, tags: ["a", "b{i % 7}"]))
    text := items.to_json().to_text()
    back := List[Item].from_json(parse_json(text)?)?
    mut t := 0
    for it in back
        t += it.id % 7 + it.name.byte_len() + it.tags.len()
        if it.ok
            t += 1
    print("{text.byte_len()} {back.len()} {t} {back.to_json().to_text() == text}")
ZYL
cat >"$tmp/derive.go" <<'GO'
package main

import (
	"encoding/json"
	"fmt"
)

type Item struct {
	Id    int      `json:"id"`
	Name  string   `json:"name"`
	Price float64  `json:"price"`
	Ok    bool     `json:"ok"`
	Tags  []string `json:"tags"`
}

func main() {
	items := []Item{}
	for i := 0; i < 200000; i++ {
		items = append(items, Item{Id: i, Name: fmt.Sprintf("item %d", i), Price: float64(i%1000) / 4.0, Ok: i%3 == 0, Tags: []string{"a", fmt.Sprintf("b%d", i%7)}})
	}
	text, _ := json.Marshal(items)
	var back []Item
	if json.Unmarshal(text, &back) != nil {
		return
	}
	t := 0
	for _, it := range back {
		t += it.Id%7 + len(it.Name) + len(it.Tags)
		if it.Ok {
			t += 1
		}
	}
	again, _ := json.Marshal(back)
	fmt.Printf("%d %d %d %v\n", len(text), len(back), t, string(again) == string(text))
}
GO
cat >"$tmp/derive.py" <<'PY'
import json
def price(i):
    p = (i % 1000) / 4
    return int(p) if p == int(p) else p
items = [{"id": i, "name": "item %d" % i, "price": price(i), "ok": i % 3 == 0, "tags": ["a", "b%d" % (i % 7)]} for i in range(200000)]
text = json.dumps(items, separators=(",", ":"))
back = json.loads(text)
t = 0
for it in back:
    t += it["id"] % 7 + len(it["name"].encode()) + len(it["tags"]) + (1 if it["ok"] else 0)
print(len(text.encode()), len(back), t, str(json.dumps(back, separators=(",", ":")) == text).lower())
PY

"$EXE" build "$tmp/doc.zyl" -o "$tmp/doc"
"$EXE" build "$tmp/derive.zyl" -o "$tmp/derive"
# (1c) The same records read element by element out of the parsed tree.
sed -e 's/^    back := List\[Item\].from_json(parse_json(text)?)?$/    v := parse_json(text)?\n    mut back := List[Item]()\n    for x in v.as_arr() else []\n        back.push(Item.from_json(x)?)/' "$tmp/derive.zyl" >"$tmp/derive_tree.zyl"
grep -q 'for x in v.as_arr()' "$tmp/derive_tree.zyl" || { echo "json: derive_tree was not made"; exit 1; }
cp "$tmp/derive.go" "$tmp/derive_tree.go"
cp "$tmp/derive.py" "$tmp/derive_tree.py"
"$EXE" build "$tmp/derive_tree.zyl" -o "$tmp/derive_tree"
"$EXE" build "$tmp/file.zyl" -o "$tmp/file"
(cd "$tmp" && go build -o doc_go doc.go && go build -o derive_go derive.go && go build -o derive_tree_go derive_tree.go && go build -o file_go file.go)

. "$ROOT/bench/measure.sh"

# row LABEL ARG: zyl, Go and Python on one workload.
row() {
	local label="$1" arg="${2:-}"
	best3 zyl "$tmp/$label" $arg
	local zs="$best_s" zk="$best_kb"
	best3 go "$tmp/${label}_go" $arg
	local gs="$best_s" gk="$best_kb"
	best3 py python3 "$tmp/$label.py" $arg
	local ps="$best_s" pk="$best_kb"
	best3 one env ZYL_THREADS=1 "$tmp/$label" $arg
	local os="$best_s" ok="$best_kb"
	cmp -s "$tmp/zyl.out" "$tmp/go.out" || { echo "json $label: zyl and Go print different results"; diff "$tmp/zyl.out" "$tmp/go.out"; exit 1; }
	cmp -s "$tmp/zyl.out" "$tmp/py.out" || { echo "json $label: zyl and Python print different results"; diff "$tmp/zyl.out" "$tmp/py.out"; exit 1; }
	echo "json $label: $(cat "$tmp/zyl.out")"
	printf '  zyl %.2f s %d KB, Go %.2f s %d KB, Python %.2f s %d KB\n' "$zs" "$zk" "$gs" "$gk" "$ps" "$pk"
	awk -v zs="$zs" -v zk="$zk" -v gs="$gs" -v gk="$gk" -v ps="$ps" -v pk="$pk" -v os="$os" -v ok="$ok" -v bytes="${3:-0}" 'BEGIN {
		printf "  zyl/Go: %.2fx the time, %.2fx the memory; zyl/Python: %.2fx the time, %.2fx the memory\n",
			(gs > 0 ? zs / gs : 0), zk / gk, (ps > 0 ? zs / ps : 0), zk / pk
		printf "  zyl with ZYL_THREADS=1: %.2f s %d KB; /Go: %.2fx the time, %.2fx the memory\n",
			os, ok, (gs > 0 ? os / gs : 0), ok / gk
		if (bytes > 0)
			printf "  memory per input byte: zyl %.1f, Go %.1f, Python %.1f\n",
				zk * 1024 / bytes, gk * 1024 / bytes, pk * 1024 / bytes
	}'
}

row doc
row derive
row derive_tree
row file "$tmp/data.json" "$(wc -c <"$tmp/data.json")"

# (3) What one value costs: a list of N values of one kind (a number, a
# short string, an object of one member, null), its peak memory less that
# of an empty run, per value; Go's []any beside it.
cat >"$tmp/cost.zyl" <<'ZYL'
use std.env

fn main()
    a := env.args()
    n := a[1].to_int() else 0
    mut items := List[Json]()
    for i in 0..n
        if a[0] == "number"
            items.push(Json.Num(i.to_float()))
        elif a[0] == "string"
            items.push(Json.Str("s{i % 10}x"))
        elif a[0] == "entry"
            items.push(Json.Obj([JsonMember(key: "k", value: Json.Num(1.0))]))
        elif a[0] == "null"
            items.push(Json.Null)
    print(items.len())
ZYL
cat >"$tmp/cost.go" <<'GO'
package main

import (
	"fmt"
	"os"
	"strconv"
)

func main() {
	n, _ := strconv.Atoi(os.Args[2])
	items := make([]any, 0)
	for i := 0; i < n; i++ {
		switch os.Args[1] {
		case "number":
			items = append(items, float64(i))
		case "string":
			items = append(items, fmt.Sprintf("s%dx", i%10))
		case "entry":
			items = append(items, map[string]any{"k": 1.0})
		case "null":
			items = append(items, nil)
		}
	}
	fmt.Println(len(items))
}
GO
"$EXE" build "$tmp/cost.zyl" -o "$tmp/cost"
(cd "$tmp" && go build -o cost_go cost.go)
COUNT=1000000
echo "json value costs, bytes per value in a list of $COUNT (peak less an empty run's):"
for kind in number string entry null; do
	measure zyl "$tmp/cost" "$kind" "$COUNT"
	zk="$peak_kb"
	measure zyl "$tmp/cost" none "$COUNT"
	z0="$peak_kb"
	measure go "$tmp/cost_go" "$kind" "$COUNT"
	gk="$peak_kb"
	measure go "$tmp/cost_go" none "$COUNT"
	g0="$peak_kb"
	awk -v k="$kind" -v zk="$zk" -v z0="$z0" -v gk="$gk" -v g0="$g0" -v n="$COUNT" 'BEGIN {
		z = (zk - z0) * 1024 / n; g = (gk - g0) * 1024 / n
		printf "  %-7s zyl %6.1f  Go %6.1f  (%.2fx)\n", k, z, g, (g > 0 ? z / g : 0) }'
done
