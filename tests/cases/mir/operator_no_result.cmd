mir operator_no_result.zyl
