// Process entry. Start-up and game main are wired in as they are built.
int main() { return 0; }
