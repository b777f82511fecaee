// The installed programs' manual pages (packaging/*.1), and the option table of
// docs/greetings.md, against the programs themselves: every option a program's
// --help lists is on its page, and the page lists no option the program does
// not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "tests/support/CaseNames.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace {

using Options = std::set<std::string>;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; }

// The option words of a text: "--name" and "-x" where a word starts (after a
// blank, a bracket, a comma, a bar or a quote, Markdown's backquote too), so
// that hyphens inside words such as "frame-NNNNNN.png" or "quorvane-record"
// are no options.
Options OptionWords(std::string_view text) {
    Options options;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && std::string_view(" \t\n([,|\"`").find(text[i - 1]) == std::string_view::npos)) {
            continue;
        }
        const std::size_t nameStart = i + (i + 1 < text.size() && text[i + 1] == '-' ? 2 : 1);
        if (nameStart >= text.size() || std::isalpha(static_cast<unsigned char>(text[nameStart])) == 0) continue;
        std::size_t end = nameStart;
        while (end < text.size() && IsWordChar(text[end])) ++end;
        const bool longOption = nameStart == i + 2;
        // A single dash takes one letter only: "-h", not "-NNN" or "-record".
        if (longOption || end == nameStart + 1) options.insert(std::string(text.substr(i, end - i)));
        i = end - 1;
    }
    return options;
}

// A troff page as plain text: comment lines dropped, "\-" a hyphen, font changes
// (\fB, \fI, \fR, \fP, \f(XX, \f[...]) and the zero-width "\&" removed.
std::string PlainText(std::string_view page) {
    std::string plain;
    std::size_t lineStart = 0;
    while (lineStart < page.size()) {
        std::size_t lineEnd = page.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = page.size();
        const std::string_view line = page.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.starts_with(".\\\"") || line.starts_with("'\\\"")) continue;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 >= line.size()) {
                plain += line[i];
                continue;
            }
            const char escape = line[i + 1];
            if (escape == '-') {
                plain += '-';
                ++i;
            } else if (escape == '&') {
                ++i;
            } else if (escape == 'f' && i + 2 < line.size()) {
                if (line[i + 2] == '(') {
                    i += 4;
                } else if (line[i + 2] == '[') {
                    const std::size_t close = line.find(']', i + 3);
                    i = close == std::string_view::npos ? line.size() : close;
                } else {
                    i += 2;
                }
            } else {
                plain += line[i];
            }
        }
        plain += '\n';
    }
    return plain;
}

// The first column of the first Markdown table under `heading` (a line of its
// own), before the next heading.
std::string FirstColumn(std::string_view document, std::string_view heading) {
    std::string column;
    bool under = false;
    for (std::size_t start = 0; start < document.size();) {
        const std::size_t end = std::min(document.find('\n', start), document.size());
        const std::string_view line = document.substr(start, end - start);
        start = end + 1;
        if (!under) {
            under = line == heading;
        } else if (line.starts_with('#')) {
            break;
        } else if (line.starts_with('|')) {
            column += std::string(line.substr(1, line.find('|', 1) - 1)) + "\n";
        } else if (!column.empty()) {
            break;
        }
    }
    return column;
}

std::string Listed(const Options& options) {
    std::string text;
    for (const std::string& option : options) text += (text.empty() ? "" : " ") + option;
    return text;
}

TEST(ManPageParsing, FindsOptionsInEveryFormThePagesWriteThem) {
    const struct {
        const char* troff;
        const char* options;
    } cases[] = {
        {".B \\-\\-version", "--version"},
        {".BI \\-\\-seconds \" N\"", "--seconds"},
        {".BR \\-h \", \" \\-\\-help", "--help -h"},
        {"with \\fB\\-\\-ticks\\fR only", "--ticks"},
        {"\\f(CW\\-\\-logo\\fP or \\f[B]\\-\\-stars\\f[]", "--logo --stars"},
        {".RB [ \\-\\-check ]", "--check"},
        {".RB [\\-\\-archive", "--archive"},
        {"\\&\\-\\-restart tick", "--restart"},
        {".\\\" \\-\\-commented-out", ""},
        {"frame\\-NNNNNN.png in quorvane\\-record, xpview\\-001.png, \\-1 and \\-NNN", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Listed(OptionWords(PlainText(c.troff))), c.options) << c.troff;
    }
    EXPECT_EQ(Listed(OptionWords("  -h, --help     show this text\n  --seconds N (with --ticks)\n  file-name")),
              "--help --seconds --ticks -h");
}

