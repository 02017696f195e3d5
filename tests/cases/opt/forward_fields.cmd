mir --passes forward forward_fields.mir
