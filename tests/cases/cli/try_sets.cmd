try try_input/calc.zyl --set try_input/B.edit --set try_input/C.edit --set try_input/D.edit --set try_input/A.edit
