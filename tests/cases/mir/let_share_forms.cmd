mir let_share_forms.zyl
