mir body_refusals.zyl
