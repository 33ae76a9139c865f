#include "FdInputSource.h"

#include <unistd.h>

#include <cerrno>

namespace {

std::u16string Widen(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) out.push_back(static_cast<char16_t>(c));
    return out;
}

class CFdBinInputStream : public xercesc::BinInputStream {
public:
    explicit CFdBinInputStream(int fd) : m_fd(fd) {}
    ~CFdBinInputStream() override { ::close(m_fd); }

    XMLFilePos curPos() const override { return m_pos; }

    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        for (;;) {
            const ssize_t n = ::read(m_fd, toFill, maxToRead);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 0;  // end of file, or a read error, ends the document
            m_pos += static_cast<XMLFilePos>(n);
            return static_cast<XMLSize_t>(n);
        }
    }

    const XMLCh* getContentType() const override { return nullptr; }

private:
    int m_fd;
    XMLFilePos m_pos = 0;
};

}  // namespace

CFdInputSource::CFdInputSource(int fd, const std::string& path) : m_fd(fd) {
    const std::u16string id = Widen(path);
    setSystemId(reinterpret_cast<const XMLCh*>(id.c_str()));
}

CFdInputSource::~CFdInputSource() {
    if (m_fd >= 0) ::close(m_fd);
}

xercesc::BinInputStream* CFdInputSource::makeStream() const {
    if (m_fd < 0) return nullptr;
    const int fd = m_fd;
    m_fd = -1;
    return new CFdBinInputStream(fd);
}
