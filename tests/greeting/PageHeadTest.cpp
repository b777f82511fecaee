// The web page's head: the address a page is published at is its folder's, to
// which the page's and its still's addresses are added; an address naming a
// file, or with a query or a fragment, would give link previews addresses that
// lead nowhere, and is refused with the folder's address to give instead.
#include <gtest/gtest.h>

#include "greeting/PageHead.hpp"

namespace {

TEST(PageHead, TakesTheAddressOfThePagesFolderOnly) {
    const struct {
        const char* url;
        const char* folder;  // the page's address it gives; null: refused
        const char* why;     // for a refused http(s) address; empty for any other
    } cases[] = {
        {"https://example.org/zoe", "https://example.org/zoe/", ""},
        {"https://example.org/zoe/", "https://example.org/zoe/", ""},
        {"http://example.org", "http://example.org/", ""},
        {"https://example.org:8443/~zoe/greetings/", "https://example.org:8443/~zoe/greetings/", ""},
        {"https://example.org/v1.2/", "https://example.org/v1.2/", ""},
        {"https://example.org/zoe/index.html", nullptr,
         "names the file index.html: give the page's folder, https://example.org/zoe/"},
        {"https://example.org/index.html", nullptr,
         "names the file index.html: give the page's folder, https://example.org/"},
        {"https://example.org/v1.2", nullptr, "names the file v1.2: give the page's folder, https://example.org/"},
        {"https://example.org/zoe/?from=mail", nullptr,
         "has a query (?from=mail): give the page's folder, https://example.org/zoe/"},
        {"https://example.org/zoe/index.html?x=1#top", nullptr,
         "has a query (?x=1#top): give the page's folder, https://example.org/zoe/"},
        {"https://example.org/zoe#top", nullptr,
         "has a fragment (#top): give the page's folder, https://example.org/zoe/"},
        {"https://example.org?x", nullptr, "has a query (?x): give the page's folder, https://example.org/"},
        {"ftp://example.org/zoe/", nullptr, ""},
        {"file:///srv/zoe/", nullptr, ""},
        {"javascript:alert(1)", nullptr, ""},
        {"example.org/zoe", nullptr, ""},
        {"https://", nullptr, ""},
        {"https:///zoe/", nullptr, ""},
        {"https://example.org/zoe page/", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string why = "left over";
        EXPECT_EQ(PagePublishable(c.url, why), c.folder != nullptr);
        EXPECT_EQ(why, c.why);

        std::string page, error;
        const bool filled = FillPageHead("@QV_PAGE_URL@ @QV_IMAGE_URL@", PageHead{"Hi", c.url, "preview.png", {8, 6}},
                                         page, error);
        if (c.folder == nullptr) {
            EXPECT_FALSE(filled);
            EXPECT_EQ(error, "'" + std::string(c.url) + "' " +
                                 (c.why[0] == '\0' ? std::string("is not an http:// or https:// address") : c.why));
        } else {
            ASSERT_TRUE(filled) << error;
            EXPECT_EQ(page, std::string(c.folder) + " " + c.folder + "preview.png");
        }
    }
}

}  // namespace
