// The twin of ranges.zyl: a file server with byte ranges over a
// temporary folder it fills first.
package main

import (
	"fmt"
	"net"
	"net/http"
	"os"
	"path/filepath"
	"strconv"
	"strings"
)

func kind(name string) string {
	if strings.HasSuffix(name, ".txt") {
		return "text/plain; charset=utf-8"
	}
	if strings.HasSuffix(name, ".json") {
		return "application/json"
	}
	return "application/octet-stream"
}

// ok false: no usable range; first -1: unsatisfiable.
func span(h string, size int) (int, int, bool) {
	if !strings.HasPrefix(h, "bytes=") {
		return 0, 0, false
	}
	spec := strings.TrimSpace(strings.Replace(h, "bytes=", "", -1))
	if strings.Contains(spec, ",") {
		return 0, 0, false
	}
	parts := strings.Split(spec, "-")
	if len(parts) != 2 {
		return 0, 0, false
	}
	if parts[0] == "" {
		n, err := strconv.Atoi(parts[1])
		if err != nil {
			return 0, 0, false
		}
		if n <= 0 {
			return -1, -1, true
		}
		first := size - n
		if n > size {
			first = 0
		}
		return first, size - 1, true
	}
	first, err := strconv.Atoi(parts[0])
	if err != nil {
		return 0, 0, false
	}
	last := size - 1
	if parts[1] != "" {
		last, err = strconv.Atoi(parts[1])
		if err != nil || last < first {
			return 0, 0, false
		}
	}
	if first >= size {
		return -1, -1, true
	}
	if last >= size {
		last = size - 1
	}
	return first, last, true
}

func fill(root string) {
	os.WriteFile(filepath.Join(root, "a.txt"), []byte("hello range\n"), 0o644)
	os.WriteFile(filepath.Join(root, "empty.txt"), nil, 0o644)
	os.WriteFile(filepath.Join(root, "d.json"), []byte("{\"k\": [1, 2, 3]}\n"), 0o644)
	raw := make([]byte, 300000)
	v := 11
	for i := range raw {
		v = (v*1103515245 + 12345) % 2147483648
		raw[i] = byte(v / 65536 % 256)
	}
	os.WriteFile(filepath.Join(root, "big.bin"), raw, 0o644)
}

func main() {
	root, err := os.MkdirTemp("", "ranges")
	if err != nil {
		panic(err)
	}
	defer os.RemoveAll(root)
	fill(root)
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	http.Serve(ln, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		p := r.URL.Path
		nf := func() {
			w.Header().Set("Content-Type", "text/plain; charset=utf-8")
			w.WriteHeader(404)
			w.Write([]byte("not found\n"))
		}
		if !strings.HasPrefix(p, "/f/") || strings.Contains(p, "..") {
			nf()
			return
		}
		name := strings.Replace(p, "/f/", "", -1)
		data, err := os.ReadFile(root + "/" + name)
		if err != nil {
			nf()
			return
		}
		size := len(data)
		t := kind(name)
		if h := r.Header.Get("Range"); h != "" {
			if first, last, ok := span(h, size); ok {
				if first < 0 {
					w.Header().Set("Content-Range", fmt.Sprintf("bytes */%d", size))
					w.Header().Set("Content-Type", t)
					w.WriteHeader(416)
					return
				}
				w.Header().Set("Accept-Ranges", "bytes")
				w.Header().Set("Content-Range", fmt.Sprintf("bytes %d-%d/%d", first, last, size))
				w.Header().Set("Content-Type", t)
				w.Header().Set("Content-Length", strconv.Itoa(last-first+1))
				w.WriteHeader(206)
				w.Write(data[first : last+1])
				return
			}
		}
		w.Header().Set("Accept-Ranges", "bytes")
		w.Header().Set("Content-Type", t)
		w.Header().Set("Content-Length", strconv.Itoa(size))
		w.Write(data)
	}))
}
