#pragma once

// The status line and headers that the embedded HTTP server writes for a result.

#include <string>

#include "Brantel/BTLHTTPResponse.h"

namespace btl::http {

// The head (status line, headers, empty line; every line ends with CR LF) for `result`, with
// `version` from the request line (it may be empty) and `date` as FormatHTTPDate gives it.
// `withBody` tells whether the response body follows. A 404 with an empty body gets the fixed
// error page and the type text/html first. false, nothing composed, for a result outside
// eOK ... eNotModified.
bool ComposeResponseHead(int result, const std::string& version, const std::string& server,
                         const std::string& date, BTLHTTPResponse& response, std::string& head,
                         bool& withBody);

// The head of a refusal with `status` (400, 413, 414, 431), which closes the connection.
std::string ComposeRefusalHead(int status, const std::string& version, const std::string& server,
                               const std::string& date);

// The status code a result is logged with: 200, 200, 404, 301, 401, 304; 501 for any other.
int StatusOfResult(int result);

}  // namespace btl::http
