// A small Scheme: the program text is read into cons cells, symbols
// interned as numbers, and evaluated by a loop that carries tail calls
// (if, cond, begin, let bodies and closure calls in tail position) instead
// of recursing, so a loop of a million calls runs in constant stack. The
// program builds lists of random numbers, merge-sorts them, maps, filters
// and folds over them, counts the 8-queens solutions and sieves primes.
package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

const program = `(define (rev-onto l acc) (if (null? l) acc (rev-onto (cdr l) (cons (car l) acc))))
(define (reverse l) (rev-onto l '()))
(define (iota n)
  (define (loop i acc) (if (< i 0) acc (loop (- i 1) (cons i acc))))
  (loop (- n 1) '()))
(define (map f l)
  (define (loop l acc) (if (null? l) (reverse acc) (loop (cdr l) (cons (f (car l)) acc))))
  (loop l '()))
(define (filter p l)
  (define (loop l acc)
    (cond ((null? l) (reverse acc))
          ((p (car l)) (loop (cdr l) (cons (car l) acc)))
          (else (loop (cdr l) acc))))
  (loop l '()))
(define (foldl f acc l) (if (null? l) acc (foldl f (f acc (car l)) (cdr l))))
(define (length l) (foldl (lambda (n x) (+ n 1)) 0 l))
(define (append a b) (rev-onto (reverse a) b))
(define (merge a b acc)
  (cond ((null? a) (rev-onto acc b))
        ((null? b) (rev-onto acc a))
        ((< (car b) (car a)) (merge a (cdr b) (cons (car b) acc)))
        (else (merge (cdr a) b (cons (car a) acc)))))
(define (split l a b) (if (null? l) (cons a b) (split (cdr l) b (cons (car l) a))))
(define (msort l)
  (if (or (null? l) (null? (cdr l))) l
      (let ((halves (split l '() '())))
        (merge (msort (car halves)) (msort (cdr halves)) '()))))
(define (sum-to n)
  (define (loop i acc) (if (= i n) acc (loop (+ i 1) (+ acc i))))
  (loop 0 0))
(define (even? n) (if (= n 0) #t (odd? (- n 1))))
(define (odd? n) (if (= n 0) #f (even? (- n 1))))
(define (make-counter)
  (let ((n 0)) (lambda () (set! n (+ n 1)) n)))
(define (ok? row dist placed)
  (or (null? placed)
      (and (not (= (car placed) row))
           (not (= (car placed) (+ row dist)))
           (not (= (car placed) (- row dist)))
           (ok? row (+ dist 1) (cdr placed)))))
(define (queens board n)
  (define (try row placed k)
    (cond ((= k n) 1)
          (else (foldl (lambda (acc r) (if (ok? r 1 placed) (+ acc (try r (cons r placed) (+ k 1))) acc)) 0 board))))
  (try 0 '() 0))
(define (sieve l)
  (if (null? l) '()
      (let ((p (car l)))
        (cons p (sieve (filter (lambda (x) (not (= (remainder x p) 0))) (cdr l)))))))
(define (lcg s) (remainder (+ (* s 1103515245) 12345) 2147483648))
(define (randoms n s acc) (if (= n 0) acc (randoms (- n 1) (lcg s) (cons (remainder (quotient s 16) 100000) acc))))
(define (sorted? l) (or (null? l) (null? (cdr l)) (and (not (< (car (cdr l)) (car l))) (sorted? (cdr l)))))
(define (round k)
  (let ((xs (randoms 5000 k '())) (c (make-counter)))
    (let ((s (msort xs)))
      (display (list k (length s) (sorted? s) (car s) (foldl + 0 (map (lambda (x) (remainder x 7)) s))
                     (length (filter (lambda (x) (begin (c) (< x 50000))) s)) (c)))
      (newline))))
(display (sum-to 300000)) (newline)
(display (list (even? 100001) (odd? 77777))) (newline)
(display (queens (iota 8) 8)) (newline)
(define primes (sieve (cdr (cdr (iota 3000)))))
(display (list (length primes) (car (reverse primes)))) (newline)
(display (append (iota 5) (map (lambda (x) (* x x)) (iota 5)))) (newline)
(define (rounds k n) (if (< k n) (begin (round k) (rounds (+ k 1) n)) 'done))
(display (rounds 1 (+ 1 ROUNDS))) (newline)
`

type Value interface{}

