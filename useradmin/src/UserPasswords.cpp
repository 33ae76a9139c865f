// The password members of CUser: Base64 texts, PBKDF2 hashes, and the AES challenge exchange.
// Every secret buffer is a SecByteBlock (zeroed when freed); nothing here logs a secret.

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <exception>

#include "Brantel/BTLLogging.h"
#include "UserAdmin/User.h"

namespace nvl::permissions::edit {
namespace {

constexpr unsigned kIterations = 1000;

// Decodes Base64 text into at most `capacity` bytes, skipping characters outside the alphabet;
// the number of bytes decoded (capped at `capacity`).
size_t DecodeBase64(const std::string& text, CryptoPP::SecByteBlock& out, size_t capacity) {
    out.CleanNew(capacity);
    CryptoPP::Base64Decoder decoder;
    auto* sink = new CryptoPP::ArraySink(out.data(), out.size());
    decoder.Attach(sink);  // the decoder owns the sink
    decoder.Put(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
    decoder.MessageEnd();
    return static_cast<size_t>(std::min<CryptoPP::lword>(sink->TotalPutLength(), capacity));
}

void AppendBase64(const CryptoPP::byte* data, size_t size, std::string& out) {
    CryptoPP::Base64Encoder encoder(new CryptoPP::StringSink(out), false);
    encoder.Put(data, size);
    encoder.MessageEnd();
}

// Keeps the first `size` decoded bytes, or nothing when the text decodes to fewer.
void SetFromBase64(const std::string& text, CryptoPP::SecByteBlock& member, size_t size) {
    CryptoPP::SecByteBlock decoded;
    const size_t got = DecodeBase64(text, decoded, size);
    if (got < size) {
        member.New(0);  // zeroes the old bytes
        return;
    }
    member.swap(decoded);
}

void Derive(const std::string& password, const CryptoPP::SecByteBlock& salt,
            CryptoPP::SecByteBlock& out) {
    static const CryptoPP::byte kNothing = 0;
    out.CleanNew(CUser::kHashBytes);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> kdf;
    const auto* secret =
        password.empty() ? &kNothing : reinterpret_cast<const CryptoPP::byte*>(password.data());
    const CryptoPP::byte* saltBytes = salt.empty() ? &kNothing : salt.data();
    kdf.DeriveKey(out.data(), out.size(), 0, secret, password.size(), saltBytes, salt.size(),
                  kIterations, 0.0);
}

// Adds one to 16 bytes read as a big-endian number, modulo 2^128.
void Increment(CryptoPP::byte* block, size_t size) {
    for (size_t i = size; i-- > 0;) {
        if (++block[i] != 0) break;
    }
}

void LogFailure(const char* what, const std::string& user, const std::exception& e) {
    btl::LogErr("Password operation %s failed for user [%s]: %s", what, user.c_str(), e.what());
}

}  // namespace

void CUser::SetSalt(const std::string& text) {
    btl::BTLCriticalSectionLock lock(s_CryptoppCritSect);
    try {
        SetFromBase64(text, m_salt, kSaltBytes);
    } catch (const std::exception& e) {
        m_salt.New(0);
        LogFailure("SetSalt", m_name, e);
    }
}

void CUser::SetHash(const std::string& text) {
    btl::BTLCriticalSectionLock lock(s_CryptoppCritSect);
    try {
        SetFromBase64(text, m_hash, kHashBytes);
    } catch (const std::exception& e) {
        m_hash.New(0);
        LogFailure("SetHash", m_name, e);
    }
}

std::string& CUser::EncodeSalt(std::string& out) const {
    btl::BTLCriticalSectionLock lock(s_CryptoppCritSect);
    if (!m_salt.empty()) AppendBase64(m_salt.data(), m_salt.size(), out);
    return out;
}

std::string& CUser::EncodeHash(std::string& out) const {
    btl::BTLCriticalSectionLock lock(s_CryptoppCritSect);
    if (!m_hash.empty()) AppendBase64(m_hash.data(), m_hash.size(), out);
    return out;
}

void CUser::SetPassword(const std::string& password) {
    btl::BTLCriticalSectionLock lock(s_CryptoppCritSect);
    try {
        if (m_salt.empty()) {
            CryptoPP::AutoSeededRandomPool pool;  // seeded afresh from the system
            CryptoPP::SecByteBlock salt(kSaltBytes);
            pool.GenerateBlock(salt.data(), salt.size());
            m_salt.swap(salt);
        }
        CryptoPP::SecByteBlock hash;
        Derive(password, m_salt, hash);
        m_hash.swap(hash);
    } catch (const std::exception& e) {
        LogFailure("SetPassword", m_name, e);
    }
}

bool CUser::IsValidPassword(const std::string& password) const {
    btl::BTLCriticalSectionLock lock(s_CryptoppCritSect);
    if (m_hash.size() != kHashBytes) return false;
    try {
        CryptoPP::SecByteBlock derived;
        Derive(password, m_salt, derived);
        return CryptoPP::VerifyBufsEqual(derived.data(), m_hash.data(), kHashBytes);
    } catch (const std::exception& e) {
        LogFailure("IsValidPassword", m_name, e);
        return false;
    }
}

bool CUser::CreateChallenge(std::string& out) const {
    btl::BTLCriticalSectionLock lock(s_CryptoppCritSect);
    if (m_hash.size() != kHashBytes) return false;
    try {
        CryptoPP::AutoSeededRandomPool pool;
        CryptoPP::SecByteBlock plain(kChallengeBytes);
        CryptoPP::SecByteBlock cipher(kChallengeBytes);
        pool.GenerateBlock(plain.data(), plain.size());
        CryptoPP::AES::Encryption aes(m_hash.data(), m_hash.size());
        aes.ProcessBlock(plain.data(), cipher.data());
        AppendBase64(cipher.data(), cipher.size(), out);
        return true;
    } catch (const std::exception& e) {
        LogFailure("CreateChallenge", m_name, e);
        return false;
    }
}

bool CUser::RespondToChallenge(const std::string& challenge, std::string& out) const {
    btl::BTLCriticalSectionLock lock(s_CryptoppCritSect);
    if (m_hash.size() != kHashBytes) return false;
    try {
        // A challenge that decodes to fewer than 16 bytes is taken zero-filled.
        CryptoPP::SecByteBlock block;
        DecodeBase64(challenge, block, kChallengeBytes);
        CryptoPP::SecByteBlock work(kChallengeBytes);
        CryptoPP::AES::Decryption decipher(m_hash.data(), m_hash.size());
        decipher.ProcessBlock(block.data(), work.data());
        Increment(work.data(), work.size());
        CryptoPP::AES::Encryption encipher(m_hash.data(), m_hash.size());
        encipher.ProcessBlock(work.data(), block.data());
        AppendBase64(block.data(), block.size(), out);
        return true;
    } catch (const std::exception& e) {
        LogFailure("RespondToChallenge", m_name, e);
        return false;
    }
}

}  // namespace nvl::permissions::edit
