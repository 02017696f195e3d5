package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

const (
	Char = iota
	Cat
	Alt
	Star
	Plus
	Opt
	Empty
)

type Re struct {
	kind int
	c    byte
	a, b *Re
}

type SyntaxError struct {
	at   int
	what string
}

type Parser struct {
	src []byte
	at  int
}

func (p *Parser) peek() (byte, bool) {
	if p.at < len(p.src) {
		return p.src[p.at], true
	}
	return 0, false
}

func (p *Parser) alt() (*Re, *SyntaxError) {
	left, err := p.cat()
	if err != nil {
		return nil, err
	}
	for {
		c, ok := p.peek()
		if !ok || c != '|' {
			break
		}
		p.at++
		right, err := p.cat()
		if err != nil {
			return nil, err
		}
		left = &Re{kind: Alt, a: left, b: right}
	}
	return left, nil
}

func (p *Parser) cat() (*Re, *SyntaxError) {
	left := &Re{kind: Empty}
	first := true
	for {
		c, ok := p.peek()
		if !ok || c == '|' || c == ')' {
			break
		}
		item, err := p.postfix()
		if err != nil {
			return nil, err
		}
		if first {
			left = item
		} else {
			left = &Re{kind: Cat, a: left, b: item}
		}
		first = false
	}
	return left, nil
}

func (p *Parser) postfix() (*Re, *SyntaxError) {
	base, err := p.atom()
	if err != nil {
		return nil, err
	}
	for {
		c, ok := p.peek()
		if !ok {
			break
		}
		if c == '*' {
			base = &Re{kind: Star, a: base}
		} else if c == '+' {
			base = &Re{kind: Plus, a: base}
		} else if c == '?' {
			base = &Re{kind: Opt, a: base}
		} else {
			break
		}
		p.at++
	}
	return base, nil
}

func (p *Parser) atom() (*Re, *SyntaxError) {
	c, ok := p.peek()
	if !ok {
		return nil, &SyntaxError{p.at, "a letter or ("}
	}
	p.at++
	if c == '(' {
		inner, err := p.alt()
		if err != nil {
			return nil, err
		}
		if c2, ok := p.peek(); !ok || c2 != ')' {
			return nil, &SyntaxError{p.at, ")"}
		}
		p.at++
		return inner, nil
	}
	if c == 'a' || c == 'b' || c == 'c' {
		return &Re{kind: Char, c: c}, nil
	}
	return nil, &SyntaxError{p.at - 1, "a letter or ("}
}

func parse(pattern string) (*Re, *SyntaxError) {
	p := &Parser{src: []byte(pattern)}
	re, err := p.alt()
	if err != nil {
		return nil, err
	}
	if p.at < len(p.src) {
		return nil, &SyntaxError{p.at, "the end"}
	}
	return re, nil
}

type Nfa struct {
	eps    [][]int
	on, to []int
}

func (n *Nfa) state() int {
	n.eps = append(n.eps, []int{})
	n.on = append(n.on, -1)
	n.to = append(n.to, -1)
	return len(n.eps) - 1
}

func (n *Nfa) build(re *Re) (int, int) {
	switch re.kind {
	case Char:
		s := n.state()
		e := n.state()
		n.on[s] = int(re.c - 'a')
		n.to[s] = e
		return s, e
	case Empty:
		s := n.state()
		return s, s
	case Cat:
		s1, e1 := n.build(re.a)
		s2, e2 := n.build(re.b)
		n.eps[e1] = append(n.eps[e1], s2)
		return s1, e2
	case Alt:
		s := n.state()
		s1, e1 := n.build(re.a)
		s2, e2 := n.build(re.b)
		e := n.state()
		n.eps[s] = append(n.eps[s], s1, s2)
		n.eps[e1] = append(n.eps[e1], e)
		n.eps[e2] = append(n.eps[e2], e)
		return s, e
	case Star:
		s := n.state()
		s1, e1 := n.build(re.a)
		e := n.state()
		n.eps[s] = append(n.eps[s], s1, e)
		n.eps[e1] = append(n.eps[e1], s1, e)
		return s, e
	case Plus:
		s1, e1 := n.build(re.a)
		e := n.state()
		n.eps[e1] = append(n.eps[e1], s1, e)
		return s1, e
	default:
		s := n.state()
		s1, e1 := n.build(re.a)
		e := n.state()
		n.eps[s] = append(n.eps[s], s1, e)
		n.eps[e1] = append(n.eps[e1], e)
		return s, e
	}
}

func (n *Nfa) closure(states []int) []int {
	seen := map[int]bool{}
	stack := append([]int{}, states...)
	for len(stack) > 0 {
		s := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		if seen[s] {
			continue
		}
		seen[s] = true
		stack = append(stack, n.eps[s]...)
	}
	out := []int{}
	for s := range seen {
		out = append(out, s)
	}
	sort.Ints(out)
	return out
}

type Dfa struct {
	next   [][3]int
	accept []bool
}

