#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>

#include "UserAdmin/User.h"

namespace nvl::permissions::edit {
namespace {

// Vectors from an independent implementation of the same scheme.
constexpr const char* kSalt = "c2FsdHNhbHQ=";  // "saltsalt"
constexpr const char* kPassword = "password";
constexpr const char* kHash = "E196ZhRPzw+wA84EjzHwJA==";
constexpr const char* kChallenge = "Km3ACfDdSm0RXkMXjFS8jg==";
constexpr const char* kResponse = "j7z5v9V1U/lsHZAiK3Z+Uw==";

std::string Salt(const CUser& user) {
    std::string text;
    return user.EncodeSalt(text);
}
std::string Hash(const CUser& user) {
    std::string text;
    return user.EncodeHash(text);
}

std::string Base64(const std::string& bytes) {
    std::string out;
    CryptoPP::StringSource(bytes, true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), false));
    return out;
}

std::string Unbase64(const std::string& text) {
    std::string out;
    CryptoPP::StringSource(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(out)));
    return out;
}

TEST(PasswordTest, KnownVectorsDeriveTheHashAndAnswerTheChallenge) {
    CUser user("u");
    user.SetSalt(kSalt);
    user.SetPassword(kPassword);
    EXPECT_EQ(Salt(user), kSalt);
    EXPECT_EQ(Hash(user), kHash);
    std::string response = "kept:";
    ASSERT_TRUE(user.RespondToChallenge(kChallenge, response));
    EXPECT_EQ(response, std::string("kept:") + kResponse);

    // A user entry holding only the hash text answers the same way.
    CUser fromHash("v");
    fromHash.SetHash(kHash);
    response.clear();
    ASSERT_TRUE(fromHash.RespondToChallenge(kChallenge, response));
    EXPECT_EQ(response, kResponse);
}

TEST(PasswordTest, SetPasswordCreatesASaltOnceAndValidatesOnlyTheLastPassword) {
    CUser user("u");
    EXPECT_FALSE(user.IsValidPassword(""));
    user.SetPassword("first");
    const std::string salt = Salt(user);
    const std::string firstHash = Hash(user);
    EXPECT_EQ(salt.size(), 12u);
    EXPECT_EQ(salt.back(), '=');
    EXPECT_EQ(firstHash.size(), 24u);
    EXPECT_TRUE(user.IsValidPassword("first"));

    user.SetPassword("second");
    EXPECT_EQ(Salt(user), salt);
    EXPECT_NE(Hash(user), firstHash);
    EXPECT_TRUE(user.IsValidPassword("second"));
    for (const char* wrong : {"first", "Second", "second ", ""}) {
        EXPECT_FALSE(user.IsValidPassword(wrong)) << wrong;
    }

    CUser other("o");  // random salts differ
    other.SetPassword("first");
    EXPECT_NE(Salt(other), salt);
}

TEST(PasswordTest, TextsDecodeByTheirValidCharactersAndShortTextsLeaveNothing) {
    struct Case {
        const char* text;
        const char* salt;  // expected salt text
    } const kCases[] = {
        {"c2FsdHNhbHQ=", "c2FsdHNhbHQ="},
        {"c2Fs\ndHNh bHQ=", "c2FsdHNhbHQ="},       // skipped characters
        {"c2FsdHNhbHRleHRyYQ==", "c2FsdHNhbHQ="},  // "saltsaltextra": first 8 bytes
        {"c2FsdA==", ""},                          // 4 bytes: too short
        {"", ""},
        {"!!!!", ""},
    };
    for (const auto& c : kCases) {
        CUser user("u");
        user.SetSalt(c.text);
        EXPECT_EQ(Salt(user), c.salt) << c.text;
    }
    CUser user("u");
    user.SetHash(kHash);
    user.SetHash("c2FsdA==");  // replacing with a short text empties the hash
    EXPECT_EQ(Hash(user), "");
    EXPECT_FALSE(user.HasHash());
}

TEST(PasswordTest, UserWithoutHashNeitherChallengesNorAnswersNorValidates) {
    CUser user("nopass");
    user.SetSalt("");
    user.SetHash("");
    std::string out = "unchanged";
    EXPECT_FALSE(user.CreateChallenge(out));
    EXPECT_FALSE(user.RespondToChallenge(kChallenge, out));
    EXPECT_EQ(out, "unchanged");
    for (const char* candidate : {"", "password"}) EXPECT_FALSE(user.IsValidPassword(candidate));
    EXPECT_EQ(Salt(user), "");
    EXPECT_EQ(Hash(user), "");
}

