tokens ../tokens/empty.zyl
