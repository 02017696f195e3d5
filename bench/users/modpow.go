package main

import (
	"fmt"
	"math/big"
)

type Rng struct{ seed int64 }

func (r *Rng) next() int64 {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536
}

func randomBelow(r *Rng, bits int) *big.Int {
	x := new(big.Int)
	base := big.NewInt(32768)
	for i := 0; i < bits/15+1; i++ {
		x.Mul(x, base)
		x.Add(x, big.NewInt(r.next()))
	}
	return x.Mod(x, new(big.Int).Lsh(big.NewInt(1), uint(bits)))
}

func powMod(b, e, m *big.Int) *big.Int { return new(big.Int).Exp(b, e, m) }

func mod(a, m *big.Int) *big.Int { return new(big.Int).Mod(a, m) }

func millerRabin(n *big.Int, r *Rng, rounds int) bool {
	one := big.NewInt(1)
	n1 := new(big.Int).Sub(n, one)
	d := new(big.Int).Set(n1)
	s := 0
	for d.Bit(0) == 0 {
		d.Rsh(d, 1)
		s++
	}
	four := new(big.Int).Sub(n, big.NewInt(4))
	for i := 0; i < rounds; i++ {
		a := new(big.Int).Add(big.NewInt(2), new(big.Int).Rem(randomBelow(r, 60), four))
		x := powMod(a, d, n)
		if x.Cmp(one) == 0 || x.Cmp(n1) == 0 {
			continue
		}
		composite := true
		for j := 1; j < s; j++ {
			x = mod(new(big.Int).Mul(x, x), n)
			if x.Cmp(n1) == 0 {
				composite = false
				break
			}
		}
		if composite {
			return false
		}
	}
	return true
}

func digest(x *big.Int) string {
	t := x.String()
	return fmt.Sprintf("%s..%s (%d digits)", t[:12], t[len(t)-12:], len(t))
}

func pow2(k uint) *big.Int { return new(big.Int).Lsh(big.NewInt(1), k) }

func main() {
	r := &Rng{2027}
	one := big.NewInt(1)
	p := new(big.Int).Sub(pow2(521), one)
	g := big.NewInt(3)
	a := randomBelow(r, 512)
	b := randomBelow(r, 512)
	ga := powMod(g, a, p)
	gb := powMod(g, b, p)
	s1 := powMod(gb, a, p)
	fmt.Printf("shared secrets agree: %v, %s\n", s1.Cmp(powMod(ga, b, p)) == 0, digest(s1))

	x := randomBelow(r, 500)
	y := powMod(g, x, p)
	p1 := new(big.Int).Sub(p, one)
	good := 0
	for i := 0; i < 48; i++ {
		h := randomBelow(r, 400)
		k := randomBelow(r, 500)
		for new(big.Int).GCD(nil, nil, k, p1).Cmp(one) != 0 {
			k.Add(k, one)
		}
		sr := powMod(g, k, p)
		t := new(big.Int).Sub(h, new(big.Int).Mul(x, sr))
		t.Mod(t, p1)
		ss := mod(new(big.Int).Mul(t, new(big.Int).ModInverse(k, p1)), p1)
		lhs := powMod(g, h, p)
		rhs := mod(new(big.Int).Mul(powMod(y, sr, p), powMod(sr, ss, p)), p)
		if lhs.Cmp(rhs) == 0 {
			good++
		}
		if i == 0 {
			fmt.Printf("signature r %s\n", digest(sr))
		}
	}
	fmt.Printf("%d of 48 signatures verify\n", good)

	fermat, strong := 0, 0
	for i := 0; i < 1500; i++ {
		n := new(big.Int).Mul(randomBelow(r, 383), big.NewInt(2))
		n.Add(n, pow2(384))
		n.Add(n, one)
		if powMod(big.NewInt(2), new(big.Int).Sub(n, one), n).Cmp(one) == 0 {
			fermat++
			if millerRabin(n, r, 4) {
				strong++
			}
		}
	}
	fmt.Printf("of 1500 odd numbers: %d pass Fermat's test, %d Miller-Rabin's\n", fermat, strong)

	q1 := new(big.Int).Sub(pow2(521), one)
	q2 := new(big.Int).Sub(pow2(607), one)
	n := new(big.Int).Mul(q1, q2)
	phi := new(big.Int).Mul(new(big.Int).Sub(q1, one), new(big.Int).Sub(q2, one))
	e := big.NewInt(65537)
	d := new(big.Int).ModInverse(e, phi)
	ok := 0
	for i := 0; i < 160; i++ {
		m := randomBelow(r, 1000)
		blind := new(big.Int).Add(randomBelow(r, 900), big.NewInt(2))
		c := powMod(m, e, n)
		blinded := mod(new(big.Int).Mul(c, powMod(blind, e, n)), n)
		back := mod(new(big.Int).Mul(powMod(blinded, d, n), new(big.Int).ModInverse(blind, n)), n)
		if back.Cmp(m) == 0 {
			ok++
		}
		if i == 0 {
			fmt.Printf("cipher %s\n", digest(c))
		}
	}
	fmt.Printf("%d of 160 blinded decryptions give the message back\n", ok)
}
