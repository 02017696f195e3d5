#include "syntax/lex/token.hpp"

#include "host/fail.hpp"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace zyl::syntax {

namespace {

// Set while parses run on several threads: the tables below then take a
// lock, and the texts' lists, which a reader may hold the old address of,
// grow into new storage without freeing the old.
std::atomic<int> shared_users{0};
std::mutex shared_mu;

bool tables_shared() { return shared_users.load(std::memory_order_relaxed) > 0; }

struct SharedLock {
    std::unique_lock<std::mutex> lock;
    SharedLock() {
        if (tables_shared()) lock = std::unique_lock<std::mutex>(shared_mu);
    }
};

// Text 0, ready before any code runs: tokens made by static initializers
// read it before the table exists.
constinit const std::string EMPTY{};
constinit const std::string* const FIRST[1] = {&EMPTY};
constinit const uint64_t FIRST_WORD[1] = {0};

// The one copy of each text, numbered in order of first sight: an
// open-addressed table of numbers over a store whose elements never move.
// Never emptied: tokens of every file read point into it, and the distinct
// texts of a program are few.
class InternTable {
public:
    InternTable() {
        by_number_.push_back(&EMPTY);
        words_.push_back(0);
    }
    const std::string* const* texts() const { return by_number_.data(); }
    const uint64_t* words() const { return words_.data(); }
    uint32_t find_or_add(std::string_view s) {
        uint64_t h = hash(s);
        uint32_t check = static_cast<uint32_t>(h >> 32);
        uint64_t word = TokText::word_of(s.data(), s.size());
        size_t mask = mask_;
        for (size_t k = h & mask;; k = (k + 1) & mask) {
            Slot& slot = slots_[k];
            if (slot.n == 0) return add(slot, word, check, s);
            // A word holds the whole of a text of seven bytes or fewer, and
            // most names are that short: no load past the slot.
            if (slot.word == word && slot.check == check && (s.size() <= 7 || same(*by_number_[slot.n], s)))
                return slot.n;
        }
    }

private:
    // Names are short: a few loads instead of a call to memcmp.
    static bool same(const std::string& t, std::string_view s) {
        size_t n = s.size();
        if (t.size() != n) return false;
        const char* a = t.data();
        const char* b = s.data();
        if (n > 16) return std::memcmp(a, b, n) == 0;
        if (n >= 8) return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
        if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
        for (size_t k = 0; k < n; ++k)
            if (a[k] != b[k]) return false;
        return true;
    }
    static uint64_t load8(const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static uint32_t load4(const char* p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    // Eight bytes at a time, and the last few in two overlapping loads:
    // every name the lexer reads passes here.
    static uint64_t hash(std::string_view s) {
        constexpr uint64_t K = 0xff51afd7ed558ccdull;
        const char* p = s.data();
        size_t n = s.size();
        uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * K;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        if (n >= 4) {
            uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            w = (uint64_t(a) << 32) | b;
        } else if (n > 0) {
            w = uint64_t(static_cast<unsigned char>(p[0])) << 16 |
                uint64_t(static_cast<unsigned char>(p[n >> 1])) << 8 | static_cast<unsigned char>(p[n - 1]);
        }
        h = (h ^ w) * K;
        return h ^ (h >> 29);
    }
    // The length and first bytes of the text beside its number and the
    // upper half of its hash, in sixteen bytes: a large program's table is
    // larger than the caches, and a name found in its slot alone costs one
    // step to memory where one through a pointer costs two.
    struct Slot {
        uint64_t word = 0;
        uint32_t n = 0;  // 0: free
        uint32_t check = 0;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(size_t(1) << 12);
    size_t mask_ = slots_.size() - 1;
    size_t used_ = 0;
    std::deque<std::string> store_;
    std::vector<const std::string*> by_number_;
    std::vector<uint64_t> words_;

    // A text first seen, in the free slot its search ended at; apart, so
    // that the search of the texts already there keeps a small frame.
    [[gnu::noinline]] uint32_t add(Slot& slot, uint64_t word, uint32_t check, std::string_view s) {
        if (tables_shared() && by_number_.size() == by_number_.capacity()) keep_old_lists();
        uint32_t n = static_cast<uint32_t>(by_number_.size());
        by_number_.push_back(&store_.emplace_back(s));
        words_.push_back(word);
        slot = Slot{word, n, check};
        if (++used_ * 2 > slots_.size()) grow();
        return n;
    }
    // Another thread may read through the lists' old storage: it is kept.
    void keep_old_lists() {
        std::vector<const std::string*> texts;
        texts.reserve(by_number_.size() * 2);
        texts.assign(by_number_.begin(), by_number_.end());
        std::vector<uint64_t> words;
        words.reserve(words_.size() * 2);
        words.assign(words_.begin(), words_.end());
        old_texts_.push_back(std::move(by_number_));
        old_words_.push_back(std::move(words_));
        by_number_ = std::move(texts);
        words_ = std::move(words);
    }
    std::deque<std::vector<const std::string*>> old_texts_;
    std::deque<std::vector<uint64_t>> old_words_;
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        size_t mask = slots_.size() - 1;
        mask_ = mask;
        // The lower half of the hash, which places a slot, is found again.
        for (const Slot& s : old) {
            if (s.n == 0) continue;
            size_t k = hash(*by_number_[s.n]) & mask;
            while (slots_[k].n != 0) k = (k + 1) & mask;
            slots_[k] = s;
        }
    }
};

InternTable& table() {
    static InternTable t;
    return t;
}

}  // namespace

constinit const std::string* const* TokText::texts_ = FIRST;
constinit const uint64_t* TokText::words_ = FIRST_WORD;

uint32_t TokText::intern(std::string_view s) {
    if (s.empty()) return 0;
    SharedLock lock;
    InternTable& t = table();
    uint32_t n = t.find_or_add(s);
    // Written only when the lists moved: other threads of a shared parse
    // read these words as they go.
    if (texts_ != t.texts()) texts_ = t.texts();
    if (words_ != t.words()) words_ = t.words();
    return n;
}

namespace {

// The side tables of tokens whose value doesn't fit their word. Never
// destroyed, like the texts: tokens in static tables may outlive any
// ordering of destructors at exit.
struct ValueTable {
    // Integers of 2^30 and above and floats (as their bits), in order of
    // lexing; append-only, as copies of a token share its entry.
    std::vector<int64_t> values;
    // The parts of each Interp token, owned by it; entry 0 stands for none.
    // The vectors are out of line so that a reference to one survives the
    // making of other tokens.
    std::vector<std::vector<Part>*> parts{nullptr};
    std::vector<uint32_t> free_parts;
};

ValueTable& values() {
    static ValueTable* t = new ValueTable;
    return *t;
}

constexpr uint32_t NUMBER_MASK = (uint32_t(1) << 30) - 1;

uint32_t add_parts(std::vector<Part>* ps) {
    ValueTable& t = values();
    if (!t.free_parts.empty()) {
        uint32_t n = t.free_parts.back();
        t.free_parts.pop_back();
        t.parts[n] = ps;
        return n;
    }
    if (t.parts.size() > NUMBER_MASK) fail_main("internal error: too many interpolated strings for the token table");
    t.parts.push_back(ps);
    return static_cast<uint32_t>(t.parts.size() - 1);
}

}  // namespace

uint32_t Tok::add_value(int64_t v) {
    SharedLock lock;
    ValueTable& t = values();
    if (t.values.size() > NUMBER_MASK) fail_main("internal error: too many large literals for the token table");
    t.values.push_back(v);
    return static_cast<uint32_t>(t.values.size() - 1);
}

int64_t Tok::value_at(uint32_t n) {
    SharedLock lock;
    return values().values[n];
}

double Tok::f() const {
    int64_t bits = small_or_big();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

Tok Tok::floating(double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Tok k;
    k.tag = TokTag::Float;
    k.text.n_ = TokText::VALUE | BIG | add_value(bits);
    return k;
}

// The entry of an Interp token's parts; 0 (none) for a word that holds none.
uint32_t Tok::parts_number() const { return text.n_ & TokText::VALUE ? text.n_ & NUMBER_MASK : 0; }

// The copy and the delete of parts run outside the lock: their tokens'
// own parts take it in turn.
void Tok::copy_parts() {
    uint32_t n = parts_number();
    std::vector<Part>* from = nullptr;
    {
        SharedLock lock;
        from = values().parts[n];
    }
    std::vector<Part>* copy = from ? new std::vector<Part>(*from) : nullptr;
    SharedLock lock;
    text.n_ = TokText::VALUE | (copy ? add_parts(copy) : 0);
}

void Tok::drop_parts() {
    uint32_t n = parts_number();
    if (n == 0) return;
    std::vector<Part>* gone = nullptr;
    {
        SharedLock lock;
        ValueTable& t = values();
        gone = t.parts[n];
        t.parts[n] = nullptr;
        t.free_parts.push_back(n);
    }
    text.n_ = TokText::VALUE;
    delete gone;
}

const std::vector<Part>& Tok::parts() const {
    static const std::vector<Part> none;
    if (tag != TokTag::Interp) return none;
    SharedLock lock;
    std::vector<Part>* ps = values().parts[parts_number()];
    return ps ? *ps : none;
}

std::vector<Part>* Tok::parts_mut() {
    if (tag != TokTag::Interp) return nullptr;
    SharedLock lock;
    return values().parts[parts_number()];
}

Tok Tok::interp(std::vector<Part> ps) {
    SharedLock lock;
    Tok k;
    k.tag = TokTag::Interp;
    k.text.n_ = TokText::VALUE | add_parts(new std::vector<Part>(std::move(ps)));
    return k;
}

SharedTokenTables::SharedTokenTables() { shared_users.fetch_add(1); }

SharedTokenTables::~SharedTokenTables() { shared_users.fetch_sub(1); }

}  // namespace zyl::syntax
