run bare_spans.zyl
