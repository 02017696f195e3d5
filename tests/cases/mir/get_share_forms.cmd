mir get_share_forms.zyl
