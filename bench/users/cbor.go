package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"math"
	"os"
	"strings"
	"unicode/utf8"
)

const (
	KInt = iota
	KBytes
	KText
	KArray
	KDict
	KTag
	KSimple
	KFloat
)

type Value struct {
	kind  int
	n     int
	b     []byte
	s     string
	items []*Value // arrays; for dicts key, value pairs in turn; for tags the inner value
	x     float64
}

type cborError struct{ msg string }

func (e *cborError) Error() string { return e.msg }

func fail(f string, a ...any) *cborError { return &cborError{fmt.Sprintf(f, a...)} }

func head(out []byte, major, n int) []byte {
	m := major << 5
	if n < 24 {
		return append(out, byte(m|n))
	}
	width, info := 8, 27
	switch {
	case n < 256:
		width, info = 1, 24
	case n < 65536:
		width, info = 2, 25
	case n < 4294967296:
		width, info = 4, 26
	}
	out = append(out, byte(m|info))
	for k := 0; k < width; k++ {
		out = append(out, byte((n>>(8*(width-1-k)))&255))
	}
	return out
}

func bitsFloat(bits, expBits, fracBits int) float64 {
	bias := (1 << (expBits - 1)) - 1
	frac := bits & ((1 << fracBits) - 1)
	e := (bits >> fracBits) & ((1 << expBits) - 1)
	neg := (bits>>(expBits+fracBits))&1 == 1
	var mag float64
	if e == 0 {
		mag = float64(frac) * math.Pow(2, float64(1-bias-fracBits))
	} else if e == (1<<expBits)-1 {
		if frac == 0 {
			mag = math.Inf(1)
		} else {
			mag = math.NaN()
		}
	} else {
		mag = float64(frac+(1<<fracBits)) * math.Pow(2, float64(e-bias-fracBits))
	}
	if neg {
		return -mag
	}
	return mag
}

func encode(v *Value, out []byte) []byte {
	switch v.kind {
	case KInt:
		if v.n >= 0 {
			return head(out, 0, v.n)
		}
		return head(out, 1, -1-v.n)
	case KBytes:
		return append(head(out, 2, len(v.b)), v.b...)
	case KText:
		return append(head(out, 3, len(v.s)), v.s...)
	case KArray:
		out = head(out, 4, len(v.items))
		for _, x := range v.items {
			out = encode(x, out)
		}
		return out
	case KDict:
		out = head(out, 5, len(v.items)/2)
		for _, x := range v.items {
			out = encode(x, out)
		}
		return out
	case KTag:
		return encode(v.items[0], head(out, 6, v.n))
	case KSimple:
		if v.n < 24 {
			return append(out, byte(0xe0|v.n))
		}
		return append(out, 0xf8, byte(v.n))
	}
	out = append(out, 0xfb)
	bits := math.Float64bits(v.x)
	for k := 0; k < 8; k++ {
		out = append(out, byte(bits>>(56-8*k)))
	}
	return out
}

type Reader struct {
	data []byte
	pos  int
}

func (r *Reader) byte_() (int, error) {
	if r.pos >= len(r.data) {
		return 0, fail("the stream ends inside a value at byte %d", r.pos)
	}
	r.pos++
	return int(r.data[r.pos-1]), nil
}

func (r *Reader) word(width int) (int, error) {
	n := 0
	for i := 0; i < width; i++ {
		b, err := r.byte_()
		if err != nil {
			return 0, err
		}
		n = n<<8 | b
	}
	return n, nil
}

func (r *Reader) uint(width int) (int, error) {
	at := r.pos - 1
	n, err := r.word(width)
	if err != nil {
		return 0, err
	}
	if n < 0 {
		return 0, fail("the integer at byte %d doesn't fit in 63 bits", at)
	}
	return n, nil
}

// The argument of a head; ok is false for an indefinite length.
func (r *Reader) argument(at, info int) (int, bool, error) {
	switch {
	case info < 24:
		return info, true, nil
	case info >= 24 && info <= 27:
		n, err := r.uint(1 << (info - 24))
		return n, true, err
	case info == 31:
		return 0, false, nil
	}
	return 0, false, fail("byte %d uses the reserved length code %d", at, info)
}

func (r *Reader) take(n int) ([]byte, error) {
	if r.pos+n > len(r.data) {
		return nil, fail("the stream ends inside a value at byte %d", len(r.data))
	}
	r.pos += n
	return r.data[r.pos-n : r.pos], nil
}

func (r *Reader) atBreak() bool { return r.pos < len(r.data) && r.data[r.pos] == 0xff }

