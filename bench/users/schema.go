package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"math"
	"os"
	"sort"
	"strings"
)

type Member struct {
	Key   string
	Value *Val
}

type Val struct {
	Kind    string // null bool number string array object
	B       bool
	N       float64
	S       string
	Items   []*Val
	Members []Member
}

func readVal(d *json.Decoder) *Val {
	t, err := d.Token()
	if err != nil {
		panic(err)
	}
	return fromTok(d, t)
}

func fromTok(d *json.Decoder, t json.Token) *Val {
	switch x := t.(type) {
	case nil:
		return &Val{Kind: "null"}
	case bool:
		return &Val{Kind: "bool", B: x}
	case float64:
		return &Val{Kind: "number", N: x}
	case string:
		return &Val{Kind: "string", S: x}
	case json.Delim:
		if x == '[' {
			v := &Val{Kind: "array"}
			for d.More() {
				v.Items = append(v.Items, readVal(d))
			}
			d.Token()
			return v
		}
		v := &Val{Kind: "object"}
		for d.More() {
			k, _ := d.Token()
			v.Members = append(v.Members, Member{k.(string), readVal(d)})
		}
		d.Token()
		return v
	}
	panic("bad token")
}

func parse(text string) *Val {
	return readVal(json.NewDecoder(strings.NewReader(text)))
}

func (v *Val) get(k string) *Val {
	if v.Kind != "object" {
		return nil
	}
	for _, m := range v.Members {
		if m.Key == k {
			return m.Value
		}
	}
	return nil
}

func (v *Val) isInt() bool {
	return v.N == math.Floor(v.N) && math.Abs(v.N) <= 9007199254740991.0
}

type Rule struct {
	kind      string
	required  []string
	props     map[string]*Rule
	items     *Rule
	minNum    *float64
	maxNum    *float64
	minLen    *int
	maxLen    *int
	maxItems  *int
	choices   []string
	needle    string
}

func num(s *Val, k string) *float64 {
	v := s.get(k)
	if v == nil || v.Kind != "number" {
		return nil
	}
	n := v.N
	return &n
}

func intOf(s *Val, k string) *int {
	v := s.get(k)
	if v == nil || v.Kind != "number" || !v.isInt() {
		return nil
	}
	n := int(v.N)
	return &n
}

func strs(s *Val, k string) []string {
	var out []string
	v := s.get(k)
	if v == nil || v.Kind != "array" {
		return out
	}
	for _, x := range v.Items {
		if x.Kind == "string" {
			out = append(out, x.S)
		} else {
			out = append(out, "")
		}
	}
	return out
}

func kindOf(name string) string {
	switch name {
	case "object", "array", "string", "integer", "number", "boolean":
		return name
	}
	return "any"
}

func compile(s *Val) *Rule {
	r := &Rule{props: map[string]*Rule{}}
	if p := s.get("properties"); p != nil {
		for _, m := range p.Members {
			r.props[m.Key] = compile(m.Value)
		}
	}
	if it := s.get("items"); it != nil {
		r.items = compile(it)
	}
	t := ""
	if v := s.get("type"); v != nil && v.Kind == "string" {
		t = v.S
	}
	r.kind = kindOf(t)
	r.required = strs(s, "required")
	r.minNum, r.maxNum = num(s, "minimum"), num(s, "maximum")
	r.minLen, r.maxLen, r.maxItems = intOf(s, "minLength"), intOf(s, "maxLength"), intOf(s, "maxItems")
	r.choices = strs(s, "enum")
	if v := s.get("contains"); v != nil && v.Kind == "string" {
		r.needle = v.S
	}
	return r
}

type Fault struct{ path, what string }

func bounds(r *Rule, n float64, path string, out *[]Fault) {
	if r.minNum != nil && n < *r.minNum {
		*out = append(*out, Fault{path, "below minimum"})
	}
	if r.maxNum != nil && n > *r.maxNum {
		*out = append(*out, Fault{path, "above maximum"})
	}
}

