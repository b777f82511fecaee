// The one-file page's template made from the page's own (web/index.html) and
// filled with an archive: everything the page loads is written into it, the
// program and the archive come back from their base64 as they were, nothing
// is left to fetch from beside it, and what would break the file or leave its
// archive without one place is refused.
#include <gtest/gtest.h>

#include <map>

#include "greeting/Base64.hpp"
#include "greeting/OneFilePage.hpp"
#include "greeting/PageFacts.hpp"
#include "tests/support/Files.hpp"

namespace {

using Files = std::map<std::string, std::string>;

// The page's files: its real facts, stand-ins for the rest; the program's
// bytes are every byte value.
Files PageFiles() {
    std::string program;
    for (int i = 0; i < 3 * 256 + 1; ++i) program += static_cast<char>(i * 7);
    return Files{{"page.css", "canvas { display: block; }\n"},
                 {"page.js", "var shown = QuorvaneFiles['media.asdb'].length > 0 && '<\\/b>';\n"},
                 {"greeting-facts.js", PageFactsScript()},
                 {"quorvane.js", "var Module = Module || {}; // the show's program\n"},
                 {"quorvane.wasm", program}};
}

PageFileReader Reader(const Files& files) {
    return [files](const std::string& name, std::string& bytes) {
        const auto found = files.find(name);
        if (found == files.end()) return false;
        bytes = found->second;
        return true;
    };
}

std::string PageTemplate() { return testsupport::ReadFile(testsupport::SourcePath("web/index.html")); }

// The base64 the file's map gives `name`.
std::string Carried(const std::string& page, const std::string& name) {
    const std::string key = "\"" + name + "\": \"";
    const std::size_t at = page.find(key);
    if (at == std::string::npos) return "(no " + name + ")";
    const std::size_t from = at + key.size();
    return page.substr(from, page.find('"', from) - from);
}

std::string Decoded(const std::string& base64) {
    std::string bytes;
    std::size_t badAt = 0;
    EXPECT_TRUE(FromBase64(base64, Base64Form::Standard, bytes, badAt)) << "bad at " << badAt;
    return bytes;
}

TEST(OneFilePage, TheTemplateCarriesThePageAndTheProgramAndTheArchiveComesBackFromIt) {
    const Files files = PageFiles();
    std::string oneFile, error;
    ASSERT_TRUE(MakeOneFileTemplate(PageTemplate(), Reader(files), oneFile, error)) << error;

    // The page's style and scripts are in it; nothing is fetched from beside it.
    EXPECT_NE(oneFile.find("<style>\n" + files.at("page.css") + "</style>"), std::string::npos) << oneFile;
    EXPECT_NE(oneFile.find("<script>\n" + files.at("greeting-facts.js") + "</script>"), std::string::npos);
    EXPECT_NE(oneFile.find("<script>\n" + files.at("page.js") + "</script>"), std::string::npos);
    EXPECT_EQ(oneFile.find(" src="), std::string::npos);
    EXPECT_EQ(oneFile.find("href=\"page.css\""), std::string::npos);
    // No link preview and no caption of its own: the show sets the title.
    EXPECT_EQ(oneFile.find("og:"), std::string::npos);
    EXPECT_EQ(oneFile.find("twitter:"), std::string::npos);
    EXPECT_NE(oneFile.find("<title></title>"), std::string::npos);
    // The map comes before the page's scripts, which read it.
    EXPECT_LT(oneFile.find("var QuorvaneFiles"), oneFile.find("<script>\n" + files.at("greeting-facts.js")));
    EXPECT_EQ(Decoded(Carried(oneFile, "quorvane.js")), files.at("quorvane.js"));
    EXPECT_EQ(Decoded(Carried(oneFile, "quorvane.wasm")), files.at("quorvane.wasm"));
    EXPECT_EQ(Carried(oneFile, "media.asdb"), kOneFileArchivePlaceholder);
    // The head's placeholders are filled, and the facts give make.html the
    // archive's without holding it themselves.
    std::size_t placeholders = 0;
    for (std::size_t at = oneFile.find("@QV_"); at != std::string::npos; at = oneFile.find("@QV_", at + 1)) {
        ++placeholders;
    }
    EXPECT_EQ(placeholders, 1u);

    for (const std::string& archive : {std::string("PK\x03\x04 the greeting's records \xFF", 28), std::string()}) {
        std::string page;
        ASSERT_TRUE(FillOneFilePage(oneFile, archive, page, error)) << error;
        EXPECT_EQ(Decoded(Carried(page, "media.asdb")), archive);
        // Only the placeholder's place changed.
        const std::string carried = Carried(page, "media.asdb");
        const std::size_t at = oneFile.find(kOneFileArchivePlaceholder);
        EXPECT_EQ(page.substr(0, at), oneFile.substr(0, at));
        EXPECT_EQ(page.substr(at + carried.size()), oneFile.substr(at + kOneFileArchivePlaceholder.size()));
    }
}

TEST(OneFilePage, RefusesWhatWouldBreakTheFileOrLeaveItsArchiveNoPlace) {
    const std::string page = PageTemplate();
    const std::string body = "</main>\n";
    ASSERT_NE(page.find(body), std::string::npos);
    const auto withBody = [&](const std::string& more) {
        std::string text = page;
        return text.insert(text.find(body) + body.size(), more);
    };
    const struct {
        const char* what;
        std::string pageTemplate;
        const char* file;  // the file changed, or null
        std::string text;  // its text; empty: the file is missing
        std::string error;
    } cases[] = {
        {"a script missing", page, "page.js", "", "the page's page.js is missing"},
        {"a stylesheet missing", page, "page.css", "", "the page's page.css is missing"},
        {"the program missing", page, "quorvane.wasm", "", "the show's program has no quorvane.wasm"},
        {"a script ending its element", page, "page.js", "var end = '</SCRIPT>';\n",
         "page.js holds \"</script\", which would end its element in the page early"},
        {"a script opening a comment", page, "page.js", "if (a<!--b) {}\n",
         "page.js holds \"<!--\", which would end its element in the page early"},
        {"a stylesheet ending its element", page, "page.css", "/* </style> */\n",
         "page.css holds \"</style\", which would end its element in the page early"},
        {"a script holding the placeholder", page, "page.js", "var x = '@QV_ONE_FILE_ARCHIVE@';\n",
         "the page's files hold the archive's placeholder @QV_ONE_FILE_ARCHIVE@ themselves"},
        {"an image beside the page", withBody("<img src=\"cake.png\" alt=\"\">\n"), nullptr, "",
         "the page loads cake.png, which one file cannot carry"},
        {"a link to another page", withBody("<a href=\"make.html\">make one</a>\n"), nullptr, "",
         "the page loads make.html, which one file cannot carry"},
        {"no script", "<!DOCTYPE html>\n<html><head><title>@QV_CAPTION@</title></head><body></body></html>\n", nullptr,
         "", "the page loads no script, so nothing would take the program from the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files files = PageFiles();
        if (c.file != nullptr && c.text.empty()) files.erase(c.file);
        if (c.file != nullptr && !c.text.empty()) files[c.file] = c.text;
        std::string oneFile = "untouched", error;
        EXPECT_FALSE(MakeOneFileTemplate(c.pageTemplate, Reader(files), oneFile, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(oneFile, "untouched");
    }
}

TEST(OneFilePage, FillsOnlyATemplateWithOnePlaceForTheArchive) {
    const std::string placeholder(kOneFileArchivePlaceholder);
    const struct {
        std::string oneFileTemplate;
        const char* error;  // null: filled
    } cases[] = {
        {"<p>" + placeholder + "</p>", nullptr},
        {"<p>the page's index.html</p>", "holds no place for the archive: it is no one-file page's template"},
        {"", "holds no place for the archive: it is no one-file page's template"},
        {placeholder + placeholder, "holds more than one place for the archive: it is no one-file page's template"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oneFileTemplate);
        std::string page, error;
        EXPECT_EQ(FillOneFilePage(c.oneFileTemplate, "Zoë", page, error), c.error == nullptr);
        EXPECT_EQ(error, c.error == nullptr ? "" : c.error);
        if (c.error == nullptr) {
            EXPECT_EQ(page, "<p>Wm/Dqw==</p>");
        }
    }
}

}  // namespace
