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

func randomBits(r *Rng, bits int) *big.Int {
	x := big.NewInt(0)
	base := big.NewInt(32768)
	for k := 0; k < bits/15+1; k++ {
		x.Mul(x, base)
		x.Add(x, big.NewInt(r.next()))
	}
	top := new(big.Int).Lsh(big.NewInt(1), uint(bits-1))
	x.Mod(x, top)
	return x.Add(x, top)
}

// Square and multiply over the bits, lowest first, as the zyl program does.
func powMod(b, e, m *big.Int) *big.Int {
	result := big.NewInt(1)
	base := new(big.Int).Mod(b, m)
	for i := 0; i < e.BitLen(); i++ {
		if e.Bit(i) == 1 {
			result.Mul(result, base)
			result.Mod(result, m)
		}
		base.Mul(base, base)
		base.Mod(base, m)
	}
	return result
}

var small = []int64{3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97}

func probablyPrime(n *big.Int, r *Rng, rounds int) bool {
	t := new(big.Int)
	for _, p := range small {
		if t.Mod(n, big.NewInt(p)).Sign() == 0 {
			return n.Cmp(big.NewInt(p)) == 0
		}
	}
	one := big.NewInt(1)
	n1 := new(big.Int).Sub(n, one)
	d := new(big.Int).Set(n1)
	s := 0
	for d.Bit(0) == 0 {
		d.Rsh(d, 1)
		s++
	}
	for k := 0; k < rounds; k++ {
		a := big.NewInt(2 + r.next()%30000)
		x := powMod(a, d, n)
		if x.Cmp(one) == 0 || x.Cmp(n1) == 0 {
			continue
		}
		witness := true
		for j := 1; j < s; j++ {
			x.Mul(x, x)
			x.Mod(x, n)
			if x.Cmp(n1) == 0 {
				witness = false
				break
			}
		}
		if witness {
			return false
		}
	}
	return true
}

func randomPrime(r *Rng, bits int) (*big.Int, int) {
	tries := 0
	c := randomBits(r, bits)
	if c.Bit(0) == 0 {
		c.Add(c, big.NewInt(1))
	}
	for {
		tries++
		if probablyPrime(c, r, 12) {
			return c, tries
		}
		c = new(big.Int).Add(c, big.NewInt(2))
	}
}

func inverse(a, m *big.Int) *big.Int {
	oldR, r := new(big.Int).Set(a), new(big.Int).Set(m)
	oldS, s := big.NewInt(1), big.NewInt(0)
	for r.Sign() != 0 {
		q := new(big.Int).Quo(oldR, r)
		nr := new(big.Int).Sub(oldR, new(big.Int).Mul(q, r))
		oldR, r = r, nr
		ns := new(big.Int).Sub(oldS, new(big.Int).Mul(q, s))
		oldS, s = s, ns
	}
	if oldR.Cmp(big.NewInt(1)) != 0 {
		return nil
	}
	x := new(big.Int).Rem(oldS, m)
	x.Add(x, m)
	return x.Rem(x, m)
}

type Key struct{ n, e, d, p, q *big.Int }

func (k *Key) decryptCRT(c *big.Int) *big.Int {
	one := big.NewInt(1)
	dp := new(big.Int).Rem(k.d, new(big.Int).Sub(k.p, one))
	dq := new(big.Int).Rem(k.d, new(big.Int).Sub(k.q, one))
	qinv := inverse(k.q, k.p)
	m1 := powMod(c, dp, k.p)
	m2 := powMod(c, dq, k.q)
	diff := new(big.Int).Sub(m1, m2)
	diff.Rem(diff, k.p)
	diff.Add(diff, k.p)
	h := new(big.Int).Mul(qinv, diff)
	h.Rem(h, k.p)
	h.Mul(h, k.q)
	return h.Add(h, m2)
}

func short(x *big.Int) string {
	t := x.String()
	return fmt.Sprintf("%s..%s (%d digits)", t[:12], t[len(t)-6:], len(t))
}

func main() {
	r := &Rng{20270102}
	e := big.NewInt(65537)
	one := big.NewInt(1)
	for k := 0; k < 3; k++ {
		p, tp := randomPrime(r, 512)
		q, tq := randomPrime(r, 512)
		phi := new(big.Int).Mul(new(big.Int).Sub(p, one), new(big.Int).Sub(q, one))
		d := inverse(e, phi)
		if d == nil {
			fmt.Printf("key %d: e shares a factor with phi, skipped\n", k)
			continue
		}
		key := &Key{new(big.Int).Mul(p, q), e, d, p, q}
		fmt.Printf("key %d: p %s after %d tries, q %s after %d tries\n", k, short(p), tp, short(q), tq)
		fmt.Printf("  n %s, d %s, %d bits\n", short(key.n), short(d), key.n.BitLen())
		ok, crtOK, signed := 0, 0, 0
		checksum := big.NewInt(0)
		mod := big.NewInt(1000000007)
		for i := 0; i < 12; i++ {
			m := randomBits(r, 200+i)
			c := powMod(m, key.e, key.n)
			if powMod(c, key.d, key.n).Cmp(m) == 0 {
				ok++
			}
			if key.decryptCRT(c).Cmp(m) == 0 {
				crtOK++
			}
			sig := powMod(m, key.d, key.n)
			if powMod(sig, key.e, key.n).Cmp(m) == 0 {
				signed++
			}
			checksum.Add(checksum, c)
			checksum.Rem(checksum, mod)
		}
		fmt.Printf("  12 messages: %d decrypt, %d by CRT, %d signatures verify, checksum %s\n", ok, crtOK, signed, checksum)
	}
}
