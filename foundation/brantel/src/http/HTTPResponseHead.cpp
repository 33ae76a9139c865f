#include "HTTPResponseHead.h"

namespace btl::http {

namespace {

constexpr const char* kNotFoundPage =
    "<html><head><title>Error 404</title>\r\n<body>\r\n<p><strong>The URL specified was not "
    "found on this server.</strong></p>\r\n</body>\r\n</html>\r\n";

void Line(std::string& head, const std::string& name, const std::string& value) {
    head += name;
    head += value;
    head += "\r\n";
}

}  // namespace

bool ComposeResponseHead(int result, const std::string& version, const std::string& server,
                         const std::string& date, BTLHTTPResponse& response, std::string& head,
                         bool& withBody) {
    head.clear();
    withBody = false;
    switch (result) {
        case eOK:
            Line(head, version, " 200 OK");
            Line(head, "Date: ", date);
            Line(head, "Server: ", server);
            Line(head, "Content-Type: ", response.GetContentType());
            Line(head, "Content-Length: ", std::to_string(response.GetDataSize()));
            Line(head, "Last-modified: ", date);
            if (response.IfDontCache()) Line(head, "Expires: ", date);
            withBody = true;
            break;
        case eOKStreaming:
            Line(head, version, " 200 OK");
            Line(head, "Date: ", date);
            Line(head, "Server: ", server);
            Line(head, "Content-Type: ", response.GetContentType());
            Line(head, "Last-modified: ", date);
            Line(head, "Expires: ", date);
            withBody = true;
            break;
        case eNotFound:
            if (response.GetDataSize() == 0) {
                response.WriteText(kNotFoundPage);
                response.SetResponseType("text/html");
            }
            Line(head, version, " 404 Object Not Found");
            Line(head, "Server: ", server);
            Line(head, "Date: ", date);
            Line(head, "Content-Type: ", response.GetContentType());
            Line(head, "Content-Length: ", std::to_string(response.GetDataSize()));
            withBody = true;
            break;
        case eMovedPermanently:
            Line(head, version, " 301 Moved Permanently");
            Line(head, "Server: ", server);
            Line(head, "Date: ", date);
            Line(head, "Location: ", response.GetRedirLocation());
            Line(head, "Content-Length: ", "0");
            break;
        case eUnauthorized:
            Line(head, version, " 401 Unauthorized");
            Line(head, "Server: ", server);
            Line(head, "Date: ", date);
            Line(head, "WWW-Authenticate: Basic realm=", "\"" + response.GetRealm() + "\"");
            Line(head, "Content-Length: ", "0");
            break;
        case eNotModified:
            Line(head, version, " 304 Object Not Changed");
            Line(head, "Server: ", server);
            Line(head, "Date: ", date);
            Line(head, "Content-Length: ", "0");
            break;
        default:
            return false;
    }
    head += "\r\n";
    return true;
}

std::string ComposeRefusalHead(int status, const std::string& version, const std::string& server,
                               const std::string& date) {
    const char* reason = status == 400   ? " 400 Bad Request"
                         : status == 413 ? " 413 Payload Too Large"
                         : status == 414 ? " 414 URI Too Long"
                                         : " 431 Request Header Fields Too Large";
    std::string head;
    Line(head, version.compare(0, 5, "HTTP/") == 0 ? version : std::string("HTTP/1.1"), reason);
    Line(head, "Server: ", server);
    Line(head, "Date: ", date);
    Line(head, "Connection: ", "close");
    Line(head, "Content-Length: ", "0");
    head += "\r\n";
    return head;
}

int StatusOfResult(int result) {
    switch (result) {
        case eOK:
        case eOKStreaming:
            return 200;
        case eNotFound:
            return 404;
        case eMovedPermanently:
            return 301;
        case eUnauthorized:
            return 401;
        case eNotModified:
            return 304;
        default:
            return 501;
    }
}

}  // namespace btl::http
