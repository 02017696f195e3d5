diagnose ../tokens/two_spaces.zyl
