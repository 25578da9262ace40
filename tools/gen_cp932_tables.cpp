// Placeholder generator: writes an empty translation unit until the table
// generator lands.
#include <cstdio>
int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f)
        return 1;
    std::fputs("// generated\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
