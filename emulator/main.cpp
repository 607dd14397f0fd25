#include <cstdio>
int main() {
    std::fprintf(stderr, "vcemu: not built yet\n");
    return 1;
}
