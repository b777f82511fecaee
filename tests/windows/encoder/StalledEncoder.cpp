// A stand-in for ffmpeg in the Wine test of the recorder's Ctrl-C: it answers
// the recorder's question about encoders, then says so in its output (the
// recorder's log) and waits for ever without reading a frame, as a hung
// encoder does. Only the recorder can end it.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-encoders") == 0) return 0;
    }
    std::printf("stalled\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
