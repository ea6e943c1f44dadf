#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/crypto/aesgcm.h"
#include "platform/crypto/keyfile.h"

namespace {

using namespace Platform::Crypto;

TEST(AesGcm, SealedTextOpensOnlyWithItsKeyDataAndTag)
{
    uint8_t key[kAesGcmKeySize] = {1, 2, 3};
    const uint8_t nonce[kAesGcmNonceSize] = {9};
    const uint8_t plain[5] = {'h', 'e', 'l', 'l', 'o'};
    uint8_t sealed[5], tag[kAesGcmTagSize], opened[5];
    ASSERT_TRUE(AesGcmSeal(key, nonce, "ad", 2, plain, 5, sealed, tag));
    ASSERT_TRUE(AesGcmOpen(key, nonce, "ad", 2, sealed, 5, tag, opened));
    EXPECT_EQ(std::string(opened, opened + 5), "hello");
    EXPECT_FALSE(AesGcmOpen(key, nonce, "ae", 2, sealed, 5, tag, opened));
    sealed[0] ^= 1;
    EXPECT_FALSE(AesGcmOpen(key, nonce, "ad", 2, sealed, 5, tag, opened));
    sealed[0] ^= 1;
    tag[15] ^= 0x80;
    EXPECT_FALSE(AesGcmOpen(key, nonce, "ad", 2, sealed, 5, tag, opened));
    tag[15] ^= 0x80;
    key[31] ^= 1;
    EXPECT_FALSE(AesGcmOpen(key, nonce, "ad", 2, sealed, 5, tag, opened));
}

TEST(KeyFile, MadeOnceOwnerOnlyAndRefusedWhenNotExactlyTheSize)
{
    char pattern[] = "/tmp/keyfileXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string path = folder + "/a/b/key";
    uint8_t first[32], second[32];
    ASSERT_TRUE(LoadOrCreateKeyFile(path, first, sizeof(first)));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    ASSERT_EQ(stat((folder + "/a").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(LoadOrCreateKeyFile(path, second, sizeof(second)));
    EXPECT_EQ(std::string(first, first + 32), std::string(second, second + 32));
    std::ofstream(path, std::ios::app) << "x";
    EXPECT_FALSE(LoadOrCreateKeyFile(path, second, sizeof(second)));
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

} // namespace
