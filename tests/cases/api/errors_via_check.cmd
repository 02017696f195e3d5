check --errors src/errs.zyl
