package main

import (
	"fmt"
	"hash/crc32"
	"sort"
	"strconv"
	"strings"
)

// An ordered JSON value, as the documents keep their members' order.
type J struct {
	kind int // 0 null, 1 bool, 2 num, 3 str, 4 arr, 5 obj
	b    bool
	n    float64
	s    string
	arr  []*J
	obj  []Member
}

type Member struct {
	key   string
	value *J
}

type parser struct {
	s  string
	at int
}

func (p *parser) ws() {
	for p.at < len(p.s) && strings.IndexByte(" \t\r\n", p.s[p.at]) >= 0 {
		p.at++
	}
}

func (p *parser) str() string {
	p.at++
	var b strings.Builder
	for p.s[p.at] != '"' {
		if p.s[p.at] == '\\' {
			p.at++
		}
		b.WriteByte(p.s[p.at])
		p.at++
	}
	p.at++
	return b.String()
}

func (p *parser) value() *J {
	p.ws()
	c := p.s[p.at]
	switch {
	case c == '{':
		p.at++
		v := &J{kind: 5, obj: []Member{}}
		p.ws()
		if p.s[p.at] == '}' {
			p.at++
			return v
		}
		for {
			p.ws()
			k := p.str()
			p.ws()
			p.at++
			v.obj = append(v.obj, Member{k, p.value()})
			p.ws()
			if p.s[p.at] == ',' {
				p.at++
				continue
			}
			p.at++
			return v
		}
	case c == '[':
		p.at++
		v := &J{kind: 4, arr: []*J{}}
		p.ws()
		if p.s[p.at] == ']' {
			p.at++
			return v
		}
		for {
			v.arr = append(v.arr, p.value())
			p.ws()
			if p.s[p.at] == ',' {
				p.at++
				continue
			}
			p.at++
			return v
		}
	case c == '"':
		return &J{kind: 3, s: p.str()}
	case strings.HasPrefix(p.s[p.at:], "true"):
		p.at += 4
		return &J{kind: 1, b: true}
	case strings.HasPrefix(p.s[p.at:], "false"):
		p.at += 5
		return &J{kind: 1}
	case strings.HasPrefix(p.s[p.at:], "null"):
		p.at += 4
		return &J{kind: 0}
	}
	start := p.at
	for p.at < len(p.s) && strings.IndexByte("+-0123456789.eE", p.s[p.at]) >= 0 {
		p.at++
	}
	n, _ := strconv.ParseFloat(p.s[start:p.at], 64)
	return &J{kind: 2, n: n}
}

func parseJSON(s string) *J {
	p := &parser{s: s}
	return p.value()
}

func (v *J) write(b *strings.Builder) {
	switch v.kind {
	case 0:
		b.WriteString("null")
	case 1:
		b.WriteString(strconv.FormatBool(v.b))
	case 2:
		b.WriteString(strconv.FormatFloat(v.n, 'f', -1, 64))
	case 3:
		b.WriteString(strconv.Quote(v.s))
	case 4:
		b.WriteByte('[')
		for i, x := range v.arr {
			if i > 0 {
				b.WriteByte(',')
			}
			x.write(b)
		}
		b.WriteByte(']')
	case 5:
		b.WriteByte('{')
		for i, m := range v.obj {
			if i > 0 {
				b.WriteByte(',')
			}
			b.WriteString(strconv.Quote(m.key))
			b.WriteByte(':')
			m.value.write(b)
		}
		b.WriteByte('}')
	}
}

func (v *J) text() string {
	var b strings.Builder
	v.write(&b)
	return b.String()
}

func (v *J) get(key string) *J {
	if v.kind != 5 {
		return nil
	}
	for _, m := range v.obj {
		if m.key == key {
			return m.value
		}
	}
	return nil
}

