#include "PlexaroSockets/GCBufStreamSocket.h"

GCBufStreamSocket::~GCBufStreamSocket() {
    Close();
}

bool GCBufStreamSocket::Send(const void* data, uint32_t length) {
    return m_sendQueue.Send(*this, data, length);
}

void GCBufStreamSocket::Close() {
    ClearSendQueue();
    GCSocket::Close();
}

void GCBufStreamSocket::OnReceive() {
    uint32_t received = 0;
    if (Receive(m_receiveBuffer, sizeof m_receiveBuffer, received) && received > 0) {
        OnData(m_receiveBuffer, received);
    }
}

void GCBufStreamSocket::OnSend() {
    m_sendQueue.Flush(*this);
}
