// The web page's greeting renderer: a program of its own, which the page
// fetches only for an address that carries a greeting, and calls with the
// address's fragment once it has written media.asdb and the slices of faces
// into the program's file system (web/page.js). It answers in one text:
// the status, the message, then each slice it wants, a line each.
#include <string>

#include "greeting/LinkRenderer.hpp"

extern "C" const char* qv_render_link(const char* fragment) {
    static std::string answer;
    const LinkRendering rendering = RenderGreetingLink(fragment, "/");
    answer = std::to_string(rendering.status) + "\n" + rendering.message + "\n";
    for (const std::string& name : rendering.wanted) answer += name + "\n";
    return answer.c_str();
}
