package main

import (
	"fmt"
	"math"
	"sort"
	"strings"
	"sync"
)

type Mail struct {
	subject, body string
	spam          bool
}

type Counts struct {
	spamMails, hamMails   int
	spamWords, hamWords   map[string]int
	spamTotal, hamTotal   int
}

func emptyCounts() *Counts {
	return &Counts{spamWords: map[string]int{}, hamWords: map[string]int{}}
}

func (c *Counts) add(m *Mail) {
	for _, t := range tokens(m) {
		if m.spam {
			c.spamWords[t]++
			c.spamTotal++
		} else {
			c.hamWords[t]++
			c.hamTotal++
		}
	}
	if m.spam {
		c.spamMails++
	} else {
		c.hamMails++
	}
}

func (c *Counts) merge(o *Counts) {
	for t, n := range o.spamWords {
		c.spamWords[t] += n
	}
	for t, n := range o.hamWords {
		c.hamWords[t] += n
	}
	c.spamTotal += o.spamTotal
	c.hamTotal += o.hamTotal
	c.spamMails += o.spamMails
	c.hamMails += o.hamMails
}

func isAlnum(c rune) bool {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
}

func wordsOf(text, prefix string, out []string) []string {
	var cur []rune
	for _, c := range text + " " {
		if isAlnum(c) {
			cur = append(cur, c)
		} else {
			if len(cur) >= 2 && len(cur) <= 20 {
				out = append(out, prefix+strings.ToLower(string(cur)))
			}
			cur = cur[:0]
		}
	}
	return out
}

func tokens(m *Mail) []string {
	out := wordsOf(m.subject, "s:", nil)
	return wordsOf(m.body, "", out)
}

type Model struct {
	counts              *Counts
	vocab               int
	priorSpam, priorHam float64
}

func modelOf(c *Counts) *Model {
	vocab := map[string]bool{}
	for t := range c.spamWords {
		vocab[t] = true
	}
	for t := range c.hamWords {
		vocab[t] = true
	}
	total := float64(c.spamMails + c.hamMails)
	return &Model{c, len(vocab), math.Log(float64(c.spamMails) / total), math.Log(float64(c.hamMails) / total)}
}

func (m *Model) score(mail *Mail) float64 {
	s := m.priorSpam - m.priorHam
	st := float64(m.counts.spamTotal + m.vocab)
	ht := float64(m.counts.hamTotal + m.vocab)
	for _, t := range tokens(mail) {
		sc := m.counts.spamWords[t] + 1
		hc := m.counts.hamWords[t] + 1
		s += math.Log(float64(sc)/st) - math.Log(float64(hc)/ht)
	}
	return s
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	hi := r.s / 65536
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (hi*32768 + r.s/65536) % n
}

var SYLLABLES = []string{"ka", "lo", "mi", "ne", "ru", "ta", "vo", "zi", "be", "do", "fu", "ga", "he", "ji", "po", "sa"}

func word(rng *Rng) string {
	n := 2 + rng.next(3)
	var b strings.Builder
	for i := 0; i < n; i++ {
		b.WriteString(SYLLABLES[rng.next(len(SYLLABLES))])
	}
	return b.String()
}

func vocabulary(rng *Rng, n int) []string {
	seen := map[string]bool{}
	var out []string
	for len(out) < n {
		w := word(rng)
		if !seen[w] {
			seen[w] = true
			out = append(out, w)
		}
	}
	return out
}

type Source struct{ common, spammy, hammy []string }

func (s *Source) pick(rng *Rng, spam bool) string {
	r := rng.next(100)
	if (spam && r < 14) || (!spam && r < 2) {
		w := s.spammy[rng.next(len(s.spammy))]
		switch rng.next(10) {
		case 0:
			return strings.ToUpper(w) + "!!!"
		case 1:
			return fmt.Sprintf("http://%s.example/%d", w, rng.next(1000))
		}
		return w
	}
	if (!spam && r < 12) || (spam && r < 16) {
		w := s.hammy[rng.next(len(s.hammy))]
		if rng.next(8) == 0 {
			return w + ","
		}
		return w
	}
	if r > 96 {
		return fmt.Sprintf("x%d", rng.next(100000))
	}
	w := s.common[rng.next(len(s.common))]
	if rng.next(12) == 0 {
		return strings.ToUpper(w)
	}
	return w
}

