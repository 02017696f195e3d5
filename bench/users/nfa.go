// A regular expression engine by hand: Thompson NFA (twin of nfa.zyl).
package main

import "fmt"

const (
	Lit = iota
	Any
	Class
	Split
	Eps
	Done
)

type rng struct{ lo, hi rune }

type State struct {
	kind    int
	ch      rune
	ranges  []rng
	negated bool
	out     int
	out2    int
}

type Nfa struct {
	states []State
	start  int
}

type Parser struct {
	text   []rune
	at     int
	states []State
}

type BadPattern struct {
	at   int
	text string
}

func (p *Parser) add(kind int) int {
	p.states = append(p.states, State{kind: kind, ch: ' ', out: -1, out2: -1})
	return len(p.states) - 1
}

func (p *Parser) peek() (rune, bool) {
	if p.at < len(p.text) {
		return p.text[p.at], true
	}
	return 0, false
}

func (p *Parser) is(c rune) bool {
	r, ok := p.peek()
	return ok && r == c
}

func (p *Parser) alt() (int, int, *BadPattern) {
	start, end, err := p.cat()
	if err != nil {
		return 0, 0, err
	}
	for p.is('|') {
		p.at++
		s2, e2, err := p.cat()
		if err != nil {
			return 0, 0, err
		}
		split := p.add(Split)
		join := p.add(Eps)
		p.states[split].out = start
		p.states[split].out2 = s2
		p.states[end].out = join
		p.states[e2].out = join
		start, end = split, join
	}
	return start, end, nil
}

func (p *Parser) cat() (int, int, *BadPattern) {
	start := p.add(Eps)
	end := start
	for {
		c, ok := p.peek()
		if !ok || c == '|' || c == ')' {
			break
		}
		s, e, err := p.repeat()
		if err != nil {
			return 0, 0, err
		}
		p.states[end].out = s
		end = e
	}
	return start, end, nil
}

func (p *Parser) repeat() (int, int, *BadPattern) {
	s, e, err := p.atom()
	if err != nil {
		return 0, 0, err
	}
	op, ok := p.peek()
	if !ok || (op != '*' && op != '+' && op != '?') {
		return s, e, nil
	}
	p.at++
	split := p.add(Split)
	after := p.add(Eps)
	p.states[split].out = s
	p.states[split].out2 = after
	switch op {
	case '*':
		p.states[e].out = split
		return split, after, nil
	case '+':
		p.states[e].out = split
		return s, after, nil
	default:
		p.states[e].out = after
		return split, after, nil
	}
}

func (p *Parser) atom() (int, int, *BadPattern) {
	c, ok := p.peek()
	if !ok {
		return 0, 0, &BadPattern{p.at, "a pattern ends where an atom should be"}
	}
	p.at++
	if c == '(' {
		s, e, err := p.alt()
		if err != nil {
			return 0, 0, err
		}
		if !p.is(')') {
			return 0, 0, &BadPattern{p.at, "no closing parenthesis"}
		}
		p.at++
		return s, e, nil
	}
	if c == '*' || c == '+' || c == '?' || c == ')' {
		return 0, 0, &BadPattern{p.at - 1, "nothing to repeat before " + string(c)}
	}
	st := 0
	if c == '.' {
		st = p.add(Any)
	} else if c == '[' {
		st = p.add(Class)
		if p.is('^') {
			p.states[st].negated = true
			p.at++
		}
		for {
			lo, ok := p.peek()
			if !ok {
				return 0, 0, &BadPattern{p.at, "no closing bracket"}
			}
			p.at++
			if lo == ']' {
				break
			}
			hi := lo
			if p.is('-') && !(p.at+1 < len(p.text) && p.text[p.at+1] == ']') {
				if p.at+1 < len(p.text) {
					hi = p.text[p.at+1]
				}
				p.at += 2
			}
			p.states[st].ranges = append(p.states[st].ranges, rng{lo, hi})
		}
	} else if c == '\\' {
		e, ok := p.peek()
		if !ok {
			return 0, 0, &BadPattern{p.at, "a pattern ends in a backslash"}
		}
		p.at++
		if e == 'd' {
			st = p.add(Class)
			p.states[st].ranges = append(p.states[st].ranges, rng{'0', '9'})
		} else {
			st = p.add(Lit)
			p.states[st].ch = e
		}
	} else {
		st = p.add(Lit)
		p.states[st].ch = c
	}
	end := p.add(Eps)
	p.states[st].out = end
	return st, end, nil
}

