// ECDSA over secp256k1 with math/big: the twin of ecdsa.zyl.
package main

import (
	"crypto/sha256"
	"encoding/hex"
	"fmt"
	"math/big"
	"strings"
)

type Point struct {
	inf  bool
	x, y *big.Int
}

type Curve struct {
	p, a, b, n *big.Int
	g          Point
}

func fromHex(text string) *big.Int {
	x, _ := new(big.Int).SetString(strings.ReplaceAll(text, " ", ""), 16)
	return x
}

func modp(x, m *big.Int) *big.Int { return new(big.Int).Mod(x, m) }

func inverse(a, m *big.Int) *big.Int {
	r0 := modp(a, m)
	r1 := new(big.Int).Set(m)
	s0 := big.NewInt(1)
	s1 := big.NewInt(0)
	for r1.Sign() != 0 {
		q, r := new(big.Int).QuoRem(r0, r1, new(big.Int))
		r0, r1 = r1, r
		s := new(big.Int).Sub(s0, new(big.Int).Mul(q, s1))
		s0, s1 = s1, s
	}
	return modp(s0, m)
}

func mul(a, b *big.Int) *big.Int { return new(big.Int).Mul(a, b) }
func sub(a, b *big.Int) *big.Int { return new(big.Int).Sub(a, b) }
func add(a, b *big.Int) *big.Int { return new(big.Int).Add(a, b) }

func (c *Curve) onCurve(pt Point) bool {
	if pt.inf {
		return true
	}
	v := sub(sub(sub(mul(pt.y, pt.y), mul(mul(pt.x, pt.x), pt.x)), mul(c.a, pt.x)), c.b)
	return modp(v, c.p).Sign() == 0
}

func (c *Curve) double(pt Point) Point {
	if pt.inf || pt.y.Sign() == 0 {
		return Point{inf: true}
	}
	p := c.p
	l := modp(mul(add(mul(big.NewInt(3), mul(pt.x, pt.x)), c.a), inverse(mul(big.NewInt(2), pt.y), p)), p)
	x3 := modp(sub(sub(mul(l, l), pt.x), pt.x), p)
	return Point{x: x3, y: modp(sub(mul(l, sub(pt.x, x3)), pt.y), p)}
}

func (c *Curve) add(a, b Point) Point {
	if a.inf {
		return b
	}
	if b.inf {
		return a
	}
	p := c.p
	if a.x.Cmp(b.x) == 0 {
		if modp(add(a.y, b.y), p).Sign() == 0 {
			return Point{inf: true}
		}
		return c.double(a)
	}
	l := modp(mul(sub(b.y, a.y), inverse(sub(b.x, a.x), p)), p)
	x3 := modp(sub(sub(mul(l, l), a.x), b.x), p)
	return Point{x: x3, y: modp(sub(mul(l, sub(a.x, x3)), a.y), p)}
}

func (c *Curve) mul(k *big.Int, pt Point) Point {
	acc := Point{inf: true}
	run := pt
	for i := 0; i < k.BitLen(); i++ {
		if k.Bit(i) == 1 {
			acc = c.add(acc, run)
		}
		run = c.double(run)
	}
	return acc
}

func eq(a, b Point) bool {
	if a.inf || b.inf {
		return a.inf == b.inf
	}
	return a.x.Cmp(b.x) == 0 && a.y.Cmp(b.y) == 0
}

type Rng struct{ seed int64 }

func (r *Rng) next() int64 {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536
}

func (r *Rng) scalar(n *big.Int) *big.Int {
	x := big.NewInt(0)
	for i := 0; i < 18; i++ {
		x = add(mul(x, big.NewInt(32768)), big.NewInt(r.next()))
	}
	return add(modp(x, sub(n, big.NewInt(1))), big.NewInt(1))
}

type Signature struct{ r, s *big.Int }

func digest(c *Curve, msg string) *big.Int {
	h := sha256.Sum256([]byte(msg))
	return modp(fromHex(hex.EncodeToString(h[:])), c.n)
}

func sign(c *Curve, d *big.Int, msg string, rng *Rng) Signature {
	e := digest(c, msg)
	for {
		k := rng.scalar(c.n)
		pt := c.mul(k, c.g)
		if pt.inf {
			continue
		}
		r := modp(pt.x, c.n)
		if r.Sign() == 0 {
			continue
		}
		s := modp(mul(inverse(k, c.n), add(e, mul(r, d))), c.n)
		if s.Sign() != 0 {
			return Signature{r, s}
		}
	}
}

func verify(c *Curve, q Point, msg string, sig Signature) (bool, string) {
	one := big.NewInt(1)
	if sig.r.Cmp(one) < 0 || sig.r.Cmp(c.n) >= 0 || sig.s.Cmp(one) < 0 || sig.s.Cmp(c.n) >= 0 {
		return false, "out of range"
	}
	w := inverse(sig.s, c.n)
	u1 := modp(mul(digest(c, msg), w), c.n)
	u2 := modp(mul(sig.r, w), c.n)
	pt := c.add(c.mul(u1, c.g), c.mul(u2, q))
	if pt.inf {
		return false, "point at infinity"
	}
	return modp(pt.x, c.n).Cmp(sig.r) == 0, ""
}

func main() {
	c := &Curve{
		p: fromHex("FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFE FFFFFC2F"),
		a: big.NewInt(0),
		b: big.NewInt(7),
		n: fromHex("FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFE BAAEDCE6 AF48A03B BFD25E8C D0364141"),
		g: Point{x: fromHex("79BE667E F9DCBBAC 55A06295 CE870B07 029BFCDB 2DCE28D9 59F2815B 16F81798"), y: fromHex("483ADA77 26A3C465 5DA4FBFC 0E1108A8 FD17B448 A6855419 9C47D08F FB10D4B8")},
	}
	fmt.Printf("G on the curve: %v\n", c.onCurve(c.g))
	fmt.Printf("n*G is infinity: %v\n", c.mul(c.n, c.g).inf)
	twoG := c.double(c.g)
	fmt.Printf("2G == G+G by mul: %v, 3G on curve: %v\n", eq(c.mul(big.NewInt(2), c.g), twoG), c.onCurve(c.add(twoG, c.g)))
	rng := &Rng{2027}
	good, refused := 0, 0
	checksum := big.NewInt(0)
	for signer := 0; signer < 3; signer++ {
		d := rng.scalar(c.n)
		q := c.mul(d, c.g)
		fmt.Printf("signer %d: public x %s...\n", signer, q.x.Text(16)[:16])
		for m := 0; m < 4; m++ {
			msg := fmt.Sprintf("signer %d pays %d coins to account %d", signer, m*37+signer, (m*7919)%1000)
			sig := sign(c, d, msg, rng)
			checksum = modp(add(add(checksum, sig.r), sig.s), c.n)
			if ok, _ := verify(c, q, msg, sig); ok {
				good++
			}
			tampered := strings.ReplaceAll(msg, "coins", "coinz")
			if ok, _ := verify(c, q, tampered, sig); !ok {
				refused++
			}
			if _, why := verify(c, q, msg, Signature{sig.r, c.n}); why != "" && m == 0 {
				fmt.Printf("  signature with s = n refused: %s\n", why)
			}
		}
	}
	fmt.Printf("verified %d of 12, tampered refused %d of 12\n", good, refused)
	fmt.Printf("checksum %s\n", checksum.Text(16))
}
