#include <iostream>

int main() {
    std::cerr << "varnel-cli: not ready\n";
    return 1;
}
