/*
 * Holds two fixed lists of strings, one of dotted rule names and one of short module-like names,
 * each behind a function that returns a const reference. Each list is a function-local static: it
 * is built on the first call and the same object is handed out on later calls. Callers share that
 * object and can keep the reference for as long as the program runs, until static objects are
 * destroyed at exit.
 */
#include "check/tables_driver.hpp"

namespace zyl::check {

// Each entry is a rule's family, topic and number joined by dots, apart from
// `bootstrap.unsupported`, which has no number. The entries are only roughly in order:
// `err.type.3` stands before `err.else.1`, and `expr.bind.14` before `expr.bind.4`. A lookup
// therefore has to scan the list or copy it into a set; a binary search could miss entries that
// are there.
const std::vector<std::string>& COVERED_RULES() {
    static const std::vector<std::string> t{
        "bootstrap.unsupported", "conc.atomic.3", "conc.atomic.7", "conc.par.12", "conc.par.5", "conc.select.1",
        "conc.share.1", "conc.share.4", "conc.share.6", "conc.task.1", "conc.task.10", "conc.task.5",
        "conc.task.8", "contract.decl.2", "contract.decl.3", "contract.ens.2", "contract.ens.3", "ct.const.2",
        "ct.const.3", "ct.const.4", "eff.cap.6", "eff.cap.7", "eff.pure.1", "eff.use.1", "err.ctx.2",
        "err.decl.2", "err.decl.3", "err.type.3", "err.else.1", "err.else.2", "err.else.3", "err.else.4",
        "err.match.1", "err.match.2", "err.match.3", "err.prop.1", "err.prop.2", "err.prop.3", "err.prop.4",
        "err.ret.1", "err.ret.2", "err.ret.3", "err.use.1", "err.use.2", "expr.bind.1", "expr.bind.3",
        "expr.bind.14", "expr.bind.15", "expr.bind.4", "expr.bind.5", "expr.bind.6", "expr.block.2",
        "expr.call.1", "expr.call.2", "expr.call.3", "expr.call.4", "expr.cmp.1", "expr.cmp.3", "expr.comp.3",
        "expr.hole.1", "expr.if.2", "expr.if.4", "expr.if.5", "expr.if.6", "expr.iter.1", "expr.key.1",
        "expr.key.3", "expr.loop.3", "expr.loop.4", "expr.loop.5", "expr.loop.6", "expr.match.12", "expr.match.2",
        "expr.match.3", "expr.match.4", "expr.match.5", "expr.match.6", "expr.match.7", "expr.match.8",
        "expr.name.1", "expr.op.3", "expr.yield.1", "expr.yield.2", "expr.yield.3", "expr.yield.4", "ffi.call.1",
        "ffi.decl.3", "ffi.export.2", "gen.bound.1", "gen.bound.3", "gen.const.2", "gen.decl.1", "gen.decl.2",
        "gen.infer.1", "gen.infer.2", "gen.method.2", "gram.attr.4", "gram.attr.5", "gram.generic.1",
        "json.derive.1", "json.derive.2", "lex.str.2", "mod.const.2", "mod.const.3", "mod.main.1", "mod.main.3",
        "mod.unit.1", "mod.vis.1", "own.defer.3", "own.excl.2", "own.excl.5", "own.move.2", "own.move.3",
        "own.move.4", "own.move.6", "own.param.1", "own.param.2", "own.ref.5", "own.uniq.1", "own.uniq.10",
        "own.uniq.2", "own.ref.2", "own.uniq.5", "own.uniq.6", "own.uniq.8", "std.io.3", "std.net.9",
        "std.random.4", "std.tensor.1", "std.tensor.10", "std.tensor.11", "std.tensor.13", "std.tensor.15",
        "std.tensor.16", "std.tensor.18", "std.tensor.19", "std.tensor.3", "std.tensor.8", "std.ui.17",
        "std.ui.2", "std.use.1", "std.use.2", "std.use.3", "std.use.4", "test.assert.2", "test.assert.3",
        "test.attr.1", "test.attr.2", "test.attr.3", "test.fixture.1", "test.fixture.2", "test.fixture.3",
        "test.prop.2", "trait.any.1", "trait.any.2", "trait.any.4", "trait.assoc.2", "trait.auto.4",
        "trait.auto.5", "trait.derive.1", "trait.hash.1", "trait.hash.2", "trait.impl.1", "trait.impl.3",
        "trait.impl.4", "trait.impl.5", "trait.impl.6", "trait.method.1", "trait.method.3", "trait.method.4",
        "trait.method.5", "trait.op.1", "trait.op.2", "trait.op.3", "trait.res.1", "trait.self.1", "trait.std.2",
        "trait.super.1", "trait.super.2", "type.bool.1", "type.bytes.13", "type.bytes.2", "type.bytes.3",
        "type.coll.13", "type.coll.21", "type.coll.2", "type.coll.3", "type.coll.4", "type.coll.8", "type.distinct.2",
        "type.distinct.3", "type.distinct.4", "type.distinct.6", "type.enum.3", "type.enum.5", "type.enum.6",
        "type.enum.7", "type.fn.2", "type.fn.4", "type.fn.5", "type.fn.9", "type.map.1", "type.map.2",
        "type.map.3", "type.map.5", "type.never.1", "type.never.3", "type.num.13", "type.num.14", "type.opt.3",
        "type.opt.4", "type.opt.9", "type.str.11", "type.str.2", "type.struct.4", "type.struct.5", "type.struct.6",
        "type.struct.7", "type.struct.8", "unsafe.block.2", "unsafe.block.3", "unsafe.hw.1", "unsafe.op.1",
        "unsafe.ptr.1", "unsafe.ptr.3",
    };
    // Returning the static by reference avoids copying a few hundred strings on each call, and the
    // const keeps a caller from changing what the next one sees.
    return t;
}

// These four names are in alphabetical order. They are compared as plain text by whoever reads
// them, so an entry has to match the spelling used elsewhere exactly, including its case.
const std::vector<std::string>& NONDETERMINISTIC() {
    static const std::vector<std::string> t{"clock", "net", "proc", "random"};
    return t;
}

}  // namespace zyl::check