func (v *J) str(key string) (string, bool) {
	x := v.get(key)
	if x == nil || x.kind != 3 {
		return "", false
	}
	return x.s, true
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

func pointer(path string) []string {
	if path == "" {
		return nil
	}
	parts := strings.Split(path, "/")[1:]
	out := make([]string, len(parts))
	for i, p := range parts {
		out[i] = strings.ReplaceAll(strings.ReplaceAll(p, "~1", "/"), "~0", "~")
	}
	return out
}

func indexOf(token string, n int, appending bool) (int, bool) {
	if appending && token == "-" {
		return n, true
	}
	i, err := strconv.Atoi(token)
	if err != nil {
		return 0, false
	}
	hi := n - 1
	if appending {
		hi = n
	}
	if i < 0 || i > hi {
		return 0, false
	}
	return i, true
}

func getAt(doc *J, path []string) *J {
	at := doc
	for _, token := range path {
		switch at.kind {
		case 5:
			at = at.get(token)
			if at == nil {
				return nil
			}
		case 4:
			i, ok := indexOf(token, len(at.arr), false)
			if !ok {
				return nil
			}
			at = at.arr[i]
		default:
			return nil
		}
	}
	return at
}

const (
	Add = iota
	Replace
	Remove
)

func editAt(doc *J, path []string, edit int, value *J) *J {
	if len(path) == 0 {
		if edit == Remove {
			return nil
		}
		return value
	}
	token, rest := path[0], path[1:]
	switch doc.kind {
	case 5:
		out := []Member{}
		found := false
		for _, m := range doc.obj {
			if m.key != token {
				out = append(out, m)
				continue
			}
			found = true
			if len(rest) > 0 {
				v := editAt(m.value, rest, edit, value)
				if v == nil {
					return nil
				}
				out = append(out, Member{m.key, v})
			} else if edit != Remove {
				out = append(out, Member{m.key, value})
			}
		}
		if !found {
			if len(rest) > 0 || edit != Add {
				return nil
			}
			out = append(out, Member{token, value})
		}
		return &J{kind: 5, obj: out}
	case 4:
		adding := len(rest) == 0 && edit == Add
		i, ok := indexOf(token, len(doc.arr), adding)
		if !ok {
			return nil
		}
		out := append([]*J{}, doc.arr...)
		if len(rest) > 0 {
			v := editAt(doc.arr[i], rest, edit, value)
			if v == nil {
				return nil
			}
			out[i] = v
			return &J{kind: 4, arr: out}
		}
		switch edit {
		case Add:
			out = append(out[:i], append([]*J{value}, out[i:]...)...)
		case Replace:
			out[i] = value
		case Remove:
			out = append(out[:i], out[i+1:]...)
		}
		return &J{kind: 4, arr: out}
	}
	return nil
}

type PatchError struct {
	op     int
	reason string
}

func valueOr(op *J) *J {
	if v := op.get("value"); v != nil {
		return v
	}
	return &J{}
}

func apply(doc, patch *J) (*J, *PatchError) {
	at := doc
	for k, op := range patch.arr {
		kind, _ := op.str("op")
		p, _ := op.str("path")
		path := pointer(p)
		var next *J
		switch kind {
		case "add":
			if next = editAt(at, path, Add, valueOr(op)); next == nil {
				return nil, &PatchError{k, "add: no parent"}
			}
		case "remove":
			if next = editAt(at, path, Remove, nil); next == nil {
				return nil, &PatchError{k, "remove: no such path"}
			}
		case "replace":
			if next = editAt(at, path, Replace, valueOr(op)); next == nil {
				return nil, &PatchError{k, "replace: no such path"}
			}
		case "move", "copy":
			f, _ := op.str("from")
			from := pointer(f)
			v := getAt(at, from)
			if v == nil {
				return nil, &PatchError{k, kind + ": no such from"}
			}
			if kind == "move" && len(path) > len(from) && strings.Join(path[:len(from)], "\x00") == strings.Join(from, "\x00") {
				return nil, &PatchError{k, "move: into itself"}
			}
			base := at
			if kind == "move" {
				if b := editAt(at, from, Remove, nil); b != nil {
					base = b
				}
			}
			if next = editAt(base, path, Add, v); next == nil {
				return nil, &PatchError{k, kind + ": no parent"}
			}
		case "test":
			v := getAt(at, path)
			if v == nil {
				return nil, &PatchError{k, "test: no such path"}
			}
			if v.text() != valueOr(op).text() {
				return nil, &PatchError{k, "test: not equal"}
			}
			next = at
		default:
			return nil, &PatchError{k, "unknown op " + kind}
		}
		at = next
	}
	return at, nil
}

func quote(s string) string { return "\"" + s + "\"" }

func makeDoc(r *Rng, i int) string {
	names := []string{"ada", "brian", "chen", "dana", "eve", "femi"}
	themes := []string{"dark", "light", "sepia"}
	all := []string{"new", "vip", "beta", "trial", "admin", "eu", "us"}
	tags := []string{}
	nt := r.next(4)
	for k := 0; k < nt; k++ {
		tags = append(tags, quote(all[r.next(7)]))
	}
	name := quote(names[r.next(6)])
	active := "false"
	if r.next(2) == 0 {
		active = "true"
	}
	theme := quote(themes[r.next(3)])
	max := r.next(100)
	min := r.next(10)
	at := r.next(1000)
	return fmt.Sprintf(`{"id": %d, "name": %s, "active": %s,
 "tags": [%s],
 "settings": {"theme": %s, "limits": {"max": %d, "min": %d}, "a/b": 1, "m~n": 2},
 "history": [{"at": %d, "what": "created"}]}
`, i, name, active, strings.Join(tags, ", "), theme, max, min, at)
}

func makeOp(r *Rng) string {
	paths := []string{"/name", "/active", "/tags/0", "/tags/1", "/tags/-", "/tags/5", "/settings/theme", "/settings/limits/max", "/settings/limits/avg", "/settings/a~1b", "/settings/m~0n", "/history/0/at", "/history/-", "/missing/x", "/nick"}
	values := []string{`"zed"`, "42", "true", "null", "[1, 2]", `{"k": "v"}`, `"dark"`, "0"}
	path := paths[r.next(len(paths))]
	value := values[r.next(len(values))]
	k := r.next(12)
	if k < 3 {
		return fmt.Sprintf(`{"op": "add", "path": %s, "value": %s}`, quote(path), value)
	}
	if k < 5 {
		return fmt.Sprintf(`{"op": "remove", "path": %s}`, quote(path))
	}
	if k < 8 {
		return fmt.Sprintf(`{"op": "replace", "path": %s, "value": %s}`, quote(path), value)
	}
	if k < 10 {
		kind := "copy"
		if k == 8 {
			kind = "move"
		}
		return fmt.Sprintf(`{"op": "%s", "from": %s, "path": %s}`, kind, quote(paths[r.next(len(paths))]), quote(path))
	}
	return fmt.Sprintf(`{"op": "test", "path": %s, "value": %s}`, quote(path), value)
}

func main() {
	r := &Rng{99}
	reasons := map[string]int{}
	applied, ops, checksum, shown := 0, 0, 0, 0
	n := 16000
	for i := 0; i < n; i++ {
		doc := parseJSON(makeDoc(r, i))
		cur := doc
		for round := 0; round < 6; round++ {
			count := 1 + r.next(5)
			parts := make([]string, count)
			for k := range parts {
				parts[k] = makeOp(r)
			}
			patch := parseJSON("[" + strings.Join(parts, ", ") + "]")
			ops += count
			next, err := apply(cur, patch)
			if err != nil {
				reasons[err.reason]++
				continue
			}
			cur = next
			applied++
		}
		text := cur.text()
		checksum = (checksum*31 + int(crc32.ChecksumIEEE([]byte(text)))) % 1000000007
		if shown < 3 && text != doc.text() {
			fmt.Println(text)
			shown++
		}
	}
	fmt.Printf("%d documents, %d patches of %d operations: %d applied\n", n, n*6, ops, applied)
	keys := []string{}
	for k := range reasons {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("  %s: %d\n", k, reasons[k])
	}
	fmt.Printf("checksum %d\n", checksum)
}
