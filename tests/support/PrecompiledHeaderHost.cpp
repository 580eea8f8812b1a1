// The program that the test programs' shared precompiled header is built
// for: it carries nothing but the compile flags they all have in common.
int main() { return 0; }
