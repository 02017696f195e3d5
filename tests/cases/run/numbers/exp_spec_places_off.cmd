run exp_spec_places.zyl
