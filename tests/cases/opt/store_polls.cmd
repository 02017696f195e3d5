mir --passes pollstores store_polls.mir
