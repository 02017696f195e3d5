#pragma once
// The queues of generated functions: each generator drains its own queue of
// names asked for on first use (text, copy, equality and ordering, drop,
// dispatch, unit variants, step-counted and unchecked copies).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/omap.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::mir {

// A unit variant of an enum: the enum key and the variant's tag.
struct VariantRef {
    std::string en;
    int64_t k = -1;
};

// The suffix of a step-counted copy: a user's name never holds "#", so a
// function of the program can't be taken for a copy.
inline const char* const CT_SUFFIX = "#ct";

// The "#ct" copies asked for, and the slots of the step count, its limit
// and the name of the constant being computed.
struct CtSteps {
    std::vector<std::string> list;
    size_t made = 0;  // copies of list[0 .. made) are lowered
    OrderedSet asked;
    int64_t steps = -1;
    int64_t limit = -1;
    int64_t name = -1;
};

// Calls gen once for every queued name not generated yet, including the
// names that gen itself queues, in queue order. The queue is walked by
// place, so the names gen queues are reached in the same walk: a chain of
// N types, each queueing the next, takes one walk, not N walks of the queue.
template <class Gen>
void drain(const OrderedMap<std::string, Ty>& queue, OrderedSet& done, Gen gen) {
    for (size_t k = 0; k < queue.size(); ++k) {
        // Copies: the names gen queues can move the queue's storage.
        std::string name = queue.entries()[k].first;
        if (done.has(name)) continue;
        done.add(name);
        Ty t = queue.entries()[k].second;
        gen(name, t);
    }
}

struct Queues {
    // Why a type has no text ("" when it has one), by type name: every
    // generated text function asks of its fields, and a walk for each made
    // a chain of N records N^2 steps. Kept only for walks that met no `any`
    // type, whose implementations later rounds may add to.
    OrderedMap<std::string, std::string> text_gaps;
    // Generated "text." functions: the struct and enum keys queued, how many
    // of them are generated, and those whose text is being built.
    std::vector<std::string> text_queue;
    size_t text_next = 0;
    OrderedSet texts_busy;
    OrderedMap<std::string, Ty> ref_texts;  // "text.ref." functions to generate: their parameter type
    // Generated "copy." functions: queued by name on first use.
    OrderedMap<std::string, Ty> copy_tys;
    OrderedSet copies_done;
    // Generated equality and ordering functions.
    OrderedMap<std::string, Ty> eq_tys;
    OrderedSet eqs_done;
    // Generated "jsontext." writers of derived JSON text, by name.
    OrderedMap<std::string, Ty> json_text_tys;
    OrderedSet json_texts_done;
    // The file, path and declaration of the prelude's `Json.to_text`, where
    // the writer of the whole tree it calls reports its traps.
    int64_t json_tree_file = -1;
    std::string json_tree_path;
    ast::Pos json_tree_pos{1, 1};
    OrderedMap<std::string, Ty> drop_tys;
    OrderedSet drops_done;
    // Trait dispatch functions (key to trait key and method) and how many
    // are made.
    OrderedMap<std::string, std::pair<std::string, std::string>> dispatch_fns;
    size_t dispatch_next = 0;
    // Calls through `any` values: dispatch key to (trait, method), and each
    // trait's implementing types by the tag an `any` value carries.
    OrderedMap<std::string, std::pair<std::string, std::string>> any_dispatch;
    OrderedMap<std::string, std::vector<std::string>> any_impls;
    // Unit variants that need a shared object, and how many are made.
    std::vector<VariantRef> singletons;
    int64_t singletons_done = 0;
    // Variants whose fields are all constant scalars or string literals
    // (`Json.Bool(true)`), one shared object each: the global's name, the
    // variant, the words of its fields (a literal's index among the strings
    // where texts[j] is set); and how many are made.
    struct ConstVariant {
        std::string name;
        VariantRef v;
        std::vector<int64_t> words;
        std::vector<bool> texts;
    };
    std::vector<ConstVariant> const_variants;
    int64_t const_variants_done = 0;
    CtSteps ctsteps;
    // Functions whose copies taking one parameter as their own are asked for
    // (own/move.cpp give_param): the keys, in order, and how many are lowered.
    std::vector<std::string> give_list;
    size_t give_made = 0;
    OrderedSet give_set;
    // Functions whose copies without contract checks are asked for.
    std::vector<std::string> unchecked_list;
    size_t unchecked_made = 0;  // copies of unchecked_list[0 .. made) are lowered
    OrderedSet unchecked_set;
    // Methods a `with` block on the storage calls on it, lowered again with
    // their stores logged to a mutex they take last (withcalls): the keys,
    // in order, and how many are lowered.
    std::vector<std::string> with_call_list;
    size_t with_call_made = 0;
    OrderedSet with_call_set;
    // The next function lowered is such a copy, and the reads it copies.
    bool with_call_next = false;
    // That copy is for calls through a path (withpathcalls): no field of
    // `self` was logged as the block began.
    bool with_call_path = false;
    std::vector<const ast::Expr*> with_call_copies;
    std::vector<const ast::Expr*> with_call_walks;
};

}  // namespace zyl::mir
