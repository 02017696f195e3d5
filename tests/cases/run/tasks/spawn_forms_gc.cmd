run spawn_forms.zyl
