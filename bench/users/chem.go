// Chemical formulas parsed into element counts (groups in round and square
// brackets, hydrates after a dot, "CuSO4.5H2O"), weighed by a table of
// atomic masses, and equations balanced by integer Gaussian elimination
// over the element-by-compound matrix: a unique balance has a null space of
// one dimension, scaled to the smallest whole coefficients. A table of
// known reactions, some formulas that are wrong, then every combustion of
// CxHyOz for a range of x, y and z, some of which can't be balanced with
// positive coefficients.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type formulaError struct {
	text string
	at   int
	why  string
}

type parser struct {
	cs   []rune
	i    int
	text string
}

func (p *parser) fail(why string) *formulaError { return &formulaError{p.text, p.i, why} }

func (p *parser) number() int {
	n, any := 0, false
	for p.i < len(p.cs) && p.cs[p.i] >= '0' && p.cs[p.i] <= '9' {
		n = n*10 + int(p.cs[p.i]-'0')
		p.i++
		any = true
	}
	if any {
		return n
	}
	return 1
}

func (p *parser) group(masses map[string]float64, counts map[string]int, times int) *formulaError {
	for p.i < len(p.cs) {
		c := p.cs[p.i]
		if c == ')' || c == ']' || c == '.' {
			return nil
		}
		if c == '(' || c == '[' {
			close := ']'
			if c == '(' {
				close = ')'
			}
			p.i++
			inner := map[string]int{}
			if err := p.group(masses, inner, 1); err != nil {
				return err
			}
			if p.i >= len(p.cs) || p.cs[p.i] != close {
				return p.fail(string(close) + " expected")
			}
			p.i++
			k := p.number()
			for e, n := range inner {
				counts[e] += n * k * times
			}
		} else if c >= 'A' && c <= 'Z' {
			sym := string(c)
			p.i++
			for p.i < len(p.cs) && p.cs[p.i] >= 'a' && p.cs[p.i] <= 'z' {
				sym += string(p.cs[p.i])
				p.i++
			}
			if _, ok := masses[sym]; !ok {
				p.i -= len(sym)
				return p.fail("no element " + sym)
			}
			k := p.number()
			counts[sym] += k * times
		} else {
			return p.fail("unexpected " + string(c))
		}
	}
	return nil
}

func parseFormula(text string, masses map[string]float64) (map[string]int, *formulaError) {
	p := &parser{[]rune(text), 0, text}
	counts := map[string]int{}
	for {
		k := p.number()
		if err := p.group(masses, counts, k); err != nil {
			return nil, err
		}
		if p.i >= len(p.cs) {
			break
		}
		if p.cs[p.i] != '.' {
			return nil, p.fail("unmatched " + string(p.cs[p.i]))
		}
		p.i++
	}
	if len(counts) == 0 {
		return nil, p.fail("empty formula")
	}
	return counts, nil
}

