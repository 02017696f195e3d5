package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Kind int

const (
	Ident Kind = iota
	Keyword
	Int
	Float
	Str
	Char
	Op
)

type Tok struct {
	kind Kind
	text string
	n    int
	f    float64
	c    rune
}

type LexError struct {
	line, col int
	text      string
}

type Lexer struct {
	src    []rune
	i      int
	line   int
	col    int
	toks   []Tok
	errors []LexError
}

var keywords = []string{"if", "else", "while", "for", "return", "int", "char", "struct", "void", "break"}
var ops3 = []string{"<<=", ">>=", "..."}
var ops2 = []string{"==", "!=", "<=", ">=", "&&", "||", "++", "--", "->", "+=", "-=", "*=", "/=", "<<", ">>"}

func contains(xs []string, s string) bool {
	for _, x := range xs {
		if x == s {
			return true
		}
	}
	return false
}

func (l *Lexer) peek(k int) rune {
	if l.i+k < len(l.src) {
		return l.src[l.i+k]
	}
	return 0
}

func (l *Lexer) advance() rune {
	c := l.src[l.i]
	l.i++
	if c == '\n' {
		l.line++
		l.col = 1
	} else {
		l.col++
	}
	return c
}

func (l *Lexer) error(line, col int, text string) {
	l.errors = append(l.errors, LexError{line, col, text})
}

func hexValue(c rune) (int, bool) {
	switch {
	case c >= '0' && c <= '9':
		return int(c - '0'), true
	case c >= 'a' && c <= 'f':
		return int(c-'a') + 10, true
	case c >= 'A' && c <= 'F':
		return int(c-'A') + 10, true
	}
	return 0, false
}

func isAlpha(c rune) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }
func isDigit(c rune) bool { return c >= '0' && c <= '9' }

func (l *Lexer) escape() (rune, bool) {
	line, col := l.line, l.col-1
	if l.i >= len(l.src) {
		return 0, false
	}
	c := l.advance()
	switch c {
	case 'n':
		return '\n', true
	case 't':
		return '\t', true
	case '0':
		return 0, true
	case '\\':
		return '\\', true
	case '"':
		return '"', true
	case '\'':
		return '\'', true
	case 'x':
		v := 0
		for k := 0; k < 2; k++ {
			d, ok := hexValue(l.peek(0))
			if !ok {
				l.error(line, col, "bad \\x escape")
				return 0, false
			}
			l.advance()
			v = v*16 + d
		}
		return rune(v), true
	case 'u':
		if l.peek(0) != '{' {
			l.error(line, col, "\\u needs braces")
			return 0, false
		}
		l.advance()
		v := 0
		for l.peek(0) != '}' {
			d, ok := hexValue(l.peek(0))
			if !ok {
				l.error(line, col, "bad \\u escape")
				return 0, false
			}
			l.advance()
			v = v*16 + d
		}
		l.advance()
		return rune(v), true
	}
	l.error(line, col, "unknown escape \\"+string(c))
	return 0, false
}

func (l *Lexer) str() {
	line, col := l.line, l.col
	l.advance()
	var out []rune
	ok := true
	for {
		c := l.peek(0)
		if c == 0 || c == '\n' {
			l.error(line, col, "unterminated string")
			return
		}
		l.advance()
		if c == '"' {
			break
		}
		if c == '\\' {
			if e, good := l.escape(); good {
				out = append(out, e)
			} else {
				ok = false
			}
		} else {
			out = append(out, c)
		}
	}
	if ok {
		l.toks = append(l.toks, Tok{kind: Str, text: string(out)})
	}
}

func (l *Lexer) charLit() {
	line, col := l.line, l.col
	l.advance()
	c := l.peek(0)
	if c == '\n' || c == 0 || c == '\'' {
		l.error(line, col, "empty char literal")
		return
	}
	l.advance()
	ok := true
	if c == '\\' {
		var good bool
		c, good = l.escape()
		if !good {
			ok = false
			c = '?'
		}
	}
	if l.peek(0) != '\'' {
		l.error(line, col, "unterminated char literal")
		return
	}
	l.advance()
	if ok {
		l.toks = append(l.toks, Tok{kind: Char, c: c})
	}
}

func (l *Lexer) number() {
	start := l.i
	if l.peek(0) == '0' && (l.peek(1) == 'x' || l.peek(1) == 'X') {
		l.advance()
		l.advance()
		v := 0
		for {
			d, ok := hexValue(l.peek(0))
			if !ok {
				break
			}
			v = (v*16 + d) % 1000000007
			l.advance()
		}
		l.toks = append(l.toks, Tok{kind: Int, n: v})
		return
	}
	isFloat := false
	for isDigit(l.peek(0)) || (l.peek(0) == '.' && !isFloat && isDigit(l.peek(1))) {
		if l.peek(0) == '.' {
			isFloat = true
		}
		l.advance()
	}
	text := string(l.src[start:l.i])
	if isFloat {
		f, _ := strconv.ParseFloat(text, 64)
		l.toks = append(l.toks, Tok{kind: Float, f: f})
	} else {
		n, _ := strconv.Atoi(text)
		l.toks = append(l.toks, Tok{kind: Int, n: n})
	}
}

