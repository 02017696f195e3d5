mir --passes lenfwd lengths_known.mir
