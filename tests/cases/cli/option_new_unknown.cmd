new --bad pkg
