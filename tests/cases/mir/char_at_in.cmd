mir ../run/text/char_steps.zyl
