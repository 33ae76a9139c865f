#include <benchmark/benchmark.h>

#include <cryptopp/aes.h>
#include <cryptopp/osrng.h>

#include <memory>
#include <string>

#include "UserAdmin/Permissions.h"
#include "UserAdmin/User.h"
#include "UserAdmin/UserConfig.h"

// The server's share of a logon (a challenge, then the expected response) and the ability check
// before each request, against the raw work they are made of: two AES block operations on an
// existing key schedule, and a freshly seeded random pool drawing 16 bytes.

namespace {

using nvl::permissions::edit::CUser;

constexpr const char* kSalt = "c2FsdHNhbHQ=";
constexpr const char* kHash = "E196ZhRPzw+wA84EjzHwJA==";

void BM_ServerLogon(benchmark::State& state) {
    CUser user("alice");
    user.SetSalt(kSalt);
    user.SetHash(kHash);
    std::string challenge;
    std::string expected;
    for (auto _ : state) {
        challenge.clear();
        expected.clear();
        user.CreateChallenge(challenge);
        user.RespondToChallenge(challenge, expected);
        benchmark::DoNotOptimize(expected.data());
    }
}
BENCHMARK(BM_ServerLogon);

void BM_RawRandomPoolAndTwoAesBlocks(benchmark::State& state) {
    CryptoPP::byte key[16] = {1, 2, 3};
    CryptoPP::byte block[16] = {};
    CryptoPP::byte out[16];
    for (auto _ : state) {
        CryptoPP::AutoSeededRandomPool pool;
        pool.GenerateBlock(block, sizeof block);
        CryptoPP::AES::Encryption aes(key, sizeof key);
        aes.ProcessBlock(block, out);
        aes.ProcessBlock(out, block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_RawRandomPoolAndTwoAesBlocks);

void BM_RawTwoAesBlocks(benchmark::State& state) {
    CryptoPP::byte key[16] = {1, 2, 3};
    CryptoPP::byte block[16] = {};
    CryptoPP::byte out[16];
    CryptoPP::AES::Encryption aes(key, sizeof key);
    for (auto _ : state) {
        aes.ProcessBlock(block, out);
        aes.ProcessBlock(out, block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_RawTwoAesBlocks);

void BM_HasAbility(benchmark::State& state) {
    auto* config = nvl::permissions::edit::CUserConfig::Instance();
    auto user = std::make_shared<CUser>("alice");
    user->AddRole(nvl::permissions::eRoleViewStatus, nullptr);
    config->AddUser(user);
    const nvl::permissions::CAuthenticationToken token("alice");
    for (auto _ : state) {
        benchmark::DoNotOptimize(token.HasAbility(nvl::permissions::eAbilityViewStatus));
    }
    nvl::permissions::DestroyUserConfig();
}
BENCHMARK(BM_HasAbility);

// Where a person types a password (tools, client libraries): 1000 HMAC-SHA-256 rounds.
void BM_DeriveHash(benchmark::State& state) {
    CUser user("alice");
    user.SetSalt(kSalt);
    for (auto _ : state) user.SetPassword("password");
}
BENCHMARK(BM_DeriveHash);

}  // namespace

BENCHMARK_MAIN();
