package main

import (
	"bytes"
	"encoding/hex"
	"fmt"
	"sort"
	"strings"
	"unicode/utf8"
)

const (
	Nil = iota
	Bool
	Int
	Str
	Bin
	Arr
	Obj
)

type Entry struct {
	k string
	v Value
}

type Value struct {
	kind    int
	b       bool
	n       int
	s       string
	bin     []byte
	items   []Value
	entries []Entry
}

type DecodeError struct {
	kind, at, tag int
}

func (e *DecodeError) Error() string {
	switch e.kind {
	case 0:
		return fmt.Sprintf("the stream ends inside a value at byte %d", e.at)
	case 1:
		return fmt.Sprintf("byte %d holds 0x%x, which starts no value", e.at, e.tag)
	case 2:
		return fmt.Sprintf("the text at byte %d is not UTF-8", e.at)
	}
	return fmt.Sprintf("the integer at byte %d doesn't fit in 63 bits", e.at)
}

func putBE(out *[]byte, n, width int) {
	for k := 0; k < width; k++ {
		*out = append(*out, byte((n>>(8*(width-1-k)))&255))
	}
}

func putLen(out *[]byte, n, fix, fixMost int, tags [3]int) {
	if n <= fixMost && fix >= 0 {
		*out = append(*out, byte(fix|n))
	} else if n < 256 && tags[0] >= 0 {
		*out = append(*out, byte(tags[0]))
		putBE(out, n, 1)
	} else if n < 65536 {
		*out = append(*out, byte(tags[1]))
		putBE(out, n, 2)
	} else {
		*out = append(*out, byte(tags[2]))
		putBE(out, n, 4)
	}
}

func widthTag(width, base int) int {
	switch width {
	case 1:
		return base
	case 2:
		return base + 1
	case 4:
		return base + 2
	}
	return base + 3
}

func encode(v Value, out *[]byte) {
	switch v.kind {
	case Nil:
		*out = append(*out, 0xc0)
	case Bool:
		if v.b {
			*out = append(*out, 0xc3)
		} else {
			*out = append(*out, 0xc2)
		}
	case Int:
		n := v.n
		switch {
		case n >= 0 && n < 128:
			*out = append(*out, byte(n))
		case n < 0 && n >= -32:
			*out = append(*out, byte(n+256))
		case n >= 0:
			width := 8
			if n < 256 {
				width = 1
			} else if n < 65536 {
				width = 2
			} else if n < 4294967296 {
				width = 4
			}
			*out = append(*out, byte(widthTag(width, 0xcc)))
			putBE(out, n, width)
		default:
			width := 8
			if n >= -128 {
				width = 1
			} else if n >= -32768 {
				width = 2
			} else if n >= -2147483648 {
				width = 4
			}
			*out = append(*out, byte(widthTag(width, 0xd0)))
			putBE(out, n, width)
		}
	case Str:
		putLen(out, len(v.s), 0xa0, 31, [3]int{0xd9, 0xda, 0xdb})
		*out = append(*out, v.s...)
	case Bin:
		putLen(out, len(v.bin), -1, -1, [3]int{0xc4, 0xc5, 0xc6})
		*out = append(*out, v.bin...)
	case Arr:
		putLen(out, len(v.items), 0x90, 15, [3]int{-1, 0xdc, 0xdd})
		for _, x := range v.items {
			encode(x, out)
		}
	case Obj:
		putLen(out, len(v.entries), 0x80, 15, [3]int{-1, 0xde, 0xdf})
		for _, e := range v.entries {
			encode(Value{kind: Str, s: e.k}, out)
			encode(e.v, out)
		}
	}
}

type Reader struct {
	data []byte
	pos  int
	tags map[int]int
}

func (r *Reader) byte() (int, error) {
	if r.pos >= len(r.data) {
		return 0, &DecodeError{kind: 0, at: r.pos}
	}
	r.pos++
	return int(r.data[r.pos-1]), nil
}

func (r *Reader) be(width int, signed bool) (int, error) {
	start := r.pos - 1
	first, err := r.byte()
	if err != nil {
		return 0, err
	}
	if !signed && width == 8 && first >= 128 {
		return 0, &DecodeError{kind: 3, at: start}
	}
	n := first
	if signed && first >= 128 {
		n = first - 256
	}
	for i := 1; i < width; i++ {
		b, err := r.byte()
		if err != nil {
			return 0, err
		}
		n = n<<8 | b
	}
	return n, nil
}

func (r *Reader) take(n int) ([]byte, error) {
	if r.pos+n > len(r.data) {
		return nil, &DecodeError{kind: 0, at: len(r.data)}
	}
	r.pos += n
	return r.data[r.pos-n : r.pos], nil
}

