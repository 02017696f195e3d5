package main

import (
	"errors"
	"fmt"
	"hash/crc32"
	"math"
	"sort"
	"strconv"
	"strings"
)

// An ordered JSON value: kind is one of null, bool, number, string, array, object.
type Json struct {
	kind string
	b    bool
	num  float64
	str  string
	arr  []Json
	keys []string
	vals []Json
}

var Null = Json{kind: "null"}

func Num(f float64) Json { return Json{kind: "number", num: f} }
func Str(s string) Json  { return Json{kind: "string", str: s} }
func Obj(kv ...any) Json {
	j := Json{kind: "object"}
	for i := 0; i < len(kv); i += 2 {
		j.keys = append(j.keys, kv[i].(string))
		j.vals = append(j.vals, kv[i+1].(Json))
	}
	return j
}

func (j Json) get(k string) (Json, bool) {
	if j.kind != "object" {
		return Json{}, false
	}
	for i, key := range j.keys {
		if key == k {
			return j.vals[i], true
		}
	}
	return Json{}, false
}

func (j Json) getStr(k string) (string, bool) {
	v, ok := j.get(k)
	if !ok || v.kind != "string" {
		return "", false
	}
	return v.str, true
}

func (j Json) asInt() (int, bool) {
	if j.kind != "number" || j.num != math.Trunc(j.num) {
		return 0, false
	}
	return int(j.num), true
}

func (j Json) getInt(k string) (int, bool) {
	v, ok := j.get(k)
	if !ok {
		return 0, false
	}
	return v.asInt()
}

func writeStr(sb *strings.Builder, s string) {
	sb.WriteByte('"')
	for _, r := range s {
		switch r {
		case '"':
			sb.WriteString("\\\"")
		case '\\':
			sb.WriteString("\\\\")
		case '\n':
			sb.WriteString("\\n")
		default:
			if r < 0x20 {
				fmt.Fprintf(sb, "\\u%04x", r)
			} else {
				sb.WriteRune(r)
			}
		}
	}
	sb.WriteByte('"')
}

func (j Json) write(sb *strings.Builder) {
	switch j.kind {
	case "null":
		sb.WriteString("null")
	case "bool":
		sb.WriteString(strconv.FormatBool(j.b))
	case "number":
		if j.num == math.Trunc(j.num) && math.Abs(j.num) < 1e15 {
			sb.WriteString(strconv.FormatInt(int64(j.num), 10))
		} else {
			sb.WriteString(strconv.FormatFloat(j.num, 'f', -1, 64))
		}
	case "string":
		writeStr(sb, j.str)
	case "array":
		sb.WriteByte('[')
		for i, v := range j.arr {
			if i > 0 {
				sb.WriteByte(',')
			}
			v.write(sb)
		}
		sb.WriteByte(']')
	case "object":
		sb.WriteByte('{')
		for i, k := range j.keys {
			if i > 0 {
				sb.WriteByte(',')
			}
			writeStr(sb, k)
			sb.WriteByte(':')
			j.vals[i].write(sb)
		}
		sb.WriteByte('}')
	}
}

func (j Json) text() string {
	var sb strings.Builder
	j.write(&sb)
	return sb.String()
}

type parser struct {
	s string
	i int
}

var errBad = errors.New("bad json")

func (p *parser) ws() {
	for p.i < len(p.s) && (p.s[p.i] == ' ' || p.s[p.i] == '\t' || p.s[p.i] == '\n' || p.s[p.i] == '\r') {
		p.i++
	}
}