TEST(PasswordTest, ChallengesAreFreshAndAnsweredByTheSameHashOnly) {
    CUser server("u");
    server.SetSalt(kSalt);
    server.SetHash(kHash);
    std::string a;
    std::string b;
    ASSERT_TRUE(server.CreateChallenge(a));
    ASSERT_TRUE(server.CreateChallenge(b));
    EXPECT_EQ(a.size(), 24u);
    EXPECT_NE(a, b);

    CUser client("u");
    client.SetSalt(kSalt);
    client.SetPassword(kPassword);
    std::string expected;
    std::string answered;
    server.RespondToChallenge(a, expected);
    client.RespondToChallenge(a, answered);
    EXPECT_EQ(expected, answered);

    CUser wrong("u");
    wrong.SetSalt(kSalt);
    wrong.SetPassword("passwore");
    std::string wrongAnswer;
    wrong.RespondToChallenge(a, wrongAnswer);
    EXPECT_NE(wrongAnswer, expected);
}

TEST(PasswordTest, TheAdditionWrapsAround) {
    CUser user("u");
    user.SetHash(kHash);
    const std::string key = Unbase64(kHash);
    CryptoPP::AES::Encryption aes(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
    std::string ones(16, '\xFF');
    std::string zeros(16, '\0');
    std::string challenge(16, '\0');
    std::string response(16, '\0');
    aes.ProcessBlock(reinterpret_cast<const CryptoPP::byte*>(ones.data()),
                     reinterpret_cast<CryptoPP::byte*>(challenge.data()));
    aes.ProcessBlock(reinterpret_cast<const CryptoPP::byte*>(zeros.data()),
                     reinterpret_cast<CryptoPP::byte*>(response.data()));
    std::string answered;
    ASSERT_TRUE(user.RespondToChallenge(Base64(challenge), answered));
    EXPECT_EQ(answered, Base64(response));
}

TEST(PasswordTest, HistoryKeepsTheThreeLatestPasswordsOldestFirst) {
    CUser user("u");
    std::string salts[3];
    std::string hashes[3];
    const char* const kSalts[] = {"AAAAAAAAAAA=", "AQEBAQEBAQE=", "AgICAgICAgI="};
    user.SetPassword("zero");
    user.upadtePasswordHistory();
    for (int i = 0; i < 3; ++i) {
        user.SetSalt(kSalts[i]);
        user.SetPassword("pw" + std::to_string(i));
        user.upadtePasswordHistory();
        salts[i] = Salt(user);
        hashes[i] = Hash(user);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(user.GetSaltHistory()[i], salts[i]);
        EXPECT_EQ(user.GetHashHistory()[i], hashes[i]);
        EXPECT_EQ(salts[i], kSalts[i]);
    }
}

TEST(PasswordTest, ExpiryCountsDaysLeft) {
    const int64_t now = 1'800'000'000;
    struct Case {
        std::string ped;
        bool hasExpiry;
        bool valid;
        int days;
    } const kCases[] = {
        {"", false, true, 0},
        {std::to_string(now + 7'776'000), true, true, 91},
        {std::to_string(now + 90 * 86400 + 5), true, true, 91},
        {std::to_string(now + 5), true, true, 1},
        {std::to_string(now - 86399), true, true, 1},
        {std::to_string(now - 86400 - 10), true, true, 0},
        {std::to_string(now - 3 * 86400 - 10), true, true, -2},
        {"  +" + std::to_string(now + 86400), true, true, 2},
        {"4102444800", true, true, static_cast<int>((4102444800 - now) / 86400 + 1)},  // 2100
        {"soon", true, false, -1},
        {"99999999999999999999999", true, false, -1},
    };
    for (const auto& c : kCases) {
        CUser user("admin");
        user.SetPed(c.ped);
        const auto got = user.GetPedDays(now);
        EXPECT_EQ(got.hasExpiry, c.hasExpiry) << c.ped;
        if (!c.hasExpiry) continue;
        EXPECT_EQ(got.valid, c.valid) << c.ped;
        EXPECT_EQ(got.days, c.days) << c.ped;
    }
}

TEST(PasswordTest, CopiesUnderANewNameKeepRolesSaltHashAndGroupsOnly) {
    CUser user("old");
    user.AddRole(eRoleControl, nullptr);
    user.SetSalt(kSalt);
    user.SetPassword(kPassword);
    user.SetPed("123");
    user.upadtePasswordHistory();
    auto group = std::make_shared<CUserGroup>("g");
    user.AddGroup(group);

    CUser renamed(user, "new");
    EXPECT_EQ(renamed.GetName(), "new");
    EXPECT_TRUE(renamed.HasRole(eRoleControl, nullptr));
    EXPECT_TRUE(renamed.IsValidPassword(kPassword));
    EXPECT_TRUE(renamed.IsMemberOf(group));
    std::string ped = "x";
    EXPECT_EQ(renamed.EncodePed(ped), "");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(renamed.GetHashHistory()[i], "");

    CUser copy(user);
    EXPECT_EQ(copy.EncodePed(ped), "123");
    EXPECT_EQ(copy.GetHashHistory()[2], kHash);
}

}  // namespace
}  // namespace nvl::permissions::edit