func (r *Reader) chunks(major int) ([]byte, error) {
	parts := []byte{}
	for !r.atBreak() {
		at := r.pos
		ib, err := r.byte_()
		if err != nil {
			return nil, err
		}
		if ib>>5 != major || ib&31 == 31 {
			return nil, fail("byte %d is not a chunk of the same kind", at)
		}
		n, _, err := r.argument(at, ib&31)
		if err != nil {
			return nil, err
		}
		part, err := r.take(n)
		if err != nil {
			return nil, err
		}
		parts = append(parts, part...)
	}
	r.pos++
	return parts, nil
}

func (r *Reader) value() (*Value, error) {
	at := r.pos
	ib, err := r.byte_()
	if err != nil {
		return nil, err
	}
	major, info := ib>>5, ib&31
	if ib == 0xff {
		return nil, fail("a break at byte %d ends nothing", at)
	}
	if major == 7 {
		switch {
		case info == 25 || info == 26 || info == 27:
			w, err := r.word(1 << (info - 24))
			if err != nil {
				return nil, err
			}
			var x float64
			switch info {
			case 25:
				x = bitsFloat(w, 5, 10)
			case 26:
				x = bitsFloat(w, 8, 23)
			default:
				x = bitsFloat(w, 11, 52)
			}
			return &Value{kind: KFloat, x: x}, nil
		case info == 24:
			n, err := r.uint(1)
			if err != nil {
				return nil, err
			}
			return &Value{kind: KSimple, n: n}, nil
		case info < 24:
			return &Value{kind: KSimple, n: info}, nil
		}
		return nil, fail("byte %d uses the reserved length code %d", at, info)
	}
	arg, definite, err := r.argument(at, info)
	if err != nil {
		return nil, err
	}
	if !definite && (major == 0 || major == 1 || major == 6) {
		return nil, fail("byte %d uses the reserved length code %d", at, 31)
	}
	switch major {
	case 0:
		return &Value{kind: KInt, n: arg}, nil
	case 1:
		return &Value{kind: KInt, n: -1 - arg}, nil
	case 2, 3:
		var b []byte
		if definite {
			b, err = r.take(arg)
		} else {
			b, err = r.chunks(major)
		}
		if err != nil {
			return nil, err
		}
		if major == 2 {
			return &Value{kind: KBytes, b: b}, nil
		}
		if !utf8.Valid(b) {
			return nil, fail("the text at byte %d is not UTF-8", at)
		}
		return &Value{kind: KText, s: string(b)}, nil
	case 4, 5:
		per := 1
		kind := KArray
		if major == 5 {
			per, kind = 2, KDict
		}
		items := []*Value{}
		for i := 0; (definite && i < arg) || (!definite && !r.atBreak()); i++ {
			for k := 0; k < per; k++ {
				x, err := r.value()
				if err != nil {
					return nil, err
				}
				items = append(items, x)
			}
		}
		if !definite {
			if _, err := r.byte_(); err != nil {
				return nil, err
			}
		}
		return &Value{kind: kind, items: items}, nil
	}
	inner, err := r.value()
	if err != nil {
		return nil, err
	}
	return &Value{kind: KTag, n: arg, items: []*Value{inner}}, nil
}

func decodeAll(data []byte) ([]*Value, error) {
	r := &Reader{data, 0}
	out := []*Value{}
	for r.pos < len(data) {
		v, err := r.value()
		if err != nil {
			return nil, err
		}
		out = append(out, v)
	}
	return out, nil
}

func floatText(x float64) string {
	if math.IsNaN(x) {
		return "NaN"
	}
	if math.IsInf(x, 1) {
		return "Infinity"
	}
	if math.IsInf(x, -1) {
		return "-Infinity"
	}
	return fmt.Sprintf("%.4f", x)
}

func (v *Value) diag() string {
	switch v.kind {
	case KInt:
		return fmt.Sprint(v.n)
	case KBytes:
		return "h'" + hex.EncodeToString(v.b) + "'"
	case KText:
		return "\"" + v.s + "\""
	case KArray:
		parts := make([]string, len(v.items))
		for i, x := range v.items {
			parts[i] = x.diag()
		}
		return "[" + strings.Join(parts, ", ") + "]"
	case KDict:
		parts := []string{}
		for i := 0; i < len(v.items); i += 2 {
			parts = append(parts, v.items[i].diag()+": "+v.items[i+1].diag())
		}
		return "{" + strings.Join(parts, ", ") + "}"
	case KTag:
		return fmt.Sprintf("%d(%s)", v.n, v.items[0].diag())
	case KSimple:
		switch v.n {
		case 20:
			return "false"
		case 21:
			return "true"
		case 22:
			return "null"
		case 23:
			return "undefined"
		}
		return fmt.Sprintf("simple(%d)", v.n)
	}
	return floatText(v.x)
}

