#pragma once

// An XML input source over a file that is already open: the file is opened by its path bytes
// with open(2), so no path transcoding or URL resolution takes place, and the parser reads only
// that file. The source owns the descriptor until the parser asks for the stream, which then
// owns it.

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include <string>

class CFdInputSource : public xercesc::InputSource {
public:
    // Takes ownership of `fd`; `path` names the file in the parser's messages.
    CFdInputSource(int fd, const std::string& path);
    ~CFdInputSource() override;

    xercesc::BinInputStream* makeStream() const override;

private:
    mutable int m_fd;
};
