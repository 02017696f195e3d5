new Demo
