// A shell's command lines read as a shell reads them: words with single
// and double quotes and backslashes, $NAME, ${NAME} and ${NAME:-default}
// expanded (inside double quotes too, never inside single), redirections
// (<, >, >>, 2>&1 and a number before them), pipelines joined by |, and
// lists by ;, && and ||. Words with *, ? or [...] outside quotes are
// globbed against a generated tree of files, where * and ? never cross a
// slash and a pattern that matches nothing stays as it was. Generated lines,
// some broken (an open quote, a redirection with no file, an empty command),
// are parsed and the first few printed back in a normal form.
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

type shellError struct {
	at  int
	why string
}

type tok struct {
	word          bool
	text, pattern string
	glob          bool
	op            string
}

type lexer struct {
	cs  []rune
	i   int
	env map[string]string
}

func (l *lexer) peek(k int) rune {
	if l.i+k < len(l.cs) {
		return l.cs[l.i+k]
	}
	return 0
}

func isDigit(c rune) bool { return c >= '0' && c <= '9' }
func isName(c rune) bool {
	return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
}

func (l *lexer) variable() (string, *shellError) {
	start := l.i - 1
	if l.peek(0) == '{' {
		l.i++
		name := ""
		for isName(l.peek(0)) {
			name += string(l.peek(0))
			l.i++
		}
		fallback, hasFallback := "", false
		if l.peek(0) == ':' && l.peek(1) == '-' {
			l.i += 2
			hasFallback = true
			for l.i < len(l.cs) && l.peek(0) != '}' {
				fallback += string(l.peek(0))
				l.i++
			}
		}
		if l.peek(0) != '}' || name == "" {
			return "", &shellError{start, "bad substitution"}
		}
		l.i++
		v := l.env[name]
		if v == "" && hasFallback {
			return fallback, nil
		}
		return v, nil
	}
	name := ""
	for isName(l.peek(0)) {
		name += string(l.peek(0))
		l.i++
	}
	if name == "" {
		return "$", nil
	}
	return l.env[name], nil
}

func globChar(c rune) bool { return c == '*' || c == '?' || c == '[' }

func (l *lexer) next() (*tok, *shellError) {
	for l.peek(0) == ' ' {
		l.i++
	}
	if l.i >= len(l.cs) {
		return nil, nil
	}
	c := l.peek(0)
	if c == '|' || c == '&' || c == ';' {
		if (c == '|' || c == '&') && l.peek(1) == c {
			l.i += 2
			return &tok{op: string(c) + string(c)}, nil
		}
		if c == '&' {
			return nil, &shellError{l.i, "& alone runs in the background, not here"}
		}
		l.i++
		return &tok{op: string(c)}, nil
	}
	if c == '<' || c == '>' || (isDigit(c) && (l.peek(1) == '>' || l.peek(1) == '<')) {
		op := ""
		if isDigit(c) {
			op = string(c)
			l.i++
		}
		d := l.peek(0)
		op += string(d)
		l.i++
		if d == '>' && l.peek(0) == '>' {
			op += ">"
			l.i++
		} else if d == '>' && l.peek(0) == '&' && isDigit(l.peek(1)) {
			op += "&" + string(l.peek(1))
			l.i += 2
		}
		return &tok{op: op}, nil
	}
	text, pattern, glob := "", "", false
	for l.i < len(l.cs) {
		ch := l.peek(0)
		if ch == ' ' || ch == '|' || ch == '&' || ch == ';' || ch == '<' || ch == '>' {
			break
		}
		if ch == '\'' {
			start := l.i
			l.i++
			for l.i < len(l.cs) && l.peek(0) != '\'' {
				q := l.peek(0)
				text += string(q)
				if globChar(q) {
					pattern += "\\" + string(q)
				} else {
					pattern += string(q)
				}
				l.i++
			}
			if l.i >= len(l.cs) {
				return nil, &shellError{start, "open single quote"}
			}
			l.i++
		} else if ch == '"' {
			start := l.i
			l.i++
			for l.i < len(l.cs) && l.peek(0) != '"' {
				q := l.peek(0)
				l.i++
				part := string(q)
				if q == '\\' && (l.peek(0) == '"' || l.peek(0) == '\\' || l.peek(0) == '$') {
					part = string(l.peek(0))
					l.i++
				} else if q == '$' {
					v, err := l.variable()
					if err != nil {
						return nil, err
					}
					part = v
				}
				text += part
				for _, p := range part {
					if globChar(p) || p == '\\' {
						pattern += "\\" + string(p)
					} else {
						pattern += string(p)
					}
				}
			}
			if l.i >= len(l.cs) {
				return nil, &shellError{start, "open double quote"}
			}
			l.i++
		} else if ch == '\\' {
			if l.i+1 >= len(l.cs) {
				return nil, &shellError{l.i, "backslash at the end"}
			}
			e := l.peek(1)
			text += string(e)
			pattern += "\\" + string(e)
			l.i += 2
		} else if ch == '$' {
			l.i++
			v, err := l.variable()
			if err != nil {
				return nil, err
			}
			text += v
			pattern += v
			for _, p := range v {
				if globChar(p) {
					glob = true
				}
			}
		} else {
			text += string(ch)
			pattern += string(ch)
			if globChar(ch) {
				glob = true
			}
			l.i++
		}
	}
	return &tok{word: true, text: text, pattern: pattern, glob: glob}, nil
}

