run frozen_lend_escapes.zyl
