package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
)

type Policy interface {
	Fee(amount int) int
	Overdraft() int
	InterestBP() int
	Label() string
}

type Checking struct{ monthly int }
type Savings struct{ rateBP int }
type Business struct{ perTx, limit int }

func (c Checking) Fee(amount int) int {
	if amount > 100000 {
		return 25
	}
	return 0
}
func (c Checking) Overdraft() int  { return 50000 }
func (c Checking) InterestBP() int { return 0 }
func (c Checking) Label() string   { return "checking" }

func (s Savings) Fee(amount int) int { return amount / 200 }
func (s Savings) Overdraft() int     { return 0 }
func (s Savings) InterestBP() int    { return s.rateBP }
func (s Savings) Label() string      { return "savings" }

func (b Business) Fee(amount int) int { return b.perTx + amount/1000 }
func (b Business) Overdraft() int     { return b.limit }
func (b Business) InterestBP() int    { return 5 }
func (b Business) Label() string      { return "business" }

type Account struct {
	id      int
	owner   string
	balance int
	policy  Policy
	txs     int
}

type TxKind int

const (
	Deposit TxKind = iota
	Withdraw
	Transfer
	Interest
	Close
)

type Tx struct {
	kind             TxKind
	from, to, amount int
}

type Outcome struct {
	ok     bool
	fee    int
	reason string
}

var seed = 31

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func makePolicy(r int) Policy {
	if r < 6 {
		return Checking{500}
	}
	if r < 9 {
		return Savings{10 + r}
	}
	return Business{15, 500000}
}

func take(a *Account, amount int) Outcome {
	fee := a.policy.Fee(amount)
	if a.balance-amount-fee < -a.policy.Overdraft() {
		return Outcome{reason: "insufficient funds"}
	}
	a.balance -= amount + fee
	a.txs++
	return Outcome{ok: true, fee: fee}
}

func apply(accts []Account, closed map[int]bool, tx Tx) Outcome {
	switch tx.kind {
	case Deposit:
		if closed[tx.to] {
			return Outcome{reason: "account closed"}
		}
		accts[tx.to].balance += tx.amount
		accts[tx.to].txs++
		return Outcome{ok: true}
	case Withdraw:
		if closed[tx.from] {
			return Outcome{reason: "account closed"}
		}
		return take(&accts[tx.from], tx.amount)
	case Transfer:
		if tx.from == tx.to {
			return Outcome{reason: "same account"}
		}
		if closed[tx.from] || closed[tx.to] {
			return Outcome{reason: "account closed"}
		}
		out := take(&accts[tx.from], tx.amount)
		if out.ok {
			accts[tx.to].balance += tx.amount
			accts[tx.to].txs++
		}
		return out
	case Interest:
		paid := 0
		for k := range accts {
			if accts[k].balance > 0 && !closed[k] {
				pay := accts[k].balance * accts[k].policy.InterestBP() / 10000
				accts[k].balance += pay
				paid += pay
			}
		}
		return Outcome{ok: true, fee: -paid}
	default:
		if accts[tx.from].balance < 0 {
			return Outcome{reason: "negative balance"}
		}
		closed[tx.from] = true
		return Outcome{ok: true}
	}
}

func sortedKeys(m map[string]int) []string {
	var ks []string
	for k := range m {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	return ks
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	names := []string{"Ada", "Brian", "Chen", "Dana", "Emil", "Fatima", "Goran", "Hana"}
	var accts []Account
	for k := 0; k < 2000; k++ {
		r := rnd() % 10
		p := makePolicy(r)
		accts = append(accts, Account{id: k, owner: fmt.Sprintf("%s #%d", names[k%len(names)], k), balance: rnd() % 100000, policy: p})
	}
	closed := map[int]bool{}
	rejected := map[string]int{}
	kinds := map[string]int{}
	fees, interest := 0, 0
	for step := 0; step < 1500000; step++ {
		r := rnd() % 100
		a := rnd() % len(accts)
		b := rnd() % len(accts)
		amount := rnd()%80000 + 1
		var tx Tx
		if step%50000 == 49999 {
			tx = Tx{kind: Interest}
		} else if r < 40 {
			tx = Tx{kind: Deposit, to: a, amount: amount}
		} else if r < 75 {
			tx = Tx{kind: Withdraw, from: a, amount: amount}
		} else if r < 99 {
			tx = Tx{kind: Transfer, from: a, to: b, amount: amount}
		} else if r == 99 && rnd()%50 == 0 {
			tx = Tx{kind: Close, from: a}
		} else {
			tx = Tx{kind: Deposit, to: b, amount: amount}
		}
		kinds[[]string{"deposit", "withdraw", "transfer", "interest", "close"}[tx.kind]]++
		out := apply(accts, closed, tx)
		if out.ok {
			if out.fee >= 0 {
				fees += out.fee
			} else {
				interest -= out.fee
			}
		} else {
			rejected[out.reason]++
		}
	}
	total := 0
	byLabel := map[string]int{}
	for _, a := range accts {
		total += a.balance
		byLabel[a.policy.Label()] += a.balance
	}
	for _, k := range sortedKeys(kinds) {
		fmt.Fprintf(w, "%-9s %8d\n", k, kinds[k])
	}
	for _, k := range sortedKeys(rejected) {
		fmt.Fprintf(w, "rejected: %-20s %7d\n", k, rejected[k])
	}
	for _, l := range sortedKeys(byLabel) {
		fmt.Fprintf(w, "%-9s %12d.%02d\n", l, byLabel[l]/100, byLabel[l]%100)
	}
	order := make([]int, len(accts))
	for k := range order {
		order[k] = k
	}
	sort.SliceStable(order, func(i, j int) bool {
		a, b := accts[order[i]], accts[order[j]]
		if a.balance != b.balance {
			return a.balance > b.balance
		}
		return order[i] < order[j]
	})
	for _, k := range order[:5] {
		a := accts[k]
		fmt.Fprintf(w, "%-12s %-9s %12d %5d\n", a.owner, a.policy.Label(), a.balance, a.txs)
	}
	fmt.Fprintf(w, "%d closed, fees %d, interest %d, total %d\n", len(closed), fees, interest, total)
}
