namespace tavrel { int placeholder() { return 0; } }
