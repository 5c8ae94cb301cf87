// An empty C++ program: the floor for the converter's start-up.
int main() {
    return 0;
}