type Sym int
type Pair struct{ car, cdr Value }
type Nil struct{}
type Prim int
type Closure struct {
	params []Sym
	body   Value // a list of expressions
	env    *Env
}
type Env struct {
	names  []Sym
	vals   []Value
	parent *Env
}

var nilv = Nil{}
var symNames []string
var symIds = map[string]Sym{}

func intern(s string) Sym {
	if id, ok := symIds[s]; ok {
		return id
	}
	id := Sym(len(symNames))
	symNames = append(symNames, s)
	symIds[s] = id
	return id
}

const (
	sQuote Sym = iota
	sIf
	sDefine
	sLambda
	sLet
	sBegin
	sCond
	sElse
	sAnd
	sOr
	sSet
)

var primNames = []string{"+", "-", "*", "<", "=", ">", "car", "cdr", "cons", "null?", "pair?", "not", "quotient", "remainder", "display", "newline", "list", "eq?"}

var globals []Value
var out strings.Builder

func tokenize(s string) []string {
	s = strings.ReplaceAll(s, "(", " ( ")
	s = strings.ReplaceAll(s, ")", " ) ")
	s = strings.ReplaceAll(s, "'", " ' ")
	return strings.Fields(s)
}

func read(toks []string, i int) (Value, int) {
	t := toks[i]
	switch t {
	case "(":
		var items []Value
		i++
		for toks[i] != ")" {
			var v Value
			v, i = read(toks, i)
			items = append(items, v)
		}
		var l Value = nilv
		for k := len(items) - 1; k >= 0; k-- {
			l = &Pair{items[k], l}
		}
		return l, i + 1
	case "'":
		v, j := read(toks, i+1)
		return &Pair{sQuote, &Pair{v, nilv}}, j
	case "#t":
		return true, i + 1
	case "#f":
		return false, i + 1
	}
	if n, err := strconv.Atoi(t); err == nil {
		return n, i + 1
	}
	return intern(t), i + 1
}

func lookup(env *Env, s Sym) *Value {
	for e := env; e != nil; e = e.parent {
		for i, n := range e.names {
			if n == s {
				return &e.vals[i]
			}
		}
	}
	return &globals[s]
}

func truthy(v Value) bool {
	b, ok := v.(bool)
	return !ok || b
}

func show(b *strings.Builder, v Value) {
	switch x := v.(type) {
	case int:
		b.WriteString(strconv.Itoa(x))
	case bool:
		if x {
			b.WriteString("#t")
		} else {
			b.WriteString("#f")
		}
	case Sym:
		b.WriteString(symNames[x])
	case Nil:
		b.WriteString("()")
	case *Pair:
		b.WriteByte('(')
		for {
			show(b, x.car)
			if next, ok := x.cdr.(*Pair); ok {
				b.WriteByte(' ')
				x = next
				continue
			}
			if _, ok := x.cdr.(Nil); !ok {
				b.WriteString(" . ")
				show(b, x.cdr)
			}
			break
		}
		b.WriteByte(')')
	case *Closure:
		b.WriteString("#<procedure>")
	case Prim:
		b.WriteString("#<primitive " + primNames[x] + ">")
	}
}

func apply(p Prim, args []Value) Value {
	switch primNames[p] {
	case "+":
		s := 0
		for _, a := range args {
			s += a.(int)
		}
		return s
	case "-":
		if len(args) == 1 {
			return -args[0].(int)
		}
		return args[0].(int) - args[1].(int)
	case "*":
		return args[0].(int) * args[1].(int)
	case "<":
		return args[0].(int) < args[1].(int)
	case "=":
		return args[0].(int) == args[1].(int)
	case ">":
		return args[0].(int) > args[1].(int)
	case "car":
		return args[0].(*Pair).car
	case "cdr":
		return args[0].(*Pair).cdr
	case "cons":
		return &Pair{args[0], args[1]}
	case "null?":
		_, ok := args[0].(Nil)
		return ok
	case "pair?":
		_, ok := args[0].(*Pair)
		return ok
	case "not":
		return !truthy(args[0])
	case "quotient":
		return args[0].(int) / args[1].(int)
	case "remainder":
		return args[0].(int) % args[1].(int)
	case "display":
		show(&out, args[0])
		return nilv
	case "newline":
		out.WriteByte('\n')
		return nilv
	case "list":
		var l Value = nilv
		for k := len(args) - 1; k >= 0; k-- {
			l = &Pair{args[k], l}
		}
		return l
	case "eq?":
		return args[0] == args[1]
	}
	panic("unknown primitive")
}

