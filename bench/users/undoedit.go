package main

import (
	"fmt"
	"sort"
	"strings"
)

type Doc struct{ lines []string }

type ChangeKind int

const (
	Inserted ChangeKind = iota
	Deleted
	Replaced
	Batch
)

type Change struct {
	kind     ChangeKind
	at       int
	text     string
	old, new string
	parts    []Change
}

type Refused struct{ why string }

func (r *Refused) Error() string { return r.why }

type Command interface {
	run(doc *Doc) (Change, error)
	name() string
	label() string
}

func checkLine(doc *Doc, at int) error {
	if at < 0 || at >= len(doc.lines) {
		return &Refused{fmt.Sprintf("line %d is not in the document of %d lines", at, len(doc.lines))}
	}
	return nil
}

func insertAt(l []string, at int, s string) []string {
	l = append(l, "")
	copy(l[at+1:], l[at:])
	l[at] = s
	return l
}

func removeAt(l []string, at int) ([]string, string) {
	s := l[at]
	copy(l[at:], l[at+1:])
	return l[:len(l)-1], s
}

type Insert struct {
	at   int
	text string
}

func (c Insert) run(doc *Doc) (Change, error) {
	if c.at < 0 || c.at > len(doc.lines) {
		return Change{}, &Refused{fmt.Sprintf("can't insert at %d", c.at)}
	}
	doc.lines = insertAt(doc.lines, c.at, c.text)
	return Change{kind: Inserted, at: c.at, text: c.text}, nil
}
func (Insert) name() string    { return "insert" }
func (c Insert) label() string { return c.name() }

type Delete struct{ at int }

func (c Delete) run(doc *Doc) (Change, error) {
	if err := checkLine(doc, c.at); err != nil {
		return Change{}, err
	}
	var text string
	doc.lines, text = removeAt(doc.lines, c.at)
	return Change{kind: Deleted, at: c.at, text: text}, nil
}
func (Delete) name() string    { return "delete" }
func (c Delete) label() string { return c.name() }

type ReplaceAll struct{ find, with string }

func (c ReplaceAll) run(doc *Doc) (Change, error) {
	if c.find == "" {
		return Change{}, &Refused{"nothing to find"}
	}
	var parts []Change
	for i, old := range doc.lines {
		if strings.Contains(old, c.find) {
			nw := strings.ReplaceAll(old, c.find, c.with)
			doc.lines[i] = nw
			parts = append(parts, Change{kind: Replaced, at: i, old: old, new: nw})
		}
	}
	if len(parts) == 0 {
		return Change{}, &Refused{fmt.Sprintf("`%s` is not in the document", c.find)}
	}
	return Change{kind: Batch, parts: parts}, nil
}
func (ReplaceAll) name() string    { return "replace" }
func (c ReplaceAll) label() string { return fmt.Sprintf("replace %s -> %s", c.find, c.with) }

type Indent struct{ from, to int }

func (c Indent) run(doc *Doc) (Change, error) {
	if err := checkLine(doc, c.from); err != nil {
		return Change{}, err
	}
	if err := checkLine(doc, c.to-1); err != nil {
		return Change{}, err
	}
	var parts []Change
	for i := c.from; i < c.to; i++ {
		old := doc.lines[i]
		doc.lines[i] = "  " + old
		parts = append(parts, Change{kind: Replaced, at: i, old: old, new: doc.lines[i]})
	}
	return Change{kind: Batch, parts: parts}, nil
}
func (Indent) name() string    { return "indent" }
func (c Indent) label() string { return c.name() }

type Join struct{ at int }

func (c Join) run(doc *Doc) (Change, error) {
	if err := checkLine(doc, c.at+1); err != nil {
		return Change{}, err
	}
	first := doc.lines[c.at]
	var second string
	doc.lines, second = removeAt(doc.lines, c.at+1)
	joined := first + " " + strings.TrimSpace(second)
	doc.lines[c.at] = joined
	return Change{kind: Batch, parts: []Change{{kind: Deleted, at: c.at + 1, text: second}, {kind: Replaced, at: c.at, old: first, new: joined}}}, nil
}
func (Join) name() string    { return "join" }
func (c Join) label() string { return c.name() }

func inverse(c Change) Change {
	switch c.kind {
	case Inserted:
		return Change{kind: Deleted, at: c.at, text: c.text}
	case Deleted:
		return Change{kind: Inserted, at: c.at, text: c.text}
	case Replaced:
		return Change{kind: Replaced, at: c.at, old: c.new, new: c.old}
	}
	parts := make([]Change, len(c.parts))
	for i := range c.parts {
		parts[i] = inverse(c.parts[len(c.parts)-1-i])
	}
	return Change{kind: Batch, parts: parts}
}

