package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

type Piece struct{ src, start, len int }

type Doc struct {
	orig   string
	added  []string
	pieces []Piece
	total  int
}

type Edit struct {
	insert bool
	pos    int
	text   string
	len    int
}

func newDoc(text string) *Doc {
	return &Doc{orig: text, pieces: []Piece{{-1, 0, len(text)}}, total: len(text)}
}

func (d *Doc) chunk(p Piece) string {
	buf := d.orig
	if p.src >= 0 {
		buf = d.added[p.src]
	}
	return buf[p.start : p.start+p.len]
}

func (d *Doc) splitAt(pos int) int {
	at := 0
	for i := 0; i < len(d.pieces); i++ {
		p := d.pieces[i]
		if pos == at {
			return i
		}
		if pos < at+p.len {
			cut := pos - at
			d.pieces[i] = Piece{p.src, p.start, cut}
			d.pieces = append(d.pieces, Piece{})
			copy(d.pieces[i+2:], d.pieces[i+1:])
			d.pieces[i+1] = Piece{p.src, p.start + cut, p.len - cut}
			return i + 1
		}
		at += p.len
	}
	return len(d.pieces)
}

func (d *Doc) insert(pos int, text string) {
	i := d.splitAt(pos)
	d.added = append(d.added, text)
	d.pieces = append(d.pieces, Piece{})
	copy(d.pieces[i+1:], d.pieces[i:])
	d.pieces[i] = Piece{len(d.added) - 1, 0, len(text)}
	d.total += len(text)
}

func (d *Doc) textOf(pos, n int) string {
	var parts []string
	at := 0
	for _, p := range d.pieces {
		lo, hi := at, at+p.len
		if pos > at {
			lo = pos
		}
		if pos+n < at+p.len {
			hi = pos + n
		}
		if lo < hi {
			parts = append(parts, d.chunk(Piece{p.src, p.start + lo - at, hi - lo}))
		}
		at += p.len
		if at >= pos+n {
			break
		}
	}
	return strings.Join(parts, "")
}

func (d *Doc) delete(pos, n int) {
	first := d.splitAt(pos)
	last := d.splitAt(pos + n)
	d.pieces = append(d.pieces[:first], d.pieces[last:]...)
	d.total -= n
}

func (d *Doc) text() string {
	parts := make([]string, len(d.pieces))
	for i, p := range d.pieces {
		parts[i] = d.chunk(p)
	}
	return strings.Join(parts, "")
}

func (d *Doc) flatten() {
	d.orig = d.text()
	d.added = nil
	d.pieces = []Piece{{-1, 0, len(d.orig)}}
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func lines(s string) []string {
	if s == "" {
		return nil
	}
	ls := strings.Split(s, "\n")
	if ls[len(ls)-1] == "" {
		ls = ls[:len(ls)-1]
	}
	return ls
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	seed := 42
	words := []string{"piece", "table", "editor", "buffer", "undo", "line", "text", "cursor", "insert",
		"delete", "the", "a", "of", "and", "span", "chunk"}
	var ls []string
	for i := 0; i < 3000; i++ {
		n := rnd(&seed)%10 + 2
		ws := make([]string, n)
		for j := range ws {
			ws[j] = words[rnd(&seed)%len(words)]
		}
		ls = append(ls, strings.Join(ws, " "))
	}
	doc := newDoc(strings.Join(ls, "\n"))
	fmt.Fprintf(w, "start: %d chars\n", doc.total)
	var undo []Edit
	inserted, deleted, undone, most := 0, 0, 0, 0
	for step := 1; step <= 300000; step++ {
		r := rnd(&seed) % 10
		if r < 1 && len(undo) > 0 {
			e := undo[len(undo)-1]
			undo = undo[:len(undo)-1]
			if e.insert {
				doc.insert(e.pos, e.text)
			} else {
				doc.delete(e.pos, e.len)
			}
			undone++
		} else if r < 6 {
			pos := rnd(&seed) % (doc.total + 1)
			text := "\n"
			if rnd(&seed)%8 != 0 {
				text = words[rnd(&seed)%len(words)] + " "
			}
			doc.insert(pos, text)
			undo = append(undo, Edit{insert: false, pos: pos, len: len(text)})
			inserted += len(text)
		} else {
			pos := rnd(&seed) % (doc.total + 1)
			n := rnd(&seed)%12 + 1
			if pos+n > doc.total {
				n = doc.total - pos
			}
			gone := doc.textOf(pos, n)
			doc.delete(pos, n)
			undo = append(undo, Edit{insert: true, pos: pos, text: gone})
			deleted += n
		}
		if len(doc.pieces) > most {
			most = len(doc.pieces)
		}
		if step%400 == 0 {
			doc.flatten()
		}
		if step%75000 == 0 {
			fmt.Fprintf(w, "step %d: %d chars, at 1000: %s\n", step, doc.total, strings.ReplaceAll(doc.textOf(1000, 40), "\n", "|"))
		}
	}
	text := doc.text()
	check := 0
	for _, line := range lines(text) {
		check = (check*131 + len(line)) % 1000000007
	}
	fmt.Fprintf(w, "inserted %d, deleted %d, undone %d, most pieces %d\n", inserted, deleted, undone, most)
	fmt.Fprintf(w, "end: %d chars, %d lines, %d words, %d undos\n", len(text), len(lines(text)), len(strings.Fields(text)), strings.Count(text, "undo"))
	fmt.Fprintf(w, "checksum %d\n", check)
}
