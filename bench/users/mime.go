// MIME multipart parsing with quoted-printable and base64 by hand: the twin of mime.zyl.
package main

import (
	"encoding/base64"
	"fmt"
	"sort"
	"strings"
	"unicode/utf8"
)

type MailError struct {
	kind int
	text string
	at   int
}

func (e *MailError) describe() string {
	switch e.kind {
	case 0:
		return "multipart without a boundary in " + e.text
	case 1:
		return fmt.Sprintf("a boundary of %d characters never closed", utf8.RuneCountInString(e.text))
	}
	return fmt.Sprintf("bad base64 at %d", e.at)
}

type Part struct {
	headers map[string]string
	body    string
}

type Leaf struct {
	kind, name string
	data       []byte
}

func parseHeaders(lines []string) map[string]string {
	out := map[string]string{}
	last := ""
	for _, line := range lines {
		if (strings.HasPrefix(line, " ") || strings.HasPrefix(line, "\t")) && last != "" {
			out[last] = out[last] + " " + strings.TrimSpace(line)
		} else if i := strings.Index(line, ":"); i >= 0 {
			last = strings.ToLower(strings.TrimSpace(line[:i]))
			out[last] = strings.TrimSpace(line[i+1:])
		}
	}
	return out
}

func splitPart(text string) Part {
	lines := strings.Split(text, "\n")
	i := 0
	for i < len(lines) && lines[i] != "" {
		i++
	}
	body := ""
	if i+1 < len(lines) {
		body = strings.Join(lines[i+1:], "\n")
	}
	return Part{parseHeaders(lines[:i]), body}
}

func contentType(value string) (string, map[string]string) {
	pieces := strings.Split(value, ";")
	params := map[string]string{}
	for _, p := range pieces[1:] {
		if i := strings.Index(p, "="); i >= 0 {
			v := strings.TrimSpace(p[i+1:])
			if strings.HasPrefix(v, "\"") && strings.HasSuffix(v, "\"") && len(v) >= 2 {
				v = v[1 : len(v)-1]
			}
			params[strings.ToLower(strings.TrimSpace(p[:i]))] = v
		}
	}
	return strings.ToLower(strings.TrimSpace(pieces[0])), params
}

func hexValue(b int) int {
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

func decodeQP(text string) []byte {
	src := []byte(text)
	var out []byte
	n := len(src)
	for i := 0; i < n; {
		b := int(src[i])
		if b == 61 && i+1 < n && src[i+1] == 10 {
			i += 2
		} else if b == 61 && i+2 < n && hexValue(int(src[i+1])) >= 0 && hexValue(int(src[i+2])) >= 0 {
			out = append(out, byte(hexValue(int(src[i+1]))*16+hexValue(int(src[i+2]))))
			i += 3
		} else {
			out = append(out, src[i])
			i++
		}
	}
	return out
}

func b64Value(b int) int {
	switch {
	case b >= 65 && b <= 90:
		return b - 65
	case b >= 97 && b <= 122:
		return b - 71
	case b >= 48 && b <= 57:
		return b + 4
	case b == 43:
		return 62
	case b == 47:
		return 63
	}
	return -1
}

func decodeBase64(text string) ([]byte, *MailError) {
	var out []byte
	acc, bits := 0, 0
	for i, b := range []byte(text) {
		c := int(b)
		if c == 10 || c == 13 || c == 32 {
			continue
		}
		if c == 61 {
			break
		}
		v := b64Value(c)
		if v < 0 {
			return nil, &MailError{kind: 2, at: i}
		}
		acc = ((acc << 6) | v) & 16777215
		bits += 6
		if bits >= 8 {
			bits -= 8
			out = append(out, byte((acc>>bits)&255))
		}
	}
	return out, nil
}

func decode(part Part) ([]byte, *MailError) {
	enc, ok := part.headers["content-transfer-encoding"]
	if !ok {
		enc = "7bit"
	}
	switch strings.ToLower(enc) {
	case "quoted-printable":
		return decodeQP(part.body), nil
	case "base64":
		return decodeBase64(part.body)
	}
	return []byte(part.body), nil
}

func leaves(part Part, out *[]Leaf) *MailError {
	ct, ok := part.headers["content-type"]
	if !ok {
		ct = "text/plain"
	}
	kind, params := contentType(ct)
	if !strings.HasPrefix(kind, "multipart/") {
		name, ok := params["name"]
		if !ok {
			name, ok = params["charset"]
			if !ok {
				name = "-"
			}
		}
		data, err := decode(part)
		if err != nil {
			return err
		}
		*out = append(*out, Leaf{kind, name, data})
		return nil
	}
	boundary, ok := params["boundary"]
	if !ok {
		return &MailError{kind: 0, text: kind}
	}
	open := "--" + boundary
	close := "--" + boundary + "--"
	var current []string
	inside := false
	for _, line := range strings.Split(part.body, "\n") {
		if line == open || line == close {
			if inside {
				if err := leaves(splitPart(strings.Join(current, "\n")), out); err != nil {
					return err
				}
			}
			if line == close {
				return nil
			}
			inside = true
			current = nil
		} else if inside {
			current = append(current, line)
		}
	}
	return &MailError{kind: 1, text: boundary}
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 8) % n
}

