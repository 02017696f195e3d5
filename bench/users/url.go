package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
	"unicode/utf8"
)

type UrlError struct {
	col int
	why string
}

type Url struct {
	scheme, user, host string
	port               int
	path, query, frag  string
}

func hexDigit(b int) int {
	switch {
	case b >= 48 && b <= 57:
		return b - 48
	case b >= 65 && b <= 70:
		return b - 55
	case b >= 97 && b <= 102:
		return b - 87
	}
	return -1
}

func unreserved(b int) bool {
	return (b >= 65 && b <= 90) || (b >= 97 && b <= 122) || (b >= 48 && b <= 57) || b == 45 || b == 46 || b == 95 || b == 126
}

const HEX = "0123456789ABCDEF"

func normalEscapes(text, keep string) (string, *UrlError) {
	b := []byte(text)
	var out strings.Builder
	i := 0
	for i < len(b) {
		c := int(b[i])
		if c == 37 {
			if i+2 >= len(b) {
				return "", &UrlError{i, "escape cut short"}
			}
			hi, lo := hexDigit(int(b[i+1])), hexDigit(int(b[i+2]))
			if hi < 0 || lo < 0 {
				s := string(b[i+1 : i+3])
				if !utf8.ValidString(s) {
					s = "?"
				}
				return "", &UrlError{i, "bad escape %" + s}
			}
			v := hi*16 + lo
			if unreserved(v) {
				out.WriteByte(byte(v))
			} else {
				out.WriteByte('%')
				out.WriteByte(HEX[hi])
				out.WriteByte(HEX[lo])
			}
			i += 3
		} else if unreserved(c) || (c < 128 && strings.IndexByte(keep, byte(c)) >= 0) {
			out.WriteByte(byte(c))
			i++
		} else {
			out.WriteByte('%')
			out.WriteByte(HEX[c/16])
			out.WriteByte(HEX[c%16])
			i++
		}
	}
	return out.String(), nil
}

func decode(text string) (string, bool) {
	b := []byte(text)
	var out []byte
	i := 0
	for i < len(b) {
		c := int(b[i])
		if c == 37 && i+2 < len(b) {
			hi, lo := hexDigit(int(b[i+1])), hexDigit(int(b[i+2]))
			if hi < 0 || lo < 0 {
				return "", false
			}
			out = append(out, byte(hi*16+lo))
			i += 3
		} else if c == 43 {
			out = append(out, 32)
			i++
		} else {
			out = append(out, b[i])
			i++
		}
	}
	if !utf8.Valid(out) {
		return "", false
	}
	return string(out), true
}

func isAlpha(c byte) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }
func isDigit(c byte) bool { return c >= '0' && c <= '9' }

func parse(text string) (*Url, *UrlError) {
	colon := strings.Index(text, ":")
	if colon < 0 {
		return nil, &UrlError{1, "no scheme"}
	}
	scheme := strings.ToLower(text[:colon])
	if scheme == "" || !isAlpha(scheme[0]) {
		return nil, &UrlError{1, "bad scheme"}
	}
	for i := 0; i < len(scheme); i++ {
		c := scheme[i]
		if !(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.') {
			return nil, &UrlError{1, "bad scheme"}
		}
	}
	rest := text[colon+1:]
	at := colon + 2
	frag := ""
	if h := strings.Index(rest, "#"); h >= 0 {
		frag = rest[h+1:]
		rest = rest[:h]
	}
	query := ""
	if q := strings.Index(rest, "?"); q >= 0 {
		query = rest[q+1:]
		rest = rest[:q]
	}
	user, host, port := "", "", -1
	if strings.HasPrefix(rest, "//") {
		tail := rest[2:]
		at += 2
		slash := strings.Index(tail, "/")
		if slash < 0 {
			slash = len(tail)
		}
		authority := tail[:slash]
		rest = tail[slash:]
		if sign := strings.LastIndex(authority, "@"); sign >= 0 {
			user = authority[:sign]
			authority = authority[sign+1:]
			at += sign + 1
		}
		host = authority
		if pc := strings.LastIndex(authority, ":"); pc >= 0 {
			digits := authority[pc+1:]
			host = authority[:pc]
			if digits != "" {
				n, err := strconv.Atoi(digits)
				if err != nil {
					return nil, &UrlError{at + pc + 1, "bad port " + digits}
				}
				port = n
				if port > 65535 {
					return nil, &UrlError{at + pc + 1, fmt.Sprintf("port %d too large", port)}
				}
			}
		}
		if host == "" {
			return nil, &UrlError{at, "empty host"}
		}
	}
	return &Url{scheme, user, strings.ToLower(host), port, rest, query, frag}, nil
}

func removeDots(path string) string {
	var out []string
	segs := strings.Split(path, "/")
	for i, s := range segs {
		if i == 0 {
			continue
		}
		if s == "." {
			if i == len(segs)-1 {
				out = append(out, "")
			}
		} else if s == ".." {
			if len(out) > 0 {
				out = out[:len(out)-1]
			}
			if i == len(segs)-1 {
				out = append(out, "")
			}
		} else {
			out = append(out, s)
		}
	}
	return "/" + strings.Join(out, "/")
}

var DEFAULT_PORTS = map[string]int{"http": 80, "https": 443, "ftp": 21, "ws": 80}

