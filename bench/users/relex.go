package main

import (
	"fmt"
	"regexp"
	"sort"
	"strconv"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

var kinds = []string{"space", "comment", "float", "int", "string", "name", "op"}
var keywordSet = map[string]bool{"let": true, "if": true, "else": true, "while": true, "return": true, "fn": true}

func expr(r *Rng, depth int) string {
	k := r.next(8)
	if depth == 0 || k < 3 {
		switch r.next(5) {
		case 0:
			return fmt.Sprint(r.next(100000))
		case 1:
			a := r.next(1000)
			return fmt.Sprintf("%d.%d", a, r.next(100))
		case 2:
			return fmt.Sprintf("\"s%d\\\"q\"", r.next(50))
		default:
			return fmt.Sprintf("v%d", r.next(300))
		}
	}
	if k == 3 {
		f := r.next(20)
		a := expr(r, depth-1)
		b := expr(r, depth-1)
		return fmt.Sprintf("f%d(%s, %s)", f, a, b)
	}
	ops := []string{"+", "-", "*", "/", "==", "!=", "<=", ">=", "&&", "||", "%", "<"}
	op := ops[r.next(len(ops))]
	a := expr(r, depth-1)
	b := expr(r, depth-1)
	return "(" + a + " " + op + " " + b + ")"
}

func statement(r *Rng) string {
	var s string
	switch r.next(6) {
	case 0:
		v := r.next(300)
		s = fmt.Sprintf("let v%d = %s;", v, expr(r, 3))
	case 1:
		c := expr(r, 2)
		s = fmt.Sprintf("if (%s) { return %s; }", c, expr(r, 2))
	case 2:
		c := expr(r, 2)
		v := r.next(300)
		s = fmt.Sprintf("while (%s) { v%d = %s; }", c, v, expr(r, 2))
	case 3:
		f := r.next(20)
		s = fmt.Sprintf("fn f%d(a, b) { return a.len + %s; }", f, expr(r, 2))
	case 4:
		s = fmt.Sprintf("   # note %d: keep this", r.next(1000))
	default:
		v := r.next(300)
		i := r.next(10)
		s = fmt.Sprintf("else { v%d[%d] = %s; }", v, i, expr(r, 1))
	}
	if r.next(150) == 0 {
		s = s + " @bad"
	}
	return s
}

func main() {
	re := regexp.MustCompile(`^(?:(\s+)|(#.*)|(\d+\.\d+)|(\d+)|("(?:[^"\\]|\\.)*")|([A-Za-z_]\w*)|(==|!=|<=|>=|&&|\|\||[-+*/%=<>!(){}\[\],;.]))`)
	r := &Rng{21}
	var lines []string
	for i := 0; i < 40000; i++ {
		lines = append(lines, statement(r))
	}
	counts := make([]int, len(kinds))
	keywords := map[string]int{}
	names := map[string]int{}
	intSum, stringChars, errors := 0, 0, 0
	for ln, line := range lines {
		pos := 0
		for pos < len(line) {
			rest := line[pos:]
			m := re.FindStringSubmatchIndex(rest)
			if m == nil {
				errors++
				if errors <= 8 || errors%40 == 0 {
					fmt.Printf("%d:%d: unexpected `%s`\n", ln+1, pos+1, rest[:1])
				}
				pos++
				continue
			}
			kind := 0
			for g := 1; g*2 < len(m); g++ {
				if m[2*g] >= 0 {
					kind = g - 1
					break
				}
			}
			text := rest[m[0]:m[1]]
			counts[kind]++
			switch kind {
			case 3:
				v, _ := strconv.Atoi(text)
				intSum = (intSum + v) % 1000000007
			case 4:
				stringChars += len(text) - 2
			case 5:
				if keywordSet[text] {
					keywords[text]++
				} else {
					names[text]++
				}
			}
			pos += m[1]
		}
	}
	for i, k := range kinds {
		fmt.Printf("%-8s %8d\n", k, counts[i])
	}
	ks := make([]string, 0)
	for k := range keywords {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Printf("%-8s %8d\n", k, keywords[k])
	}
	top := make([]string, 0)
	for k := range names {
		top = append(top, k)
	}
	sort.Slice(top, func(a, b int) bool {
		if names[top[a]] != names[top[b]] {
			return names[top[a]] > names[top[b]]
		}
		return top[a] < top[b]
	})
	var parts []string
	for _, k := range top[:5] {
		parts = append(parts, fmt.Sprintf("%s=%d", k, names[k]))
	}
	fmt.Printf("most used: %s\n", strings.Join(parts, ", "))
	fmt.Printf("%d errors, int sum %d, %d string characters\n", errors, intSum, stringChars)
}
