#pragma once
// The site's pages, in Russian: the search forms of the dialog's three pages and the order, and an
// answer's rows as the grid shows them. Plain HTML forms sent by GET, so that every answer has its
// own address and nothing needs a script; every text that came from the data or the request is
// escaped.

#include "web/edition.h"
#include "web/find_request.h"

#include <string>
#include <string_view>

struct TPage {
    explicit TPage(const TEdition& edition) : Edition(edition) {}
    const TEdition& Edition;
    const TFindRequest* Request = nullptr;  // the search the page answers, if any
    const TFindAnswer* Answer = nullptr;    // its matches, when it could be searched
    std::string Message;                    // why it could not
    bool Restarted = false;                 // its cursor was of an edition no longer served
};

std::string PageHtml(const TPage& page);
std::string NotFoundHtml();
// text with &, <, >, " and ' as references and every control character as a space.
std::string HtmlEscaped(std::string_view utf8);

extern const std::string_view kPageStyle;
