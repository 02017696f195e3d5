package main

import (
	"fmt"
	"strconv"
	"strings"
)

type Key struct {
	field                  int
	numeric, reverse, fold bool
}

type Options struct {
	keys    []Key
	sep     string
	unique  bool
	reverse bool
}

type parsed struct {
	flags  map[string]bool
	values map[string]string
}

var shorts = map[string]string{"n": "numeric", "r": "reverse", "u": "unique", "f": "fold", "t": "sep", "k": "keys"}
var isOpt = map[string]bool{"sep": true, "keys": true}

func parseArgs(words []string) (*parsed, error) {
	p := &parsed{flags: map[string]bool{}, values: map[string]string{}}
	for i := 0; i < len(words); {
		w := words[i]
		i++
		if !strings.HasPrefix(w, "-") || w == "-" {
			return nil, fmt.Errorf("unexpected argument %s", w)
		}
		if strings.HasPrefix(w, "--") {
			key, inline, has := w[2:], "", false
			if eq := strings.Index(key, "="); eq >= 0 {
				key, inline, has = key[:eq], key[eq+1:], true
			}
			if !isOpt[key] {
				found := false
				for _, v := range shorts {
					if v == key {
						found = true
					}
				}
				if !found {
					return nil, fmt.Errorf("unknown option %s", w)
				}
				p.flags[key] = true
				continue
			}
			if has {
				p.values[key] = inline
			} else {
				if i >= len(words) {
					return nil, fmt.Errorf("--%s needs a value", key)
				}
				p.values[key] = words[i]
				i++
			}
			continue
		}
		if len(w) == 2 {
			name, ok := shorts[w[1:]]
			if !ok {
				return nil, fmt.Errorf("unknown option %s", w)
			}
			if !isOpt[name] {
				p.flags[name] = true
				continue
			}
			if i >= len(words) {
				return nil, fmt.Errorf("--%s needs a value", name)
			}
			p.values[name] = words[i]
			i++
			continue
		}
		for at := 1; at < len(w); {
			c := w[at : at+1]
			at++
			name, ok := shorts[c]
			if !ok {
				return nil, fmt.Errorf("unknown option -%s in %s", c, w)
			}
			if !isOpt[name] {
				p.flags[name] = true
				continue
			}
			value := strings.TrimPrefix(w[at:], "=")
			if at >= len(w) {
				if i >= len(words) {
					return nil, fmt.Errorf("--%s needs a value", name)
				}
				value = words[i]
				i++
			}
			p.values[name] = value
			break
		}
	}
	return p, nil
}

func toInt(s string) (int, bool) {
	d := strings.TrimPrefix(s, "-")
	if d == "" {
		return 0, false
	}
	for _, c := range d {
		if c < '0' || c > '9' {
			return 0, false
		}
	}
	n, err := strconv.Atoi(s)
	return n, err == nil
}

func parseKey(word string, p *parsed) (Key, error) {
	digits, mods := "", ""
	for _, c := range word {
		if c >= '0' && c <= '9' && mods == "" {
			digits += string(c)
		} else {
			mods += string(c)
		}
	}
	field, ok := toInt(digits)
	if !ok {
		return Key{}, fmt.Errorf("key `%s` has no field number", word)
	}
	if field < 1 {
		return Key{}, fmt.Errorf("key `%s`: fields count from 1", word)
	}
	k := Key{field: field, numeric: p.flags["numeric"], fold: p.flags["fold"]}
	for _, c := range mods {
		switch c {
		case 'n':
			k.numeric = true
		case 'r':
			k.reverse = true
		case 'f':
			k.fold = true
		default:
			return Key{}, fmt.Errorf("key `%s`: unknown modifier `%c`", word, c)
		}
	}
	return k, nil
}

func options(words []string) (*Options, error) {
	p, err := parseArgs(words)
	if err != nil {
		return nil, err
	}
	sep := p.values["sep"]
	if len(sep) > 1 {
		return nil, fmt.Errorf("the separator must be one character, not `%s`", sep)
	}
	o := &Options{sep: sep, unique: p.flags["unique"], reverse: p.flags["reverse"]}
	if spec := p.values["keys"]; spec != "" {
		for _, w := range strings.Split(spec, ",") {
			k, err := parseKey(w, p)
			if err != nil {
				return nil, err
			}
			o.keys = append(o.keys, k)
		}
	}
	return o, nil
}

func fieldsOf(line, sep string) []string {
	if sep == "" {
		return strings.Fields(line)
	}
	return strings.Split(line, sep)
}

func number(t string) int {
	n, _ := toInt(t)
	return n
}

func cmp3[T int | string](x, y T) int {
	if x < y {
		return -1
	}
	if x > y {
		return 1
	}
	return 0
}

func compareField(a, b string, k Key) int {
	c := 0
	if k.numeric {
		c = cmp3(number(a), number(b))
	} else {
		x, y := a, b
		if k.fold {
			x, y = strings.ToUpper(a), strings.ToUpper(b)
		}
		c = cmp3(x, y)
	}
	if k.reverse {
		return -c
	}
	return c
}

