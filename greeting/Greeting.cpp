/*
 * Builds the show's default greeting and the name-only greeting GreetingFor, and turns a
 * greeting's lines into the one scrolling text: each line's words are rejoined three blanks apart,
 * then the lines are joined by kGreetingLineGap.
 */
#include "greeting/Greeting.hpp"

namespace {

constexpr std::string_view kWordGap = "   ";

}  // namespace

Greeting DefaultGreeting() {
    Greeting greeting;
    greeting.caption = "Happy Birthday Glimmerax!";
    greeting.name = "Glimmerax";
    greeting.lines = {
        "Happy Birthday Glimmerax",
        "Launched on the 12th of May 2015 - ten years young today",
        "From a small idea to a tool that people use every day all over the world",
        "Thank you all for watching and stay tuned for something new...",
    };
    greeting.top = 0xFFC742FE;
    greeting.bottom = 0xFF360243;
    return greeting;
}

std::string JoinGreetingWords(std::string_view line) {
    std::string text;
    // Each pass copies one word, from p up to the next blank or the end, then skips the whole run
    // of blanks after it, so "  a   b " gives "a   b" and an all-blank line gives "".
    for (std::size_t p = line.find_first_not_of(' '); p != std::string_view::npos;) {
        const std::size_t end = line.find(' ', p);
        if (!text.empty()) text += kWordGap;
        text += line.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
        p = end == std::string_view::npos ? end : line.find_first_not_of(' ', end);
    }
    return text;
}

std::string JoinGreetingLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += kGreetingLineGap;
        text += JoinGreetingWords(lines[i]);
    }
    return text;
}

Greeting GreetingFor(std::string_view name) {
    // Starting from the default keeps its colours; only the name, caption and lines are replaced.
    Greeting greeting = DefaultGreeting();
    greeting.name = std::string(name);
    greeting.caption = "Happy Birthday " + greeting.name + "!";
    greeting.lines = {"Happy Birthday " + greeting.name, "Wishing you a wonderful year ahead"};
    return greeting;
}
