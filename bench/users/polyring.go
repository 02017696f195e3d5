package main

import (
	"fmt"
	"math/big"
	"strings"
)

type Field[T any] interface {
	Add(T) T
	Sub(T) T
	Mul(T) T
	Eq(T) bool
	Zero() T
	One() T
	Inv() T
	Show() string
}

func isZero[T Field[T]](x T) bool { var z T; return x.Eq(z.Zero()) }
func zero[T Field[T]]() T         { var z T; return z.Zero() }

const P = 998244353

type ModP struct{ v int }

func (a ModP) Add(o ModP) ModP  { return ModP{(a.v + o.v) % P} }
func (a ModP) Sub(o ModP) ModP  { return ModP{(a.v - o.v + P) % P} }
func (a ModP) Mul(o ModP) ModP  { return ModP{a.v * o.v % P} }
func (a ModP) Eq(o ModP) bool   { return a.v == o.v }
func (ModP) Zero() ModP         { return ModP{0} }
func (ModP) One() ModP          { return ModP{1} }
func (a ModP) Inv() ModP        { return ModP{powMod(a.v, P-2)} }
func (a ModP) Show() string     { return fmt.Sprint(a.v) }

func powMod(b, e int) int {
	r, x := 1, b%P
	for k := e; k > 0; k /= 2 {
		if k%2 == 1 {
			r = r * x % P
		}
		x = x * x % P
	}
	return r
}

type Frac struct{ num, den *big.Int }

var bigOne = big.NewInt(1)

func frac(n, d *big.Int) Frac {
	if n.Sign() == 0 {
		return Frac{big.NewInt(0), big.NewInt(1)}
	}
	g := new(big.Int).GCD(nil, nil, new(big.Int).Abs(n), new(big.Int).Abs(d))
	a := new(big.Int).Quo(n, g)
	b := new(big.Int).Quo(d, g)
	if b.Sign() < 0 {
		a.Neg(a)
		b.Neg(b)
	}
	return Frac{a, b}
}

func small(n int) Frac { return Frac{big.NewInt(int64(n)), big.NewInt(1)} }

func mul(a, b *big.Int) *big.Int { return new(big.Int).Mul(a, b) }

func (a Frac) Add(o Frac) Frac {
	return frac(new(big.Int).Add(mul(a.num, o.den), mul(o.num, a.den)), mul(a.den, o.den))
}
func (a Frac) Sub(o Frac) Frac {
	return frac(new(big.Int).Sub(mul(a.num, o.den), mul(o.num, a.den)), mul(a.den, o.den))
}
func (a Frac) Mul(o Frac) Frac { return frac(mul(a.num, o.num), mul(a.den, o.den)) }
func (a Frac) Eq(o Frac) bool  { return a.num.Cmp(o.num) == 0 && a.den.Cmp(o.den) == 0 }
func (Frac) Zero() Frac        { return small(0) }
func (Frac) One() Frac         { return small(1) }
func (a Frac) Inv() Frac       { return frac(a.den, a.num) }
func (a Frac) Show() string {
	if a.den.Cmp(bigOne) == 0 {
		return a.num.String()
	}
	return a.num.String() + "/" + a.den.String()
}

type Poly[T Field[T]] struct{ c []T }

func trimmed[T Field[T]](c []T) Poly[T] {
	for len(c) > 0 && isZero(c[len(c)-1]) {
		c = c[:len(c)-1]
	}
	return Poly[T]{c}
}

func (p Poly[T]) degree() int { return len(p.c) - 1 }
func (p Poly[T]) lead() T     { return p.c[len(p.c)-1] }

func at[T Field[T]](c []T, i int) T {
	if i < len(c) {
		return c[i]
	}
	return zero[T]()
}

func (p Poly[T]) plus(o Poly[T]) Poly[T] {
	n := len(p.c)
	if len(o.c) > n {
		n = len(o.c)
	}
	out := make([]T, n)
	for i := range out {
		out[i] = at(p.c, i).Add(at(o.c, i))
	}
	return trimmed(out)
}

func (p Poly[T]) times(o Poly[T]) Poly[T] {
	if len(p.c) == 0 || len(o.c) == 0 {
		return Poly[T]{}
	}
	out := make([]T, len(p.c)+len(o.c)-1)
	for i := range out {
		out[i] = zero[T]()
	}
	for i, a := range p.c {
		if isZero(a) {
			continue
		}
		for j, b := range o.c {
			out[i+j] = out[i+j].Add(a.Mul(b))
		}
	}
	return trimmed(out)
}

