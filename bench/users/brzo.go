package main

import (
	"fmt"
	"sort"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) below(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

const letters = 8
const patterns = 1500

const (
	kEmpty = iota
	kEps
	kChr
	kCat
	kAlt
	kStar
)

type Re struct {
	kind   int
	lo, hi int
	a, b   *Re
}

var empty = &Re{kind: kEmpty}
var eps = &Re{kind: kEps}

func letter(i int) string { return "abcdefgh"[i : i+1] }

func key(r *Re) string {
	switch r.kind {
	case kEmpty:
		return "!"
	case kEps:
		return "~"
	case kChr:
		if r.lo == r.hi {
			return letter(r.lo)
		}
		return "[" + letter(r.lo) + "-" + letter(r.hi) + "]"
	case kCat:
		return group(r.a) + group(r.b)
	case kAlt:
		return "(" + key(r.a) + "|" + key(r.b) + ")"
	}
	return group(r.a) + "*"
}

func group(r *Re) string {
	if r.kind == kCat {
		return "(" + key(r) + ")"
	}
	return key(r)
}

func nullable(r *Re) bool {
	switch r.kind {
	case kEps, kStar:
		return true
	case kCat:
		return nullable(r.a) && nullable(r.b)
	case kAlt:
		return nullable(r.a) || nullable(r.b)
	}
	return false
}

func flatten(r *Re, into []*Re) []*Re {
	switch r.kind {
	case kAlt:
		into = flatten(r.a, into)
		return flatten(r.b, into)
	case kEmpty:
		return into
	}
	return append(into, r)
}

func alt(a, b *Re) *Re {
	parts := flatten(b, flatten(a, nil))
	seen := map[string]*Re{}
	var keys []string
	for _, p := range parts {
		k := key(p)
		if _, ok := seen[k]; !ok {
			keys = append(keys, k)
		}
		seen[k] = p
	}
	sort.Strings(keys)
	if len(keys) == 0 {
		return empty
	}
	out := seen[keys[len(keys)-1]]
	for i := len(keys) - 2; i >= 0; i-- {
		out = &Re{kind: kAlt, a: seen[keys[i]], b: out}
	}
	return out
}

func cat(a, b *Re) *Re {
	switch a.kind {
	case kEmpty:
		return empty
	case kEps:
		return b
	case kCat:
		return cat(a.a, cat(a.b, b))
	}
	switch b.kind {
	case kEmpty:
		return empty
	case kEps:
		return a
	}
	return &Re{kind: kCat, a: a, b: b}
}

func star(a *Re) *Re {
	switch a.kind {
	case kStar:
		return a
	case kEps, kEmpty:
		return eps
	}
	return &Re{kind: kStar, a: a}
}

func deriv(r *Re, c int) *Re {
	switch r.kind {
	case kChr:
		if c >= r.lo && c <= r.hi {
			return eps
		}
	case kCat:
		first := cat(deriv(r.a, c), r.b)
		if nullable(r.a) {
			return alt(first, deriv(r.b, c))
		}
		return first
	case kAlt:
		return alt(deriv(r.a, c), deriv(r.b, c))
	case kStar:
		return cat(deriv(r.a, c), r)
	}
	return empty
}

type Matcher interface{ accepts(text string) bool }

func count(m Matcher, texts []string) int {
	n := 0
	for _, t := range texts {
		if m.accepts(t) {
			n++
		}
	}
	return n
}

type Direct struct{ re *Re }

func (d Direct) accepts(text string) bool {
	r := d.re
	for _, ch := range text {
		r = deriv(r, int(ch)-97)
	}
	return nullable(r)
}

type Dfa struct {
	next   []int
	accept []bool
	dead   int
}

func (d *Dfa) accepts(text string) bool {
	s := 0
	for _, ch := range text {
		s = d.next[s*letters+int(ch)-97]
		if s == d.dead {
			return false
		}
	}
	return d.accept[s]
}

func compile(re *Re, limit int) *Dfa {
	ids := map[string]int{key(re): 0}
	states := []*Re{re}
	var next []int
	for at := 0; at < len(states); at++ {
		for c := 0; c < letters; c++ {
			d := deriv(states[at], c)
			k := key(d)
			id, ok := ids[k]
			if !ok {
				if len(states) >= limit {
					return nil
				}
				id = len(states)
				ids[k] = id
				states = append(states, d)
			}
			next = append(next, id)
		}
	}
	dead, ok := ids["!"]
	if !ok {
		dead = -1
	}
	acc := make([]bool, len(states))
	for i, s := range states {
		acc[i] = nullable(s)
	}
	return &Dfa{next, acc, dead}
}

func gen(rng *Rng, depth int) *Re {
	r := rng.below(10)
	if depth == 0 || r < 2 {
		lo := rng.below(letters)
		if rng.below(3) == 0 {
			hi := lo + 1 + rng.below(3)
			if hi > letters-1 {
				hi = letters - 1
			}
			return &Re{kind: kChr, lo: lo, hi: hi}
		}
		return &Re{kind: kChr, lo: lo, hi: lo}
	}
	if r < 5 {
		a := gen(rng, depth-1)
		return cat(a, gen(rng, depth-1))
	}
	if r < 8 {
		a := gen(rng, depth-1)
		return alt(a, gen(rng, depth-1))
	}
	return star(gen(rng, depth-1))
}

func sample(r *Re, rng *Rng, out *strings.Builder) {
	switch r.kind {
	case kChr:
		out.WriteString(letter(r.lo + rng.below(r.hi-r.lo+1)))
	case kCat:
		sample(r.a, rng, out)
		sample(r.b, rng, out)
	case kAlt:
		if rng.below(2) == 0 {
			sample(r.a, rng, out)
		} else {
			sample(r.b, rng, out)
		}
	case kStar:
		n := rng.below(4)
		for i := 0; i < n; i++ {
			sample(r.a, rng, out)
		}
	}
}

func main() {
	rng := &Rng{31337}
	states, accepted, textsRun, checked, tooBig := 0, 0, 0, 0, 0
	for p := 0; p < patterns; p++ {
		re := gen(rng, 6)
		dfa := compile(re, 400)
		if dfa == nil {
			tooBig++
			continue
		}
		var texts []string
		for i := 0; i < 150; i++ {
			var b strings.Builder
			sample(re, rng, &b)
			texts = append(texts, b.String())
		}
		for i := 0; i < 150; i++ {
			n := rng.below(12)
			var b strings.Builder
			for j := 0; j < n; j++ {
				b.WriteString(letter(rng.below(letters)))
			}
			texts = append(texts, b.String())
		}
		n := count(dfa, texts)
		if count(dfa, texts[:150]) != 150 {
			panic("a sampled member fails")
		}
		if p%8 == 0 {
			if count(Direct{re}, texts) != n {
				panic("matchers disagree")
			}
			checked += len(texts)
		}
		states += len(dfa.accept)
		accepted += n
		textsRun += len(texts)
		if p < 6 {
			fmt.Printf("%s: %d states, %d of %d match\n", key(re), len(dfa.accept), n, len(texts))
		}
	}
	fmt.Printf("%d patterns compiled (%d over the state limit), %d states\n", patterns-tooBig, tooBig, states)
	fmt.Printf("%d of %d texts matched; %d checked by derivatives alone\n", accepted, textsRun, checked)
}
