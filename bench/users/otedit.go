package main

import (
	"bufio"
	"fmt"
	"os"
)

const (
	ins = iota
	del
	noop
)

type op struct {
	kind, pos int
	ch        rune
	site      int
}

func xform(a, b op) op {
	if a.kind == noop {
		return a
	}
	if b.kind == noop {
		return a
	}
	switch {
	case a.kind == ins && b.kind == ins:
		if a.pos < b.pos || (a.pos == b.pos && a.site < b.site) {
			return a
		}
		a.pos++
	case a.kind == ins && b.kind == del:
		if a.pos > b.pos {
			a.pos--
		}
	case a.kind == del && b.kind == ins:
		if a.pos >= b.pos {
			a.pos++
		}
	default:
		if a.pos == b.pos {
			return op{kind: noop}
		}
		if a.pos > b.pos {
			a.pos--
		}
	}
	return a
}

func xformSeq(a, b []op) ([]op, []op) {
	bs := append([]op(nil), b...)
	var out []op
	for _, x := range a {
		for k := range bs {
			y := bs[k]
			bs[k] = xform(y, x)
			x = xform(x, y)
		}
		out = append(out, x)
	}
	return out, bs
}

func apply(doc []rune, o op) []rune {
	switch o.kind {
	case ins:
		doc = append(doc, 0)
		copy(doc[o.pos+1:], doc[o.pos:])
		doc[o.pos] = o.ch
	case del:
		doc = append(doc[:o.pos], doc[o.pos+1:]...)
	}
	return doc
}

type batch struct {
	site int
	ops  []op
}

type rng struct{ state int }

func (r *rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func hashDoc(doc []rune) int {
	h := 7
	for _, c := range doc {
		h = (h*31 + int(c)) % 1000000007
	}
	return h
}

type result struct{ hash, applied int }

func client(site int, start string, rounds int, inbox chan []batch, outbox chan batch, done chan<- result, slot *result) {
	doc := []rune(start)
	r := &rng{1000 + site*77}
	letters := []rune("abcdefghijklmnopqrstuvwxyz")
	applied := 0
	for k := 0; k < rounds; k++ {
		var mine []op
		n := 1 + r.next(4)
		for j := 0; j < n; j++ {
			var o op
			if len(doc) > 0 && r.next(3) == 0 {
				o = op{kind: del, pos: r.next(len(doc))}
			} else {
				p := r.next(len(doc) + 1)
				o = op{kind: ins, pos: p, ch: letters[(site*5+r.next(26))%26], site: site}
			}
			doc = apply(doc, o)
			mine = append(mine, o)
		}
		outbox <- batch{site, mine}
		batches, ok := <-inbox
		if !ok {
			break
		}
		var before, after []op
		seen := false
		for _, b := range batches {
			if b.site == site {
				seen = true
			} else if seen {
				after = append(after, b.ops...)
			} else {
				before = append(before, b.ops...)
			}
		}
		moved, _ := xformSeq(before, mine)
		for _, o := range moved {
			doc = apply(doc, o)
		}
		for _, o := range after {
			doc = apply(doc, o)
		}
		applied += len(moved) + len(after)
	}
	*slot = result{hashDoc(doc), applied}
	done <- *slot
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	sites, rounds := 6, 3000
	start := "the quick brown fox jumps over the lazy dog"
	inboxes := make([]chan []batch, sites)
	outboxes := make([]chan batch, sites)
	results := make([]result, sites)
	done := make(chan result, sites)
	for s := 0; s < sites; s++ {
		inboxes[s] = make(chan []batch, 2)
		outboxes[s] = make(chan batch, 2)
		go client(s, start, rounds, inboxes[s], outboxes[s], done, &results[s])
	}
	doc := []rune(start)
	noops, accepted, longest := 0, 0, len(doc)
	for r := 0; r < rounds; r++ {
		var round []batch
		var soFar []op
		for s := 0; s < sites; s++ {
			b := <-outboxes[s]
			moved, _ := xformSeq(b.ops, soFar)
			for _, o := range moved {
				doc = apply(doc, o)
				if o.kind == noop {
					noops++
				} else {
					accepted++
				}
			}
			soFar = append(soFar, moved...)
			round = append(round, batch{s, moved})
		}
		for s := 0; s < sites; s++ {
			inboxes[s] <- round
		}
		if len(doc) > longest {
			longest = len(doc)
		}
		if r%600 == 0 {
			fmt.Fprintf(w, "round %d: %d chars, %d edits, %d lost to a twin delete\n", r, len(doc), accepted, noops)
		}
	}
	for s := 0; s < sites; s++ {
		<-done
	}
	want := hashDoc(doc)
	fmt.Fprintf(w, "server: %d chars (longest %d), hash %d, %d edits, %d noops\n", len(doc), longest, want, accepted, noops)
	fmt.Fprintf(w, "text starts: %s\n", string(doc[:60]))
	for s, res := range results {
		st := "DIVERGED"
		if res.hash == want {
			st = "converged"
		}
		fmt.Fprintf(w, "client %d: %d edits from others, %s\n", s, res.applied, st)
	}
}