func sortedKeys(m map[string]int) []string {
	ks := make([]string, 0, len(m))
	for k := range m {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	return ks
}

func mass(counts map[string]int, masses map[string]float64) float64 {
	m := 0.0
	for _, e := range sortedKeys(counts) {
		m += masses[e] * float64(counts[e])
	}
	return m
}

func gcd(a, b int) int {
	if a < 0 {
		a = -a
	}
	if b < 0 {
		b = -b
	}
	for b != 0 {
		a, b = b, a%b
	}
	return a
}

func reduce(row []int) {
	g := 0
	for _, v := range row {
		g = gcd(g, v)
	}
	if g > 1 {
		for j := range row {
			row[j] /= g
		}
	}
}

func contains(xs []int, v int) bool {
	for _, x := range xs {
		if x == v {
			return true
		}
	}
	return false
}

func balance(lhs, rhs []map[string]int) []int {
	elems := map[string]int{}
	for _, f := range append(append([]map[string]int{}, lhs...), rhs...) {
		for e := range f {
			elems[e] = 1
		}
	}
	n := len(lhs) + len(rhs)
	var m [][]int
	for _, e := range sortedKeys(elems) {
		var row []int
		for _, f := range lhs {
			row = append(row, f[e])
		}
		for _, f := range rhs {
			row = append(row, -f[e])
		}
		m = append(m, row)
	}
	var pivots []int
	r := 0
	for col := 0; col < n; col++ {
		p := r
		for p < len(m) && m[p][col] == 0 {
			p++
		}
		if p == len(m) {
			continue
		}
		m[r], m[p] = m[p], m[r]
		for i := range m {
			if i != r && m[i][col] != 0 {
				a, b := m[r][col], m[i][col]
				for j := 0; j < n; j++ {
					m[i][j] = m[i][j]*a - m[r][j]*b
				}
				reduce(m[i])
			}
		}
		pivots = append(pivots, col)
		r++
	}
	if n-r != 1 {
		return nil
	}
	free := 0
	for contains(pivots, free) {
		free++
	}
	l := 1
	for k := 0; k < r; k++ {
		a := m[k][pivots[k]]
		if a < 0 {
			a = -a
		}
		l = l / gcd(l, a) * a
	}
	x := make([]int, n)
	x[free] = l
	for k := 0; k < r; k++ {
		x[pivots[k]] = -m[k][free] * l / m[k][pivots[k]]
	}
	reduce(x)
	if x[0] < 0 {
		for j := range x {
			x[j] = -x[j]
		}
	}
	for _, v := range x {
		if v <= 0 {
			return nil
		}
	}
	return x
}

func side(fs []string, cs []int) string {
	parts := make([]string, len(fs))
	for i, f := range fs {
		if cs[i] == 1 {
			parts[i] = f
		} else {
			parts[i] = strconv.Itoa(cs[i]) + f
		}
	}
	return strings.Join(parts, " + ")
}

func equation(text string, masses map[string]float64) (string, *formulaError) {
	halves := strings.Split(text, " -> ")
	lf := strings.Split(halves[0], " + ")
	rf := strings.Split(halves[1], " + ")
	var lhs, rhs []map[string]int
	for _, f := range lf {
		c, err := parseFormula(f, masses)
		if err != nil {
			return "", err
		}
		lhs = append(lhs, c)
	}
	for _, f := range rf {
		c, err := parseFormula(f, masses)
		if err != nil {
			return "", err
		}
		rhs = append(rhs, c)
	}
	x := balance(lhs, rhs)
	if x == nil {
		return text + ": no single balance", nil
	}
	weight := 0.0
	for i, f := range lhs {
		weight += mass(f, masses) * float64(x[i])
	}
	return fmt.Sprintf("%s -> %s (%.3f g each side)", side(lf, x[:len(lf)]), side(rf, x[len(lf):]), weight), nil
}

func main() {
	masses := map[string]float64{"H": 1.008, "He": 4.0026, "C": 12.011, "N": 14.007, "O": 15.999, "Na": 22.99, "Mg": 24.305, "Al": 26.982, "Si": 28.085, "P": 30.974, "S": 32.06, "Cl": 35.45, "K": 39.098, "Ca": 40.078, "Cr": 51.996, "Mn": 54.938, "Fe": 55.845, "Cu": 63.546, "Zn": 65.38, "Ag": 107.87, "I": 126.9, "Ba": 137.33, "Pb": 207.2}
	for _, f := range []string{"H2O", "Ca(OH)2", "K4[Fe(CN)6]", "CuSO4.5H2O", "Al2(SO4)3", "Mg3(PO4)2", "C6H12O6", "Xy2O", "Ca(OH2", "H2O)", "3", "Na+Cl"} {
		counts, err := parseFormula(f, masses)
		if err != nil {
			fmt.Printf("%s: at %d, %s\n", f, err.at, err.why)
			continue
		}
		var parts []string
		for _, e := range sortedKeys(counts) {
			if counts[e] == 1 {
				parts = append(parts, e)
			} else {
				parts = append(parts, e+strconv.Itoa(counts[e]))
			}
		}
		fmt.Printf("%s: %s, %.3f g/mol\n", f, strings.Join(parts, " "), mass(counts, masses))
	}
	for _, eq := range []string{"H2 + O2 -> H2O", "Fe + O2 -> Fe2O3", "KMnO4 + HCl -> KCl + MnCl2 + H2O + Cl2", "K4[Fe(CN)6] + KMnO4 + H2SO4 -> KHSO4 + Fe2(SO4)3 + MnSO4 + HNO3 + CO2 + H2O", "Cu + HNO3 -> Cu(NO3)2 + NO + NO2 + H2O", "C6H12O6 + O2 -> CO2 + H2O", "Al + CuSO4.5H2O -> Al2(SO4)3 + Cu + H2O", "H2O -> H2O2", "Pb(NO3)2 + KI -> PbI2 + KNO3"} {
		s, err := equation(eq, masses)
		if err != nil {
			s = eq + ": " + err.why
		}
		fmt.Println(s)
	}
	n := 140
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	balanced, refused, total := 0, 0, 0
	heaviest, top := "", 0.0
	for x := 1; x <= n; x++ {
		for y := 0; y <= 2*x+2; y++ {
			for z := 0; z < 5; z++ {
				fuel := "C" + strconv.Itoa(x)
				if y > 0 {
					fuel += "H" + strconv.Itoa(y)
				}
				if z > 0 {
					fuel += "O" + strconv.Itoa(z)
				}
				eq := fuel + " + O2 -> CO2 + H2O"
				f, _ := parseFormula(fuel, masses)
				o2, _ := parseFormula("O2", masses)
				co2, _ := parseFormula("CO2", masses)
				h2o, _ := parseFormula("H2O", masses)
				lhs := []map[string]int{f, o2}
				c := balance(lhs, []map[string]int{co2, h2o})
				if c == nil {
					refused++
					continue
				}
				balanced++
				for _, v := range c {
					total += v
				}
				w := mass(f, masses) * float64(c[0])
				if w > top {
					top = w
					heaviest, _ = equation(eq, masses)
				}
			}
		}
	}
	fmt.Printf("combustions: %d balanced, %d refused, coefficients sum %d\n", balanced, refused, total)
	fmt.Printf("heaviest: %s\n", heaviest)
}
