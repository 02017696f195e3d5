// Near-duplicate documents by MinHash and locality-sensitive hashing:
// generated documents of skewed words, some of them edited copies of
// others. Each document's three-word shingles are hashed (FNV-1a over the
// text), 64 hash functions a*x+b mod 2^31-1 give its signature, and 16
// bands of 4 rows put documents whose band agrees into one bucket. Pairs
// that meet in a bucket are checked by their exact Jaccard similarity over
// the shingle sets; the planted copies found are counted against those
// that are similar enough to be found.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

const P = 2147483647
const ROWS = 4
const BANDS = 16

func fnv(text string) int {
	h := 2166136261
	for i := 0; i < len(text); i++ {
		h = ((h ^ int(text[i])) * 16777619) & 0xffffffff
	}
	return h
}

func shingles(words []string) map[int]struct{} {
	s := map[int]struct{}{}
	for i := 0; i < len(words)-2; i++ {
		s[fnv(words[i]+" "+words[i+1]+" "+words[i+2])] = struct{}{}
	}
	return s
}

func signature(s map[int]struct{}, a, b []int) []int {
	sig := make([]int, len(a))
	for k := range sig {
		sig[k] = P
	}
	for x := range s {
		for k := range a {
			h := (a[k]*x + b[k]) % P
			if h < sig[k] {
				sig[k] = h
			}
		}
	}
	return sig
}

func jaccard(x, y map[int]struct{}) float64 {
	common := 0
	for v := range x {
		if _, ok := y[v]; ok {
			common++
		}
	}
	return float64(common) / float64(len(x)+len(y)-common)
}

func quoted(xs []string) string {
	q := make([]string, len(xs))
	for i, x := range xs {
		q[i] = strconv.Quote(x)
	}
	return "[" + strings.Join(q, ", ") + "]"
}

func main() {
	n := 4800
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	r := &rng{99}
	vocab := make([]string, 3000)
	for i := range vocab {
		vocab[i] = "w" + strconv.Itoa(r.next(100000))
	}
	var docs [][]string
	var planted [][2]int
	for i := 0; i < n; i++ {
		if i >= 10 && r.next(3) == 0 {
			src := r.next(i)
			d := append([]string(nil), docs[src]...)
			edits := r.next(50)
			for e := 0; e < edits; e++ {
				k := r.next(len(d))
				d[k] = vocab[r.next(r.next(3000)+1)]
			}
			docs = append(docs, d)
			planted = append(planted, [2]int{src, i})
		} else {
			l := 150 + r.next(100)
			d := make([]string, l)
			for k := range d {
				d[k] = vocab[r.next(r.next(3000)+1)]
			}
			docs = append(docs, d)
		}
	}
	sets := make([]map[int]struct{}, n)
	for i, d := range docs {
		sets[i] = shingles(d)
	}
	a := make([]int, ROWS*BANDS)
	for k := range a {
		a[k] = 1 + r.next(P-1)
	}
	b := make([]int, ROWS*BANDS)
	for k := range b {
		b[k] = r.next(P)
	}
	sigs := make([][]int, n)
	for i, s := range sets {
		sigs[i] = signature(s, a, b)
	}
	pairs := map[int]struct{}{}
	for band := 0; band < BANDS; band++ {
		buckets := map[int][]int{}
		for d := 0; d < n; d++ {
			key := 0
			for row := 0; row < ROWS; row++ {
				key = (key%4294967291)*1000003 + sigs[d][band*ROWS+row]
			}
			buckets[key] = append(buckets[key], d)
		}
		for _, l := range buckets {
			for i := 0; i < len(l); i++ {
				for j := i + 1; j < len(l); j++ {
					pairs[l[i]*n+l[j]] = struct{}{}
				}
			}
		}
	}
	sorted := make([]int, 0, len(pairs))
	for p := range pairs {
		sorted = append(sorted, p)
	}
	sort.Ints(sorted)
	hist := make([]int, 10)
	similar := map[int]struct{}{}
	var simList []int
	for _, p := range sorted {
		j := jaccard(sets[p/n], sets[p%n])
		k := int(j * 10.0)
		if k > 9 {
			k = 9
		}
		hist[k]++
		if j >= 0.5 {
			similar[p] = struct{}{}
			simList = append(simList, p)
		}
	}
	found, findable := 0, 0
	var missed []string
	for _, sd := range planted {
		s, d := sd[0], sd[1]
		j := jaccard(sets[s], sets[d])
		if j >= 0.5 {
			findable++
			if _, ok := similar[s*n+d]; ok {
				found++
			} else {
				missed = append(missed, fmt.Sprintf("%d-%d %.3f", s, d, j))
			}
		}
	}
	total := 0
	for _, s := range sets {
		total += len(s)
	}
	fmt.Printf("%d documents, %d shingles, %d planted copies\n", n, total, len(planted))
	fmt.Printf("%d candidate pairs, %d with jaccard >= 0.5\n", len(pairs), len(similar))
	hs := make([]string, 10)
	for i, h := range hist {
		hs[i] = strconv.Itoa(h)
	}
	fmt.Printf("by tenths: [%s]\n", strings.Join(hs, ", "))
	fmt.Printf("planted: %d of %d similar enough were found\n", found, findable)
	if len(missed) > 5 {
		missed = missed[:5]
	}
	fmt.Printf("missed: %s\n", quoted(missed))
	var best []string
	for _, p := range simList[:5] {
		best = append(best, fmt.Sprintf("%d-%d %.3f", p/n, p%n, jaccard(sets[p/n], sets[p%n])))
	}
	fmt.Printf("first similar: %s\n", quoted(best))
}
