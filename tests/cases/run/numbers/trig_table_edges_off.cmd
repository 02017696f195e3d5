run trig_table_edges.zyl
