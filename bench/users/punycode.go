package main

import (
	"fmt"
	"strings"
	"unicode/utf8"
)

const (
	base = 36
	tmin = 1
	tmax = 26
)

func adapt(d, points int, first bool) int {
	delta := d / 2
	if first {
		delta = d / 700
	}
	delta += delta / points
	k := 0
	for delta > (base-tmin)*tmax/2 {
		delta /= base - tmin
		k += base
	}
	return k + (base-tmin+1)*delta/(delta+38)
}

func threshold(k, bias int) int {
	if k <= bias {
		return tmin
	} else if k >= bias+tmax {
		return tmax
	}
	return k - bias
}

func digitChar(d int) rune {
	if d < 26 {
		return rune(97 + d)
	}
	return rune(22 + d)
}

func digitValue(c rune) (int, bool) {
	x := int(c)
	switch {
	case x >= 97 && x <= 122:
		return x - 97, true
	case x >= 65 && x <= 90:
		return x - 65, true
	case x >= 48 && x <= 57:
		return x - 22, true
	}
	return 0, false
}

func encode(label string) string {
	codes := []rune(label)
	var out []rune
	for _, c := range codes {
		if c < 128 {
			out = append(out, c)
		}
	}
	b := len(out)
	if b > 0 {
		out = append(out, '-')
	}
	n, delta, bias, h := 128, 0, 72, b
	for h < len(codes) {
		m := 1114112
		for _, c := range codes {
			if int(c) >= n && int(c) < m {
				m = int(c)
			}
		}
		delta += (m - n) * (h + 1)
		n = m
		for _, c := range codes {
			if int(c) < n {
				delta++
			} else if int(c) == n {
				q := delta
				for k := base; ; k += base {
					t := threshold(k, bias)
					if q < t {
						break
					}
					out = append(out, digitChar(t+(q-t)%(base-t)))
					q = (q - t) / (base - t)
				}
				out = append(out, digitChar(q))
				bias = adapt(delta, h+1, h == b)
				delta = 0
				h++
			}
		}
		delta++
		n++
	}
	return string(out)
}

func decode(code string) (string, error) {
	cs := []rune(code)
	var out []rune
	pos := 0
	if dash := strings.LastIndex(code, "-"); dash >= 0 {
		out = append(out, cs[:dash]...)
		pos = dash + 1
	}
	n, i, bias := 128, 0, 72
	for pos < len(cs) {
		old := i
		w := 1
		for k := base; ; k += base {
			if pos >= len(cs) {
				return "", fmt.Errorf("ends inside a number at %d", pos)
			}
			ch := cs[pos]
			d, ok := digitValue(ch)
			if !ok {
				return "", fmt.Errorf("bad digit %c at %d", ch, pos)
			}
			pos++
			if d*w > 1000000000000-i {
				return "", fmt.Errorf("number too large at %d", pos-1)
			}
			i += d * w
			t := threshold(k, bias)
			if d < t {
				break
			}
			w *= base - t
		}
		size := len(out) + 1
		bias = adapt(i-old, size, old == 0)
		n += i / size
		i %= size
		if n > 1114111 || (n >= 55296 && n <= 57343) {
			return "", fmt.Errorf("no character %d", n)
		}
		out = append(out, 0)
		copy(out[i+1:], out[i:])
		out[i] = rune(n)
		i++
	}
	return string(out), nil
}

type rng struct{ seed int }

func (r *rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

var scripts = [][2]int{{97, 26}, {224, 30}, {945, 25}, {1072, 32}, {2325, 30}, {19968, 2000}, {128512, 80}, {48, 10}}

func label(r *rng) string {
	n := 1 + r.next(18)
	home := r.next(len(scripts))
	var cs []rune
	for j := 0; j < n; j++ {
		s := scripts[home]
		if r.next(3) == 0 {
			s = scripts[r.next(len(scripts))]
		}
		cs = append(cs, rune(s[0]+r.next(s[1])))
	}
	return string(cs)
}

func main() {
	for _, word := range []string{"bücher", "münchen", "abc", "ü", "日本語", "😀x"} {
		enc := encode(word)
		back, err := decode(enc)
		if err != nil {
			back = "?"
		}
		fmt.Printf("%s -> %s -> %s\n", word, enc, back)
	}
	r := &rng{2027}
	chars, coded, ascii, bad, digest := 0, 0, 0, 0, 0
	for j := 0; j < 60000; j++ {
		word := label(r)
		enc := encode(word)
		chars += utf8.RuneCountInString(word)
		coded += len(enc)
		if !strings.Contains(enc, "-") {
			ascii++
		}
		for _, c := range enc {
			digest = (digest*131 + int(c)) % 1000000007
		}
		back, err := decode(enc)
		if err != nil {
			fmt.Printf("%s: %v\n", word, err)
			bad++
			continue
		}
		if back != word {
			bad++
		}
		if j%10000 == 0 {
			fmt.Printf("%s -> %s\n", word, enc)
		}
	}
	fmt.Printf("labels 60000, characters %d, encoded %d, no basic part %d, bad %d, digest %d\n", chars, coded, ascii, bad, digest)
	for _, wrong := range []string{"abc-9!x", "ab-z", "a-999999999999999a", "a-99999b", "a-999a", "xn-5", "-a"} {
		v, err := decode(wrong)
		if err != nil {
			fmt.Printf("%s: %v\n", wrong, err)
			continue
		}
		fmt.Printf("%s: decodes to %d characters\n", wrong, utf8.RuneCountInString(v))
	}
}
