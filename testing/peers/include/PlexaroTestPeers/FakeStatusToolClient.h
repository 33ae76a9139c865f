#pragma once

// A scripted Status Tool client: connects to a fake Kernel's Status Tool client address
// (FakeStatusToolKernel.h), names itself with a hello, tells the handler it is ready until the
// handler answers, and logs on as `user` (answering the challenge from the user entry held by
// this process's user configuration). It records, as text (the data transaction's trace
// form), the image it is sent, every later transaction, and the answers to its record
// subscriptions and to its source and destination requests.
//
// It runs on a thread of its own; every public member may be called from the test's thread.
// Requests are sent from the client's thread, in call order.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plexaro::testing {

class FakeStatusToolClient {
public:
    // One line of a source or destination answer.
    struct Mapping {
        std::string handler;
        std::string recordSet;
        std::string record;
        std::string sourceField;
        std::string destField;
        bool operator==(const Mapping&) const = default;
    };
    struct SubscriptionResponse {
        std::string record;
        bool open = false;
        bool success = false;
        std::string message;
    };

    FakeStatusToolClient(const std::string& kernelAddress, std::int32_t clientId,
                         std::int32_t handlerId, std::string user);
    ~FakeStatusToolClient();
    FakeStatusToolClient(const FakeStatusToolClient&) = delete;
    FakeStatusToolClient& operator=(const FakeStatusToolClient&) = delete;

    // Empty until the handler answered the logon: true with the image, false with LogonFail.
    std::optional<bool> LogonResult() const;
    bool WaitForLogonResult(std::chrono::milliseconds timeout) const;
    // The data-model image (first image transaction), as text.
    std::string Image() const;

    void SubscribeRecord(const std::string& handler, const std::string& recordSet,
                         const std::string& record, bool open);
    void RequestSources(const std::string& handler, const std::string& recordSet,
                        const std::string& record);
    void RequestDestinations(const std::string& handler, const std::string& recordSet,
                             const std::string& record);

    // Every transaction after the data-model image (record images included), as text.
    std::vector<std::string> Transactions() const;
    std::vector<SubscriptionResponse> SubscriptionResponses() const;
    // The answers so far, in arrival order.
    std::vector<std::vector<Mapping>> SourceResponses() const;
    std::vector<std::vector<Mapping>> DestinationResponses() const;

    // Polls `done` until it holds; false at the time-out.
    bool WaitFor(const std::function<bool(const FakeStatusToolClient&)>& done,
                 std::chrono::milliseconds timeout) const;
    // How many transactions hold `text`.
    std::size_t CountTransactionsWith(const std::string& text) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plexaro::testing