func matches(pat []rune, p int, name []rune, n int) bool {
	pi, ni := p, n
	for pi < len(pat) {
		c := pat[pi]
		if c == '*' {
			for k := ni; ; k++ {
				if matches(pat, pi+1, name, k) {
					return true
				}
				if k >= len(name) || name[k] == '/' {
					return false
				}
			}
		}
		if ni >= len(name) {
			return false
		}
		d := name[ni]
		if c == '?' {
			if d == '/' {
				return false
			}
		} else if c == '[' {
			j := pi + 1
			negate := j < len(pat) && pat[j] == '!'
			if negate {
				j++
			}
			hit, first := false, true
			for j < len(pat) && (first || pat[j] != ']') {
				first = false
				if j+2 < len(pat) && pat[j+1] == '-' && pat[j+2] != ']' {
					if d >= pat[j] && d <= pat[j+2] {
						hit = true
					}
					j += 3
				} else {
					if d == pat[j] {
						hit = true
					}
					j++
				}
			}
			if j >= len(pat) {
				if d != '[' {
					return false
				}
			} else {
				if hit == negate || d == '/' {
					return false
				}
				pi = j
			}
		} else if c == '\\' && pi+1 < len(pat) {
			pi++
			if d != pat[pi] {
				return false
			}
		} else if c != d {
			return false
		}
		pi++
		ni++
	}
	return ni == len(name)
}

type command struct {
	argv, redirs []string
}

func show(c command) string {
	s := "[" + strings.Join(c.argv, ",") + "]"
	for _, r := range c.redirs {
		s += " " + r
	}
	return s
}

func parseLine(line string, env map[string]string, files [][]rune, names []string, globbed *int) (string, *shellError) {
	lx := &lexer{[]rune(line), 0, env}
	var out []string
	cmd := command{}
	wantFile := ""
	for {
		at := lx.i
		t, err := lx.next()
		if err != nil {
			return "", err
		}
		if t == nil {
			break
		}
		if t.word {
			if wantFile != "" {
				cmd.redirs = append(cmd.redirs, wantFile+t.text)
				wantFile = ""
				continue
			}
			if t.glob {
				pat := []rune(t.pattern)
				any := false
				for k := range files {
					if matches(pat, 0, files[k], 0) {
						cmd.argv = append(cmd.argv, names[k])
						*globbed++
						any = true
					}
				}
				if !any {
					cmd.argv = append(cmd.argv, t.text)
				}
			} else {
				cmd.argv = append(cmd.argv, t.text)
			}
		} else {
			op := t.op
			if wantFile != "" {
				return "", &shellError{at, wantFile + " needs a file, not " + op}
			}
			if strings.HasSuffix(op, "<") || strings.HasSuffix(op, ">") {
				wantFile = op
			} else if strings.Contains(op, "&") && op != "&&" {
				cmd.redirs = append(cmd.redirs, op)
			} else {
				if len(cmd.argv) == 0 {
					return "", &shellError{at, "no command before " + op}
				}
				out = append(out, show(cmd), op)
				cmd = command{}
			}
		}
	}
	if wantFile != "" {
		return "", &shellError{lx.i, wantFile + " needs a file"}
	}
	if len(cmd.argv) == 0 {
		if len(out) == 0 {
			return "", nil
		}
		if out[len(out)-1] != ";" {
			return "", &shellError{lx.i, "no command after " + out[len(out)-1]}
		}
		out = out[:len(out)-1]
	} else {
		out = append(out, show(cmd))
	}
	return strings.Join(out, " "), nil
}

