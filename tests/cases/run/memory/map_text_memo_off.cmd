run map_text_memo.zyl
