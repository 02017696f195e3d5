package main

import (
	"bufio"
	"bytes"
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
	"unicode/utf8"
)

type BadRequest struct {
	at  int
	why string
}

type Request struct {
	method, target string
	headers        map[string][]string
	order          []string
	body           []byte
}

type Reader struct {
	data []byte
	pos  int
}

var METHODS = map[string]bool{"GET": true, "POST": true, "PUT": true, "DELETE": true, "HEAD": true}

func (r *Reader) line() (string, *BadRequest) {
	start := r.pos
	n := len(r.data)
	for r.pos+1 < n {
		if r.data[r.pos] == 13 && r.data[r.pos+1] == 10 {
			b := r.data[start:r.pos]
			if !utf8.Valid(b) {
				return "", &BadRequest{start, "line is not UTF-8"}
			}
			r.pos += 2
			return string(b), nil
		}
		r.pos++
	}
	return "", &BadRequest{start, "line without CRLF"}
}

func (r *Reader) take(n int) ([]byte, *BadRequest) {
	if r.pos+n > len(r.data) {
		return nil, &BadRequest{r.pos, "body cut short"}
	}
	out := r.data[r.pos : r.pos+n]
	r.pos += n
	return out, nil
}

func (r *Reader) resync() {
	n := len(r.data)
	for r.pos+3 < n {
		if r.data[r.pos] == 13 && r.data[r.pos+1] == 10 && r.data[r.pos+2] == 13 && r.data[r.pos+3] == 10 {
			r.pos += 4
			return
		}
		r.pos++
	}
	r.pos = n
}

func isToken(name string) bool {
	if name == "" {
		return false
	}
	for _, c := range name {
		if !(c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9' || c == '-' || c == '_') {
			return false
		}
	}
	return true
}

func hexValue(text string) (int, bool) {
	if text == "" || len([]rune(text)) > 8 {
		return 0, false
	}
	n := 0
	for _, c := range strings.ToLower(text) {
		var d int
		switch {
		case c >= '0' && c <= '9':
			d = int(c - '0')
		case c >= 'a' && c <= 'f':
			d = int(c-'a') + 10
		default:
			return 0, false
		}
		n = n*16 + d
	}
	return n, true
}

func readChunks(r *Reader) ([]byte, *BadRequest) {
	var body []byte
	for {
		at := r.pos
		sizeLine, e := r.line()
		if e != nil {
			return nil, e
		}
		size, ok := hexValue(strings.TrimSpace(strings.Split(sizeLine, ";")[0]))
		if !ok {
			return nil, &BadRequest{at, "bad chunk size " + sizeLine}
		}
		if size == 0 {
			if _, e := r.line(); e != nil {
				return nil, e
			}
			return body, nil
		}
		piece, e := r.take(size)
		if e != nil {
			return nil, e
		}
		body = append(body, piece...)
		end, e := r.line()
		if e != nil {
			return nil, e
		}
		if end != "" {
			return nil, &BadRequest{r.pos, "chunk without CRLF"}
		}
	}
}

func readRequest(r *Reader) (*Request, *BadRequest) {
	at := r.pos
	first, e := r.line()
	if e != nil {
		return nil, e
	}
	parts := strings.Split(first, " ")
	if len(parts) != 3 {
		return nil, &BadRequest{at, fmt.Sprintf("request line has %d parts", len(parts))}
	}
	if !METHODS[parts[0]] {
		return nil, &BadRequest{at, "unknown method " + parts[0]}
	}
	if parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0" {
		return nil, &BadRequest{at, "unknown version " + parts[2]}
	}
	req := &Request{method: parts[0], target: parts[1], headers: map[string][]string{}}
	for {
		hat := r.pos
		line, e := r.line()
		if e != nil {
			return nil, e
		}
		if line == "" {
			break
		}
		colon := strings.Index(line, ":")
		if colon < 0 {
			return nil, &BadRequest{hat, "header without a colon"}
		}
		name := strings.ToLower(line[:colon])
		if !isToken(name) {
			return nil, &BadRequest{hat, "bad header name"}
		}
		value := strings.TrimSpace(line[colon+1:])
		if _, ok := req.headers[name]; !ok {
			req.order = append(req.order, name)
		}
		req.headers[name] = append(req.headers[name], value)
	}
	if _, ok := req.headers["host"]; parts[2] == "HTTP/1.1" && !ok {
		return nil, &BadRequest{at, "no Host header"}
	}
	chunked := false
	for _, v := range req.headers["transfer-encoding"] {
		if v == "chunked" {
			chunked = true
		}
	}
	if chunked {
		b, e := readChunks(r)
		if e != nil {
			return nil, e
		}
		req.body = b
	} else if cl, ok := req.headers["content-length"]; ok {
		n, err := strconv.Atoi(cl[0])
		if err != nil {
			return nil, &BadRequest{at, "bad Content-Length " + cl[0]}
		}
		b, e := r.take(n)
		if e != nil {
			return nil, e
		}
		req.body = b
	}
	return req, nil
}