// evalBody runs all but the last expression and gives the last for the caller to go on with.
func evalBody(body Value, env *Env) Value {
	p := body.(*Pair)
	for {
		next, ok := p.cdr.(*Pair)
		if !ok {
			return p.car
		}
		eval(p.car, env)
		p = next
	}
}

func define(env *Env, s Sym, v Value) {
	if env == nil {
		globals[s] = v
		return
	}
	env.names = append(env.names, s)
	env.vals = append(env.vals, v)
}

func eval(x Value, env *Env) Value {
	for {
		switch e := x.(type) {
		case Sym:
			return *lookup(env, e)
		case *Pair:
			if head, ok := e.car.(Sym); ok && head <= sSet {
				rest, _ := e.cdr.(*Pair)
				switch head {
				case sQuote:
					return rest.car
				case sIf:
					r2 := rest.cdr.(*Pair)
					if truthy(eval(rest.car, env)) {
						x = r2.car
					} else if r3, ok := r2.cdr.(*Pair); ok {
						x = r3.car
					} else {
						return nilv
					}
					continue
				case sDefine:
					if sig, ok := rest.car.(*Pair); ok {
						define(env, sig.car.(Sym), &Closure{params: symList(sig.cdr), body: rest.cdr, env: env})
					} else {
						define(env, rest.car.(Sym), eval(rest.cdr.(*Pair).car, env))
					}
					return nilv
				case sSet:
					*lookup(env, rest.car.(Sym)) = eval(rest.cdr.(*Pair).car, env)
					return nilv
				case sLambda:
					return &Closure{params: symList(rest.car), body: rest.cdr, env: env}
				case sLet:
					ne := &Env{parent: env}
					for b := rest.car; ; {
						bp, ok := b.(*Pair)
						if !ok {
							break
						}
						binding := bp.car.(*Pair)
						ne.names = append(ne.names, binding.car.(Sym))
						ne.vals = append(ne.vals, eval(binding.cdr.(*Pair).car, env))
						b = bp.cdr
					}
					x, env = evalBody(rest.cdr, ne), ne
					continue
				case sBegin:
					x = evalBody(rest, env)
					continue
				case sCond:
					x = nil
					for c := Value(rest); ; {
						cp, ok := c.(*Pair)
						if !ok {
							break
						}
						clause := cp.car.(*Pair)
						if clause.car == sElse || truthy(eval(clause.car, env)) {
							x = evalBody(clause.cdr, env)
							break
						}
						c = cp.cdr
					}
					if x == nil {
						return nilv
					}
					continue
				case sAnd, sOr:
					var v Value = head == sAnd
					p := rest
					for p != nil {
						next, ok := p.cdr.(*Pair)
						if !ok {
							break
						}
						v = eval(p.car, env)
						if truthy(v) != (head == sAnd) {
							return v
						}
						p = next
					}
					if p == nil {
						return v
					}
					x = p.car
					continue
				}
			}
			f := eval(e.car, env)
			var args []Value
			for a := e.cdr; ; {
				ap, ok := a.(*Pair)
				if !ok {
					break
				}
				args = append(args, eval(ap.car, env))
				a = ap.cdr
			}
			switch fn := f.(type) {
			case Prim:
				return apply(fn, args)
			case *Closure:
				env = &Env{names: append([]Sym(nil), fn.params...), vals: args, parent: fn.env}
				x = evalBody(fn.body, env)
				continue
			}
			panic("not a procedure")
		default:
			return x
		}
	}
}

func symList(v Value) []Sym {
	var s []Sym
	for {
		p, ok := v.(*Pair)
		if !ok {
			return s
		}
		s = append(s, p.car.(Sym))
		v = p.cdr
	}
}

func main() {
	rounds := 4
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			rounds = v
		}
	}
	for _, s := range []string{"quote", "if", "define", "lambda", "let", "begin", "cond", "else", "and", "or", "set!"} {
		intern(s)
	}
	for _, p := range primNames {
		intern(p)
	}
	intern("ROUNDS")
	globals = make([]Value, 4096)
	for i, p := range primNames {
		globals[symIds[p]] = Prim(i)
	}
	globals[symIds["ROUNDS"]] = rounds
	toks := tokenize(program)
	forms := 0
	for i := 0; i < len(toks); forms++ {
		var form Value
		form, i = read(toks, i)
		eval(form, nil)
	}
	fmt.Print(out.String())
	fmt.Printf("%d forms, %d symbols\n", forms, len(symNames))
}