type Row struct {
	line   string
	fields []string
}

func get(f []string, i int) string {
	if i < len(f) {
		return f[i]
	}
	return ""
}

func compareKeys(a, b *Row, keys []Key) int {
	for _, k := range keys {
		if c := compareField(get(a.fields, k.field-1), get(b.fields, k.field-1), k); c != 0 {
			return c
		}
	}
	return 0
}

func imin(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func mergeSort[T any](xs []T, before func(T, T) bool) []T {
	n := len(xs)
	src := append([]T(nil), xs...)
	dst := append([]T(nil), xs...)
	for width := 1; width < n; width *= 2 {
		for lo := 0; lo < n; {
			mid := imin(lo+width, n)
			hi := imin(lo+2*width, n)
			i, j := lo, mid
			for k := lo; k < hi; k++ {
				if i < mid && (j >= hi || !before(src[j], src[i])) {
					dst[k] = src[i]
					i++
				} else {
					dst[k] = src[j]
					j++
				}
			}
			lo = hi
		}
		src, dst = dst, src
	}
	return src
}

func run(lines []string, words []string) ([]string, error) {
	o, err := options(words)
	if err != nil {
		return nil, err
	}
	rows := make([]*Row, len(lines))
	for i, l := range lines {
		rows[i] = &Row{l, fieldsOf(l, o.sep)}
	}
	sign := 1
	if o.reverse {
		sign = -1
	}
	plain := Key{field: 1}
	cmp := func(a, b *Row) int {
		if len(o.keys) == 0 {
			return compareField(a.line, b.line, plain)
		}
		return compareKeys(a, b, o.keys)
	}
	before := func(a, b *Row) bool {
		return sign*cmp(a, b) < 0 || (!o.unique && cmp(a, b) == 0 && sign*compareField(a.line, b.line, plain) < 0)
	}
	sorted := mergeSort(rows, before)
	var out []string
	for i, r := range sorted {
		if o.unique && i > 0 && cmp(sorted[i-1], r) == 0 {
			continue
		}
		out = append(out, r.line)
	}
	return out, nil
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func generate(n int) []string {
	rng := &Rng{99}
	firsts := []string{"ada", "Bob", "cy", "Dee", "eve", "Fay", "gus", "Hal", "ivy", "Jo"}
	depts := []string{"sales", "ops", "dev", "Dev", "legal", "qa"}
	var out []string
	for i := 0; i < n; i++ {
		f := firsts[rng.next(len(firsts))]
		name := fmt.Sprintf("%s%d", f, rng.next(500))
		dept := depts[rng.next(len(depts))]
		age := 20 + rng.next(45)
		score := rng.next(2001) - 1000
		note := ""
		if i%7 != 0 {
			note = fmt.Sprintf("n%d", rng.next(30))
		}
		out = append(out, fmt.Sprintf("%s:%s:%d:%d:%s", name, dept, age, score, note))
	}
	return out
}

func checksum(lines []string) int {
	h := 17
	for _, l := range lines {
		for i := 0; i < len(l); i++ {
			h = (h*31 + int(l[i])) % 1000000007
		}
		h = (h*7 + 10) % 1000000007
	}
	return h
}

func main() {
	lines := generate(12000)
	spaced := make([]string, len(lines))
	for i, l := range lines {
		spaced[i] = strings.ReplaceAll(l, ":", " ")
	}
	type cmd struct {
		input []string
		words []string
	}
	commands := []cmd{
		{lines, []string{}},
		{lines, []string{"-t", ":", "-k", "3n"}},
		{lines, []string{"-t:", "-r", "-k", "2,4n"}},
		{lines, []string{"-u", "-t", ":", "-k", "2"}},
		{lines, []string{"-uf", "-t", ":", "-k", "2"}},
		{lines, []string{"-t", ":", "--keys=2r,3n,1"}},
		{lines, []string{"-n", "-t", ":", "-k", "4,3r"}},
		{lines, []string{"-t", ":", "-k", "5,1f"}},
		{spaced, []string{"-k", "3n,2"}},
		{spaced, []string{"-nu", "-k3"}},
		{lines, []string{"-k", "0"}},
		{lines, []string{"-k", "2x"}},
		{lines, []string{"-q"}},
		{lines, []string{"-t", "::", "-k", "1"}},
		{lines, []string{"-k"}},
		{lines, []string{"-t", ":", "-k", "n2"}},
	}
	for _, c := range commands {
		shown := strings.Join(c.words, " ")
		out, err := run(c.input, c.words)
		if err != nil {
			fmt.Printf("sortcmd %s: error: %s\n", shown, err)
			continue
		}
		first, last := "-", "-"
		if len(out) > 0 {
			first, last = out[0], out[len(out)-1]
		}
		fmt.Printf("sortcmd %s: %d lines, first %s, last %s, checksum %d\n", shown, len(out), first, last, checksum(out))
	}
}