func equal(a, b *Value) bool {
	if a.kind != b.kind || a.n != b.n || a.s != b.s || string(a.b) != string(b.b) || a.x != b.x || len(a.items) != len(b.items) {
		return false
	}
	for i := range a.items {
		if !equal(a.items[i], b.items[i]) {
			return false
		}
	}
	return true
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

var WORDS = []string{"a", "IETF", "ü", "水", "cbor", "key", "Grüße", ""}

func number(r *Rng) int {
	switch r.below(6) {
	case 0:
		return r.below(24)
	case 1:
		return r.below(256)
	case 2:
		return r.below(65536) - 30000
	case 3:
		return r.below(2000000000) * 3
	case 4:
		a := r.below(1000000000)
		return -(a * r.below(1000000000)) - 1
	}
	a := r.below(1000000000)
	return a * r.below(1000000000) * 9
}

func gen(r *Rng, depth int) *Value {
	var k int
	if depth >= 4 {
		k = r.below(5)
	} else {
		k = r.below(9)
	}
	switch k {
	case 0:
		return &Value{kind: KInt, n: number(r)}
	case 1:
		w := WORDS[r.below(len(WORDS))]
		return &Value{kind: KText, s: fmt.Sprintf("%s%d", w, r.below(100))}
	case 2:
		n := r.below(12)
		b := make([]byte, n)
		for i := range b {
			b[i] = byte(r.below(256))
		}
		return &Value{kind: KBytes, b: b}
	case 3:
		return &Value{kind: KSimple, n: 20 + r.below(4)}
	case 4:
		return &Value{kind: KFloat, x: float64(r.below(200001)-100000) / 64.0}
	case 5, 6:
		n := r.below(6)
		items := []*Value{}
		for i := 0; i < n; i++ {
			items = append(items, gen(r, depth+1))
		}
		return &Value{kind: KArray, items: items}
	case 7:
		n := r.below(5)
		items := []*Value{}
		for j := 0; j < n; j++ {
			items = append(items, &Value{kind: KText, s: fmt.Sprintf("k%d", j)}, gen(r, depth+1))
		}
		return &Value{kind: KDict, items: items}
	}
	t := r.below(3)*20 + 1
	return &Value{kind: KTag, n: t, items: []*Value{gen(r, depth+1)}}
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	known := []string{"00", "17", "1818", "1903e8", "1a000f4240", "1bffffffffffffffff", "20", "3863", "3903e7",
		"3bffffffffffffffff", "40", "4401020304", "60", "6449455446", "62c3bc", "63e6b0b4", "80", "83010203",
		"8301820203820405", "a0", "a201020304", "a26161016162820203", "c11a514b67b0", "f4", "f5", "f6", "f7",
		"f0", "f818", "f93c00", "f97bff", "f98000", "f90001", "f97c00", "fa47c35000", "fb3ff199999999999a",
		"fbc010666666666666", "5f42010243030405ff", "7f657374726561646d696e67ff", "9f018202039f0405ffff",
		"bf61610161629f0203ffff", "1c", "5f4101610aff", "ff", "62c328", "8201", "d9d9f7820102"}
	for _, k := range known {
		raw, _ := hex.DecodeString(k)
		vs, err := decodeAll(raw)
		if err != nil {
			fmt.Fprintf(w, "%s: %s\n", k, err)
			continue
		}
		out := []byte{}
		parts := []string{}
		for _, v := range vs {
			out = encode(v, out)
			parts = append(parts, v.diag())
		}
		again := hex.EncodeToString(out)
		tail := ""
		if again != k {
			tail = " -> " + again
		}
		fmt.Fprintf(w, "%s: %s%s\n", k, strings.Join(parts, " "), tail)
	}
	r := &Rng{8949}
	docs := make([]*Value, 60000)
	for i := range docs {
		docs[i] = gen(r, 0)
	}
	out := []byte{}
	for _, d := range docs {
		out = encode(d, out)
	}
	back, err := decodeAll(out)
	if err != nil {
		fmt.Fprintf(w, "decode failed: %s\n", err)
		return
	}
	same, chars := 0, 0
	for i := range docs {
		if equal(back[i], docs[i]) {
			same++
		}
		chars += utf8.RuneCountInString(docs[i].diag())
	}
	fmt.Fprintf(w, "%d documents: %d bytes, %d characters of notation, %d equal after the trip\n", len(docs), len(out), chars, same)
	fmt.Fprintf(w, "first: %s\n", back[0].diag())
	fmt.Fprintf(w, "last: %s\n", back[len(back)-1].diag())
	hash := 0
	for _, b := range out {
		hash = (hash*131 + int(b)) % 1000000007
	}
	fmt.Fprintf(w, "stream hash %d\n", hash)
	for _, cut := range []int{1, 7, 100} {
		got, err := decodeAll(out[:len(out)-cut])
		if err != nil {
			fmt.Fprintf(w, "cut %d: %s\n", cut, err)
			continue
		}
		fmt.Fprintf(w, "cut %d: %d values\n", cut, len(got))
	}
}
