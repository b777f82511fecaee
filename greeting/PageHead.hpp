#pragma once
// The web page's head, filled in for a greeting: web/index.html is a template
// whose placeholders @QV_CAPTION@, @QV_DESCRIPTION@, @QV_PAGE_URL@,
// @QV_IMAGE_URL@, @QV_IMAGE_WIDTH@, @QV_IMAGE_HEIGHT@ and @QV_IMAGE_ALT@ give
// the page's title and the link preview that chat apps and social sites show
// for a link to it. quorvane-greeting fills it for the page of a greeting, the
// web build (tools/page_head) for the show's own page.
#include <string>
#include <string_view>

#include "platform/core/Types.hpp"

// What the preview says of every page.
inline constexpr std::string_view kPageDescription =
    "A birthday greeting that plays in the browser: stars, a burning logo, fireworks and a tune of its own.";

struct PageHead {
    std::string caption;  // the greeting's caption: the page's title
    std::string url;      // the address the page will be published at; empty: none known
    std::string image;    // the preview's still, a file beside the page
    IntSize imageSize;
};

// Whether `url` is an address a page can be published at: http:// or https://,
// a host and an optional path to the page's folder, no blanks. The addresses
// of the page and of its still are made by adding to the folder's, so an
// address that names a file (its last part has a dot, as index.html has; a
// folder whose name has one is written with its final "/"), or has a query or
// a fragment, is refused. For those, `why` says which and gives the folder's
// address to write instead ("names the file index.html: give the page's
// folder, https://example.org/zoe/"); for an address that is no http:// or
// https:// address at all it is empty.
bool PagePublishable(std::string_view url, std::string& why);

// The page: every placeholder replaced by its value, escaped for an HTML
// attribute (runs of line breaks and tabs become one blank). Link previews
// need absolute addresses: with a url (a "/" is added where it does not end in
// one) the page's address and the image's are absolute; without, the image's is
// relative and a <meta> whose content would be empty is left out. False, with
// `error`, for a url that is not publishable or a placeholder the template
// has and this does not know.
[[nodiscard]] bool FillPageHead(std::string_view pageTemplate, const PageHead& head, std::string& page,
                                std::string& error);
