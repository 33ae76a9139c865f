#include <PlexaroTestPeers/FakeStatusToolKernel.h>

#include <PlexaroConst/NvlConst.h>

namespace plexaro::testing {

FakeStatusToolKernel::FakeStatusToolKernel(std::int32_t handlerId, std::string clientAddress)
    : FakeKernel(handlerId, std::move(clientAddress),
                 nvlconst::GetKernelHandlerStatusAddress(handlerId)) {}

}  // namespace plexaro::testing
