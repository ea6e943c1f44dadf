#include "sound/sounddescriptor.h"
#include "sound/wwiseid.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "support/bytesource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SoundIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        WwiseID::RegisterClass();
        SoundDescriptor::RegisterClass();
        ClassManager::Validate();
    }
    void TearDown() override { Engine::ObjectModel::ShutDown(); }
};

TEST_F(SoundIdTest, DescriptorsCarryTheStatedIdsAndShapes) {
    struct Case {
        const ClassDescriptor* descriptor;
        ClassID id;
        uint32_t size, version;
    };
    const Case cases[] = {{WwiseID::GetStaticClassDescriptor(), 0x9E87577Eu, 4, 0},
                          {SoundDescriptor::GetStaticClassDescriptor(), 0xBB8E3EECu, 8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor->name);
        EXPECT_EQ(c.descriptor->classID, c.id);
        EXPECT_EQ(ClassManager::FindClass(c.id), c.descriptor);
        EXPECT_EQ(c.descriptor->objectSize, c.size);
        EXPECT_EQ(c.descriptor->alignment, 4u);
        EXPECT_EQ(c.descriptor->classFlags, 8u);
        EXPECT_EQ(c.descriptor->classVersion, c.version);
        EXPECT_TRUE(c.descriptor->IsValueClass());
    }
    EXPECT_NE(ClassDescriptor::FindProperty(SoundDescriptor::GetStaticClassDescriptor(), 0x942C48F9u), nullptr);
    EXPECT_NE(ClassDescriptor::FindProperty(SoundDescriptor::GetStaticClassDescriptor(), 0xDA6931AFu), nullptr);
    const EnumDescriptor* types = ClassManager::FindEnum(WwiseID::kResourceTypeEnumID);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->valueCount, 8u);
    alignas(4) unsigned char storage[8];
    SoundDescriptor* made = SoundDescriptor::Construct(storage, 0);
    EXPECT_EQ(made->SoundID.ShortID, 0u);
    EXPECT_FALSE(made->Active);
}

TEST_F(SoundIdTest, IdentifierStraddlingTheWindowIsReadWhole) {
    // The window takes 32768 bytes at a time: the identifier's 4 bytes start 2 before its end.
    std::vector<uint8_t> bytes(BinaryReadStream::kRefillBytes - 2, 0xEE);
    for (uint8_t b : {0x78, 0x56, 0x34, 0x12})
        bytes.push_back(b);
    ByteSource source(bytes);
    BinaryStream stream;
    stream.Attach(&source, source.Size());
    ASSERT_TRUE(stream.Skip(BinaryReadStream::kRefillBytes - 2));
    WwiseID id;
    id.ShortID = 1;
    WwiseID::LoadBinary(&id, &stream);
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(id.ShortID, 0x12345678u);
}

TEST_F(SoundIdTest, DescriptorLoadsItsIdentifierAndLeavesTheFlag) {
    // Embedded object: id, class id, then the identifier's body.
    const std::vector<uint8_t> bytes = {0, 0, 0, 0, 0x7E, 0x57, 0x87, 0x9E, 0x44, 0x33, 0x22, 0x11};
    for (size_t n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE(n);
        ByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        BinaryStream stream;
        DataLoader::Context context;
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
        SoundDescriptor descriptor;
        descriptor.Active = true;
        ASSERT_TRUE(stream.LoadBody(SoundDescriptor::GetStaticClassDescriptor(), &descriptor) ||
                    n < bytes.size());
        EXPECT_TRUE(descriptor.Active);
        if (n == bytes.size())
            EXPECT_EQ(descriptor.SoundID.ShortID, 0x11223344u);
        else
            EXPECT_TRUE(stream.Failed());
    }
}

} // namespace
