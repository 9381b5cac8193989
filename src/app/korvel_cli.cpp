#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("Χρήση: korvel-cli ΕΝΤΟΛΗ ...\n", stderr);
        return 2;
    }
    std::fprintf(stderr, "Άγνωστη εντολή: %s\n", argv[1]);
    return 2;
}
