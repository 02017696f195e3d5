package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"sort"
	"strings"
)

type Rng struct{ state uint64 }

func (r *Rng) next() int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state >> 33) & 0x7fffffff)
}
func (r *Rng) below(n int) int { return r.next() % n }

type Posting struct{ doc, tf int }

type Index struct {
	postings map[string][]Posting
	lengths  []int
	total    int
}

type Bm25 struct {
	k1, b float64
	n     int
	avgdl float64
}

func (s Bm25) weight(tf, df, ln int) float64 {
	idf := math.Log((float64(s.n)-float64(df)+0.5)/(float64(df)+0.5) + 1.0)
	t := float64(tf)
	return idf * t * (s.k1 + 1.0) / (t + s.k1*(1.0-s.b+s.b*float64(ln)/s.avgdl))
}

type Hit struct {
	doc   int
	score float64
}

func word(i int) string {
	syll := []string{"ka", "lo", "mi", "ne", "ru", "ta", "vo", "shi", "ze", "pa"}
	s := ""
	n := i
	for {
		s += syll[n%10]
		n /= 10
		if n == 0 {
			break
		}
	}
	return s
}

func (idx *Index) add(doc int, words []string) {
	counts := map[string]int{}
	for _, w := range words {
		counts[w]++
	}
	for w, c := range counts {
		idx.postings[w] = append(idx.postings[w], Posting{doc, c})
	}
	idx.lengths = append(idx.lengths, len(words))
	idx.total += len(words)
}

func search(idx *Index, s Bm25, terms []string, k int) []Hit {
	acc := map[int]float64{}
	for _, t := range terms {
		list, ok := idx.postings[t]
		if !ok {
			continue
		}
		for _, p := range list {
			acc[p.doc] += s.weight(p.tf, len(list), idx.lengths[p.doc])
		}
	}
	hits := make([]Hit, 0, len(acc))
	for d, sc := range acc {
		hits = append(hits, Hit{d, sc})
	}
	sort.Slice(hits, func(i, j int) bool {
		if hits[i].score != hits[j].score {
			return hits[i].score > hits[j].score
		}
		return hits[i].doc < hits[j].doc
	})
	if len(hits) > k {
		hits = hits[:k]
	}
	return hits
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	r := &Rng{42}
	vocab := make([]string, 5000)
	for i := range vocab {
		vocab[i] = word(i)
	}
	idx := &Index{postings: map[string][]Posting{}}
	ndocs := 12000
	for d := 0; d < ndocs; d++ {
		ln := 20 + r.below(80)
		words := make([]string, 0, ln)
		for j := 0; j < ln; j++ {
			a := r.below(5000)
			b := r.below(5000)
			words = append(words, vocab[a*b/5000])
		}
		idx.add(d, words)
	}
	avgdl := float64(idx.total) / float64(ndocs)
	s := Bm25{1.2, 0.75, ndocs, avgdl}
	fmt.Fprintf(w, "docs %d, terms %d, words %d, avgdl %.3f\n", ndocs, len(idx.postings), idx.total, avgdl)
	fmt.Fprintf(w, "bm25 k1=%v b=%v\n", s.k1, s.b)
	common := make([]string, 0, len(idx.postings))
	for t := range idx.postings {
		common = append(common, t)
	}
	sort.Slice(common, func(i, j int) bool {
		a, b := len(idx.postings[common[i]]), len(idx.postings[common[j]])
		if a != b {
			return a > b
		}
		return common[i] < common[j]
	})
	parts := []string{}
	for _, t := range common[:5] {
		parts = append(parts, fmt.Sprintf("%s:%d", t, len(idx.postings[t])))
	}
	fmt.Fprintf(w, "common: %s\n", strings.Join(parts, " "))
	checksum := 0
	for q := 0; q < 400; q++ {
		nterms := 1 + r.below(4)
		terms := make([]string, nterms)
		for i := range terms {
			a := r.below(5000)
			b := r.below(5000)
			c := r.below(50)
			terms[i] = vocab[a*b/5000+c]
		}
		hits := search(idx, s, terms, 5)
		for _, h := range hits {
			checksum = (checksum*31 + h.doc) % 1000000007
		}
		if q%40 == 0 {
			hs := []string{}
			for _, h := range hits {
				hs = append(hs, fmt.Sprintf("%d=%.4f", h.doc, h.score))
			}
			fmt.Fprintf(w, "q%d %s: %s\n", q, strings.Join(terms, "+"), strings.Join(hs, " "))
		}
	}
	fmt.Fprintf(w, "checksum %d\n", checksum)
}
