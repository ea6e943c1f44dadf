#include "app/bigfiledataaccess.h"
#include "engine/archive/bigfile.h"
#include "kestle/memory/memallochelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// An archive double: every file key k holds k % 251 bytes of value (k & 0xFF),
// and the open calls are recorded.
std::atomic<int> g_archivesAlive{0};

class TestArchive : public BigFile {
public:
    TestArchive() { ++g_archivesAlive; }
    ~TestArchive() override { --g_archivesAlive; }
    bool Open(const char* path) override {
        SetPath(path);
        opened = std::strcmp(path, "missing") != 0;
        ++opens;
        return opened;
    }
    void OpenDeferred() override { deferred = true; }
    bool IsOpen() const override { return opened; }
    bool FindFile(uint32_t key, uint32_t* size) const override {
        if (key == 0 || key > 1000)
            return false;
        *size = key % 251;
        return true;
    }
    bool ReadFile(uint32_t key, BigArray<uint8_t>* out) override {
        uint32_t size = 0;
        if (!FindFile(key, &size))
            return false;
        out->ForceSize(0);
        for (uint32_t i = 0; i < size; ++i)
            out->PushBack(uint8_t(key));
        return true;
    }
    uint32_t ReadFilePart(uint32_t key, uint32_t offset, uint32_t length, uint8_t* out) override {
        uint32_t size = 0;
        if (!FindFile(key, &size) || offset >= size)
            return 0;
        const uint32_t n = std::min(length, size - offset);
        std::memset(out, int(key), n);
        return n;
    }
    uint32_t GetIndexCount(uint32_t table) override { return 10 + table; }
    int32_t GetValue() const override { return 77; }

    bool opened = false;
    bool deferred = false;
    int opens = 0;
};

BigFile* CreateTestArchive() { return System::Memory::NewObject<TestArchive>(nullptr); }

class DataAccessRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = BigFile::SetFactory(&CreateTestArchive);
        m_access = System::Memory::NewObject<BigFileDataAccess>(nullptr);
        ASSERT_NE(m_access, nullptr);
    }
    void TearDown() override {
        System::Memory::DeleteObject(m_access);
        BigFile::SetFactory(m_previous);
        EXPECT_EQ(g_archivesAlive.load(), 0) << "every archive released";
    }
    int32_t Open(const char* name, int32_t type = BigFileDataType_Default, BigFile* parent = nullptr,
                 bool defer = false) {
        int32_t id = -2;
        m_access->OpenArchive(parent, name, type, 0, defer, &id);
        return id;
    }
    TestArchive* ArchiveOf(int32_t id) {
        ArchiveEntry* entry = m_access->AcquireArchive(id);
        if (!entry)
            return nullptr;
        auto* archive = static_cast<TestArchive*>(entry->archive);
        m_access->CloseArchive(id);
        return archive;
    }

    BigFile::Factory m_previous = nullptr;
    BigFileDataAccess* m_access = nullptr;
};

TEST_F(DataAccessRegistry, SameNameSharesOneEntryAndNeedsAsManyCloses) {
    const int32_t id = Open("Textures");
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Open("Textures"), id);
    EXPECT_EQ(Open("TEXTURES"), id) << "names are matched lower-cased";
    EXPECT_EQ(m_access->GetRefCount(id), 3);
    m_access->CloseArchive(id);
    m_access->CloseArchive(id);
    EXPECT_EQ(m_access->GetEntryCount(), 1u);
    m_access->CloseArchive(id);
    EXPECT_EQ(m_access->GetEntryCount(), 0u);
}

TEST_F(DataAccessRegistry, IdsRiseAndAreNeverReused) {
    EXPECT_EQ(Open("a"), 0);
    EXPECT_EQ(Open("b"), 1);
    m_access->CloseArchive(0);
    EXPECT_EQ(Open("c"), 2);
    EXPECT_EQ(Open("a"), 3) << "a closed name opens anew under a new id";
    m_access->ForceCloseArchive(1);
    EXPECT_EQ(Open("d"), 4);
}

