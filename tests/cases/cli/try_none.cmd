try try_input/calc.zyl --set try_input/B.edit
