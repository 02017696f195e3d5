package main

import (
	"bufio"
	"bytes"
	"context"
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"sort"
	"strconv"
	"strings"
	"sync"
	"sync/atomic"
)

func content(k int) []byte {
	n := 1000 + (k*4999)%150000
	b := make([]byte, n)
	for i := 0; i < n; i++ {
		b[i] = byte(((i*(k+7))+k*13)^(i>>5)) & 255
	}
	return b
}

func fnv(b []byte) string {
	h := int64(-3750763034362895579)
	for _, x := range b {
		h = (h ^ int64(x)) * 1099511628211
	}
	return fmt.Sprintf("\"%x\"", h&0xffffffffffff)
}

func cutPrefix(s, p string) (string, bool) {
	if strings.HasPrefix(s, p) {
		return s[len(p):], true
	}
	return s, false
}

type File struct {
	path string
	size int
	etag string
}

const (
	Whole = iota
	Part
	Unmet
)

func span(h string, has bool, size int) (int, int, int) {
	if !has {
		return Whole, 0, 0
	}
	spec, ok := cutPrefix(h, "bytes=")
	if !ok || strings.Contains(spec, ",") {
		return Whole, 0, 0
	}
	parts := strings.Split(spec, "-")
	if len(parts) != 2 {
		return Whole, 0, 0
	}
	if parts[0] == "" {
		n, err := strconv.Atoi(parts[1])
		if err != nil {
			return Whole, 0, 0
		}
		if n == 0 {
			return Unmet, 0, 0
		}
		first := size - n
		if n > size {
			first = 0
		}
		return Part, first, size - 1
	}
	first, err := strconv.Atoi(parts[0])
	if err != nil {
		return Whole, 0, 0
	}
	last := size - 1
	if parts[1] != "" {
		last, err = strconv.Atoi(parts[1])
		if err != nil {
			return Whole, 0, 0
		}
	}
	if first >= size {
		return Unmet, 0, 0
	}
	if last < first {
		return Whole, 0, 0
	}
	if last >= size {
		last = size - 1
	}
	return Part, first, last
}

func readRange(path string, at, n int) []byte {
	f, err := os.Open(path)
	if err != nil {
		panic(err)
	}
	defer f.Close()
	b := make([]byte, n)
	f.ReadAt(b, int64(at))
	return b
}

type Reply struct {
	status  int
	headers map[string]string
	body    []byte
}

func readReply(r *bufio.Reader, head bool) (*Reply, error) {
	line, err := r.ReadString('\n')
	if err != nil {
		return nil, fmt.Errorf("closed before a status line")
	}
	words := strings.Split(strings.TrimSpace(line), " ")
	status, err := strconv.Atoi(words[1])
	if err != nil {
		return nil, fmt.Errorf("bad status line %s", line)
	}
	h := map[string]string{}
	for {
		l, _ := r.ReadString('\n')
		l = strings.TrimSpace(l)
		if l == "" {
			break
		}
		i := strings.Index(l, ":")
		h[strings.ToLower(l[:i])] = strings.TrimSpace(l[i+1:])
	}
	n := 0
	if !head && status != 304 {
		n, _ = strconv.Atoi(h["content-length"])
	}
	body := make([]byte, n)
	if _, err := io.ReadFull(r, body); err != nil {
		return nil, fmt.Errorf("body cut")
	}
	return &Reply{status, h, body}, nil
}

type Tally struct {
	id     int
	counts map[int]int
	bytes  int
	wrong  []string
}

func (t *Tally) expect(what string, ok bool) {
	if !ok && len(t.wrong) < 5 {
		t.wrong = append(t.wrong, what)
	}
}