func normal(u *Url) (string, *UrlError) {
	var parts []string
	parts = append(parts, u.scheme+"://")
	if u.user != "" {
		s, e := normalEscapes(u.user, ":")
		if e != nil {
			return "", e
		}
		parts = append(parts, s+"@")
	}
	parts = append(parts, u.host)
	def, ok := DEFAULT_PORTS[u.scheme]
	if !ok {
		def = -1
	}
	if u.port >= 0 && u.port != def {
		parts = append(parts, fmt.Sprintf(":%d", u.port))
	}
	path := "/"
	if u.path != "" {
		s, e := normalEscapes(u.path, "/:@!$&'()*+,;=")
		if e != nil {
			return "", e
		}
		path = s
	}
	parts = append(parts, removeDots(path))
	if u.query != "" {
		var normed []string
		for _, p := range strings.Split(u.query, "&") {
			if p == "" {
				continue
			}
			s, e := normalEscapes(p, "=:@/?!$'()*+,;")
			if e != nil {
				return "", e
			}
			normed = append(normed, s)
		}
		sort.SliceStable(normed, func(a, b int) bool {
			return strings.Split(normed[a], "=")[0] < strings.Split(normed[b], "=")[0]
		})
		parts = append(parts, "?"+strings.Join(normed, "&"))
	}
	return strings.Join(parts, ""), nil
}

type QMap struct {
	order []string
	vals  map[string][]string
}

func queryMap(q string) QMap {
	m := QMap{vals: map[string][]string{}}
	for _, p := range strings.Split(q, "&") {
		if p == "" {
			continue
		}
		eq := strings.Index(p, "=")
		if eq < 0 {
			eq = len(p)
		}
		k, ok := decode(p[:eq])
		if !ok {
			k = "?"
		}
		v := ""
		if eq < len(p) {
			d, ok := decode(p[eq+1:])
			if !ok {
				d = "?"
			}
			v = d
		}
		if _, seen := m.vals[k]; !seen {
			m.order = append(m.order, k)
		}
		m.vals[k] = append(m.vals[k], v)
	}
	return m
}

var seed = 31

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func pick(xs []string) string { return xs[next()%len(xs)] }

func genURL() string {
	schemes := []string{"http", "HTTP", "https", "Https", "ftp", "ws", "1bad"}
	hosts := []string{"Example.COM", "example.com", "api.Example.com", "files.example.org", "xn--caf-dma.example", ""}
	ports := []string{"", "", "", ":80", ":443", ":8080", ":", ":99999", ":8o80"}
	segs := []string{"a", "b", ".", "..", "caf%C3%A9", "caf\u00e9", "%7Euser", "%7euser", "x%2Fy", "r%C3", "%zz", "doc.html", "A%20B"}
	keys := []string{"q", "page", "Sort", "tag", "q", "%6Bey"}
	vals := []string{"1", "two+words", "%E2%82%AC", "a%26b", "", "x=y"}
	scheme := pick(schemes)
	user := ""
	if next()%10 == 0 {
		user = "bob:pw%21@"
	}
	host := pick(hosts)
	port := pick(ports)
	var path []string
	n := next() % 5
	for i := 0; i < n; i++ {
		path = append(path, pick(segs))
	}
	var query []string
	n = next() % 4
	for i := 0; i < n; i++ {
		k := pick(keys)
		query = append(query, k+"="+pick(vals))
	}
	q := ""
	if len(query) > 0 {
		q = "?" + strings.Join(query, "&")
	}
	frag := ""
	if next()%6 == 0 {
		frag = "#top"
	}
	lead := ""
	if len(path) > 0 {
		lead = "/"
	}
	return scheme + "://" + user + host + port + lead + strings.Join(path, "/") + q + frag
}

func sortedKeys(m map[string]int) []string {
	var ks []string
	for k := range m {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	return ks
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	distinct := map[string]bool{}
	byHost := map[string]int{}
	errors := map[string]int{}
	keys := map[string]int{}
	shown, badShown, sum := 0, 0, 0
	for i := 0; i < 250000; i++ {
		text := genURL()
		u, e := parse(text)
		if e != nil {
			why := strings.Join(strings.Split(e.why, " ")[0:2], " ")
			errors[why]++
			if badShown < 6 {
				fmt.Fprintf(w, "bad: %s (column %d: %s)\n", text, e.col, e.why)
				badShown++
			}
			continue
		}
		n, e := normal(u)
		if e != nil {
			errors[e.why]++
			if badShown < 10 {
				fmt.Fprintf(w, "bad: %s (%s)\n", text, e.why)
				badShown++
			}
			continue
		}
		distinct[n] = true
		byHost[u.host]++
		qm := queryMap(u.query)
		for _, k := range qm.order {
			vs := qm.vals[k]
			keys[k] += len(vs)
			for _, v := range vs {
				sum = (sum*31 + utf8.RuneCountInString(v)) % 1000000007
			}
		}
		if shown < 10 {
			fmt.Fprintf(w, "%s\n  -> %s\n", text, n)
			shown++
		}
	}
	fmt.Fprintf(w, "%d distinct normal forms\n", len(distinct))
	for _, h := range sortedKeys(byHost) {
		fmt.Fprintf(w, "host %s: %d\n", h, byHost[h])
	}
	for _, k := range sortedKeys(keys) {
		fmt.Fprintf(w, "key %s: %d\n", k, keys[k])
	}
	for _, k := range sortedKeys(errors) {
		fmt.Fprintf(w, "error %s: %d\n", k, errors[k])
	}
	fmt.Fprintf(w, "value sum %d\n", sum)
}