func (p Poly[T]) divRem(d Poly[T]) (Poly[T], Poly[T], error) {
	if len(d.c) == 0 {
		return Poly[T]{}, Poly[T]{}, fmt.Errorf("division by the zero polynomial")
	}
	r := append([]T(nil), p.c...)
	if len(r) < len(d.c) {
		return Poly[T]{}, p, nil
	}
	q := make([]T, len(r)-len(d.c)+1)
	for i := range q {
		q[i] = zero[T]()
	}
	leadInv := d.lead().Inv()
	for top := len(r) - 1; top >= len(d.c)-1; top-- {
		k := r[top].Mul(leadInv)
		shift := top - (len(d.c) - 1)
		q[shift] = k
		if !isZero(k) {
			for j, b := range d.c {
				r[shift+j] = r[shift+j].Sub(k.Mul(b))
			}
		}
	}
	return trimmed(q), trimmed(r), nil
}

func (p Poly[T]) monic() Poly[T] {
	if len(p.c) == 0 {
		return p
	}
	l := p.lead().Inv()
	out := make([]T, len(p.c))
	for i, x := range p.c {
		out[i] = x.Mul(l)
	}
	return Poly[T]{out}
}

func gcd[T Field[T]](a, b Poly[T]) Poly[T] {
	x, y := a, b
	for len(y.c) > 0 {
		_, r, _ := x.divRem(y)
		x, y = y, r
	}
	return x.monic()
}

func (p Poly[T]) eval(at T) T {
	acc := zero[T]()
	for i := len(p.c) - 1; i >= 0; i-- {
		acc = acc.Mul(at).Add(p.c[i])
	}
	return acc
}

func (p Poly[T]) show() string {
	if len(p.c) == 0 {
		return "0"
	}
	var parts []string
	for i := len(p.c) - 1; i >= 0; i-- {
		x := p.c[i]
		if isZero(x) {
			continue
		}
		switch i {
		case 0:
			parts = append(parts, x.Show())
		case 1:
			parts = append(parts, "("+x.Show()+")x")
		default:
			parts = append(parts, fmt.Sprintf("(%s)x^%d", x.Show(), i))
		}
	}
	return strings.Join(parts, " + ")
}

func digest[T Field[T]](p Poly[T]) int {
	h := 7
	for _, x := range p.c {
		s := x.Show()
		for i := 0; i < len(s); i++ {
			h = (h*131 + int(s[i])) % 1000000007
		}
	}
	return h
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func randomPoly[T Field[T]](rng *Rng, degree int, make_ func(int) T) Poly[T] {
	var c []T
	for i := 0; i < degree; i++ {
		c = append(c, make_(rng.next(19)-9))
	}
	c = append(c, make_(rng.next(9)+1))
	return trimmed(c)
}

func trial[T Field[T]](name string, rng *Rng, df, dg, dh int, make_ func(int) T) {
	f := randomPoly(rng, df, make_)
	g := randomPoly(rng, dg, make_)
	h := randomPoly(rng, dh, make_)
	a := f.times(g)
	b := f.times(h)
	q, r, _ := a.divRem(b)
	back := q.times(b).plus(r)
	same := len(back.c) == len(a.c)
	for i := 0; same && i < len(a.c); i++ {
		same = back.c[i].Eq(a.c[i])
	}
	d := gcd(a, b)
	_, left, _ := d.divRem(f.monic())
	_, fleft, _ := f.divRem(d)
	x := make_(3)
	fmt.Printf("%s: deg a %d b %d q %d r %d, a = qb + r %v, gcd deg %d f | gcd %v gcd | f %v, a(3) digest %d, gcd digest %d\n",
		name, a.degree(), b.degree(), q.degree(), r.degree(), same, d.degree(), len(left.c) == 0, len(fleft.c) == 0,
		digest(Poly[T]{[]T{a.eval(x)}}), digest(d))
}

func main() {
	rng := &Rng{4242}
	mod := func(n int) ModP { return ModP{(n%P + P) % P} }
	for k := 0; k < 10; k++ {
		trial(fmt.Sprintf("mod p #%d", k), rng, 800+100*k, 1200, 1100+k, mod)
	}
	for k := 0; k < 30; k++ {
		trial(fmt.Sprintf("frac #%d", k), rng, 3+k%5, 4+k%3, 3+k%3, small)
	}
	r2 := &Rng{7}
	f := randomPoly(r2, 2, small).times(Poly[Frac]{[]Frac{small(-1), small(2)}})
	fmt.Printf("f = %s\n", f.show())
	fmt.Printf("f monic = %s\n", f.monic().show())
	if _, _, err := f.divRem(Poly[Frac]{}); err != nil {
		fmt.Printf("error: %s\n", err)
		return
	}
}
