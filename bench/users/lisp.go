package main

import (
	"fmt"
	"strconv"
	"strings"
)

const (
	kNum = iota
	kSym
	kLst
	kLam
	kNil
)

type Val struct {
	kind   int
	n      int
	name   string
	items  []Val
	params []string
	body   []Val
	env    int
}

type Frame struct {
	names  []string
	vals   []Val
	parent int
}

type Interp struct {
	frames []Frame
	calls  int
}

func tokenize(src string) []string {
	src = strings.ReplaceAll(src, "(", " ( ")
	src = strings.ReplaceAll(src, ")", " ) ")
	return strings.Fields(src)
}

func read(tokens []string, pos *int) Val {
	t := tokens[*pos]
	*pos++
	if t == "(" {
		items := []Val{}
		for tokens[*pos] != ")" {
			items = append(items, read(tokens, pos))
		}
		*pos++
		return Val{kind: kLst, items: items}
	}
	if n, err := strconv.Atoi(t); err == nil {
		return Val{kind: kNum, n: n}
	}
	return Val{kind: kSym, name: t}
}

func show(v Val) string {
	switch v.kind {
	case kNum:
		return strconv.Itoa(v.n)
	case kSym:
		return v.name
	case kLst:
		parts := make([]string, len(v.items))
		for i, x := range v.items {
			parts[i] = show(x)
		}
		return "(" + strings.Join(parts, " ") + ")"
	case kLam:
		return "<lambda>"
	}
	return "nil"
}

func truthy(v Val) bool {
	switch v.kind {
	case kNil:
		return false
	case kNum:
		return v.n != 0
	case kLst:
		return len(v.items) > 0
	}
	return true
}

func num(v Val) int {
	if v.kind == kNum {
		return v.n
	}
	return 0
}

func (it *Interp) lookup(name string, env int) Val {
	for e := env; e >= 0; e = it.frames[e].parent {
		names := it.frames[e].names
		for i := range names {
			if names[i] == name {
				return it.frames[e].vals[i]
			}
		}
	}
	fmt.Println("unbound " + name)
	return Val{kind: kNil}
}

func b(c bool) Val {
	if c {
		return Val{kind: kNum, n: 1}
	}
	return Val{kind: kNum, n: 0}
}

func prim(op string, args []Val) (Val, bool) {
	switch op {
	case "+":
		return Val{kind: kNum, n: num(args[0]) + num(args[1])}, true
	case "-":
		return Val{kind: kNum, n: num(args[0]) - num(args[1])}, true
	case "*":
		return Val{kind: kNum, n: num(args[0]) * num(args[1])}, true
	case "mod":
		return Val{kind: kNum, n: num(args[0]) % num(args[1])}, true
	case "<":
		return b(num(args[0]) < num(args[1])), true
	case ">=":
		return b(num(args[0]) >= num(args[1])), true
	case "=":
		return b(num(args[0]) == num(args[1])), true
	case "car":
		if args[0].kind == kLst {
			return args[0].items[0], true
		}
		return Val{kind: kNil}, true
	case "cdr":
		if args[0].kind == kLst {
			return Val{kind: kLst, items: args[0].items[1:]}, true
		}
		return Val{kind: kNil}, true
	case "cons":
		items := []Val{args[0]}
		if args[1].kind == kLst {
			items = append(items, args[1].items...)
		}
		return Val{kind: kLst, items: items}, true
	case "null?":
		if args[0].kind == kLst {
			return b(len(args[0].items) == 0), true
		}
		return b(false), true
	}
	return Val{}, false
}

func (it *Interp) eval(x Val, env int) Val {
	switch x.kind {
	case kSym:
		return it.lookup(x.name, env)
	case kLst:
		return it.evalList(x.items, env)
	}
	return x
}

func (it *Interp) evalList(items []Val, env int) Val {
	if len(items) == 0 {
		return Val{kind: kNil}
	}
	if items[0].kind == kSym {
		switch items[0].name {
		case "quote":
			return items[1]
		case "if":
			if truthy(it.eval(items[1], env)) {
				return it.eval(items[2], env)
			}
			return it.eval(items[3], env)
		case "define":
			v := it.eval(items[2], env)
			if items[1].kind == kSym {
				it.frames[env].names = append(it.frames[env].names, items[1].name)
				it.frames[env].vals = append(it.frames[env].vals, v)
			}
			return v
		case "lambda":
			params := []string{}
			if items[1].kind == kLst {
				for _, p := range items[1].items {
					params = append(params, show(p))
				}
			}
			return Val{kind: kLam, params: params, body: []Val{items[2]}, env: env}
		}
	}
	f := it.eval(items[0], env)
	args := []Val{}
	for _, a := range items[1:] {
		args = append(args, it.eval(a, env))
	}
	switch f.kind {
	case kSym:
		if v, ok := prim(f.name, args); ok {
			return v
		}
		return Val{kind: kNil}
	case kLam:
		it.calls++
		it.frames = append(it.frames, Frame{names: f.params, vals: args, parent: f.env})
		return it.eval(f.body[0], len(it.frames)-1)
	}
	return Val{kind: kNil}
}

func main() {
	program := `
(define fib (lambda (n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2))))))
(define range (lambda (a b) (if (>= a b) (quote ()) (cons a (range (+ a 1) b)))))
(define map (lambda (f xs) (if (null? xs) (quote ()) (cons (f (car xs)) (map f (cdr xs))))))
(define filter (lambda (p xs) (if (null? xs) (quote ()) (if (p (car xs)) (cons (car xs) (filter p (cdr xs))) (filter p (cdr xs))))))
(define sum (lambda (xs) (if (null? xs) 0 (+ (car xs) (sum (cdr xs))))))
(define compose (lambda (f g) (lambda (x) (f (g x)))))
(define square (lambda (x) (* x x)))
(define inc (lambda (x) (+ x 1)))
(fib 26)
(sum (map square (range 0 400)))
(map (compose square inc) (range 0 10))
(filter (lambda (x) (= (mod x 7) 3)) (range 0 60))
(sum (map (lambda (x) (sum (range 0 x))) (range 0 120)))
`
	tokens := tokenize(program)
	names := []string{"+", "-", "*", "mod", "<", ">=", "=", "car", "cdr", "cons", "null?"}
	it := &Interp{frames: []Frame{{names: names, parent: -1}}}
	for _, n := range names {
		it.frames[0].vals = append(it.frames[0].vals, Val{kind: kSym, name: n})
	}
	pos := 0
	for pos < len(tokens) {
		expr := read(tokens, &pos)
		v := it.eval(expr, 0)
		if expr.kind == kLst && show(expr.items[0]) != "define" {
			fmt.Println(show(v))
		}
	}
	fmt.Printf("calls %d, frames %d\n", it.calls, len(it.frames))
}
