mir chunk_span.zyl "$ZYL_ROOT/compiler/rt/native"