func (r *Reader) text(n int) (Value, error) {
	at := r.pos
	b, err := r.take(n)
	if err != nil {
		return Value{}, err
	}
	if !utf8.Valid(b) {
		return Value{}, &DecodeError{kind: 2, at: at}
	}
	return Value{kind: Str, s: string(b)}, nil
}

func (r *Reader) items(n int) (Value, error) {
	xs := []Value{}
	for i := 0; i < n; i++ {
		x, err := r.value()
		if err != nil {
			return Value{}, err
		}
		xs = append(xs, x)
	}
	return Value{kind: Arr, items: xs}, nil
}

func (r *Reader) entries(n int) (Value, error) {
	es := []Entry{}
	for i := 0; i < n; i++ {
		at := r.pos
		k, err := r.value()
		if err != nil {
			return Value{}, err
		}
		if k.kind != Str {
			return Value{}, &DecodeError{kind: 1, at: at, tag: int(r.data[at])}
		}
		v, err := r.value()
		if err != nil {
			return Value{}, err
		}
		es = append(es, Entry{k.s, v})
	}
	return Value{kind: Obj, entries: es}, nil
}

func (r *Reader) withLen(width int, f func(int) (Value, error)) (Value, error) {
	n, err := r.be(width, false)
	if err != nil {
		return Value{}, err
	}
	return f(n)
}

func (r *Reader) intOf(width int, signed bool) (Value, error) {
	n, err := r.be(width, signed)
	if err != nil {
		return Value{}, err
	}
	return Value{kind: Int, n: n}, nil
}

func (r *Reader) bin(n int) (Value, error) {
	b, err := r.take(n)
	if err != nil {
		return Value{}, err
	}
	return Value{kind: Bin, bin: b}, nil
}

func (r *Reader) value() (Value, error) {
	at := r.pos
	t, err := r.byte()
	if err != nil {
		return Value{}, err
	}
	if t >= 0xc0 && t < 0xe0 {
		r.tags[t]++
	}
	switch {
	case t < 0x80:
		return Value{kind: Int, n: t}, nil
	case t >= 0xe0:
		return Value{kind: Int, n: t - 256}, nil
	case t >= 0xa0 && t < 0xc0:
		return r.text(t - 0xa0)
	case t >= 0x90 && t < 0xa0:
		return r.items(t - 0x90)
	case t >= 0x80 && t < 0x90:
		return r.entries(t - 0x80)
	}
	switch t {
	case 0xc0:
		return Value{kind: Nil}, nil
	case 0xc2:
		return Value{kind: Bool, b: false}, nil
	case 0xc3:
		return Value{kind: Bool, b: true}, nil
	case 0xcc, 0xcd, 0xce, 0xcf:
		return r.intOf(1<<(t-0xcc), false)
	case 0xd0, 0xd1, 0xd2, 0xd3:
		return r.intOf(1<<(t-0xd0), true)
	case 0xd9, 0xda, 0xdb:
		return r.withLen(1<<(t-0xd9), r.text)
	case 0xc4, 0xc5, 0xc6:
		return r.withLen(1<<(t-0xc4), r.bin)
	case 0xdc, 0xdd:
		return r.withLen(2<<(t-0xdc), r.items)
	case 0xde, 0xdf:
		return r.withLen(2<<(t-0xde), r.entries)
	}
	return Value{}, &DecodeError{kind: 1, at: at, tag: t}
}

func (v Value) text() string {
	switch v.kind {
	case Nil:
		return "null"
	case Bool:
		return fmt.Sprint(v.b)
	case Int:
		return fmt.Sprint(v.n)
	case Str:
		return "\"" + v.s + "\""
	case Bin:
		return "\"" + hex.EncodeToString(v.bin) + "\""
	case Arr:
		parts := make([]string, len(v.items))
		for i, x := range v.items {
			parts[i] = x.text()
		}
		return "[" + strings.Join(parts, ",") + "]"
	}
	parts := make([]string, len(v.entries))
	for i, e := range v.entries {
		parts[i] = "\"" + e.k + "\":" + e.v.text()
	}
	return "{" + strings.Join(parts, ",") + "}"
}

func equal(a, b Value) bool {
	if a.kind != b.kind || a.b != b.b || a.n != b.n || a.s != b.s || !bytes.Equal(a.bin, b.bin) ||
		len(a.items) != len(b.items) || len(a.entries) != len(b.entries) {
		return false
	}
	for i := range a.items {
		if !equal(a.items[i], b.items[i]) {
			return false
		}
	}
	for i := range a.entries {
		if a.entries[i].k != b.entries[i].k || !equal(a.entries[i].v, b.entries[i].v) {
			return false
		}
	}
	return true
}

