// The proxy app's twin with net/http: the same routes and answers, the
// client keeping up to 32 idle connections to the backend as zyl's does.
package main

import (
	"errors"
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"strconv"
	"strings"
	"sync"
	"time"
)

var client = &http.Client{Transport: &http.Transport{MaxIdleConnsPerHost: 32}}

func plain(w http.ResponseWriter, status int, body string) {
	w.Header().Set("Content-Type", "text/plain; charset=utf-8")
	w.WriteHeader(status)
	io.WriteString(w, body)
}

func item(backend string, id int) string {
	r, err := client.Get(fmt.Sprintf("%s/item/%d", backend, id))
	if err != nil {
		return fmt.Sprintf("%d: failed (%v)", id, err)
	}
	b, _ := io.ReadAll(r.Body)
	r.Body.Close()
	return fmt.Sprintf("%d: %d %s", id, r.StatusCode, strings.TrimSpace(string(b)))
}

func front(backend string) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		p := r.URL.Path
		switch {
		case p == "/fan":
			var nums []int
			for _, part := range strings.Split(r.URL.Query().Get("ids"), ",") {
				n, err := strconv.Atoi(part)
				if err != nil {
					plain(w, 400, "ids wants numbers\n")
					return
				}
				nums = append(nums, n)
			}
			if len(nums) > 16 {
				plain(w, 400, "at most 16 ids\n")
				return
			}
			lines := make([]string, len(nums))
			var wg sync.WaitGroup
			for i, n := range nums {
				wg.Add(1)
				go func(i, n int) { defer wg.Done(); lines[i] = item(backend, n) }(i, n)
			}
			wg.Wait()
			plain(w, 200, strings.Join(lines, "\n")+"\n")
		case p == "/slow":
			ms := r.URL.Query().Get("ms")
			if ms == "" {
				ms = "0"
			}
			n, err := strconv.Atoi(ms)
			if err != nil {
				plain(w, 400, "ms wants a whole number\n")
				return
			}
			c := &http.Client{Transport: client.Transport, Timeout: 300 * time.Millisecond}
			res, err := c.Get(fmt.Sprintf("%s/slow/%d", backend, n))
			var b []byte
			if err == nil {
				b, err = io.ReadAll(res.Body)
				res.Body.Close()
			}
			if err != nil {
				var ne net.Error
				if errors.As(err, &ne) && ne.Timeout() {
					plain(w, 504, "backend timed out\n")
				} else {
					plain(w, 502, "backend failed\n")
				}
				return
			}
			plain(w, res.StatusCode, string(b))
		case strings.HasPrefix(p, "/p/"):
			body, _ := io.ReadAll(r.Body)
			req, _ := http.NewRequest(r.Method, backend+"/"+p[3:], strings.NewReader(string(body)))
			if t := r.Header.Get("Content-Type"); t != "" {
				req.Header.Set("Content-Type", t)
			}
			res, err := client.Do(req)
			if err != nil {
				plain(w, 502, "backend failed\n")
				return
			}
			b, _ := io.ReadAll(res.Body)
			res.Body.Close()
			if t := res.Header.Get("Content-Type"); t != "" {
				w.Header().Set("Content-Type", t)
			}
			w.Header().Set("Content-Length", strconv.Itoa(len(b)))
			w.WriteHeader(res.StatusCode)
			w.Write(b)
		default:
			plain(w, 404, "not found\n")
		}
	}
}

func back(w http.ResponseWriter, r *http.Request) {
	p := r.URL.Path
	switch {
	case strings.HasPrefix(p, "/item/"):
		plain(w, 200, "item "+p[6:]+"\n")
	case strings.HasPrefix(p, "/slow/"):
		ms, _ := strconv.Atoi(p[6:])
		time.Sleep(time.Duration(ms) * time.Millisecond)
		plain(w, 200, fmt.Sprintf("slept %d\n", ms))
	case p == "/echo":
		b, _ := io.ReadAll(r.Body)
		t := r.Header.Get("Content-Type")
		if t == "" {
			t = "-"
		}
		plain(w, 200, fmt.Sprintf("%s %d %s\n", r.Method, len(b), t))
	case p == "/big":
		w.Header().Set("Content-Type", "application/octet-stream")
		w.Write([]byte(strings.Repeat("b", 1048576)))
	default:
		plain(w, 404, "no such thing\n")
	}
}

func main() {
	bl, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	go http.Serve(bl, http.HandlerFunc(back))
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(l.Addr().String()), 0o644)
	http.Serve(l, front("http://"+bl.Addr().String()))
}