func (p *parser) value() (Json, error) {
	p.ws()
	if p.i >= len(p.s) {
		return Json{}, errBad
	}
	switch c := p.s[p.i]; {
	case c == '{':
		p.i++
		j := Json{kind: "object"}
		p.ws()
		if p.i < len(p.s) && p.s[p.i] == '}' {
			p.i++
			return j, nil
		}
		for {
			p.ws()
			k, err := p.value()
			if err != nil || k.kind != "string" {
				return Json{}, errBad
			}
			p.ws()
			if p.i >= len(p.s) || p.s[p.i] != ':' {
				return Json{}, errBad
			}
			p.i++
			v, err := p.value()
			if err != nil {
				return Json{}, err
			}
			j.keys = append(j.keys, k.str)
			j.vals = append(j.vals, v)
			p.ws()
			if p.i >= len(p.s) {
				return Json{}, errBad
			}
			if p.s[p.i] == ',' {
				p.i++
				continue
			}
			if p.s[p.i] == '}' {
				p.i++
				return j, nil
			}
			return Json{}, errBad
		}
	case c == '[':
		p.i++
		j := Json{kind: "array"}
		p.ws()
		if p.i < len(p.s) && p.s[p.i] == ']' {
			p.i++
			return j, nil
		}
		for {
			v, err := p.value()
			if err != nil {
				return Json{}, err
			}
			j.arr = append(j.arr, v)
			p.ws()
			if p.i >= len(p.s) {
				return Json{}, errBad
			}
			if p.s[p.i] == ',' {
				p.i++
				continue
			}
			if p.s[p.i] == ']' {
				p.i++
				return j, nil
			}
			return Json{}, errBad
		}
	case c == '"':
		p.i++
		var sb strings.Builder
		for p.i < len(p.s) && p.s[p.i] != '"' {
			if p.s[p.i] == '\\' && p.i+1 < len(p.s) {
				p.i++
				switch p.s[p.i] {
				case 'n':
					sb.WriteByte('\n')
				default:
					sb.WriteByte(p.s[p.i])
				}
			} else {
				sb.WriteByte(p.s[p.i])
			}
			p.i++
		}
		if p.i >= len(p.s) {
			return Json{}, errBad
		}
		p.i++
		return Str(sb.String()), nil
	case strings.HasPrefix(p.s[p.i:], "true"):
		p.i += 4
		return Json{kind: "bool", b: true}, nil
	case strings.HasPrefix(p.s[p.i:], "false"):
		p.i += 5
		return Json{kind: "bool"}, nil
	case strings.HasPrefix(p.s[p.i:], "null"):
		p.i += 4
		return Null, nil
	default:
		start := p.i
		for p.i < len(p.s) && strings.IndexByte("+-0123456789.eE", p.s[p.i]) >= 0 {
			p.i++
		}
		f, err := strconv.ParseFloat(p.s[start:p.i], 64)
		if err != nil {
			return Json{}, errBad
		}
		return Num(f), nil
	}
}

func parseJson(s string) (Json, error) {
	p := &parser{s: s}
	v, err := p.value()
	if err != nil {
		return Json{}, err
	}
	p.ws()
	if p.i != len(p.s) {
		return Json{}, errBad
	}
	return v, nil
}

type RpcError struct {
	code    int
	message string
}

type Store struct {
	data  map[string]Json
	order []string
	calls int
}

func (s *Store) set(key string, v Json) Json {
	s.calls++
	old, ok := s.data[key]
	if !ok {
		old = Null
		s.order = append(s.order, key)
	}
	s.data[key] = v
	return old
}

func (s *Store) incr(key string, by int) (int, *RpcError) {
	s.calls++
	now, ok := s.data[key]
	if !ok {
		now = Num(0)
	}
	n, ok := now.asInt()
	if !ok {
		return 0, &RpcError{-32002, key + " holds no integer"}
	}
	if _, had := s.data[key]; !had {
		s.order = append(s.order, key)
	}
	s.data[key] = Num(float64(n + by))
	return n + by, nil
}

func needStr(p Json, key string) (string, *RpcError) {
	s, ok := p.getStr(key)
	if !ok {
		return "", &RpcError{-32602, "missing text param `" + key + "`"}
	}
	return s, nil
}

func needInt(p Json, key string) (int, *RpcError) {
	n, ok := p.getInt(key)
	if !ok {
		return 0, &RpcError{-32602, "missing integer param `" + key + "`"}
	}
	return n, nil
}

type Method func(Json) (Json, *RpcError)

func reply(id Json, key string, v Json) string {
	return Obj("jsonrpc", Str("2.0"), "id", id, key, v).text()
}

func fail(id Json, e *RpcError) string {
	return reply(id, "error", Obj("code", Num(float64(e.code)), "message", Str(e.message)))
}

func handle(methods map[string]Method, line string) string {
	req, err := parseJson(line)
	if err != nil {
		return fail(Null, &RpcError{-32700, "parse error"})
	}
	if req.kind != "object" {
		return fail(Null, &RpcError{-32600, "invalid request"})
	}
	id, ok := req.get("id")
	if !ok {
		id = Null
	}
	name, ok := req.getStr("method")
	if !ok {
		return fail(id, &RpcError{-32600, "invalid request"})
	}
	method, ok := methods[name]
	if !ok {
		return fail(id, &RpcError{-32601, "method not found: " + name})
	}
	params, ok := req.get("params")
	if !ok {
		params = Null
	}
	result, e := method(params)
	if e != nil {
		return fail(id, e)
	}
	return reply(id, "result", result)
}