var seed = 7

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func genStream(count int) string {
	methods := []string{"GET", "GET", "GET", "POST", "PUT", "DELETE", "HEAD"}
	names := []string{"Accept", "User-Agent", "Cookie", "X-Trace-Id", "Accept-Encoding", "Cache-Control", "X-Forwarded-For"}
	var out strings.Builder
	for i := 0; i < count; i++ {
		m := methods[next()%len(methods)]
		a := 1 + next()%2
		b := next() % 40
		c := next() % 5
		path := fmt.Sprintf("/api/v%d/items/%d?page=%d", a, b, c)
		fault := next() % 100
		if fault == 0 {
			out.WriteString(m + " " + path + "\r\n")
		} else if fault == 1 {
			out.WriteString("FETCH " + path + " HTTP/1.1\r\n")
		} else {
			out.WriteString(m + " " + path + " HTTP/1.1\r\n")
		}
		if fault != 2 {
			fmt.Fprintf(&out, "Host: shop%d.example\r\n", next()%3)
		}
		nh := 1 + next()%5
		for j := 0; j < nh; j++ {
			name := names[next()%len(names)]
			shown := name
			if next()%2 == 0 {
				shown = strings.ToLower(name)
			}
			fmt.Fprintf(&out, "%s: v%d  \r\n", shown, next()%1000)
		}
		if fault == 3 {
			out.WriteString("Broken header line\r\n")
		}
		if m == "POST" || m == "PUT" {
			if next()%2 == 0 {
				q := next() % 90
				body := fmt.Sprintf("id=%d&qty=%d&note=%s", i, q, strings.Repeat("x", next()%60))
				fmt.Fprintf(&out, "Content-Length: %d\r\n\r\n%s", len(body), body)
			} else {
				out.WriteString("Transfer-Encoding: chunked\r\n\r\n")
				nc := 1 + next()%4
				for c := 0; c < nc; c++ {
					piece := fmt.Sprintf("chunk%d-%s", c, strings.Repeat("y", next()%40))
					size := fmt.Sprintf("%x", len(piece))
					if fault == 4 {
						size = "zz"
					}
					fmt.Fprintf(&out, "%s;ext=1\r\n%s\r\n", size, piece)
				}
				out.WriteString("0\r\n\r\n")
			}
		} else {
			out.WriteString("\r\n")
		}
	}
	return out.String()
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
	data := []byte(genStream(250000))
	_ = bytes.MinRead
	r := &Reader{data: data}
	byMethod := map[string]int{}
	byPath := map[string]int{}
	headerCounts := map[string]int{}
	bodyBytes, sum, bad := 0, 0, 0
	for r.pos < len(r.data) {
		req, e := readRequest(r)
		if e != nil {
			bad++
			if bad <= 8 {
				fmt.Fprintf(w, "bad request at byte %d: %s\n", e.at, e.why)
			}
			r.resync()
			continue
		}
		byMethod[req.method]++
		path := strings.Split(req.target, "?")[0]
		byPath[path]++
		for _, name := range req.order {
			headerCounts[name] += len(req.headers[name])
		}
		bodyBytes += len(req.body)
		for _, b := range req.body {
			sum = (sum*31 + int(b)) % 1000000007
		}
	}
	fmt.Fprintf(w, "%d bytes, %d bad requests\n", len(data), bad)
	for _, m := range sortedKeys(byMethod) {
		fmt.Fprintf(w, "%-7s%7d\n", m, byMethod[m])
	}
	top := sortedKeys(byPath)
	sort.SliceStable(top, func(a, b int) bool { return byPath[top[a]] > byPath[top[b]] })
	for _, p := range top[0:5] {
		fmt.Fprintf(w, "%-20s%6d\n", p, byPath[p])
	}
	for _, h := range sortedKeys(headerCounts) {
		fmt.Fprintf(w, "%-20s%7d\n", h, headerCounts[h])
	}
	fmt.Fprintf(w, "body bytes %d, sum %d\n", bodyBytes, sum)
}
