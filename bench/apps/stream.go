// The stream app's twin with net/http: the same routes and answers, each
// chunk flushed as it is made.
package main

import (
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"strconv"
	"strings"
	"time"
)

func query(r *http.Request, name string, def int) int {
	v, ok := r.URL.Query()[name]
	if !ok {
		return def
	}
	n, err := strconv.Atoi(v[0])
	if err != nil {
		return -1
	}
	return n
}

func plain(w http.ResponseWriter, status int, body string) {
	w.Header().Set("Content-Type", "text/plain; charset=utf-8")
	w.Header().Set("Content-Length", strconv.Itoa(len(body)))
	w.WriteHeader(status)
	io.WriteString(w, body)
}

func streamed(w http.ResponseWriter, ctype string) {
	w.Header().Set("Content-Type", ctype)
	w.Header().Set("Cache-Control", "no-cache")
	w.WriteHeader(200)
}

func handle(w http.ResponseWriter, r *http.Request) {
	f := w.(http.Flusher)
	switch {
	case r.Method == "GET" && r.URL.Path == "/events":
		n, ms := query(r, "n", 5), query(r, "ms", 0)
		if n < 0 || n > 1000 || ms < 0 || ms > 10000 {
			plain(w, 400, "n or ms out of range\n")
			return
		}
		streamed(w, "text/event-stream")
		for i := 0; i < n; i++ {
			if i > 0 && ms > 0 {
				time.Sleep(time.Duration(ms) * time.Millisecond)
			}
			fmt.Fprintf(w, "id: %d\ndata: tick %d\n\n", i, i)
			f.Flush()
		}
	case r.Method == "GET" && r.URL.Path == "/lines":
		n := query(r, "n", 1000)
		if n < 0 || n > 1000000 {
			plain(w, 400, "n out of range\n")
			return
		}
		streamed(w, "text/plain; charset=utf-8")
		for i := 0; i < n; i += 1000 {
			var b strings.Builder
			for k := i; k < i+1000 && k < n; k++ {
				fmt.Fprintf(&b, "line %d\n", k)
			}
			io.WriteString(w, b.String())
			f.Flush()
		}
	default:
		plain(w, 404, "not found\n")
	}
}

func main() {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(l.Addr().String()), 0o644)
	http.Serve(l, http.HandlerFunc(handle))
}
