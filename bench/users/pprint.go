package main

import (
	"fmt"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

const (
	Word = iota
	Number
	Text
	Punct
	Comment
)

type Tok struct {
	kind int
	text string
}

var two = map[string]bool{"==": true, "!=": true, "<=": true, ">=": true, "&&": true, "||": true, "+=": true, "-=": true}
var binary = map[string]bool{"+": true, "-": true, "*": true, "/": true, "%": true, "<": true, ">": true, "=": true, "==": true, "!=": true, "<=": true, ">=": true, "&&": true, "||": true, "+=": true, "-=": true}

func sp(r *Rng) string {
	if r.next(3) == 0 {
		return " "
	}
	return ""
}

func expr(r *Rng, depth int) string {
	k := r.next(7)
	if depth == 0 || k < 2 {
		if r.next(3) == 0 {
			return fmt.Sprint(r.next(1000))
		}
		return fmt.Sprintf("v%d", r.next(40))
	}
	if k == 2 {
		var args []string
		for n := r.next(5) + 1; n > 0; n-- {
			args = append(args, expr(r, depth-1))
		}
		f := r.next(30)
		sep := "," + sp(r)
		return fmt.Sprintf("call%d(%s)", f, strings.Join(args, sep))
	}
	if k == 3 {
		return fmt.Sprintf("\"s\\\"%d\"", r.next(99))
	}
	ops := []string{"+", "-", "*", "/", "<", ">", "==", "!=", "&&", "||"}
	op := ops[r.next(len(ops))]
	a := expr(r, depth-1)
	s1 := sp(r)
	s2 := sp(r)
	b := expr(r, depth-1)
	if r.next(4) == 0 {
		return "(" + a + s1 + op + s2 + b + ")"
	}
	return a + s1 + op + s2 + b
}

func block(r *Rng, depth int) string {
	var out []string
	for n := r.next(4) + 1; n > 0; n-- {
		k := r.next(8)
		if depth > 0 && k == 0 {
			s1 := sp(r)
			c := expr(r, 2)
			s2 := sp(r)
			b1 := block(r, depth-1)
			s3 := sp(r)
			b2 := block(r, depth-1)
			out = append(out, "if"+s1+"("+c+")"+s2+"{"+b1+"}"+s3+"else{"+b2+"}")
		} else if depth > 0 && k == 1 {
			c := expr(r, 2)
			out = append(out, "while("+c+"){"+block(r, depth-1)+"}")
		} else if k == 2 {
			out = append(out, fmt.Sprintf("// step %d\n", r.next(100)))
		} else if k == 3 {
			out = append(out, "return "+expr(r, 3)+";")
		} else {
			v := r.next(40)
			s1 := sp(r)
			s2 := sp(r)
			out = append(out, fmt.Sprintf("let v%d%s=%s%s;", v, s1, s2, expr(r, 3)))
		}
	}
	return strings.Join(out, sp(r))
}

func isAlpha(c rune) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }
func isDigit(c rune) bool { return c >= '0' && c <= '9' }

func tokenize(src string) []Tok {
	var out []Tok
	cs := []rune(src)
	n := len(cs)
	i := 0
	for i < n {
		c := cs[i]
		start := i
		switch {
		case c == ' ' || c == '\n' || c == '\t':
			i++
		case c == '/' && i+1 < n && cs[i+1] == '/':
			for i < n && cs[i] != '\n' {
				i++
			}
			out = append(out, Tok{Comment, strings.TrimSpace(string(cs[start:i]))})
		case isAlpha(c) || c == '_':
			for i < n && (isAlpha(cs[i]) || isDigit(cs[i]) || cs[i] == '_') {
				i++
			}
			out = append(out, Tok{Word, string(cs[start:i])})
		case isDigit(c):
			for i < n && isDigit(cs[i]) {
				i++
			}
			out = append(out, Tok{Number, string(cs[start:i])})
		case c == '"':
			i++
			for i < n && cs[i] != '"' {
				if cs[i] == '\\' {
					i += 2
				} else {
					i++
				}
			}
			i++
			out = append(out, Tok{Text, string(cs[start:i])})
		case i+1 < n && two[string(cs[i:i+2])]:
			out = append(out, Tok{Punct, string(cs[i : i+2])})
			i += 2
		default:
			out = append(out, Tok{Punct, string(c)})
			i++
		}
	}
	return out
}

type Printer struct {
	lines []string
	line  []string
	width int
	depth int
}

func (p *Printer) flush() {
	if len(p.line) > 0 {
		p.lines = append(p.lines, strings.Repeat("    ", p.depth)+strings.Join(p.line, ""))
		p.line = p.line[:0]
		p.width = 0
	}
}

func (p *Printer) put(s string) {
	p.line = append(p.line, s)
	p.width += len(s)
}

func pretty(toks []Tok) []string {
	p := &Printer{}
	for i, t := range toks {
		prev := ""
		if i > 0 {
			prev = toks[i-1].text
		}
		switch t.kind {
		case Comment:
			p.flush()
			p.put(t.text)
			p.flush()
		case Punct:
			switch {
			case t.text == "{":
				p.put(" {")
				p.flush()
				p.depth++
			case t.text == "}":
				p.flush()
				p.depth--
				p.put("}")
				if i+1 < len(toks) && toks[i+1].text == "else" {
					p.put(" ")
				} else {
					p.flush()
				}
			case t.text == ";":
				p.put(";")
				p.flush()
			case t.text == ",":
				p.put(",")
				if p.width+4*p.depth > 72 {
					p.flush()
					p.put("        ")
				} else {
					p.put(" ")
				}
			case t.text == "(":
				if prev == "if" || prev == "while" {
					p.put(" ")
				}
				p.put("(")
			case t.text == ")":
				p.put(")")
			case binary[t.text]:
				p.put(" " + t.text + " ")
			default:
				p.put(t.text)
			}
		default:
			if i > 0 && toks[i-1].kind != Punct && toks[i-1].kind != Comment {
				p.put(" ")
			}
			p.put(t.text)
		}
	}
	p.flush()
	return p.lines
}

func main() {
	r := &Rng{4}
	var src []string
	for f := 0; f < 25000; f++ {
		s := sp(r)
		src = append(src, fmt.Sprintf("fn f%d(a,%sb){%s}", f, s, block(r, 3)))
	}
	text := strings.Join(src, "\n")
	toks := tokenize(text)
	lines := pretty(toks)
	out := strings.Join(lines, "\n")
	again := strings.Join(pretty(tokenize(out)), "\n")
	longest := 0
	for _, l := range lines {
		if n := len([]rune(l)); n > longest {
			longest = n
		}
	}
	for _, l := range lines[:40] {
		fmt.Println(l)
	}
	fmt.Printf("%d tokens, %d lines, %d characters, longest %d\n", len(toks), len(lines), len([]rune(out)), longest)
	fmt.Printf("printed twice the same: %v\n", again == out)
}