func check(r *Rule, v *Val, path string, out *[]Fault) {
	switch r.kind {
	case "object":
		if v.Kind != "object" {
			*out = append(*out, Fault{path, "expected object, found " + v.Kind})
			return
		}
		seen := map[string]bool{}
		for _, m := range v.Members {
			seen[m.Key] = true
			if sub, ok := r.props[m.Key]; ok {
				check(sub, m.Value, path+"."+m.Key, out)
			} else {
				*out = append(*out, Fault{path + "." + m.Key, "unknown member"})
			}
		}
		for _, name := range r.required {
			if !seen[name] {
				*out = append(*out, Fault{path + "." + name, "missing"})
			}
		}
	case "array":
		if v.Kind != "array" {
			*out = append(*out, Fault{path, "expected array, found " + v.Kind})
			return
		}
		if r.maxItems != nil && len(v.Items) > *r.maxItems {
			*out = append(*out, Fault{path, "too many items"})
		}
		if r.items != nil {
			for i, x := range v.Items {
				check(r.items, x, fmt.Sprintf("%s[%d]", path, i), out)
			}
		}
	case "string":
		if v.Kind != "string" {
			*out = append(*out, Fault{path, "expected string, found " + v.Kind})
			return
		}
		n := len([]rune(v.S))
		if r.minLen != nil && n < *r.minLen {
			*out = append(*out, Fault{path, "too short"})
		}
		if r.maxLen != nil && n > *r.maxLen {
			*out = append(*out, Fault{path, "too long"})
		}
		if len(r.choices) > 0 {
			found := false
			for _, c := range r.choices {
				if c == v.S {
					found = true
				}
			}
			if !found {
				*out = append(*out, Fault{path, "not one of " + strings.Join(r.choices, "|")})
			}
		}
		if r.needle != "" && !strings.Contains(v.S, r.needle) {
			*out = append(*out, Fault{path, "lacks " + r.needle})
		}
	case "integer":
		if v.Kind != "number" {
			*out = append(*out, Fault{path, "expected integer, found " + v.Kind})
			return
		}
		if !v.isInt() {
			*out = append(*out, Fault{path, "expected integer, found fraction"})
			return
		}
		bounds(r, v.N, path, out)
	case "number":
		if v.Kind != "number" {
			*out = append(*out, Fault{path, "expected number, found " + v.Kind})
			return
		}
		bounds(r, v.N, path, out)
	case "boolean":
		if v.Kind != "bool" {
			*out = append(*out, Fault{path, "expected boolean, found " + v.Kind})
		}
	}
}

var seed = 2024

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

const DOCS = 150000

const SCHEMA = `{"type": "object", "required": ["id", "name", "tags", "owner"],
 "properties": {
   "id": {"type": "integer", "minimum": 1},
   "name": {"type": "string", "minLength": 3, "maxLength": 12},
   "score": {"type": "number", "minimum": 0, "maximum": 100},
   "active": {"type": "boolean"},
   "tags": {"type": "array", "maxItems": 4,
            "items": {"type": "string", "enum": ["red", "green", "blue", "gold"]}},
   "owner": {"type": "object", "required": ["email"],
             "properties": {"email": {"type": "string", "contains": "@"},
                            "age": {"type": "integer", "minimum": 0, "maximum": 150}}}}}
`

func genDoc(i int) string {
	tags := []string{"red", "green", "blue", "gold", "pink"}
	var parts []string
	if next()%40 != 0 {
		id := fmt.Sprint(i + 1)
		if next()%50 == 0 {
			id = fmt.Sprint(-i)
		}
		parts = append(parts, "\"id\": "+id)
	}
	nameLen := next() % 15
	parts = append(parts, "\"name\": \""+strings.Repeat("n", nameLen)+"\"")
	k := next() % 30
	if k == 0 {
		parts = append(parts, "\"score\": \"high\"")
	} else if k == 1 {
		parts = append(parts, "\"score\": 100.5")
	} else {
		a := next() % 100
		b := next() % 10
		parts = append(parts, fmt.Sprintf("\"score\": %d.%d", a, b))
	}
	if next()%3 == 0 {
		b := "true"
		if next()%20 == 0 {
			b = "1"
		}
		parts = append(parts, "\"active\": "+b)
	}
	var ts []string
	n := next() % 6
	for j := 0; j < n; j++ {
		ts = append(ts, "\""+tags[next()%len(tags)]+"\"")
	}
	parts = append(parts, "\"tags\": ["+strings.Join(ts, ", ")+"]")
	age := next() % 170
	at := "@"
	if next()%25 == 0 {
		at = ""
	}
	if next()%60 != 0 {
		parts = append(parts, fmt.Sprintf("\"owner\": {\"email\": \"u%d%sx.org\", \"age\": %d}", i, at, age))
	}
	if next()%70 == 0 {
		parts = append(parts, "\"extra\": null")
	}
	return "{" + strings.Join(parts, ", ") + "}"
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	rule := compile(parse(SCHEMA))
	tally := map[string]int{}
	clean, shown := 0, 0
	for i := 0; i < DOCS; i++ {
		doc := parse(genDoc(i))
		var faults []Fault
		check(rule, doc, "$", &faults)
		if len(faults) == 0 {
			clean++
		}
		for _, f := range faults {
			tally[f.what]++
			if shown < 12 {
				fmt.Fprintf(w, "doc %d: %s: %s\n", i, f.path, f.what)
				shown++
			}
		}
	}
	fmt.Fprintf(w, "%d of %d documents valid\n", clean, DOCS)
	var keys []string
	for k := range tally {
		keys = append(keys, k)
	}
	sort.Slice(keys, func(a, b int) bool {
		if tally[keys[a]] != tally[keys[b]] {
			return tally[keys[a]] > tally[keys[b]]
		}
		return keys[a] < keys[b]
	})
	for _, k := range keys {
		fmt.Fprintf(w, "%6d %s\n", tally[k], k)
	}
}
