check-errors src/errs.zyl src/lib.zyl
