package main

import (
	"fmt"
	"sort"
	"strings"
)

func popcount(x int) int {
	v := x - ((x >> 1) & 0x55555555)
	v = (v & 0x33333333) + ((v >> 2) & 0x33333333)
	v = (v + (v >> 4)) & 0x0F0F0F0F
	return ((v * 0x01010101) & 0xFFFFFFFF) >> 24
}

type BitVec struct {
	words, before []int
	len           int
}

func bitvecOf(bits []bool) *BitVec {
	words := make([]int, len(bits)/32+1)
	for i, b := range bits {
		if b {
			words[i/32] |= 1 << (i % 32)
		}
	}
	before := make([]int, 0, len(words)+1)
	acc := 0
	for _, w := range words {
		before = append(before, acc)
		acc += popcount(w)
	}
	before = append(before, acc)
	return &BitVec{words, before, len(bits)}
}

func (b *BitVec) get(i int) bool { return (b.words[i/32]>>(i%32))&1 == 1 }
func (b *BitVec) rank1(i int) int {
	w := i / 32
	return b.before[w] + popcount(b.words[w]&((1<<(i%32))-1))
}
func (b *BitVec) rank0(i int) int { return i - b.rank1(i) }
func (b *BitVec) ones() int       { return b.rank1(b.len) }

func (b *BitVec) select1(k int) (int, bool) {
	if k < 0 || k >= b.before[len(b.before)-1] {
		return 0, false
	}
	lo, hi := 0, len(b.words)-1
	for lo < hi {
		mid := (lo + hi + 1) / 2
		if b.before[mid] <= k {
			lo = mid
		} else {
			hi = mid - 1
		}
	}
	left := k - b.before[lo]
	w := b.words[lo]
	for bit := 0; bit < 32; bit++ {
		if (w>>bit)&1 == 1 {
			if left == 0 {
				return lo*32 + bit, true
			}
			left--
		}
	}
	return 0, false
}

func select0(bv *BitVec, k int) (int, bool) {
	if k < 0 || k >= bv.rank0(bv.len) {
		return 0, false
	}
	lo, hi := 0, bv.len
	for lo < hi {
		mid := (lo + hi) / 2
		if bv.rank0(mid+1) > k {
			hi = mid
		} else {
			lo = mid + 1
		}
	}
	return lo, true
}

type Wavelet struct {
	levels    []*BitVec
	zeros     []int
	bits, len int
}

func build(values []int, bits int) *Wavelet {
	cur := values
	w := &Wavelet{bits: bits, len: len(values)}
	for l := 0; l < bits; l++ {
		shift := bits - 1 - l
		bs := make([]bool, len(cur))
		var lo, hi []int
		for i, v := range cur {
			bs[i] = (v>>shift)&1 == 1
			if bs[i] {
				hi = append(hi, v)
			} else {
				lo = append(lo, v)
			}
		}
		w.levels = append(w.levels, bitvecOf(bs))
		w.zeros = append(w.zeros, len(lo))
		cur = append(lo, hi...)
	}
	return w
}

func (w *Wavelet) access(at int) int {
	i, v := at, 0
	for l := 0; l < w.bits; l++ {
		bv := w.levels[l]
		if bv.get(i) {
			v = v<<1 | 1
			i = w.zeros[l] + bv.rank1(i)
		} else {
			v <<= 1
			i = bv.rank0(i)
		}
	}
	return v
}

func (w *Wavelet) rank(c, at int) int {
	lo, hi := 0, at
	for l := 0; l < w.bits; l++ {
		bv := w.levels[l]
		if (c>>(w.bits-1-l))&1 == 1 {
			lo = w.zeros[l] + bv.rank1(lo)
			hi = w.zeros[l] + bv.rank1(hi)
		} else {
			lo = bv.rank0(lo)
			hi = bv.rank0(hi)
		}
	}
	return hi - lo
}

func (w *Wavelet) sel(c, k int) (int, bool) {
	lo := 0
	for l := 0; l < w.bits; l++ {
		bv := w.levels[l]
		if (c>>(w.bits-1-l))&1 == 1 {
			lo = w.zeros[l] + bv.rank1(lo)
		} else {
			lo = bv.rank0(lo)
		}
	}
	i := lo + k
	for l := w.bits - 1; l >= 0; l-- {
		bv := w.levels[l]
		var ok bool
		if (c>>(w.bits-1-l))&1 == 1 {
			i, ok = bv.select1(i - w.zeros[l])
		} else {
			i, ok = select0(bv, i)
		}
		if !ok {
			return 0, false
		}
	}
	if i < w.len && w.access(i) == c {
		return i, true
	}
	return 0, false
}