func client(port, id, rounds, nfiles int) Tally {
	c, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", port))
	if err != nil {
		panic(err)
	}
	r := bufio.NewReaderSize(c, 65536)
	t := Tally{id: id, counts: map[int]int{}}
	tags := map[int]string{}
	for i := 0; i < rounds; i++ {
		k := (i*7 + id*3) % nfiles
		want := content(k)
		size := len(want)
		kind := (i + id) % 8
		extra, method, path := "", "GET", fmt.Sprintf("/f%d.bin", k)
		switch {
		case kind == 1 && tags[k] != "":
			extra = fmt.Sprintf("If-None-Match: \"nope\", %s\r\n", tags[k])
		case kind == 2:
			extra = fmt.Sprintf("Range: bytes=%d-%d\r\n", i%500, i%500+99)
		case kind == 3:
			extra = fmt.Sprintf("Range: bytes=-%d\r\n", i%300+1)
		case kind == 4:
			extra = fmt.Sprintf("Range: bytes=%d-\r\n", size-10)
		case kind == 5:
			extra = fmt.Sprintf("Range: bytes=%d-\r\n", size+i)
		case kind == 6:
			method = "HEAD"
		case kind == 7 && i%5 == 0:
			path = fmt.Sprintf("/missing%d.bin", i)
		}
		fmt.Fprintf(c, "%s %s HTTP/1.1\r\nHost: files\r\n%s\r\n", method, path, extra)
		rep, err := readReply(r, method == "HEAD")
		if err != nil {
			t.wrong = append(t.wrong, "failed: "+err.Error())
			break
		}
		t.counts[rep.status]++
		t.bytes += len(rep.body)
		tag := rep.headers["etag"]
		switch {
		case rep.status == 200 && method == "GET":
			tags[k] = tag
			t.expect(fmt.Sprintf("full %d", k), bytes.Equal(rep.body, want))
		case rep.status == 200:
			t.expect(fmt.Sprintf("head %d", k), rep.headers["content-length"] == strconv.Itoa(size))
		case rep.status == 206:
			cr := rep.headers["content-range"]
			rest, _ := cutPrefix(cr, "bytes ")
			rg := strings.Split(strings.Split(rest, "/")[0], "-")
			first, e1 := strconv.Atoi(rg[0])
			last, _ := strconv.Atoi(rg[1])
			t.expect("range "+cr, e1 == nil && first >= 0 && bytes.Equal(rep.body, want[first:last+1]))
		case rep.status == 304:
			t.expect(fmt.Sprintf("304 %d", k), tag == tags[k])
		case rep.status == 416:
			t.expect(fmt.Sprintf("416 %d", k), rep.headers["content-range"] == fmt.Sprintf("bytes */%d", size))
		case rep.status == 404:
			t.expect("404 "+path, strings.HasPrefix(path, "/missing"))
		default:
			t.expect(fmt.Sprintf("status %d", rep.status), false)
		}
	}
	c.Close()
	return t
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	dir, _ := os.MkdirTemp("", "httpfs")
	defer os.RemoveAll(dir)
	nfiles := 40
	files := map[string]File{}
	total := 0
	for k := 0; k < nfiles; k++ {
		b := content(k)
		path := fmt.Sprintf("%s/f%d.bin", dir, k)
		os.WriteFile(path, b, 0o644)
		files[fmt.Sprintf("/f%d.bin", k)] = File{path, len(b), fnv(b)}
		total += len(b)
	}
	fmt.Fprintf(out, "%d files, %d bytes, first tag %s\n", nfiles, total, files["/f0.bin"].etag)
	var served int64
	handler := http.HandlerFunc(func(w http.ResponseWriter, req *http.Request) {
		defer atomic.AddInt64(&served, 1)
		if req.Method != "GET" && req.Method != "HEAD" {
			w.Header().Set("Allow", "GET, HEAD")
			w.WriteHeader(405)
			return
		}
		f, ok := files[req.URL.Path]
		if !ok {
			w.WriteHeader(404)
			fmt.Fprintf(w, "no file %s\n", req.URL.Path)
			return
		}
		h := w.Header()
		h.Set("ETag", f.etag)
		h.Set("Accept-Ranges", "bytes")
		if tags := req.Header.Get("If-None-Match"); tags != "" {
			for _, t := range strings.Split(tags, ",") {
				if tags == "*" || strings.TrimSpace(t) == f.etag {
					w.WriteHeader(304)
					return
				}
			}
		}
		rg, has := req.Header["Range"]
		kind, first, last := span(strings.Join(rg, ","), has, f.size)
		switch kind {
		case Whole:
			body, _ := os.ReadFile(f.path)
			h.Set("Content-Type", "application/octet-stream")
			h.Set("Content-Length", strconv.Itoa(len(body)))
			w.WriteHeader(200)
			w.Write(body)
		case Part:
			body := readRange(f.path, first, last-first+1)
			h.Set("Content-Range", fmt.Sprintf("bytes %d-%d/%d", first, last, f.size))
			h.Set("Content-Length", strconv.Itoa(len(body)))
			w.WriteHeader(206)
			w.Write(body)
		default:
			h.Set("Content-Range", fmt.Sprintf("bytes */%d", f.size))
			w.WriteHeader(416)
		}
	})
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	port := l.Addr().(*net.TCPAddr).Port
	srv := &http.Server{Handler: handler}
	go srv.Serve(l)
	nclients, rounds := 6, 600
	tallies := make([]Tally, nclients)
	var wg sync.WaitGroup
	for id := 0; id < nclients; id++ {
		wg.Add(1)
		go func(id int) {
			defer wg.Done()
			tallies[id] = client(port, id, rounds, nfiles)
		}(id)
	}
	wg.Wait()
	for _, t := range tallies {
		keys := []int{}
		for k := range t.counts {
			keys = append(keys, k)
		}
		sort.Ints(keys)
		parts := []string{}
		for _, k := range keys {
			parts = append(parts, fmt.Sprintf("%d:%d", k, t.counts[k]))
		}
		wrong := make([]string, len(t.wrong))
		for i, s := range t.wrong {
			wrong[i] = strconv.Quote(s)
		}
		fmt.Fprintf(out, "client %d: %s, %d body bytes, wrong [%s]\n", t.id, strings.Join(parts, " "), t.bytes, strings.Join(wrong, ", "))
	}
	srv.Shutdown(context.Background())
	fmt.Fprintf(out, "served %d requests\n", atomic.LoadInt64(&served))
}
