#pragma once
// A greeting sent as a link: the text and colours of a greeting in the
// fragment of the web page's address, "#greeting=1.<data>", which browsers
// never send to a server. The page reads it, checks it as quorvane-greeting
// checks its options, and renders the logo and the font itself.
//
// <data> is base64url (A-Z a-z 0-9 - _, no padding) of UTF-8 text made of
// fields that each end with a line feed:
//
//   C742FE3602432   the top and bottom colours (RRGGBB each), then the
//                   number of lines (0 to 8; 0: the lines GreetingFor gives)
//   Zoë             the name
//                   the caption (empty: "Happy Birthday NAME!")
//   Sto lat         each line, as many as the first field says
//
// The line feeds tell a link that was cut short: every field must be there and
// end. They also make the link end in a letter or digit ("g", "o" or "K"),
// which is where chat apps end a link they find in a message (they leave out a
// trailing "." or "_"). The "1." is the format's version.
#include <string>
#include <string_view>

#include "greeting/Greeting.hpp"
#include "greeting/TextCheck.hpp"

// The fragment's key and the version this program writes and reads.
inline constexpr std::string_view kGreetingLinkKey = "greeting=";
inline constexpr std::string_view kGreetingLinkVersion = "1";
// The longest <data> read: more than any greeting within the limits needs (all
// its characters four bytes long), far less than would cost time.
inline constexpr std::size_t kMaxGreetingLinkData = 8192;

// What the texts of a link are called in its messages: "The link's line 2: ...".
GreetingLabels GreetingLinkLabels();

// The fragment for a greeting, "greeting=1.<data>", without the "#". A caption
// and lines that are the defaults for the name are left out. The page's make.js
// makes the links people send; the tests and the fuzzer make theirs with this.
std::string EncodeGreetingLink(const Greeting& greeting);

// Reads the greeting of an address's fragment ("greeting=1.<data>", with or
// without a leading "#"; other "&"-separated parts are ignored): the fields
// decoded, blanks around the name dropped, the defaults filled in and every
// text checked (CheckGreeting) as quorvane-greeting does, after `normalize`
// where given (NormalizedGreeting, where the build has the text libraries).
// False, with `error` one line saying what is wrong in words for whoever
// opened the link, when the fragment holds no greeting, a damaged or shortened
// one, one of another version, or texts the show cannot draw; `out` is left
// alone then.
[[nodiscard]] bool DecodeGreetingLink(std::string_view fragment, Greeting& out, std::string& error,
                                      Greeting (*normalize)(const Greeting&) = nullptr);
