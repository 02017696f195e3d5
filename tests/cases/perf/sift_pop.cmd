perf --explain Heap.pop sift.zyl
