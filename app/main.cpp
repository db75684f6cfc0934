// Entry point of the program. The painting window, playback and render mode arrive with the
// subsystems that provide them; until then the program says so instead of pretending.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argv;
    std::printf("Kestrova 5.5: the image core is being built; there is no window and no render mode yet.\n");
    if (argc > 1)
        std::printf("Arguments were given but nothing can act on them yet.\n");
    return 0;
}