func compile(pattern string) (*Nfa, *BadPattern) {
	p := &Parser{text: []rune(pattern)}
	s, e, err := p.alt()
	if err != nil {
		return nil, err
	}
	if p.at < len(p.text) {
		return nil, &BadPattern{p.at, "unexpected " + string(p.text[p.at])}
	}
	done := p.add(Done)
	p.states[e].out = done
	return &Nfa{p.states, s}, nil
}

func (nfa *Nfa) add(list *[]int, mark []int, gen int, s int) bool {
	if mark[s] == gen {
		return false
	}
	mark[s] = gen
	st := &nfa.states[s]
	switch st.kind {
	case Eps:
		return nfa.add(list, mark, gen, st.out)
	case Split:
		a := nfa.add(list, mark, gen, st.out)
		b := nfa.add(list, mark, gen, st.out2)
		return a || b
	case Done:
		return true
	default:
		*list = append(*list, s)
		return false
	}
}

func accepts(st *State, c rune) bool {
	switch st.kind {
	case Lit:
		return st.ch == c
	case Any:
		return true
	case Class:
		inside := false
		for _, r := range st.ranges {
			if c >= r.lo && c <= r.hi {
				inside = true
				break
			}
		}
		return inside != st.negated
	}
	return false
}

func search(nfa *Nfa, line string, mark []int, gen *int) bool {
	now := []int{}
	next := []int{}
	for _, c := range line {
		*gen++
		if nfa.add(&now, mark, *gen, nfa.start) {
			return true
		}
		*gen++
		next = next[:0]
		for _, s := range now {
			st := &nfa.states[s]
			if accepts(st, c) && nfa.add(&next, mark, *gen, st.out) {
				return true
			}
		}
		now, next = next, now
	}
	*gen++
	return nfa.add(&now, mark, *gen, nfa.start)
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	words := []string{"items", "users", "carts", "orders", "search", "login", "static"}
	verbs := []string{"GET", "GET", "GET", "POST", "PUT", "DELETE"}
	hosts := []string{"mail.com", "post.org", "web.net", "shop.com"}
	statuses := []int{200, 200, 200, 201, 301, 404, 500, 503}
	seed := 5
	lines := []string{}
	for i := 0; i < 60000; i++ {
		who := fmt.Sprintf("user%d", rnd(&seed)%300)
		verb := verbs[rnd(&seed)%len(verbs)]
		w1 := words[rnd(&seed)%len(words)]
		w2 := words[rnd(&seed)%len(words)]
		path := "/" + w1 + "/" + w2
		ver := ""
		if rnd(&seed)%4 == 0 {
			ver = fmt.Sprintf("/api/v%d", rnd(&seed)%3+1)
		}
		status := statuses[rnd(&seed)%8]
		mail := ""
		if rnd(&seed)%5 == 0 {
			mail = " from " + who + "@" + hosts[rnd(&seed)%len(hosts)]
		}
		n := rnd(&seed) % 1000
		ms := rnd(&seed)%900 + 1
		lines = append(lines, fmt.Sprintf("%06d %s %s %s%s/%d %d %dms%s", i, who, verb, ver, path, n, status, ms, mail))
	}
	patterns := []string{
		`GET /api/v[0-9]+/[a-z]+/items/\d+ 20`,
		`(POST|PUT) /[a-z]+/[a-z]+/\d* (4|5)\d\d`,
		`user(1|2)\d? [^ ]+ .*[89]\dms`,
		`[a-z]+\d*@[a-z]+\.(com|org)`,
		`(ca|or)+(rts|ders)/(lo|se)`,
		`DELETE .*/1?0+ `,
		`item(s(/login)?`,
		`[0-9+`,
	}
	mark := []int{}
	gen := 0
	for _, pat := range patterns {
		nfa, err := compile(pat)
		if err != nil {
			fmt.Printf("%s: bad pattern at %d: %s\n", pat, err.at, err.text)
			continue
		}
		for len(mark) < len(nfa.states) {
			mark = append(mark, 0)
		}
		found := []string{}
		count := 0
		for _, line := range lines {
			if search(nfa, line, mark, &gen) {
				count++
				if len(found) < 2 {
					found = append(found, line)
				}
			}
		}
		fmt.Printf("%s: %d states, %d lines\n", pat, len(nfa.states), count)
		for _, line := range found {
			fmt.Printf("    %s\n", line)
		}
	}
}
