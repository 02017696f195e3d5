new _x