func (w *Wavelet) quantile(from, to, k int) int {
	lo, hi, kk, v := from, to, k, 0
	for l := 0; l < w.bits; l++ {
		bv := w.levels[l]
		z0 := bv.rank0(hi) - bv.rank0(lo)
		if kk < z0 {
			lo = bv.rank0(lo)
			hi = bv.rank0(hi)
			v <<= 1
		} else {
			kk -= z0
			lo = w.zeros[l] + bv.rank1(lo)
			hi = w.zeros[l] + bv.rank1(hi)
			v = v<<1 | 1
		}
	}
	return v
}

func (w *Wavelet) countBelow(from, to, bound int) int {
	if bound >= 1<<w.bits {
		return to - from
	}
	lo, hi, n := from, to, 0
	for l := 0; l < w.bits; l++ {
		bv := w.levels[l]
		if (bound>>(w.bits-1-l))&1 == 1 {
			n += bv.rank0(hi) - bv.rank0(lo)
			lo = w.zeros[l] + bv.rank1(lo)
			hi = w.zeros[l] + bv.rank1(hi)
		} else {
			lo = bv.rank0(lo)
			hi = bv.rank0(hi)
		}
	}
	return n
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func mix(h, v int) int { return (h*131 + v + 7) % 1000000007 }
func imin(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func main() {
	rng := &Rng{4242}
	n, bits := 300000, 10
	values := make([]int, 0, n)
	cur := 500
	for i := 0; i < n; i++ {
		if rng.next(50) == 0 {
			cur = rng.next(1024)
		} else {
			cur = (cur + rng.next(21) - 10 + 1024) % 1024
		}
		values = append(values, cur)
	}
	wm := build(values, bits)
	zs := make([]string, len(wm.zeros))
	for i, z := range wm.zeros {
		zs[i] = fmt.Sprint(z)
	}
	fmt.Printf("levels %d, zeros [%s]\n", len(wm.levels), strings.Join(zs, ", "))
	fmt.Printf("ones in the top level %d, zeros %d\n", wm.levels[0].ones(), wm.levels[0].rank0(n))
	h := 0
	for q := 0; q < 200000; q++ {
		i := rng.next(n)
		v := wm.access(i)
		if q%1000 == 0 && v != values[i] {
			panic("access")
		}
		h = mix(h, v)
	}
	fmt.Printf("access %d\n", h)
	h = 0
	for q := 0; q < 200000; q++ {
		c := rng.next(1024)
		i := rng.next(n + 1)
		r := wm.rank(c, i)
		if q%5000 == 0 {
			cnt := 0
			for _, x := range values[:i] {
				if x == c {
					cnt++
				}
			}
			if cnt != r {
				panic("rank")
			}
		}
		h = mix(h, r)
	}
	fmt.Printf("rank %d\n", h)
	h = 0
	missing := 0
	for q := 0; q < 100000; q++ {
		c := values[rng.next(n)]
		k := rng.next(400)
		if at, ok := wm.sel(c, k); ok {
			if q%2000 == 0 && (wm.rank(c, at) != k || values[at] != c) {
				panic("select")
			}
			h = mix(h, at)
		} else {
			missing++
			if q%2000 == 0 && wm.rank(c, n) > k {
				panic("select none")
			}
		}
	}
	fmt.Printf("select %d, %d past the last\n", h, missing)
	h = 0
	for q := 0; q < 100000; q++ {
		a := rng.next(n)
		b := a + 1 + rng.next(imin(n-a, 5000))
		k := rng.next(b - a)
		v := wm.quantile(a, b, k)
		if q%2000 == 0 {
			s := append([]int(nil), values[a:b]...)
			sort.Ints(s)
			if s[k] != v {
				panic("quantile")
			}
		}
		h = mix(h, v)
	}
	fmt.Printf("quantile %d\n", h)
	h = 0
	for q := 0; q < 100000; q++ {
		a := rng.next(n)
		b := a + 1 + rng.next(imin(n-a, 20000))
		bound := rng.next(1100)
		got := wm.countBelow(a, b, bound)
		if q%2000 == 0 {
			cnt := 0
			for _, x := range values[a:b] {
				if x < bound {
					cnt++
				}
			}
			if cnt != got {
				panic("below")
			}
		}
		h = mix(h, got)
	}
	fmt.Printf("below %d\n", h)
	mid := wm.quantile(0, n, n/2)
	first := -1
	if at, ok := wm.sel(mid, 0); ok {
		first = at
	}
	fmt.Printf("median %d, its rank %d, first at %d\n", mid, wm.rank(mid, n), first)
}
