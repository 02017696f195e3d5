run json_tree_text.zyl