func (s *Source) mail(rng *Rng) Mail {
	spam := rng.next(100) < 40
	var subj []string
	for i, n := 0, 2+rng.next(4); i < n; i++ {
		subj = append(subj, s.pick(rng, spam))
	}
	var lines []string
	for i, n := 0, 2+rng.next(4); i < n; i++ {
		var ws []string
		for j, k := 0, 4+rng.next(9); j < k; j++ {
			ws = append(ws, s.pick(rng, spam))
		}
		lines = append(lines, strings.Join(ws, " "))
	}
	return Mail{strings.Join(subj, " "), strings.Join(lines, ".\n"), spam}
}

func countShard(mails []Mail) *Counts {
	c := emptyCounts()
	for i := range mails {
		c.add(&mails[i])
	}
	return c
}

type lean struct {
	n int
	t string
}

func top(ls []lean) string {
	sort.Slice(ls, func(i, j int) bool {
		if ls[i].n != ls[j].n {
			return ls[i].n > ls[j].n
		}
		return ls[i].t < ls[j].t
	})
	var ts []string
	for _, l := range ls[:8] {
		ts = append(ts, l.t)
	}
	return strings.Join(ts, " ")
}

func main() {
	rng := &Rng{8086}
	src := &Source{vocabulary(rng, 3000), vocabulary(rng, 300), vocabulary(rng, 400)}
	train := make([]Mail, 9000)
	for i := range train {
		train[i] = src.mail(rng)
	}
	test := make([]Mail, 5000)
	for i := range test {
		test[i] = src.mail(rng)
	}
	kind := "ham"
	if train[0].spam {
		kind = "spam"
	}
	fmt.Printf("sample: %s | %s (%s)\n", train[0].subject, strings.Split(train[0].body, "\n")[0], kind)
	shards := 6
	per := (len(train) + shards - 1) / shards
	results := make([]*Counts, shards)
	var wg sync.WaitGroup
	for k := 0; k < shards; k++ {
		hi := (k + 1) * per
		if hi > len(train) {
			hi = len(train)
		}
		wg.Add(1)
		go func(k int, part []Mail) {
			defer wg.Done()
			results[k] = countShard(part)
		}(k, train[k*per:hi])
	}
	wg.Wait()
	counts := emptyCounts()
	for _, c := range results {
		counts.merge(c)
	}
	model := modelOf(counts)
	fmt.Printf("trained on %d spam and %d ham, %d tokens, %d in all\n", counts.spamMails, counts.hamMails, model.vocab, counts.spamTotal+counts.hamTotal)
	verdicts := make([]bool, len(test))
	for i := range test {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			verdicts[i] = model.score(&test[i]) > 0
		}(i)
	}
	wg.Wait()
	tp, fp, tn, fn := 0, 0, 0, 0
	for i, m := range test {
		switch {
		case verdicts[i] && m.spam:
			tp++
		case verdicts[i]:
			fp++
		case !m.spam:
			tn++
		default:
			fn++
		}
	}
	fmt.Printf("spam caught %d, missed %d; ham kept %d, flagged %d\n", tp, fn, tn, fp)
	fmt.Printf("accuracy %d per ten thousand\n", (tp+tn)*10000/len(test))
	st := counts.spamTotal + model.vocab
	ht := counts.hamTotal + model.vocab
	var sl, hl []lean
	for t, n := range counts.spamWords {
		if n >= 20 {
			sl = append(sl, lean{(n + 1) * ht * 100 / ((counts.hamWords[t] + 1) * st), t})
		}
	}
	fmt.Printf("most spammy: %s\n", top(sl))
	for t, n := range counts.hamWords {
		if n >= 20 {
			hl = append(hl, lean{(n + 1) * st * 100 / ((counts.spamWords[t] + 1) * ht), t})
		}
	}
	fmt.Printf("most hammy: %s\n", top(hl))
	subj := 0
	for t := range counts.spamWords {
		if strings.HasPrefix(t, "s:") {
			subj++
		}
	}
	fmt.Printf("%d subject tokens seen in spam\n", subj)
}
