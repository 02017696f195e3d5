// Marks broken_launcher as a checkout; its launcher `zyl` is not executable.