TEST_F(DataAccessRegistry, ArchiveFileNames) {
    struct Case {
        const char* name;
        int32_t type;
        const char* file;
    } cases[] = {
        {"Level", BigFileDataType_Default, "DataLevel.forge"},
        {"Level", BigFileDataType_Fastload, "DataLevel.forge"},
        {"Level", BigFileDataType_FastloadIncremental, "DataLevel.iforge"},
        {"Level(part)", BigFileDataType_Default, "DataLevel.forge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char file[160];
        BigFileDataAccess::FormArchiveFileName(c.name, c.type, file, sizeof file);
        EXPECT_STREQ(file, c.file);
    }
    const int32_t id = Open("Level", BigFileDataType_FastloadIncremental);
    EXPECT_STREQ(ArchiveOf(id)->GetPath(), "DataLevel.iforge");
    EXPECT_EQ(ArchiveOf(id)->opens, 1);
    const int32_t deferred = Open("Other", BigFileDataType_Default, nullptr, true);
    EXPECT_TRUE(ArchiveOf(deferred)->deferred);
    EXPECT_EQ(ArchiveOf(deferred)->opens, 0);
    EXPECT_STREQ(ArchiveOf(deferred)->GetPath(), "DataOther.forge");
}

TEST_F(DataAccessRegistry, ParentsGiveSeparateEntriesNamedWithTheirWholeAddress) {
    BigFile* first = CreateTestArchive();
    BigFile* second = CreateTestArchive();
    first->SetPath("first.forge");
    const int32_t a = Open("Level", 0, first);
    const int32_t b = Open("Level", 0, second);
    EXPECT_NE(a, b);
    EXPECT_EQ(Open("Level", 0, first), a);
    String name;
    BigFileDataAccess::NormaliseName("Level", first, &name);
    char expected[64];
    std::snprintf(expected, sizeof expected, "level(0x%08" PRIxPTR ")", reinterpret_cast<uintptr_t>(first));
    EXPECT_STREQ(name.CStr(), expected);
    // Two addresses that agree in their low 32 bits still name two entries.
    String low, high;
    BigFileDataAccess::NormaliseName("x", reinterpret_cast<BigFile*>(uintptr_t(0x10)), &low);
    BigFileDataAccess::NormaliseName("x", reinterpret_cast<BigFile*>(uintptr_t(0x100000010ull)), &high);
    EXPECT_STREQ(low.CStr(), "x(0x00000010)");
    EXPECT_STRNE(low.CStr(), high.CStr());
    // A 255-character name plus the address is kept whole.
    std::string longName(300, 'N');
    String longNormalised;
    BigFileDataAccess::NormaliseName(longName.c_str(), first, &longNormalised);
    EXPECT_EQ(std::string(longNormalised.CStr()).substr(0, 256), std::string(255, 'n') + "(");
    EXPECT_STREQ(ArchiveOf(a)->GetParentName(), "first.forge");
    EXPECT_STREQ(ArchiveOf(a)->GetPath(), "DataLevel.forge");
    m_access->CloseArchive(a);
    m_access->CloseArchive(a);
    m_access->CloseArchive(b);
    first->Release();
    second->Release();
}

TEST_F(DataAccessRegistry, FileOperations) {
    const int32_t id = Open("files");
    EXPECT_TRUE(m_access->HasFile(id, 100));
    EXPECT_FALSE(m_access->HasFile(id, 5000));
    EXPECT_EQ(m_access->GetFileSize(id, 100), 100u);
    EXPECT_EQ(m_access->GetFileSize(id, 5000), 0u);
    BigArray<uint8_t> bytes;
    m_access->ReadFile(id, 7, &bytes);
    ASSERT_EQ(bytes.GetSize(), 7u);
    EXPECT_EQ(bytes[6], 7);
    struct Part {
        uint32_t offset, length, expected;
    } parts[] = {{0, 10, 10}, {95, 10, 5}, {100, 10, 0}, {500, 10, 0}, {0, 0, 0}};
    for (const Part& p : parts) {
        SCOPED_TRACE(p.offset);
        m_access->ReadFilePart(id, 100, p.offset, p.length, &bytes);
        EXPECT_EQ(bytes.GetSize(), p.expected);
    }
    uint32_t count = 0;
    m_access->GetIndexCount(id, 3, &count);
    EXPECT_EQ(count, 13u);
    EXPECT_EQ(m_access->GetArchiveValue(id), 77);
}

TEST_F(DataAccessRegistry, UnknownIdsAreAnsweredEmpty) {
    const int32_t id = Open("known");
    m_access->ForceCloseArchive(id);
    BigArray<uint8_t> bytes;
    bytes.PushBack(1);
    for (int32_t unknown : {id, -1, 12345}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(m_access->HasFile(unknown, 100));
        EXPECT_EQ(m_access->GetFileSize(unknown, 100), 0u);
        EXPECT_EQ(m_access->GetArchiveValue(unknown), 0);
        EXPECT_EQ(m_access->AcquireArchive(unknown), nullptr);
        m_access->ReadFile(unknown, 100, &bytes);
        EXPECT_EQ(bytes.GetSize(), 0u);
        m_access->ReadFilePart(unknown, 100, 0, 10, &bytes);
        EXPECT_EQ(bytes.GetSize(), 0u);
        uint32_t count = 9;
        m_access->GetIndexCount(unknown, 0, &count);
        EXPECT_EQ(count, 0u);
        m_access->CloseArchive(unknown);
        m_access->ForceCloseArchive(unknown);
        m_access->ReloadArchive(unknown);
        m_access->QueueRead(unknown, nullptr, DataStreaming_NormalPriority, true, 0);
        m_access->CancelRead(unknown, nullptr, DataStreaming_HighPriority);
        m_access->EndStreaming(unknown, 0);
    }
    EXPECT_EQ(m_access->GetStream(DataStreaming_NormalPriority).GetQueuedCount(), 0u);
    EXPECT_EQ(m_access->GetEntryCount(), 0u);
}

TEST_F(DataAccessRegistry, ForceCloseWhileReadsHoldTheEntry) {
    const int32_t id = Open("streamed");
    auto* request = reinterpret_cast<const BigFileReadRequest*>(uintptr_t(0x1000));
    m_access->QueueRead(id, request, DataStreaming_NormalPriority, true, 5);
    EXPECT_EQ(m_access->GetRefCount(id), 2);
    m_access->ForceCloseArchive(id);
    EXPECT_EQ(m_access->GetEntryCount(), 0u);
    // The read's later close finds nothing and does nothing.
    m_access->CancelRead(id, request, DataStreaming_NormalPriority);
    EXPECT_EQ(m_access->GetStream(DataStreaming_NormalPriority).GetQueuedCount(), 0u);
}

TEST_F(DataAccessRegistry, StreamingAndCompletion) {
    m_access->InitStreaming(3);
    EXPECT_EQ(m_access->GetStream(0).GetBufferBytes(), 2621440u);
    EXPECT_EQ(m_access->GetStream(0).GetChunkBytes(), 262144u);
    EXPECT_EQ(m_access->GetStream(1).GetBufferBytes(), 131072u);
    EXPECT_EQ(m_access->GetStream(1).GetInitValue(), 3);
    const int32_t id = Open("s");
    auto* request = reinterpret_cast<const BigFileReadRequest*>(uintptr_t(0x2000));
    m_access->QueueRead(id, request, DataStreaming_NormalPriority, false, 0);
    EXPECT_EQ(m_access->GetRefCount(id), 1) << "no acquire, no reference";
    int32_t found = -5;
    m_access->FindRequestArchive(DataStreaming_NormalPriority, request, &found);
    EXPECT_EQ(found, id);
    m_access->FindRequestArchive(DataStreaming_HighPriority, request, &found);
    EXPECT_EQ(found, -1);
    EXPECT_TRUE(m_access->GetStream(0).CompleteNext());
    EXPECT_EQ(m_access->GetRefCount(id), 2) << "a completion report adds a reference";
    m_access->StartStreaming(id, 9, DataStreaming_HighPriority);
    EXPECT_EQ(m_access->GetCurrentStream(), 1);
    EXPECT_EQ(m_access->GetStreamArchive(), id);
    EXPECT_EQ(m_access->GetStreamArgument(), 9);
    BigArray<uint8_t> bytes;
    EXPECT_TRUE(m_access->ReadStream(16, &bytes));
    EXPECT_EQ(bytes.GetSize(), 16u);
    m_access->EndStreaming(id, 1);
    EXPECT_EQ(m_access->GetStreamArchive(), -1);
    EXPECT_EQ(m_access->GetStreamArgument(), 0);
    EXPECT_EQ(m_access->GetRefCount(id), 1);
    m_access->CloseArchive(id);
}

TEST_F(DataAccessRegistry, MainArchive) {
    bool failed = false;
    m_access->OpenMainArchive("main.forge", &failed);
    EXPECT_FALSE(failed);
    String path;
    m_access->GetMainArchivePath(&path);
    EXPECT_STREQ(path.CStr(), "main.forge");
    EXPECT_TRUE(m_access->IsIdle());
    m_access->OpenMainArchive("missing", &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(m_access->GetMainArchive(), nullptr);
    m_access->GetMainArchivePath(&path);
    EXPECT_TRUE(path.IsEmpty());
    m_access->OpenDefaultMainArchive(&failed);
    EXPECT_STREQ(m_access->GetMainArchive()->GetPath(), "KESTRIN2.FORGE");
    int32_t result = -1;
    m_access->CloseMainArchive(&result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_access->GetMainArchive(), nullptr);
}

TEST_F(DataAccessRegistry, ReloadReopensAClosedArchive) {
    const int32_t id = Open("missing-on-first-open");
    TestArchive* archive = ArchiveOf(id);
    archive->SetPath("again.forge");
    archive->opened = false;
    m_access->ReloadArchive(id);
    EXPECT_TRUE(archive->opened);
    EXPECT_EQ(m_access->GetRefCount(id), 1);
}

// Open, close, acquire, queue and force-close from several threads: the registry
// keeps its counts and frees every archive.
TEST_F(DataAccessRegistry, ConcurrentUse) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            char name[32];
            for (int i = 0; i < kRounds; ++i) {
                std::snprintf(name, sizeof name, "shared%d", i % 7);
                int32_t id = -1;
                m_access->OpenArchive(name, 0, 0, false, &id);
                if (ArchiveEntry* entry = m_access->AcquireArchive(id))
                    m_access->CloseArchive(entry->id == id ? id : -1);
                m_access->QueueRead(id, nullptr, t & 1, false, i);
                m_access->HasFile(id, 5);
                BigArray<uint8_t> bytes;
                m_access->ReadFilePart(id, 200, 0, 8, &bytes);
                if (i % 50 == 49)
                    m_access->ForceCloseArchive(id);
                else
                    m_access->CloseArchive(id);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int32_t id = 0; id < 10000; ++id)
        m_access->ForceCloseArchive(id);
    EXPECT_EQ(m_access->GetEntryCount(), 0u);
}

} // namespace
