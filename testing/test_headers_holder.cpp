// The program that compiles the headers test programs share (pellanor_gtest_headers); never run.
int main() { return 0; }
