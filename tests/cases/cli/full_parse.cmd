parse ../tokens/two_spaces.zyl
