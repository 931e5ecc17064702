// placeholder: replace with the real entry point.
int main() { return 0; }