func encodeQP(text string) string {
	var out strings.Builder
	line := 0
	digits := "0123456789ABCDEF"
	for _, b := range []byte(text) {
		c := int(b)
		var piece string
		if c == 10 {
			piece = "\n"
		} else if (c >= 33 && c <= 126 && c != 61) || c == 32 {
			piece = string([]byte{b})
		} else {
			piece = "=" + digits[c>>4:(c>>4)+1] + digits[c&15:(c&15)+1]
		}
		if c == 10 {
			line = 0
		} else if line+len(piece) > 73 {
			out.WriteString("=\n")
			line = 0
		}
		out.WriteString(piece)
		if c != 10 {
			line += len(piece)
		}
	}
	return out.String()
}

func wrap(text string, width int) string {
	var lines []string
	for i := 0; i < len(text); i += width {
		end := i + width
		if end > len(text) {
			end = len(text)
		}
		lines = append(lines, text[i:end])
	}
	return strings.Join(lines, "\n")
}

var WORDS = []string{"réunion", "budget", "café", "naïve", "data", "report", "=equals", "tab\there", "über", "ok"}

func sentence(rng *Rng, n int) string {
	ws := make([]string, n)
	for i := range ws {
		ws[i] = WORDS[rng.next(len(WORDS))]
	}
	return strings.Join(ws, " ")
}

func message(rng *Rng, i int) string {
	b := fmt.Sprintf("=_part_%d_%d", i, rng.next(100000))
	inner := fmt.Sprintf("alt%d", i)
	nlines := 3 + rng.next(5)
	var ls []string
	for k := 0; k < nlines; k++ {
		ls = append(ls, sentence(rng, 6+rng.next(10)))
	}
	text := strings.Join(ls, "\n")
	blob := make([]byte, 200+rng.next(400))
	for k := range blob {
		blob[k] = byte((k*37 + i) % 256)
	}
	b64 := wrap(base64.StdEncoding.EncodeToString(blob), 76)
	if i%97 == 13 {
		b64 = b64[:10] + "*" + b64[11:]
	}
	closing := "--" + b + "--"
	if i%89 == 7 {
		closing = ""
	}
	subject := sentence(rng, 3)
	html := sentence(rng, 4)
	return fmt.Sprintf(`From: user%d@example.org
To: team%d@example.org
Subject: report %d on %s
 and its follow-up
	(part %d)
MIME-Version: 1.0
Content-Type: multipart/mixed;
 boundary="%s"

This is a multi-part message.
--%s
Content-Type: multipart/alternative; boundary=%s

--%s
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: quoted-printable

%s
--%s
Content-Type: text/html; charset="utf-8"

<p>%s</p>
--%s--
--%s
Content-Type: application/octet-stream; name="data%d.bin"
Content-Transfer-Encoding: base64

%s
%s
epilogue
`, i, i%7, i, subject, i%5, b, b, inner, inner, encodeQP(text), inner, html, inner, b, i, b64, closing)
}

func main() {
	rng := &Rng{5}
	kinds := map[string]int{}
	total, sum, qpChars := 0, 0, 0
	failures := map[string]int{}
	var subjects []string
	for i := 0; i < 12000; i++ {
		text := message(rng, i)
		top := splitPart(text)
		if i%4000 == 0 {
			s, ok := top.headers["subject"]
			if !ok {
				s = "-"
			}
			subjects = append(subjects, s)
		}
		var out []Leaf
		if err := leaves(top, &out); err != nil {
			failures[err.describe()]++
			continue
		}
		for _, leaf := range out {
			kinds[fmt.Sprintf("%s (%s)", leaf.kind, leaf.name)]++
			total += len(leaf.data)
			for k, b := range leaf.data {
				sum = (sum + (k+1)*int(b)) % 1000000007
			}
			if leaf.kind == "text/plain" {
				qpChars += utf8.RuneCount(leaf.data)
			}
		}
	}
	for _, s := range subjects {
		fmt.Printf("subject: %s\n", s)
	}
	keys := make([]string, 0, len(kinds))
	bins := 0
	for k := range kinds {
		if strings.Contains(k, ".bin") {
			bins++
		} else {
			keys = append(keys, k)
		}
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("%s: %d\n", k, kinds[k])
	}
	fmt.Printf("attachments: %d\n", bins)
	fkeys := make([]string, 0, len(failures))
	for k := range failures {
		fkeys = append(fkeys, k)
	}
	sort.Strings(fkeys)
	for _, k := range fkeys {
		fmt.Printf("refused %d: %s\n", failures[k], k)
	}
	fmt.Printf("decoded %d bytes, %d characters of plain text, checksum %d\n", total, qpChars, sum)
}
