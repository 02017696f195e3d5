doctor --print-root --bogus
