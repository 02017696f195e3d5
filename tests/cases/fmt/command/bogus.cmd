fmt --bogus a.zyl
