package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
	"unicode"
)

type Attr struct{ k, v string }

type Node struct {
	tag   string
	attrs []Attr
	text  string
	kids  []int
}

func (n *Node) attr(k string) (string, bool) {
	for _, a := range n.attrs {
		if a.k == k {
			return a.v, true
		}
	}
	return "", false
}

type XmlError struct {
	at   int
	what string
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

var escaper = strings.NewReplacer("&", "&amp;", "<", "&lt;", ">", "&gt;", "\"", "&quot;")

func escape(s string) string { return escaper.Replace(s) }

func unescape(s string) string {
	s = strings.ReplaceAll(s, "&lt;", "<")
	s = strings.ReplaceAll(s, "&gt;", ">")
	s = strings.ReplaceAll(s, "&quot;", "\"")
	return strings.ReplaceAll(s, "&amp;", "&")
}

func makeDoc(rng *Rng, shelves int) string {
	words := []string{"river", "stone", "glass", "night", "amber", "quiet", "north", "ember", "salt", "crow"}
	langs := []string{"en", "fr", "de"}
	out := []string{"<catalog version=\"3\">"}
	for s := 0; s < shelves; s++ {
		out = append(out, fmt.Sprintf("  <shelf id=\"s%d\" floor=\"%d\">", s, rng.next(4)))
		nb := rng.next(12) + 4
		for b := 0; b < nb; b++ {
			w1 := words[rng.next(10)]
			w2 := words[rng.next(10)]
			title := w1 + " & " + w2
			id := fmt.Sprintf("b%d-%d", s, b)
			year := 1900 + rng.next(125)
			lang := langs[rng.next(3)]
			out = append(out, fmt.Sprintf("    <book id=\"%s\" year=\"%d\" lang=\"%s\">", id, year, lang))
			out = append(out, "      <title>"+escape(title)+"</title>")
			na := rng.next(3) + 1
			for a := 0; a < na; a++ {
				x := strings.ToUpper(words[rng.next(10)])
				y := words[rng.next(10)]
				out = append(out, "      <author>"+x+" "+y+"</author>")
			}
			out = append(out, fmt.Sprintf("      <price cur=\"eur\">%d</price>", rng.next(5000)+100))
			if rng.next(4) == 0 {
				out = append(out, "      <note>"+escape("<signed> by \""+words[rng.next(10)]+"\"")+"</note>")
			}
			out = append(out, "      <stock/>")
			out = append(out, "    </book>")
		}
		out = append(out, "  </shelf>")
	}
	out = append(out, "</catalog>")
	return strings.Join(out, "\n")
}

type Parser struct {
	src   []rune
	at    int
	nodes []Node
}

func (p *Parser) skipSpace() {
	for p.at < len(p.src) && unicode.IsSpace(p.src[p.at]) {
		p.at++
	}
}

func (p *Parser) name() (string, *XmlError) {
	start := p.at
	for p.at < len(p.src) {
		c := p.src[p.at]
		if !(unicode.IsLetter(c) || unicode.IsDigit(c) || c == '-' || c == '_') {
			break
		}
		p.at++
	}
	if p.at == start {
		return "", &XmlError{p.at, "a name"}
	}
	return string(p.src[start:p.at]), nil
}

func (p *Parser) expect(c rune) *XmlError {
	if p.at >= len(p.src) || p.src[p.at] != c {
		return &XmlError{p.at, fmt.Sprintf("'%c'", c)}
	}
	p.at++
	return nil
}

func (p *Parser) element() (int, *XmlError) {
	if e := p.expect('<'); e != nil {
		return 0, e
	}
	tag, e := p.name()
	if e != nil {
		return 0, e
	}
	attrs := []Attr{}
	for {
		p.skipSpace()
		if p.at >= len(p.src) {
			return 0, &XmlError{p.at, "the end of a tag"}
		}
		c := p.src[p.at]
		if c == '/' || c == '>' {
			break
		}
		key, e := p.name()
		if e != nil {
			return 0, e
		}
		if e := p.expect('='); e != nil {
			return 0, e
		}
		if e := p.expect('"'); e != nil {
			return 0, e
		}
		start := p.at
		for p.at < len(p.src) && p.src[p.at] != '"' {
			p.at++
		}
		val := unescape(string(p.src[start:p.at]))
		replaced := false
		for i := range attrs {
			if attrs[i].k == key {
				attrs[i].v = val
				replaced = true
			}
		}
		if !replaced {
			attrs = append(attrs, Attr{key, val})
		}
		if e := p.expect('"'); e != nil {
			return 0, e
		}
	}
	idx := len(p.nodes)
	p.nodes = append(p.nodes, Node{tag: tag, attrs: attrs})
	if p.src[p.at] == '/' {
		p.at++
		if e := p.expect('>'); e != nil {
			return 0, e
		}
		return idx, nil
	}
	if e := p.expect('>'); e != nil {
		return 0, e
	}
	text := []string{}
	for {
		start := p.at
		for p.at < len(p.src) && p.src[p.at] != '<' {
			p.at++
		}
		piece := strings.TrimSpace(string(p.src[start:p.at]))
		if piece != "" {
			text = append(text, unescape(piece))
		}
		if p.at+1 >= len(p.src) {
			return 0, &XmlError{p.at, "</" + tag + ">"}
		}
		if p.src[p.at+1] == '/' {
			p.at += 2
			closing, e := p.name()
			if e != nil {
				return 0, e
			}
			if closing != tag {
				return 0, &XmlError{p.at, "</" + tag + ">, not </" + closing + ">"}
			}
			if e := p.expect('>'); e != nil {
				return 0, e
			}
			break
		}
		kid, e := p.element()
		if e != nil {
			return 0, e
		}
		p.nodes[idx].kids = append(p.nodes[idx].kids, kid)
	}
	p.nodes[idx].text = strings.Join(text, " ")
	return idx, nil
}

func parse(doc string) ([]Node, *XmlError) {
	p := &Parser{src: []rune(doc)}
	p.skipSpace()
	if _, e := p.element(); e != nil {
		return nil, e
	}
	p.skipSpace()
	if p.at != len(p.src) {
		return nil, &XmlError{p.at, "the end of the document"}
	}
	return p.nodes, nil
}

func pick(nodes []Node, path []string) []int {
	if nodes[0].tag != path[0] {
		return nil
	}
	here := []int{0}
	for _, tag := range path[1:] {
		next := []int{}
		for _, i := range here {
			for _, k := range nodes[i].kids {
				if nodes[k].tag == tag {
					next = append(next, k)
				}
			}
		}
		here = next
	}
	return here
}

func write(nodes []Node, i, depth int, out *[]string) {
	n := &nodes[i]
	pad := strings.Repeat(" ", depth*2)
	head := pad + "<" + n.tag
	for _, a := range n.attrs {
		head = head + " " + a.k + "=\"" + escape(a.v) + "\""
	}
	if len(n.kids) == 0 && n.text == "" {
		*out = append(*out, head+"/>")
	} else if len(n.kids) == 0 {
		*out = append(*out, head+">"+escape(n.text)+"</"+n.tag+">")
	} else {
		*out = append(*out, head+">")
		for _, k := range n.kids {
			write(nodes, k, depth+1, out)
		}
		*out = append(*out, pad+"</"+n.tag+">")
	}
}

func checksum(s string) int {
	h := 7
	for i := 0; i < len(s); i++ {
		h = (h*31 + int(s[i])) % 1000000007
	}
	return h
}

func fail(e *XmlError) {
	fmt.Printf("error at %d: expected %s\n", e.at, e.what)
	os.Exit(1)
}

func main() {
	rng := &Rng{4242}
	doc := makeDoc(rng, 1500)
	nodes, e := parse(doc)
	if e != nil {
		fail(e)
	}
	books := pick(nodes, []string{"catalog", "shelf", "book"})
	titles := pick(nodes, []string{"catalog", "shelf", "book", "title"})
	prices := pick(nodes, []string{"catalog", "shelf", "book", "price"})
	total := 0
	for _, i := range prices {
		v, err := strconv.Atoi(nodes[i].text)
		if err == nil {
			total += v
		}
	}
	langOrder := []string{}
	byLang := map[string]int{}
	old := 0
	for _, i := range books {
		lang, ok := nodes[i].attr("lang")
		if !ok {
			lang = "?"
		}
		if _, seen := byLang[lang]; !seen {
			langOrder = append(langOrder, lang)
		}
		byLang[lang]++
		ys, ok := nodes[i].attr("year")
		if !ok {
			ys = "0"
		}
		year, err := strconv.Atoi(ys)
		if err != nil {
			year = 0
		}
		if year < 1950 {
			old++
		}
	}
	amp, h := 0, 0
	for _, i := range titles {
		if strings.Contains(nodes[i].text, "river & stone") {
			amp++
		}
		h = (h*17 + checksum(nodes[i].text)) % 1000000007
	}
	notes := []int{}
	for i := range nodes {
		if nodes[i].tag == "note" {
			notes = append(notes, i)
		}
	}
	fmt.Printf("%d characters, %d nodes, %d books, %d titles\n", len([]rune(doc)), len(nodes), len(books), len(titles))
	fmt.Printf("price total %d, before 1950 %d, river & stone %d, notes %d\n", total, old, amp, len(notes))
	parts := []string{}
	for _, l := range langOrder {
		parts = append(parts, fmt.Sprintf("%q: %d", l, byLang[l]))
	}
	fmt.Printf("by language {%s}\n", strings.Join(parts, ", "))
	fmt.Printf("first note: %s\n", nodes[notes[0]].text)
	out := []string{}
	write(nodes, 0, 0, &out)
	again := strings.Join(out, "\n")
	back, e := parse(again)
	if e != nil {
		fail(e)
	}
	fmt.Printf("written %d characters, same as read %v, nodes again %d, titles check %d, text check %d\n", len([]rune(again)), again == doc, len(back), h, checksum(again))
}
