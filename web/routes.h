#pragma once
// What phonebook-web answers, apart from HTTP itself: each path of the site, its page, its JSON or
// its CSV, made from the edition current when the request came. Nothing of a request's path
// reaches the file system: the paths are names in this table, and the style is in the program.

#include "web/edition.h"
#include "web/find_request.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The bytes of an answer too long to be made at once, made a piece at a time as they are sent.
class TBodyStream {
public:
    virtual ~TBodyStream() = default;
    // Up to max bytes into to; 0 at the end.
    virtual std::size_t Read(char* to, std::size_t max) = 0;
};

struct TRequest {
    std::string Method;  // GET or HEAD: the server answers the others itself
    std::string Path;    // without its query
    TParams Params;
};

struct TResponse {
    int Status = 200;
    std::string ContentType;
    std::string Body;
    std::unique_ptr<TBodyStream> Stream;  // in place of Body when set
    std::vector<std::pair<std::string, std::string>> Headers;
};

TResponse Answer(TEditions& editions, const TRequest& request);

// The rows of records as find --format json writes them, each an object, separated by commas.
std::string JsonRows(const TDirectoryStore& store, TRecordNumbers records);
// text as a JSON string, quoted.
std::string JsonString(std::string_view utf8);
