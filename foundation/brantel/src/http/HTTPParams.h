#pragma once

// Query and form parameters of the embedded HTTP server.

#include <string>

namespace btl {
class BTLHTTPRequest;
}

namespace btl::http {

// '+' becomes a space and "%xx" the byte of hexadecimal xx; a '%' without two hexadecimal
// digits after it stays as it is.
std::string ExpandParam(const std::string& value);

// Adds the parameters of "a=1&b&c=x+y" to `request`: names as they stand, values expanded; a
// name without '=' gets an empty value; a repeated name keeps its last value.
void DecodePostedParams(BTLHTTPRequest& request, const std::string& text);

}  // namespace btl::http