func apply(doc *Doc, c Change) {
	switch c.kind {
	case Inserted:
		doc.lines = insertAt(doc.lines, c.at, c.text)
	case Deleted:
		doc.lines, _ = removeAt(doc.lines, c.at)
	case Replaced:
		doc.lines[c.at] = c.new
	case Batch:
		for _, p := range c.parts {
			apply(doc, p)
		}
	}
}

func size(c Change) int {
	if c.kind != Batch {
		return 1
	}
	n := 0
	for _, p := range c.parts {
		n += size(p)
	}
	return n
}

type Editor struct {
	doc     Doc
	undo    []Change
	redo    []Change
	refused map[string]int
}

func (e *Editor) perform(cmd Command) {
	change, err := cmd.run(&e.doc)
	if err != nil {
		e.refused[cmd.name()]++
		return
	}
	e.undo = append(e.undo, change)
	e.redo = nil
}

func (e *Editor) undoOne() bool {
	if len(e.undo) == 0 {
		return false
	}
	c := e.undo[len(e.undo)-1]
	e.undo = e.undo[:len(e.undo)-1]
	apply(&e.doc, inverse(c))
	e.redo = append(e.redo, c)
	return true
}

func (e *Editor) redoOne() bool {
	if len(e.redo) == 0 {
		return false
	}
	c := e.redo[len(e.redo)-1]
	e.redo = e.redo[:len(e.redo)-1]
	apply(&e.doc, c)
	e.undo = append(e.undo, c)
	return true
}

func digest(doc Doc) int {
	h := 5381
	for _, l := range doc.lines {
		for i := 0; i < len(l); i++ {
			h = (h*33 + int(l[i])) % 1000000007
		}
		h = (h*33 + 10) % 1000000007
	}
	return h
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func makeCommand(roll, n int, rng *Rng, words []string) Command {
	if roll < 55 {
		a := words[rng.next(len(words))]
		b := words[rng.next(len(words))]
		w := fmt.Sprintf("%s %s %d", a, b, rng.next(100))
		return Insert{rng.next(n + 2), w}
	}
	if roll < 70 {
		return Delete{rng.next(n + 1)}
	}
	if roll < 80 {
		f := words[rng.next(len(words))]
		return ReplaceAll{f, strings.ToUpper(words[rng.next(len(words))])}
	}
	if roll < 90 {
		from := rng.next(n + 1)
		return Indent{from, from + 1 + rng.next(4)}
	}
	return Join{rng.next(n)}
}

func main() {
	words := []string{"alpha", "beta", "gamma", "delta", "omega", "pi", "rho", "tau"}
	rng := &Rng{31337}
	ed := &Editor{doc: Doc{[]string{"# notes"}}, refused: map[string]int{}}
	undone, redone := 0, 0
	labels := map[string]int{}
	for step := 1; step <= 60000; step++ {
		n := len(ed.doc.lines)
		roll := rng.next(100)
		if roll < 12 {
			if ed.undoOne() {
				undone++
			}
			continue
		}
		if roll < 18 {
			if ed.redoOne() {
				redone++
			}
			continue
		}
		cmd := makeCommand(roll, n, rng, words)
		labels[strings.Split(cmd.label(), " ")[0]]++
		ed.perform(cmd)
		if step%10000 == 0 {
			ch := 0
			for _, c := range ed.undo {
				ch += size(c)
			}
			fmt.Printf("step %d: %d lines, undo %d (changes %d), redo %d, digest %d\n", step, len(ed.doc.lines), len(ed.undo), ch, len(ed.redo), digest(ed.doc))
		}
	}
	fmt.Printf("undone %d, redone %d\n", undone, redone)
	var keys []string
	for k := range labels {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("%s: %d given, %d refused\n", k, labels[k], ed.refused[k])
	}
	back := 0
	for ed.undoOne() {
		back++
	}
	q := make([]string, len(ed.doc.lines))
	for i, l := range ed.doc.lines {
		q[i] = fmt.Sprintf("%q", l)
	}
	fmt.Printf("undo all %d: [%s], digest %d\n", back, strings.Join(q, ", "), digest(ed.doc))
	fwd := 0
	for ed.redoOne() {
		fwd++
	}
	fmt.Printf("redo all %d: %d lines, digest %d\n", fwd, len(ed.doc.lines), digest(ed.doc))
	for _, l := range ed.doc.lines[0:5] {
		fmt.Printf("| %s\n", l)
	}
}
