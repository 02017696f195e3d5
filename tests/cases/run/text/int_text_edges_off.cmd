run int_text_edges.zyl
