// Posting lists of an index compressed four ways: the gaps between sorted
// document numbers written by Elias gamma, Elias delta, Golomb-Rice with
// the parameter taken from each list's mean gap, and byte varints. A bit
// writer packs codes into 32-bit words and a reader takes them back; every
// list is decoded and compared with the original, and the sizes are
// reported in bits per posting. Then a few conjunctive queries intersect
// decoded lists.
package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type writer struct {
	words         []int
	cur, n, total int
}

func (w *writer) put(v, b int) {
	w.cur = (w.cur << b) | v
	w.n += b
	w.total += b
	for w.n >= 32 {
		w.n -= 32
		w.words = append(w.words, (w.cur>>w.n)&0xffffffff)
		w.cur &= (1 << w.n) - 1
	}
}

func (w *writer) zeros(k int) {
	for left := k; left > 0; {
		b := left
		if b > 32 {
			b = 32
		}
		w.put(0, b)
		left -= b
	}
}

func (w *writer) finish() {
	if w.n > 0 {
		w.words = append(w.words, (w.cur<<(32-w.n))&0xffffffff)
		w.cur, w.n = 0, 0
	}
}

type reader struct {
	words []int
	pos   int
}

func (r *reader) get(b int) int {
	v := 0
	for left := b; left > 0; {
		word := r.words[r.pos/32]
		off := r.pos % 32
		take := left
		if 32-off < left {
			take = 32 - off
		}
		bits := (word >> (32 - off - take)) & ((1 << take) - 1)
		v = (v << take) | bits
		left -= take
		r.pos += take
	}
	return v
}

func (r *reader) unaryZeros() int {
	k := 0
	for r.get(1) == 0 {
		k++
	}
	return k
}

func log2(x int) int {
	n := 0
	for (x >> (n + 1)) > 0 {
		n++
	}
	return n
}

func gamma(w *writer, x int) {
	n := log2(x)
	w.zeros(n)
	w.put(x, n+1)
}

func readGamma(r *reader) int {
	n := r.unaryZeros()
	return (1 << n) | r.get(n)
}

func delta(w *writer, x int) {
	n := log2(x)
	gamma(w, n+1)
	w.put(x&((1<<n)-1), n)
}

func readDelta(r *reader) int {
	n := readGamma(r) - 1
	return (1 << n) | r.get(n)
}

func rice(w *writer, x, k int) {
	q := (x - 1) >> k
	w.zeros(q)
	w.put(1, 1)
	w.put((x-1)&((1<<k)-1), k)
}

func readRice(r *reader, k int) int {
	q := r.unaryZeros()
	return (q << k) + r.get(k) + 1
}

func varint(w *writer, x int) {
	v := x
	for v >= 128 {
		w.put(128|(v&127), 8)
		v >>= 7
	}
	w.put(v, 8)
}

func readVarint(r *reader) int {
	v, shift := 0, 0
	for {
		b := r.get(8)
		v |= (b & 127) << shift
		shift += 7
		if b < 128 {
			break
		}
	}
	return v
}

func riceK(list []int) int {
	mean := list[len(list)-1] / len(list)
	if mean < 2 {
		return 0
	}
	return log2(mean)
}

func encode(list []int, code int) *writer {
	w := &writer{}
	k := riceK(list)
	last := -1
	for _, d := range list {
		g := d - last
		last = d
		switch code {
		case 0:
			gamma(w, g)
		case 1:
			delta(w, g)
		case 2:
			rice(w, g, k)
		default:
			varint(w, g)
		}
	}
	w.finish()
	return w
}

func decode(words []int, count, code, k int) []int {
	r := &reader{words, 0}
	var out []int
	last := -1
	for i := 0; i < count; i++ {
		var g int
		switch code {
		case 0:
			g = readGamma(r)
		case 1:
			g = readDelta(r)
		case 2:
			g = readRice(r, k)
		default:
			g = readVarint(r)
		}
		last += g
		out = append(out, last)
	}
	return out
}

func intersect(a, b []int) []int {
	out := []int{}
	i, j := 0, 0
	for i < len(a) && j < len(b) {
		if a[i] < b[j] {
			i++
		} else if a[i] > b[j] {
			j++
		} else {
			out = append(out, a[i])
			i++
			j++
		}
	}
	return out
}

func equal(a, b []int) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func show(xs []int) string {
	s := make([]string, len(xs))
	for i, x := range xs {
		s[i] = strconv.Itoa(x)
	}
	return "[" + strings.Join(s, ", ") + "]"
}

func main() {
	terms := 300
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			terms = v
		}
	}
	docs := terms * 1333
	r := &rng{8}
	var lists [][]int
	postings := 0
	for t := 0; t < terms; t++ {
		rate := 3 + t*t/40
		var l []int
		d := r.next(rate)
		for d < docs {
			l = append(l, d)
			if r.next(8) == 0 {
				d += 1 + r.next(rate*8)
			} else {
				d += 1 + r.next(rate)
			}
		}
		postings += len(l)
		lists = append(lists, l)
	}
	fmt.Printf("%d terms, %d postings over %d documents\n", terms, postings, docs)
	names := []string{"gamma", "delta", "rice", "varint"}
	var decoded [][]int
	for code := 0; code < 4; code++ {
		bits, words, bad := 0, 0, 0
		for _, l := range lists {
			w := encode(l, code)
			bits += w.total
			words += len(w.words)
			back := decode(w.words, len(l), code, riceK(l))
			if !equal(back, l) {
				bad++
			}
			if code == 3 {
				decoded = append(decoded, back)
			}
		}
		fmt.Printf("%-7s %d bits, %d words, %.3f bits a posting, %d lists wrong\n", names[code], bits, words, float64(bits)/float64(postings), bad)
	}
	for q := 0; q < 8; q++ {
		a := r.next(terms/15 + 1)
		b := r.next(terms/5 + 1)
		c := r.next(terms)
		both := intersect(intersect(decoded[a], decoded[b]), decoded[c])
		first := both
		if len(first) > 4 {
			first = first[:4]
		}
		fmt.Printf("terms %d and %d and %d: %d documents, first %s\n", a, b, c, len(both), show(first))
	}
}
