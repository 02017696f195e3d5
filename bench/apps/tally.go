// The twin of tally.zyl: counters by name behind a lock, conditional reads.
package main

import (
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

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	var mu sync.Mutex
	counts := map[string]int{}
	changes := 0
	send := func(w http.ResponseWriter, status int, body string) {
		if w.Header().Get("Content-Type") == "" {
			w.Header().Set("Content-Type", "text/plain; charset=utf-8")
		}
		w.WriteHeader(status)
		io.WriteString(w, body)
	}
	matches := func(r *http.Request, tag string) bool {
		want := r.Header.Get("If-None-Match")
		if want == "" {
			return false
		}
		for _, part := range strings.Split(want, ",") {
			t := strings.TrimSpace(part)
			if t == tag || t == "*" || t == "W/"+tag {
				return true
			}
		}
		return false
	}
	conditional := func(w http.ResponseWriter, r *http.Request, tag, body string) {
		w.Header().Set("ETag", tag)
		if matches(r, tag) {
			send(w, 304, "")
		} else {
			w.Header().Set("Content-Length", strconv.Itoa(len(body)))
			send(w, 200, body)
		}
	}
	http.Serve(ln, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		p, m := r.URL.Path, r.Method
		if p == "/all" {
			if m != "GET" && m != "HEAD" {
				w.Header().Set("Allow", "GET, HEAD")
				send(w, 405, "method not allowed\n")
				return
			}
			mu.Lock()
			keys := make([]string, 0, len(counts))
			for k := range counts {
				keys = append(keys, k)
			}
			sort.Strings(keys)
			var b strings.Builder
			for _, k := range keys {
				fmt.Fprintf(&b, "%s %d\n", k, counts[k])
			}
			c := changes
			mu.Unlock()
			conditional(w, r, fmt.Sprintf("\"c%d\"", c), b.String())
			return
		}
		ok := strings.HasPrefix(p, "/c/")
		name := strings.TrimPrefix(p, "/c/")
		if !ok || name == "" || strings.Contains(name, "/") {
			send(w, 404, "no such page\n")
			return
		}
		switch m {
		case "POST":
			by := 1
			if t, has := r.URL.Query()["by"]; has {
				n, err := strconv.Atoi(t[len(t)-1])
				if err != nil {
					send(w, 400, "by wants a whole number\n")
					return
				}
				by = n
			}
			mu.Lock()
			counts[name] += by
			now := counts[name]
			changes++
			mu.Unlock()
			send(w, 200, fmt.Sprintf("%d\n", now))
		case "GET", "HEAD":
			mu.Lock()
			v, found := counts[name]
			mu.Unlock()
			if !found {
				send(w, 404, fmt.Sprintf("no counter %s\n", name))
				return
			}
			conditional(w, r, fmt.Sprintf("\"v%d\"", v), fmt.Sprintf("%d\n", v))
		case "DELETE":
			mu.Lock()
			_, found := counts[name]
			if found {
				delete(counts, name)
				changes++
			}
			mu.Unlock()
			if found {
				send(w, 204, "")
			} else {
				send(w, 404, fmt.Sprintf("no counter %s\n", name))
			}
		default:
			w.Header().Set("Allow", "GET, HEAD, POST, DELETE")
			send(w, 405, "method not allowed\n")
		}
	}))
}
