package main

import (
	"encoding/json"
	"fmt"
	"sort"
	"strings"
)

type Event struct {
	Seq     int    `json:"seq"`
	Kind    string `json:"kind"`
	Account string `json:"account"`
	Amount  int    `json:"amount"`
	To      string `json:"to"`
}

type Account struct {
	Name    string `json:"name"`
	Balance int    `json:"balance"`
	Open    bool   `json:"open"`
	Moves   int    `json:"moves"`
}

type Snapshot struct {
	Seq      int       `json:"seq"`
	Accounts []Account `json:"accounts"`
}

type Ledger struct {
	accounts map[string]*Account
	order    []string
	rejected map[string]int
}

func newLedger() *Ledger {
	return &Ledger{accounts: map[string]*Account{}, rejected: map[string]int{}}
}

func (l *Ledger) apply(e Event) {
	if e.Kind == "open" {
		if _, ok := l.accounts[e.Account]; ok {
			l.rejected["open twice"]++
		} else {
			l.accounts[e.Account] = &Account{Name: e.Account, Open: true}
			l.order = append(l.order, e.Account)
		}
		return
	}
	a, ok := l.accounts[e.Account]
	if !ok {
		l.rejected["no account"]++
		return
	}
	if !a.Open {
		l.rejected["closed"]++
		return
	}
	switch e.Kind {
	case "deposit":
		a.Balance += e.Amount
	case "withdraw":
		if a.Balance < e.Amount {
			l.rejected["overdraft"]++
			return
		}
		a.Balance -= e.Amount
	case "transfer":
		b, ok := l.accounts[e.To]
		if !ok {
			l.rejected["no payee"]++
			return
		}
		if !b.Open || e.To == e.Account {
			l.rejected["bad payee"]++
			return
		}
		if a.Balance < e.Amount {
			l.rejected["overdraft"]++
			return
		}
		a.Balance -= e.Amount
		b.Balance += e.Amount
		b.Moves++
	case "close":
		if a.Balance != 0 {
			l.rejected["close with money"]++
			return
		}
		a.Open = false
	}
	a.Moves++
}

func (l *Ledger) snapshot(seq int) Snapshot {
	s := Snapshot{Seq: seq, Accounts: []Account{}}
	for _, n := range l.order {
		s.Accounts = append(s.Accounts, *l.accounts[n])
	}
	return s
}

func restore(s Snapshot) *Ledger {
	l := newLedger()
	for _, a := range s.Accounts {
		c := a
		l.accounts[a.Name] = &c
		l.order = append(l.order, a.Name)
	}
	return l
}

func toText(v any) string {
	b, err := json.Marshal(v)
	if err != nil {
		panic(err)
	}
	return string(b)
}

func generate(n int) string {
	kinds := []string{"deposit", "deposit", "withdraw", "transfer", "transfer", "withdraw", "close", "open"}
	seed := 42
	lines := []string{}
	opened := 0
	for seq := 0; seq < n; seq++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 256
		kind := kinds[r%len(kinds)]
		if seq < 300 || (kind == "open" && opened < 2000) {
			kind = "open"
		}
		acct := fmt.Sprintf("acct-%d", (r/8)%(opened+50))
		if kind == "open" {
			acct = fmt.Sprintf("acct-%d", opened)
			opened++
		}
		amount := 1 + (r/64)%3000
		if kind == "deposit" {
			amount = 100 + (r/64)%5000
		}
		to := ""
		if kind == "transfer" {
			to = fmt.Sprintf("acct-%d", (r/1000)%(opened+20))
		}
		lines = append(lines, toText(Event{seq, kind, acct, amount, to}))
	}
	return strings.Join(lines, "\n")
}

func stateText(l *Ledger) string {
	return toText(l.snapshot(0))
}

func main() {
	total := 150000
	every := 15000
	text := generate(total)
	fmt.Printf("log: %d characters\n", len(text))
	events := []Event{}
	for _, line := range strings.Split(text, "\n") {
		var e Event
		if err := json.Unmarshal([]byte(line), &e); err != nil {
			panic(err)
		}
		events = append(events, e)
	}
	kinds := map[string]int{}
	kindOrder := []string{}
	for _, e := range events {
		if _, ok := kinds[e.Kind]; !ok {
			kindOrder = append(kindOrder, e.Kind)
		}
		kinds[e.Kind]++
	}
	for _, k := range kindOrder {
		fmt.Printf("  %s: %d\n", k, kinds[k])
	}
	ledger := newLedger()
	snaps := []string{}
	for _, e := range events {
		if e.Seq%every == 0 && e.Seq > 0 {
			snaps = append(snaps, toText(ledger.snapshot(e.Seq)))
		}
		ledger.apply(e)
	}
	full := stateText(ledger)
	reasons := []string{}
	for why := range ledger.rejected {
		reasons = append(reasons, why)
	}
	sort.Strings(reasons)
	for _, why := range reasons {
		fmt.Printf("rejected %s: %d\n", why, ledger.rejected[why])
	}
	rich := ledger.snapshot(0).Accounts
	sort.SliceStable(rich, func(i, j int) bool {
		if rich[i].Balance != rich[j].Balance {
			return rich[i].Balance > rich[j].Balance
		}
		return rich[i].Name < rich[j].Name
	})
	for _, a := range rich[:5] {
		fmt.Printf("%s %d after %d moves\n", a.Name, a.Balance, a.Moves)
	}
	money := 0
	for _, a := range rich {
		money += a.Balance
	}
	fmt.Printf("%d accounts hold %d\n", len(ledger.accounts), money)
	agree := 0
	for _, s := range snaps {
		var snap Snapshot
		if err := json.Unmarshal([]byte(s), &snap); err != nil {
			panic(err)
		}
		l := restore(snap)
		for _, e := range events[snap.Seq:] {
			l.apply(e)
		}
		if stateText(l) == full {
			agree++
		}
		fmt.Printf("snapshot at %d: %d characters, %d accounts\n", snap.Seq, len(s), len(snap.Accounts))
	}
	fmt.Printf("%d of %d snapshots replay to the same state\n", agree, len(snaps))
}