type Rng struct{ state int }

func (r *Rng) next() int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return r.state / 65536
}

var names = []string{"ada", "grace", "linus", "barbara", "ken", "margaret", "dennis", "frances", "edsger", "Łukasz", "Zoë"}

func number(r *Rng) int {
	k := r.next() % 8
	base := r.next()*32768 + r.next()
	switch k {
	case 0:
		return r.next() % 128
	case 1:
		return -(r.next() % 32) - 1
	case 2:
		return r.next() % 60000
	case 3:
		return -(r.next() % 30000)
	case 4:
		return base
	case 5:
		return -base
	case 6:
		return base * 4096 * 1024
	}
	return -(base * 4096 * 1024) - 7
}

func str(s string) Value   { return Value{kind: Str, s: s} }
func num(n int) Value      { return Value{kind: Int, n: n} }
func boolean(b bool) Value { return Value{kind: Bool, b: b} }

func document(r *Rng, i int) Value {
	items := []Value{}
	for j, n := 0, r.next()%6; j < n; j++ {
		sku := str(fmt.Sprintf("SKU-%d-%d", i, j))
		qty := num(number(r))
		gift := boolean(r.next()%5 == 0)
		items = append(items, Value{kind: Obj, entries: []Entry{{"sku", sku}, {"qty", qty}, {"gift", gift}}})
	}
	blob := []byte{}
	for j, n := 0, r.next()%40; j < n; j++ {
		blob = append(blob, byte(r.next()%256))
	}
	tags := []Value{}
	for j, n := 0, r.next()%4; j < n; j++ {
		tags = append(tags, str(names[r.next()%len(names)]))
	}
	long := fmt.Sprintf("note %d", i)
	if i%97 == 0 {
		long = strings.Repeat("x", 300+i%70000)
	}
	who := str(names[r.next()%len(names)])
	note := str(long)
	if i%3 == 0 {
		note = Value{kind: Nil}
	}
	return Value{kind: Obj, entries: []Entry{{"id", num(i)}, {"who", who}, {"items", Value{kind: Arr, items: items}},
		{"tags", Value{kind: Arr, items: tags}}, {"blob", Value{kind: Bin, bin: blob}}, {"note", note}, {"big", num(number(r))}}}
}

func decodeAll(data []byte) ([]Value, map[int]int, error) {
	r := &Reader{data: data, tags: map[int]int{}}
	var out []Value
	for r.pos < len(data) {
		v, err := r.value()
		if err != nil {
			return nil, nil, err
		}
		out = append(out, v)
	}
	return out, r.tags, nil
}

func main() {
	rng := &Rng{5}
	docs := make([]Value, 20000)
	for i := range docs {
		docs[i] = document(rng, i)
	}
	var out []byte
	for _, d := range docs {
		encode(d, &out)
	}
	textSize := 0
	for _, d := range docs {
		textSize += utf8.RuneCountInString(d.text())
	}
	fmt.Printf("%d documents: %d bytes packed, %d characters as text\n", len(docs), len(out), textSize)
	back, tags, err := decodeAll(out)
	if err != nil {
		fmt.Printf("decode failed: %v\n", err)
		return
	}
	var ts []int
	for t := range tags {
		ts = append(ts, t)
	}
	sort.Ints(ts)
	var parts []string
	for _, t := range ts {
		parts = append(parts, fmt.Sprintf("%x:%d", t, tags[t]))
	}
	fmt.Printf("wide tags: %s\n", strings.Join(parts, " "))
	same := 0
	for i := range docs {
		if equal(back[i], docs[i]) {
			same++
		}
	}
	fmt.Printf("decoded %d, equal to the originals: %d\n", len(back), same)
	fmt.Printf("first: %s\n", back[1].text())
	cat := func(parts ...[]byte) []byte { return bytes.Join(parts, nil) }
	cases := []struct {
		name string
		bad  []byte
	}{
		{"cut short", out[:len(out)-3]},
		{"bad tag", cat([]byte{0xc1}, out[1:40])},
		{"bad text", []byte{0xa2, 0xff, 0xfe}},
		{"too large", []byte{0xcf, 0x80, 0, 0, 0, 0, 0, 0, 1}},
	}
	for _, c := range cases {
		got, _, err := decodeAll(c.bad)
		if err != nil {
			fmt.Printf("%-9s: %v\n", c.name, err)
			continue
		}
		fmt.Printf("%-9s: decoded %d values\n", c.name, len(got))
	}
}