func (l *Lexer) run() {
	for l.i < len(l.src) {
		c := l.peek(0)
		switch {
		case c == ' ' || c == '\t' || c == '\n':
			l.advance()
		case c == '/' && l.peek(1) == '/':
			for l.i < len(l.src) && l.peek(0) != '\n' {
				l.advance()
			}
		case c == '/' && l.peek(1) == '*':
			line, col := l.line, l.col
			l.advance()
			l.advance()
			for l.i < len(l.src) && !(l.peek(0) == '*' && l.peek(1) == '/') {
				l.advance()
			}
			if l.i >= len(l.src) {
				l.error(line, col, "unterminated comment")
			} else {
				l.advance()
				l.advance()
			}
		case c == '_' || isAlpha(c):
			start := l.i
			for l.peek(0) == '_' || isAlpha(l.peek(0)) || isDigit(l.peek(0)) {
				l.advance()
			}
			word := string(l.src[start:l.i])
			if contains(keywords, word) {
				l.toks = append(l.toks, Tok{kind: Keyword, text: word})
			} else {
				l.toks = append(l.toks, Tok{kind: Ident, text: word})
			}
		case isDigit(c):
			l.number()
		case c == '"':
			l.str()
		case c == '\'':
			l.charLit()
		default:
			three := string([]rune{c, l.peek(1), l.peek(2)})
			two := string([]rune{c, l.peek(1)})
			if contains(ops3, three) {
				for k := 0; k < 3; k++ {
					l.advance()
				}
				l.toks = append(l.toks, Tok{kind: Op, text: three})
			} else if contains(ops2, two) {
				l.advance()
				l.advance()
				l.toks = append(l.toks, Tok{kind: Op, text: two})
			} else if strings.ContainsRune("+-*/%=<>!&|^~?:;,.(){}[]", c) {
				l.advance()
				l.toks = append(l.toks, Tok{kind: Op, text: string(c)})
			} else {
				l.error(l.line, l.col, fmt.Sprintf("stray character '%c'", c))
				l.advance()
			}
		}
	}
}

func next(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func generate(lines int) string {
	names := []string{"count", "total", "buf", "node", "next", "len", "i", "j", "key", "value", "left", "right"}
	texts := []string{`hello`, `a\tb`, `line\n`, `quote \"x\"`, `\x41\x42`, `smile \u{263A}`, `back\\slash`}
	bad := []string{`bad \q`, `\xZ1`, `\u263A`}
	seed := 7
	var out []string
	for n := 0; n < lines; n++ {
		r := next(&seed) % 100
		a := names[next(&seed)%len(names)]
		b := names[next(&seed)%len(names)]
		k := next(&seed) % 1000
		switch {
		case r < 30:
			out = append(out, fmt.Sprintf("    %s = %s + %d * (%s - 0x%x);", a, b, k, a, k))
		case r < 45:
			out = append(out, fmt.Sprintf("    if (%s <= %s && %s != %d) %s <<= 2; // step %d", a, b, b, k, a, n))
		case r < 60:
			out = append(out, fmt.Sprintf("    %s->%s += %d.%d; /* scale */", a, b, k, next(&seed)%100))
		case r < 75:
			out = append(out, fmt.Sprintf("    print(\"%s\", '%s');", texts[next(&seed)%len(texts)], names[k%len(names)][:1]))
		case r < 85:
			out = append(out, fmt.Sprintf("    for (int %s = 0; %s < %d; %s++) { %s[%s] = '\\n'; }", a, a, k, a, b, a))
		case r < 95:
			out = append(out, fmt.Sprintf("    while (%s >= %d || !%s) %s--;", a, k, b, a))
		case r < 97:
			out = append(out, fmt.Sprintf("    log(\"%s\");", bad[next(&seed)%len(bad)]))
		case r < 98:
			out = append(out, fmt.Sprintf("    %s = %s @ %d;", a, b, k))
		case r < 99:
			out = append(out, "    msg = \"never closed;")
		default:
			out = append(out, "    c = '';")
		}
	}
	return strings.Join(out, "\n") + "\n/* trailing"
}

func main() {
	src := generate(200000)
	lx := &Lexer{src: []rune(src), line: 1, col: 1}
	lx.run()
	kinds := map[string]int{}
	idents := map[string]int{}
	intSum, floatSum, strChars, strHash, charSum := 0, 0.0, 0, 0, 0
	names := []string{"ident", "keyword", "int", "float", "string", "char", "op"}
	for _, t := range lx.toks {
		switch t.kind {
		case Ident:
			idents[t.text]++
		case Int:
			intSum += t.n
		case Float:
			floatSum += t.f
		case Str:
			for _, c := range t.text {
				strChars++
				strHash = (strHash*31 + int(c)) % 1000000007
			}
		case Char:
			charSum += int(t.c)
		}
		kinds[names[t.kind]]++
	}
	fmt.Printf("tokens %d, lines %d\n", len(lx.toks), lx.line)
	var ks []string
	for k := range kinds {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Printf("  %-8s %d\n", k, kinds[k])
	}
	type pair struct {
		n    int
		name string
	}
	var top []pair
	for name, n := range idents {
		top = append(top, pair{n, name})
	}
	sort.Slice(top, func(i, j int) bool {
		if top[i].n != top[j].n {
			return top[i].n > top[j].n
		}
		return top[i].name < top[j].name
	})
	var parts []string
	for _, p := range top[:5] {
		parts = append(parts, fmt.Sprintf("%s=%d", p.name, p.n))
	}
	fmt.Printf("identifiers: %s\n", strings.Join(parts, " "))
	fmt.Printf("int sum %d, float sum %.2f, char sum %d\n", intSum, floatSum, charSum)
	fmt.Printf("string chars %d, hash %d\n", strChars, strHash)
	fmt.Printf("errors %d\n", len(lx.errors))
	for _, e := range lx.errors[:8] {
		fmt.Printf("  %d:%d: %s\n", e.line, e.col, e.text)
	}
	last := lx.errors[len(lx.errors)-1]
	fmt.Printf("  last %d:%d: %s\n", last.line, last.col, last.text)
}
