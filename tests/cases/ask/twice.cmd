ask src/two.zyl who writes total
