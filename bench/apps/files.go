// The static file server's twin with net/http: the same folder, the same
// answers (the file read on each request, as the zyl server does).
package main

import (
	"net"
	"net/http"
	"os"
	"path"
	"path/filepath"
	"strconv"
	"strings"
)

func kind(name string) string {
	switch {
	case strings.HasSuffix(name, ".html"):
		return "text/html; charset=utf-8"
	case strings.HasSuffix(name, ".json"):
		return "application/json"
	case strings.HasSuffix(name, ".txt"):
		return "text/plain; charset=utf-8"
	}
	return "application/octet-stream"
}

func plain(w http.ResponseWriter, status int, body string) {
	w.Header().Set("Content-Type", "text/plain; charset=utf-8")
	w.WriteHeader(status)
	w.Write([]byte(body))
}

func fill(root string) {
	os.WriteFile(filepath.Join(root, "index.html"), []byte("<!doctype html>\n<title>files</title>\n<p>hello</p>\n"), 0o644)
	os.WriteFile(filepath.Join(root, "notes.txt"), []byte(strings.Repeat("line of notes\n", 4096)), 0o644)
	os.WriteFile(filepath.Join(root, "data.json"), []byte("{\"n\":1}\n"), 0o644)
	raw := make([]byte, 1048576)
	v := 7
	for i := range raw {
		v = (v*1103515245 + 12345) % 2147483648
		raw[i] = byte(v / 65536 % 256)
	}
	os.WriteFile(filepath.Join(root, "blob.bin"), raw, 0o644)
}

func main() {
	root, err := os.MkdirTemp("", "files")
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
		if r.Method != "GET" && r.Method != "HEAD" {
			plain(w, 405, "method not allowed\n")
			return
		}
		// The zyl server's request path comes with its dot segments resolved.
		name := strings.TrimPrefix(path.Clean("/"+r.URL.Path), "/")
		if name == "" {
			name = "index.html"
		}
		if strings.Contains(name, "..") || strings.HasPrefix(name, "/") {
			plain(w, 400, "bad path\n")
			return
		}
		data, err := os.ReadFile(filepath.Join(root, name))
		if err != nil {
			plain(w, 404, "not found\n")
			return
		}
		w.Header().Set("Content-Type", kind(name))
		// Said, as the zyl server says it, rather than chunked.
		w.Header().Set("Content-Length", strconv.Itoa(len(data)))
		w.Write(data)
	}))
}
