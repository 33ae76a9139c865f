#include "platform/FatalNotice.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace btl::platform {
namespace {

void AppendNumber(char* buf, size_t size, unsigned long value) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < sizeof digits);
    char text[24];
    for (size_t i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    AppendCut(buf, size, text);
}

// syslog(3) is not async-signal-safe, so the datagram goes to /dev/log by hand:
// "<priority>ident[pid]: text", priority 11 = facility user, severity error.
void SendToSystemLog(const char* ident, const char* text) {
    char message[2048] = "<11>";
    AppendCut(message, sizeof message, ident != nullptr && *ident != '\0' ? ident : "Plexaro");
    AppendCut(message, sizeof message, "[");
    AppendNumber(message, sizeof message, static_cast<unsigned long>(::getpid()));
    AppendCut(message, sizeof message, "]: ");
    AppendCut(message, sizeof message, text);

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, "/dev/log", sizeof "/dev/log");
    ::sendto(fd, message, std::strlen(message), MSG_NOSIGNAL | MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::close(fd);
}

}  // namespace

size_t WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

void AppendCut(char* buf, size_t size, const char* text) {
    size_t used = std::strlen(buf);
    while (*text != '\0' && used + 1 < size) buf[used++] = *text++;
    buf[used] = '\0';
}

void WriteFatalNotice(const char* ident, const char* text) {
    WriteAll(STDERR_FILENO, text, std::strlen(text));
    WriteAll(STDERR_FILENO, "\n", 1);
    SendToSystemLog(ident, text);
}

}  // namespace btl::platform