func request(n, r int) string {
	keys := []string{"alpha", "beta", "gamma", "delta", "omega"}
	key := keys[r/7%len(keys)]
	switch r % 13 {
	case 0:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "sum", "params": [%d, %d.5, -%d]}`, n, r%100, r/3%50, r%7)
	case 1:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "sum", "params": [1, "two"]}`, n)
	case 2:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": "c%d", "method": "concat", "params": {"parts": ["a", %d, true, "z\"q"], "sep": "/"}}`, n, r%10)
	case 3:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "kv.set", "params": {"key": "%s", "value": {"n": %d, "tags": ["x", "y%d"]}}}`, n, key, r%1000, r%3)
	case 4:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "kv.get", "params": {"key": "%s"}}`, n, key)
	case 5:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "kv.incr", "params": {"key": "n%s", "by": %d}}`, n, key, r%9)
	case 6:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "kv.incr", "params": {"key": "%s"}}`, n, key)
	case 7:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "stats"}`, n)
	case 8:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "reboot"}`, n)
	case 9:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "kv.get", "params": {"key": "missing%d"}}`, n, r%4)
	case 10:
		return "[1, 2, 3]"
	case 11:
		return fmt.Sprintf(`{"jsonrpc": "2.0", "id": %d, "method": "sum", "params": [%d, 2`, n, r%10)
	}
	return fmt.Sprintf(`{"id": %d, "params": []}`, n)
}

func main() {
	store := &Store{data: map[string]Json{}}
	methods := map[string]Method{
		"sum": func(p Json) (Json, *RpcError) {
			if p.kind != "array" {
				return Json{}, &RpcError{-32602, "params must be an array"}
			}
			total := 0.0
			for _, x := range p.arr {
				if x.kind != "number" {
					return Json{}, &RpcError{-32602, "not a number: " + x.text()}
				}
				total += x.num
			}
			return Num(total), nil
		},
		"concat": func(p Json) (Json, *RpcError) {
			parts, ok := p.get("parts")
			if !ok || parts.kind != "array" {
				return Json{}, &RpcError{-32602, "missing array param `parts`"}
			}
			sep, _ := p.getStr("sep")
			var out []string
			for _, x := range parts.arr {
				if x.kind == "string" {
					out = append(out, x.str)
				} else {
					out = append(out, x.text())
				}
			}
			return Str(strings.Join(out, sep)), nil
		},
		"kv.set": func(p Json) (Json, *RpcError) {
			key, e := needStr(p, "key")
			if e != nil {
				return Json{}, e
			}
			v, ok := p.get("value")
			if !ok {
				v = Null
			}
			return Obj("old", store.set(key, v)), nil
		},
		"kv.get": func(p Json) (Json, *RpcError) {
			key, e := needStr(p, "key")
			if e != nil {
				return Json{}, e
			}
			v, ok := store.data[key]
			if !ok {
				return Json{}, &RpcError{-32001, "no key " + key}
			}
			return v, nil
		},
		"kv.incr": func(p Json) (Json, *RpcError) {
			key, e := needStr(p, "key")
			if e != nil {
				return Json{}, e
			}
			by, e := needInt(p, "by")
			if e != nil {
				return Json{}, e
			}
			n, e := store.incr(key, by)
			if e != nil {
				return Json{}, e
			}
			return Num(float64(n)), nil
		},
		"stats": func(p Json) (Json, *RpcError) {
			return Obj("calls", Num(float64(store.calls)), "keys", Num(float64(len(store.data)))), nil
		},
	}
	seed := 8675309
	crc := uint32(0)
	kinds := map[string]int{}
	total := 120000
	for n := 0; n < total; n++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		out := handle(methods, request(n, seed/65536))
		crc ^= crc32.ChecksumIEEE([]byte(out))
		kind := "result"
		if strings.Contains(out, `"error"`) {
			kind = strings.Split(strings.Split(out, `"code":`)[1], ",")[0]
		}
		kinds[kind]++
		if n%9000 == 0 || n == total-1 {
			fmt.Println(out)
		}
	}
	var ks []string
	for k := range kinds {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Printf("%s: %d\n", k, kinds[k])
	}
	fmt.Printf("%d store calls, %d keys, crc %d\n", store.calls, len(store.data), crc)
	ks = ks[:0]
	for k := range store.data {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Printf("%s = %s\n", k, store.data[k].text())
	}
}
