// The contract prover the driver hands the lowering. A file of its own, so
// that setting it brings in nothing else of the lowering.
#include "mir/lower/core/lower.hpp"

namespace zyl::mir {

namespace {

ContractProver& slot() {
    static ContractProver p;
    return p;
}

}  // namespace

void set_contract_prover(ContractProver prover) { slot() = std::move(prover); }

const ContractProver& contract_prover() { return slot(); }

}  // namespace zyl::mir
