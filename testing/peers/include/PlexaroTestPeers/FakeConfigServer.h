#pragma once

// A fake Configuration Server for tests of handler programs. It listens on a loopback TCP port
// chosen by the kernel (write Address() to the handler's "ServerListenOn"), answers every
// subscription with a publish of the initial image of the subscriber's handler, pushes dynamic
// transactions on demand and can restart (drop every link, listen again on the same port).
//
// Like the real server it keeps the whole configuration: built from the handler descriptions
// or read from configuration file text,
// changed by every transaction it publishes, and prepared by the reverse lookup of destination
// handlers (CReverseLookup) each time. Images carry the run-time lists the lookup wrote
// (rt_Handlers of input record sets, records and fields; the page hints of output fields), and
// each published transaction is followed, for every subscriber, by the changes the lookup made
// to that subscriber's handler.
//
// It runs on a thread of its own with its own event loop; every public member may be called
// from the test's thread and waits until the server thread has done the work.

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigMsgBase.h>
#include <PlexaroCore/ConfigXact.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plexaro::testing {

// A source of an output record set: the input handler and record set it maps.
struct FakeSource {
    std::string name;
    std::string handler;
    std::string recordSet;
};

// A field mapped from a source field; row, col and length (0: not set) place it on a page.
struct FakeMappedField {
    std::string name;
    std::string source;
    std::string sourceField;
    std::int32_t row = 0;
    std::int32_t col = 0;
    std::int32_t length = 0;
};

// A record mapped from `sourceRecord` of `source`.
struct FakeSourceMapping {
    std::string record;
    std::string source;
    std::string sourceRecord;
};

struct FakeRecordSet {
    std::string name;
    std::vector<std::string> fields;
    std::vector<std::string> records;
    // Mapping (output record sets) and page layout; all optional.
    std::vector<FakeSource> sources = {};
    std::vector<FakeMappedField> mappedFields = {};
    std::vector<FakeSourceMapping> mappings = {};
    bool pageBased = false;
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
};

struct FakeHandler {
    std::string name;
    std::int32_t id = 0;
    std::int32_t type = 2;
    std::vector<FakeRecordSet> recordSets;
    // The handler's private configuration text (handler property "PrivCfg"); none when empty.
    std::string privateConfig = {};
};

// Writes `handler` into `xact` as an added handler with its record sets, their type, sources,
// fields (plain, then mapped), records and source mappings.
void WriteHandlerImage(const FakeHandler& handler, nvlcfg::CConfigXact& xact);

class FakeConfigServer {
public:
    // Starts listening at once. Throws std::runtime_error when it cannot listen.
    FakeConfigServer();
    ~FakeConfigServer();
    FakeConfigServer(const FakeConfigServer&) = delete;
    FakeConfigServer& operator=(const FakeConfigServer&) = delete;

    // "tcp:127.0.0.1:<port>".
    std::string Address() const;
    std::uint16_t Port() const;

    // The handlers whose image answers a subscription (with the subscriber's name: that
    // handler only; unknown names get an empty image).
    void SetHandlers(std::vector<FakeHandler> handlers);
    // Replaces the whole configuration with the one in `xml`, the text of a configuration file
    // such as active.xml, read through the XML configuration store (every handler class is
    // accepted). A file carries no run-time values: each handler named in `runTime` gets that
    // ID and type word, as the real server assigns them. Throws std::runtime_error when the
    // text is not a readable configuration; the configuration then stays as it was.
    struct RunTime {
        std::string handler;
        std::int32_t id = 0;
        std::int32_t type = 2;
    };
    void SetConfigXml(const std::string& xml, const std::vector<RunTime>& runTime);
    // Applies a transaction built by `build` to the configuration, runs the reverse lookup and
    // publishes to every subscriber the operations of the transaction on the subscriber's own
    // handler (and on the configuration itself), followed by the lookup's changes of that
    // handler (type 1 unless given; an image replaces handlers of the same name).
    // `build` is called once more per subscriber.
    void Publish(const std::function<void(nvlcfg::CConfigXact&)>& build,
                 nvlcfg::PublishType type = nvlcfg::PublishUpdate,
                 const nvlcfg::CImageNotificationList* notifications = nullptr);
    // Sends every subscriber a well-framed message `msgId` whose body is `body` as it is (a
    // peer that talks nonsense).
    void SendMalformed(std::uint32_t msgId, const std::string& body);
    // Drops every link and stops listening; the port stays the server's.
    void StopListening();
    // Listens again on the same port.
    void StartListening();
    // StopListening, then StartListening.
    void Restart();

    // Runs `look` on the server's configuration, on the server thread.
    void InspectConfig(const std::function<void(const nvlcfg::CConfig&)>& look);
    // The image a subscriber of that handler name receives.
    void WriteImage(const std::string& handlerName, nvlcfg::CConfigXact& xact);

    // Subscriptions received so far (names in order).
    std::vector<std::string> Subscriptions() const;
    // Waits until `count` subscriptions have arrived; false at the time-out.
    bool WaitForSubscriptions(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plexaro::testing
