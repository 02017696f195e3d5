package main

import (
	"fmt"
	"math"
	"strings"
)

type Cx struct{ re, im float64 }

func fft(a []Cx, roots []Cx, invert bool) {
	n := len(a)
	j := 0
	for i := 1; i < n; i++ {
		bit := n >> 1
		for j&bit != 0 {
			j ^= bit
			bit >>= 1
		}
		j ^= bit
		if i < j {
			a[i], a[j] = a[j], a[i]
		}
	}
	for l := 2; l <= n; l <<= 1 {
		half := l / 2
		step := n / l
		for i := 0; i < n; i += l {
			for k := 0; k < half; k++ {
				w := roots[k*step]
				wim := w.im
				if invert {
					wim = -w.im
				}
				u := a[i+k]
				v := a[i+k+half]
				vr := v.re*w.re - v.im*wim
				vi := v.re*wim + v.im*w.re
				a[i+k] = Cx{u.re + vr, u.im + vi}
				a[i+k+half] = Cx{u.re - vr, u.im - vi}
			}
		}
	}
}

func multiply(x, y []int) []int {
	n := 1
	for n < len(x)+len(y) {
		n <<= 1
	}
	roots := []Cx{}
	for k := 0; k < n/2; k++ {
		ang := 2.0 * 3.141592653589793 * float64(k) / float64(n)
		roots = append(roots, Cx{math.Cos(ang), math.Sin(ang)})
	}
	a := make([]Cx, n)
	b := make([]Cx, n)
	for i, d := range x {
		a[i] = Cx{float64(d), 0}
	}
	for i, d := range y {
		b[i] = Cx{float64(d), 0}
	}
	fft(a, roots, false)
	fft(b, roots, false)
	for i := 0; i < n; i++ {
		p, q := a[i], b[i]
		a[i] = Cx{p.re*q.re - p.im*q.im, p.re*q.im + p.im*q.re}
	}
	fft(a, roots, true)
	out := []int{}
	carry := 0
	for i := 0; i < n; i++ {
		v := int(math.Round(a[i].re/float64(n))) + carry
		out = append(out, v%10)
		carry = v / 10
	}
	for carry > 0 {
		out = append(out, carry%10)
		carry /= 10
	}
	for len(out) > 1 && out[len(out)-1] == 0 {
		out = out[:len(out)-1]
	}
	return out
}

func lowDigits(x, y []int, k int) []int {
	out := make([]int, k)
	for i := 0; i < k; i++ {
		if i >= len(x) {
			break
		}
		carry := 0
		for j := 0; j < k-i; j++ {
			if j >= len(y) && carry == 0 {
				break
			}
			yd := 0
			if j < len(y) {
				yd = y[j]
			}
			t := out[i+j] + x[i]*yd + carry
			out[i+j] = t % 10
			carry = t / 10
		}
	}
	return out
}

func main() {
	seed := 99
	for round := 0; round < 8; round++ {
		size := 20000 + round*25000
		x, y := []int{}, []int{}
		for i := 0; i < size; i++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			x = append(x, (seed>>16)%10)
			seed = (seed*1103515245 + 12345) % 2147483648
			y = append(y, (seed>>16)%10)
		}
		p := multiply(x, y)
		digitSum := 0
		for _, d := range p {
			digitSum += d
		}
		low := lowDigits(x, y, 300)
		agree := true
		for i := 0; i < 300; i++ {
			if low[i] != p[i] {
				agree = false
			}
		}
		var top strings.Builder
		for i := 0; i < 20; i++ {
			fmt.Fprint(&top, p[len(p)-1-i])
		}
		fmt.Printf("round %d: digits %d, digit sum %d, leading %s, low digits agree %v\n", round, len(p), digitSum, top.String(), agree)
	}
}
