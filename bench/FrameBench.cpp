// Does nothing: the program starts and returns 0 at once.
int main() {}
