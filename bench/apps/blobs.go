// The twin of blobs.zyl: named blobs of at most 64 KiB behind a key.
package main

import (
	"crypto/sha256"
	"encoding/hex"
	"encoding/json"
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"sort"
	"strconv"
	"strings"
	"sync"
)

type blob struct {
	data []byte
	kind string
	tag  string
}

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	var mu sync.Mutex
	store := map[string]blob{}
	text := func(w http.ResponseWriter, status int, body string) {
		w.Header().Set("Content-Type", "text/plain; charset=utf-8")
		w.Header().Set("Content-Length", strconv.Itoa(len(body)))
		w.WriteHeader(status)
		io.WriteString(w, body)
	}
	keyed := func(r *http.Request) bool { return r.Header.Get("X-Key") == "secret" }
	http.Serve(ln, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		p, m := r.URL.Path, r.Method
		if p == "/b" {
			if m != "GET" {
				text(w, 405, "method not allowed\n")
				return
			}
			mu.Lock()
			keys := make([]string, 0, len(store))
			for k := range store {
				keys = append(keys, k)
			}
			sort.Strings(keys)
			parts := []string{}
			for _, k := range keys {
				q, _ := json.Marshal(k)
				parts = append(parts, fmt.Sprintf("%s:%d", q, len(store[k].data)))
			}
			mu.Unlock()
			w.Header().Set("Content-Type", "application/json")
			io.WriteString(w, "{"+strings.Join(parts, ",")+"}\n")
			return
		}
		if !strings.HasPrefix(p, "/b/") {
			text(w, 404, "no such page\n")
			return
		}
		name := strings.TrimPrefix(p, "/b/")
		if name == "" || strings.Contains(name, "/") {
			text(w, 404, "no such page\n")
			return
		}
		switch m {
		case "PUT":
			if !keyed(r) {
				text(w, 401, "a key is wanted\n")
				return
			}
			// As the zyl server's limit answers: no body, the connection closed.
			tooBig := func() {
				w.Header().Set("Content-Length", "0")
				w.Header().Set("Connection", "close")
				w.WriteHeader(413)
			}
			if r.ContentLength > 65536 {
				tooBig()
				return
			}
			d, err := io.ReadAll(http.MaxBytesReader(w, r.Body, 65536))
			if err != nil {
				tooBig()
				return
			}
			kind := r.Header.Get("Content-Type")
			if kind == "" {
				kind = "application/octet-stream"
			}
			sum := sha256.Sum256(d)
			tag := "\"" + hex.EncodeToString(sum[:])[:16] + "\""
			mu.Lock()
			_, had := store[name]
			store[name] = blob{d, kind, tag}
			mu.Unlock()
			if had {
				text(w, 200, fmt.Sprintf("replaced %s: %d bytes\n", name, len(d)))
			} else {
				text(w, 201, fmt.Sprintf("made %s: %d bytes\n", name, len(d)))
			}
		case "GET", "HEAD":
			mu.Lock()
			b, found := store[name]
			mu.Unlock()
			if !found {
				text(w, 404, fmt.Sprintf("no blob %s\n", name))
				return
			}
			w.Header().Set("ETag", b.tag)
			if r.Header.Get("If-None-Match") == b.tag {
				w.WriteHeader(304)
				return
			}
			w.Header().Set("Content-Type", b.kind)
			w.Header().Set("Content-Length", strconv.Itoa(len(b.data)))
			w.WriteHeader(200)
			w.Write(b.data)
		case "DELETE":
			if !keyed(r) {
				text(w, 401, "a key is wanted\n")
				return
			}
			mu.Lock()
			_, found := store[name]
			delete(store, name)
			mu.Unlock()
			if found {
				w.WriteHeader(204)
			} else {
				text(w, 404, fmt.Sprintf("no blob %s\n", name))
			}
		default:
			text(w, 405, "method not allowed\n")
		}
	}))
}
