// Writes the greeting's facts for the web pages (greeting/PageFacts.hpp):
// greeting_facts OUTPUT. The web build puts the script beside make.html and
// the show's page.
#include <cstdio>
#include <fstream>
#include <string>

#include "greeting/PageFacts.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: greeting_facts OUTPUT\n");
        return 2;
    }
    const std::string script = PageFactsScript();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(script.data(), static_cast<std::streamsize>(script.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "greeting_facts: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
