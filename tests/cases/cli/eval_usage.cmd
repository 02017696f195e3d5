eval 'use std.path'
