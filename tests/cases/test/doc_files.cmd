run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" doc_files