func main() {
	n := 40000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	r := &rng{1977}
	env := map[string]string{"HOME": "/home/ada", "USER": "ada", "N": "3", "EMPTY": "", "STAR": "*.md", "PATH": "/bin:/usr/bin"}
	dirs := []string{"", "src/", "lib/", "docs/", "data/", "src/net/"}
	exts := []string{".c", ".h", ".o", ".txt", ".md", ""}
	syll := []string{"ka", "lo", "mi", "ne", "ru", "ta", "zo", "b", "x"}
	seen := map[string]bool{}
	for i := 0; i < 700; i++ {
		base := ""
		for k := 1 + r.next(3); k > 0; k-- {
			base += syll[r.next(len(syll))]
		}
		d := dirs[r.next(len(dirs))]
		seen[d+base+exts[r.next(len(exts))]] = true
	}
	var names []string
	for f := range seen {
		names = append(names, f)
	}
	sort.Strings(names)
	files := make([][]rune, len(names))
	for i, f := range names {
		files[i] = []rune(f)
	}
	cmds := []string{"ls", "grep", "cat", "wc", "sort", "echo", "cp", "tar"}
	pieces := []string{"-l", "*.c", "src/*.h", "'*.c'", "\"$HOME/docs\"", "${USER}", "${MISSING:-none}", "a\\ b", "\"say \\\"hi\\\"\"", "[a-m]*.txt", "lib/?.o", "$N", "'it'\\''s'", "x${USER}y", "\"$EMPTY\"", "*.zz", "src/*/*.c", "$STAR", "\"$STAR\"", "[!k]*o.h", "data/*", "\\*.c", "-n$N", "$"}
	joins := []string{" | ", " | ", " && ", " || ", "; ", " > out.txt | ", " 2>&1 | "}
	broken := []string{"'open", "\"open", "${", "ls >", "| wc", "ls | | wc", "echo ${A-b}", "ls &", "cat < ;", "ls;"}
	ok, bad, globbed, words := 0, 0, 0, 0
	errors := map[string]int{}
	for k := 0; k < n; k++ {
		line := ""
		if r.next(10) == 0 {
			line = broken[r.next(len(broken))]
		} else {
			parts := 1 + r.next(3)
			for part := 0; part < parts; part++ {
				if part > 0 {
					line += joins[r.next(len(joins))]
				}
				line += cmds[r.next(len(cmds))]
				for m := r.next(4); m > 0; m-- {
					line += " " + pieces[r.next(len(pieces))]
				}
				if r.next(5) == 0 {
					line += " < in.txt"
				}
				if r.next(6) == 0 {
					line += " >> log.txt"
				}
			}
		}
		text, err := parseLine(line, env, files, names, &globbed)
		if err != nil {
			bad++
			errors[err.why]++
			if k < 60 {
				fmt.Printf("%s  =>  error at %d: %s\n", line, err.at, err.why)
			}
			continue
		}
		ok++
		words += len(strings.Split(text, ","))
		if k < 60 {
			fmt.Printf("%s  =>  %s\n", line, text)
		}
	}
	fmt.Printf("%d files; %d lines parsed, %d refused, %d names from globs, %d pieces\n", len(names), ok, bad, globbed, words)
	var whys []string
	for w := range errors {
		whys = append(whys, w)
	}
	sort.Strings(whys)
	for _, w := range whys {
		fmt.Printf("  %d x %s\n", errors[w], w)
	}
}
