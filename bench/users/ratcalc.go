package main

import (
	"fmt"
	"math/big"
	"strings"
)

type CalcError struct {
	word int
	why  string
}

func parseRat(w string) (*big.Rat, bool) {
	parts := strings.Split(w, "/")
	n, ok := new(big.Int).SetString(parts[0], 10)
	if !ok {
		return nil, false
	}
	if len(parts) == 1 {
		return new(big.Rat).SetInt(n), true
	}
	d, ok := new(big.Int).SetString(parts[1], 10)
	if !ok || len(parts) != 2 || d.Sign() == 0 {
		return nil, false
	}
	return new(big.Rat).SetFrac(n, d), true
}

func run(line string) (*big.Rat, *CalcError) {
	var stack []*big.Rat
	for i, w := range strings.Fields(line) {
		if w == "dup" || w == "swap" || w == "+" || w == "-" || w == "*" || w == "/" {
			need := 2
			if w == "dup" {
				need = 1
			}
			if len(stack) < need {
				return nil, &CalcError{i + 1, "`" + w + "` needs more on the stack"}
			}
			if w == "dup" {
				stack = append(stack, stack[len(stack)-1])
				continue
			}
			b := stack[len(stack)-1]
			a := stack[len(stack)-2]
			stack = stack[:len(stack)-2]
			switch w {
			case "swap":
				stack = append(stack, b, a)
			case "+":
				stack = append(stack, new(big.Rat).Add(a, b))
			case "-":
				stack = append(stack, new(big.Rat).Sub(a, b))
			case "*":
				stack = append(stack, new(big.Rat).Mul(a, b))
			default:
				if b.Sign() == 0 {
					return nil, &CalcError{i + 1, "division by zero"}
				}
				stack = append(stack, new(big.Rat).Quo(a, b))
			}
		} else {
			v, ok := parseRat(w)
			if !ok {
				return nil, &CalcError{i + 1, "`" + w + "` is not a fraction"}
			}
			stack = append(stack, v)
		}
	}
	if len(stack) != 1 {
		return nil, &CalcError{0, fmt.Sprintf("%d values left", len(stack))}
	}
	return stack[0], nil
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

func genLine(r *Rng) string {
	var words []string
	depth := 0
	for n := r.next(30) + 4; n > 0; n-- {
		if depth >= 2 && r.next(2) == 0 {
			op := []string{"+", "-", "*", "/", "+", "*", "swap", "dup"}[r.next(8)]
			words = append(words, op)
			if op == "dup" {
				depth++
			} else if op != "swap" {
				depth--
			}
		} else {
			k := r.next(10)
			if k == 0 {
				words = append(words, "0")
			} else if k == 1 {
				words = append(words, fmt.Sprint(r.next(50)))
			} else {
				a := r.next(2000) - 1000
				words = append(words, fmt.Sprintf("%d/%d", a, r.next(999)+1))
			}
			depth++
		}
	}
	if r.next(40) == 0 {
		words = append(words, "x/2")
	}
	for depth > 1 {
		words = append(words, []string{"+", "*", "-"}[r.next(3)])
		depth--
	}
	return strings.Join(words, " ")
}

func main() {
	r := &Rng{13}
	errors := 0
	negative, digits := 0, 0
	largest := big.NewRat(-1000000, 1)
	for i := 0; i < 20000; i++ {
		line := genLine(r)
		v, e := run(line)
		if e != nil {
			errors++
			if errors%200 == 1 {
				fmt.Printf("line %d, word %d: %s\n", i+1, e.word, e.why)
			}
			continue
		}
		if v.Sign() < 0 {
			negative++
		}
		digits += len(v.Num().String()) + len(v.Denom().String())
		if len(v.Denom().String()) < 10 && largest.Cmp(v) < 0 {
			largest = v
		}
		if i%2000 == 0 {
			fmt.Printf("%d: %s\n", i+1, v.RatString())
		}
	}
	fmt.Printf("%d errors, %d negative, %d digits; largest of small denominator %s\n", errors, negative, digits, largest.RatString())

	h := new(big.Rat)
	for k := 1; k <= 4000; k++ {
		h = new(big.Rat).Add(h, big.NewRat(1, int64(k)))
		if k%800 == 0 {
			t := h.RatString()
			fmt.Printf("H(%d): %d characters, %s...\n", k, len(t), t[:30])
		}
	}

	m := 240
	var a []*big.Rat
	for j := 0; j <= m; j++ {
		a = append(a, big.NewRat(1, int64(j+1)))
		for k := j; k >= 1; k-- {
			d := new(big.Rat).Sub(a[k-1], a[k])
			a[k-1] = new(big.Rat).Mul(big.NewRat(int64(k), 1), d)
		}
		if j%40 == 0 && j > 0 {
			fmt.Printf("B(%d) = %s\n", j, a[0].RatString())
		}
	}
}