func key(states []int) string {
	parts := make([]string, len(states))
	for i, s := range states {
		parts[i] = strconv.Itoa(s)
	}
	return strings.Join(parts, ",")
}

func subset(nfa *Nfa, start, fin int) *Dfa {
	ids := map[string]int{}
	sets := [][]int{}
	next := [][3]int{}
	first := nfa.closure([]int{start})
	ids[key(first)] = 0
	sets = append(sets, first)
	for i := 0; i < len(sets); i++ {
		row := [3]int{-1, -1, -1}
		for letter := 0; letter < 3; letter++ {
			moved := []int{}
			for _, s := range sets[i] {
				if nfa.on[s] == letter {
					moved = append(moved, nfa.to[s])
				}
			}
			if len(moved) == 0 {
				continue
			}
			target := nfa.closure(moved)
			k := key(target)
			if id, ok := ids[k]; ok {
				row[letter] = id
			} else {
				ids[k] = len(sets)
				row[letter] = len(sets)
				sets = append(sets, target)
			}
		}
		next = append(next, row)
	}
	accept := make([]bool, len(sets))
	for i, set := range sets {
		for _, s := range set {
			if s == fin {
				accept[i] = true
			}
		}
	}
	return &Dfa{next, accept}
}

func minimise(d *Dfa) *Dfa {
	n := len(d.next)
	dead := n
	block := make([]int, n+1)
	for i := 0; i < n; i++ {
		if d.accept[i] {
			block[i] = 1
		}
	}
	count := 0
	for {
		sigIds := map[string]int{}
		fresh := []int{}
		for s := 0; s <= n; s++ {
			parts := []string{strconv.Itoa(block[s])}
			for letter := 0; letter < 3; letter++ {
				t := dead
				if s != dead {
					t = d.next[s][letter]
				}
				if t < 0 {
					t = dead
				}
				parts = append(parts, strconv.Itoa(block[t]))
			}
			sig := strings.Join(parts, " ")
			if id, ok := sigIds[sig]; ok {
				fresh = append(fresh, id)
			} else {
				sigIds[sig] = len(sigIds)
				fresh = append(fresh, len(sigIds)-1)
			}
		}
		stable := len(sigIds) == count
		count = len(sigIds)
		block = fresh
		if stable {
			break
		}
	}
	order := map[int]int{block[0]: 0}
	queue := []int{block[0]}
	rep := map[int]int{}
	for s := 0; s < n; s++ {
		if _, ok := rep[block[s]]; !ok {
			rep[block[s]] = s
		}
	}
	next := [][3]int{}
	accept := []bool{}
	for qi := 0; qi < len(queue); qi++ {
		s := rep[queue[qi]]
		row := [3]int{-1, -1, -1}
		for letter := 0; letter < 3; letter++ {
			t := d.next[s][letter]
			if t < 0 || block[t] == block[dead] {
				continue
			}
			if _, ok := order[block[t]]; !ok {
				order[block[t]] = len(order)
				queue = append(queue, block[t])
			}
			row[letter] = order[block[t]]
		}
		next = append(next, row)
		accept = append(accept, d.accept[s])
	}
	return &Dfa{next, accept}
}

func (d *Dfa) accepts(word []int) bool {
	s := 0
	for _, letter := range word {
		s = d.next[s][letter]
		if s < 0 {
			return false
		}
	}
	return d.accept[s]
}

func main() {
	some := "(a|b|c)"
	tail := strings.Repeat(some, 12)
	patterns := []string{"(a|b)*abb", some + "*a" + tail, "(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)b", "((ab|c)*|b+a)c?", "(a|b)*(aa|bb)(a|b)*", "c(a|b)*c|(abc)+", "((a|b|c)(a|b|c)(a|b|c))*", "a*b*c*a*b*c*", "(a(b|c)*a|b)*", "(ab", "a|*b"}
	for _, pattern := range patterns {
		re, err := parse(pattern)
		if err != nil {
			fmt.Printf("%s: syntax error at %d, expected %s\n", pattern, err.at, err.what)
			continue
		}
		nfa := &Nfa{}
		start, fin := nfa.build(re)
		big := subset(nfa, start, fin)
		small := minimise(big)
		total, accepted, disagree := 0, 0, 0
		byLen := []string{}
		for length := 0; length <= 12; length++ {
			here := 0
			word := make([]int, length)
			for {
				a := big.accepts(word)
				if a != small.accepts(word) {
					disagree++
				}
				if a {
					here++
				}
				total++
				k := length - 1
				for k >= 0 && word[k] == 2 {
					word[k] = 0
					k--
				}
				if k < 0 {
					break
				}
				word[k]++
			}
			accepted += here
			byLen = append(byLen, strconv.Itoa(here))
		}
		fmt.Printf("%s: nfa %d, dfa %d, minimal %d; %d of %d accepted, %d disagree\n", pattern, len(nfa.eps), len(big.next), len(small.next), accepted, total, disagree)
		fmt.Printf("  by length [%s]\n", strings.Join(byLen, ", "))
	}
}