TEST(OptionTableParsing, ReadsTheFirstColumnOfTheTableUnderItsHeadingOnly) {
    const std::string_view document =
        "## Options\n\nWith --before.\n\n| option | meaning |\n|---|---|\n| `--name NAME` | whom, not `--other` |\n"
        "| `-h`, `--help` | this |\n\nAfter --after.\n\n| `--later` | |\n";
    EXPECT_EQ(Listed(OptionWords(FirstColumn(document, "## Options"))), "--help --name -h");
    EXPECT_EQ(FirstColumn("## Options\n\nNone.\n\n## Next\n\n| `--next` |\n", "## Options"), "");
}

// Both ways: `listed` (what `where` describes) holds every option of the
// program's --help, and no other.
void ExpectOptionsOfHelp(const Options& help, const Options& listed, const std::string& where,
                         const std::string& program) {
    ASSERT_TRUE(help.contains("--help"));
    for (const std::string& option : help) {
        EXPECT_TRUE(listed.contains(option)) << where << " does not describe " << option;
    }
    for (const std::string& option : listed) {
        EXPECT_TRUE(help.contains(option))
            << where << " describes " << option << ", which " << program << " --help does not list";
    }
}

testsupport::ProgramRun Help(const char* program, const testsupport::ScratchFolder& folder) {
    return testsupport::RunProgram(testsupport::BuiltProgram(program), {"--help"}, folder.Path());
}

struct ManPageCase {
    const char* program;
    const char* page;  // of the source tree
    friend void PrintTo(const ManPageCase& c, std::ostream* out) { *out << c.program; }
};

class ManPage : public ::testing::TestWithParam<ManPageCase> {};

// The installed programs that have both a --help and a manual page. The show
// itself reads no command line.
INSTANTIATE_TEST_SUITE_P(InstalledPrograms, ManPage,
                         ::testing::Values(ManPageCase{"quorvane-record", "packaging/quorvane-record.1"},
                                           ManPageCase{"quorvane-greeting", "packaging/quorvane-greeting.1"},
                                           ManPageCase{"xpview", "packaging/xpview.1"}),
                         testsupport::NameFromPrinted());

TEST_P(ManPage, ListsExactlyTheOptionsOfTheProgramsHelp) {
    const ManPageCase c = GetParam();
    const testsupport::ScratchFolder folder;
    const testsupport::ProgramRun help = Help(c.program, folder);
    ASSERT_EQ(help.exitCode, 0) << help.error << help.errors;
    const std::string page = testsupport::ReadFile(testsupport::SourcePath(c.page));
    ASSERT_FALSE(page.empty()) << c.page;
    ExpectOptionsOfHelp(OptionWords(help.output), OptionWords(PlainText(page)), c.page, c.program);
}

// docs/greetings.md's table of options, which also says each one's default.
TEST(GreetingsDocument, ItsOptionTableListsExactlyTheOptionsOfTheProgramsHelp) {
    const testsupport::ScratchFolder folder;
    const testsupport::ProgramRun help = Help("quorvane-greeting", folder);
    ASSERT_EQ(help.exitCode, 0) << help.error << help.errors;
    const std::string table = FirstColumn(testsupport::ReadFile(testsupport::SourcePath("docs/greetings.md")),
                                          "## Options");
    ASSERT_FALSE(table.empty()) << "docs/greetings.md has no table under \"## Options\"";
    ExpectOptionsOfHelp(OptionWords(help.output), OptionWords(table), "docs/greetings.md's table of options",
                        "quorvane-greeting");
}

}  // namespace
