#include "app/systeminit.h"

#include "app/systemparameters.h"
#include "kestle/file/defaultdevices.h"
#include "kestle/file/filesystem.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/freepagepool.h"
#include "kestle/memory/membootstrap.h"
#include "kestle/memory/memalloc.h"
#include "kestle/text/formattemp.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/clock.h"
#include "kestle/thread/frametimerstate.h"
#include "kestle/thread/startup.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadlocal.h"
#include "system/math/lcgrandom.h"
#include "platform/fpu/fpu.h"

#include "app/dataaccess.h"
#include "app/drevikevent.h"
#include "app/frametimer.h"
#include "app/systemclasses.h"
#include "app/timebase.h"
#include "app/toollink.h"
#include "app/umachash.h"
#include "engine/fastload/blockallocator.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmanager.h"
#include "engine/persistence/propertybuffer.h"
#include "engine/statechart/statechartmanager.h"
#include "kestle/thread/timing.h"
#include "system/loading/loading.h"
#include "system/math/crc32.h"
#include "system/math/umacdigest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include <Judy.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace M = System::Memory;

// Installed before start-up: records the framework's markers with the address map's
// system bytes at each.
class MarkerLayer : public Kestle::MemoryInterface {
public:
    void Marker(const char* name) override {
        markers.push_back(name);
        bytes.push_back(Kestle::GetAllocatorMap() ? Kestle::GetAllocatorMap()->TotalSystemBytes() : 0);
        std::vector<Kestle::Allocator*> live;
        if (Kestle::AllocatorMap* map = Kestle::GetAllocatorMap())
            for (uint32_t i = 0; i < Kestle::AllocatorMap::kMaxAllocators; ++i)
                if (Kestle::Allocator* a = map->GetRegistered(i))
                    live.push_back(a);
        registered.push_back(live);
        frameworkHeapBytes.push_back(Kestle::GetDefaultAllocator() ? Kestle::GetDefaultAllocator()->SystemBytes() : 0);
        Kestle::MemoryInterface::Marker(name);
    }
    std::vector<std::string> markers;
    std::vector<size_t> bytes;
    std::vector<size_t> frameworkHeapBytes;
    std::vector<std::vector<Kestle::Allocator*>> registered;
};

// The test program starts the framework itself; each test takes it down first and
// brings it back after.
class SystemInit : public ::testing::Test {
protected:
    void SetUp() override {
        m_x87 = Platform::GetX87ControlWord();
        M::BootstrapStop();
        ASSERT_FALSE(Kestle::IsStarted());
    }
    void TearDown() override {
        while (System::IsInitialised())
            System::Shutdown();
        Kestle::MemoryGlobals::earlyLayer = nullptr;
        // Start-up leaves its thread rounding x87 results toward zero.
        Platform::SetX87ControlWord(m_x87);
        ASSERT_TRUE(M::BootstrapStart());
    }
    uint16_t m_x87 = 0;
};

void UseEveryEngineAllocator() {
    Kestle::Allocator* heaps[] = {M::DefaultHeap, M::LoadHeap,   M::ReserveHeap,  M::DirectHeap,
                                  M::ObjectHeap,  M::LargeBlockHeap, M::PageAllocator};
    for (Kestle::Allocator* heap : heaps) {
        ASSERT_NE(heap, nullptr);
        void* block = M::AllocateBlock(3000, heap);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Kestle::FindAllocator(block), M::SelectFor(3000, M::kDefaultAlignment, heap));
        M::FreeBlock(block);
    }
    for (uint32_t i = 0; i < M::kSmallPoolCount; ++i) {
        void* block = M::AllocateBlock(4 * (i + 1));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Kestle::FindAllocator(block), M::SmallPools[i]);
        M::FreeBlock(block);
    }
    ASSERT_NE(M::JudyPool, nullptr);
    void* node = M::JudyPool->Allocate(256);
    ASSERT_NE(node, nullptr);
    M::FreeBlock(node);
    Pvoid_t array = nullptr;
    for (Word_t key = 1; key <= 5000; ++key)
        *reinterpret_cast<PWord_t>(JudyLIns(&array, key * 131, PJE0)) = key;
    EXPECT_EQ(JudyLCount(array, 0, ~Word_t(0), PJE0), 5000u);
    JudyLFreeArray(&array, PJE0);
    EXPECT_STREQ(System::FormatTemp("%s %d", "temp", 9), "temp 9");
}

TEST_F(SystemInit, EveryHeapModeStartsUsesAndStopsCleanly) {
    for (uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        MarkerLayer layer;
        Kestle::MemoryGlobals::earlyLayer = &layer;
        System::SystemParameters parameters;
        parameters.defaultHeapMode = mode;
        System::Init(parameters);
        ASSERT_TRUE(Kestle::IsStarted());
        EXPECT_NE(System::GetStartCounter(), 0u);
        // The early layer stays in the chain, below the object allocator's hook.
        bool layerInChain = false;
        for (Kestle::MemoryInterface* l = Kestle::GetMemoryInterface(); l; l = l->Below())
            layerInChain = layerInChain || l == &layer;
        EXPECT_TRUE(layerInChain);
        if (mode == 0) {
            EXPECT_EQ(M::DefaultHeap, Kestle::GetDefaultAllocator());
        } else {
            EXPECT_NE(M::DefaultHeap, Kestle::GetDefaultAllocator());
            EXPECT_STREQ(M::DefaultHeap->GetVersion(), mode == 1 ? "2.83" : "2.72");
        }
        EXPECT_NE(System::GetGlobalClock(), nullptr);
        EXPECT_NE(System::GetFrameTimerState(), nullptr);
        ASSERT_NE(Kestle::GetFileSystem(), nullptr);
        ASSERT_NE(Kestle::GetDefaultDevices(), nullptr);
        EXPECT_STREQ(Kestle::GetDefaultDevices()->GetAlias(0)->GetName(), "game:");
        EXPECT_NE(Math::GetGlobalRandom(), nullptr);
        EXPECT_TRUE(System::ThreadLocal::IsReserved(System::kTempBufferWord));
        EXPECT_TRUE(System::ThreadLocal::IsReserved(M::kJudyAllocatorWord));
        EXPECT_TRUE(System::ThreadLocal::IsReserved(System::Thread::kRoleWord));
        UseEveryEngineAllocator();
        EXPECT_NE(System::ThreadLocal::Get(System::kTempBufferWord), 0u);

        System::Shutdown();
        EXPECT_FALSE(Kestle::IsStarted());
        EXPECT_EQ(System::ThreadLocal::Get(System::kTempBufferWord), 0u) << "the main thread's clean-ups ran";
        Kestle::Allocator* globals[] = {M::DefaultHeap,  M::LoadHeap,       M::ReserveHeap, M::DirectHeap,
                                        M::ObjectHeap,   M::LargeBlockHeap, M::PageAllocator, M::JudyPool,
                                        M::SmallPools[0], M::SmallPools[15]};
        for (Kestle::Allocator* g : globals)
            EXPECT_EQ(g, nullptr);
        EXPECT_EQ(System::GetGlobalClock(), nullptr);
        EXPECT_EQ(System::GetFrameTimerState(), nullptr);
        EXPECT_EQ(Kestle::GetFileSystem(), nullptr);
        EXPECT_EQ(Kestle::GetDefaultDevices(), nullptr);
        EXPECT_EQ(Math::GetGlobalRandom(), nullptr);
        EXPECT_EQ(Kestle::GetMemoryHook(), nullptr);

        const std::vector<std::string> expected = {"KestleStartUp-End", "KestleShutdown"};
        EXPECT_EQ(layer.markers, expected);
        ASSERT_EQ(layer.bytes.size(), 2u);
        // Every engine allocator was gone before the framework stopped: only the
        // framework's own allocators remain registered, and beyond the start-up figure
        // only the framework heap (which held the allocator objects), its record pool
        // and the map's page tables keep pages.
        ASSERT_EQ(layer.registered.size(), 2u);
        EXPECT_EQ(layer.registered[1], layer.registered[0]);
        EXPECT_GE(layer.bytes[1] - layer.bytes[0], layer.frameworkHeapBytes[1] - layer.frameworkHeapBytes[0]);
        EXPECT_LE(layer.bytes[1] - layer.bytes[0], layer.frameworkHeapBytes[1] - layer.frameworkHeapBytes[0] + 65536);
        Kestle::MemoryGlobals::earlyLayer = nullptr;
    }
}

// Formats on a role thread; the role thread's clean-ups must release its buffers.
class FormattingThread : public System::Thread {
public:
    void ThreadRun() override {
        text = System::FormatTemp("role %d", 5);
        block = System::ThreadLocal::Get(System::kTempBufferWord);
    }
    std::string text;
    uintptr_t block = 0;
};

class DeleteCounter : public Kestle::MemoryInterface {
public:
    DeleteCounter() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~DeleteCounter() override { Remove(); }
    void Free(uint32_t kind, void* pointer, Kestle::Allocator* allocator, uint32_t line, const char* file) override {
        if (kind == Kestle::kKindObjectDelete) {
            std::lock_guard<std::mutex> hold(lock);
            deleted.push_back(reinterpret_cast<uintptr_t>(pointer));
        }
        Below()->Free(kind, pointer, allocator, line, file);
    }
    std::mutex lock;
    std::vector<uintptr_t> deleted;
};

TEST_F(SystemInit, RoleThreadsReleaseTheirTemporaryBuffersWhenTheyEnd) {
    System::SystemParameters parameters;
    System::Init(parameters);
    {
        DeleteCounter counter;
        FormattingThread thread;
        ASSERT_TRUE(System::Thread::StartWithRole(&thread, System::Thread::kRoleUnnamed, "formatter"));
        thread.Join(Kestle::Thread::kInfinite);
        EXPECT_EQ(thread.text, "role 5");
        ASSERT_NE(thread.block, 0u);
        std::lock_guard<std::mutex> hold(counter.lock);
        EXPECT_EQ(std::count(counter.deleted.begin(), counter.deleted.end(), thread.block), 1);
    }
    System::Shutdown();
}

TEST_F(SystemInit, NestedCallsOnlyCount) {
    System::SystemParameters parameters;
    System::Init(parameters);
    Kestle::Allocator* heap = M::DefaultHeap;
    System::Init(parameters);
    EXPECT_EQ(M::DefaultHeap, heap);
    System::Shutdown();
    EXPECT_TRUE(System::IsInitialised());
    EXPECT_TRUE(Kestle::IsStarted());
    EXPECT_EQ(M::DefaultHeap, heap);
    System::Shutdown();
    EXPECT_FALSE(Kestle::IsStarted());
    System::Shutdown(); // unmatched: ignored
    EXPECT_FALSE(System::IsInitialised());
}

TEST_F(SystemInit, AssertionModes) {
    struct Case {
        int32_t general, math;
        bool generalOn, mathOn;
        Kestle::AssertHandler generalHandler, mathHandler;
    } cases[] = {
        {0, 0, false, false, System::SilentAssertHandler, System::SilentAssertHandler},
        {1, 2, true, true, System::SilentAssertHandler, System::SilentAssertHandler2},
        {2, 0, true, false, System::SilentAssertHandler2, System::SilentAssertHandler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general * 10 + c.math);
        System::SystemParameters parameters;
        parameters.generalAssertMode = c.general;
        parameters.mathAssertMode = c.math;
        System::Init(parameters);
        EXPECT_EQ(Kestle::AreAssertsEnabled(), c.generalOn);
        EXPECT_EQ(Kestle::AreMathAssertsEnabled(), c.mathOn);
        EXPECT_EQ(Kestle::GetAssertHandler(), c.generalHandler);
        EXPECT_EQ(Kestle::GetMathAssertHandler(), c.mathHandler);
        const int one = 1;
        KESTLE_ASSERT(one == 2, "silent");
        KESTLE_MATH_ASSERT(one == 2, "silent");
        System::Shutdown();
    }
    Kestle::EnableAsserts(true);
    Kestle::EnableMathAsserts(true);
    Kestle::SetAssertHandler(Kestle::BreakingAssertHandler);
    Kestle::SetMathAssertHandler(Kestle::BreakingAssertHandler);
}

// The services start-up creates, as seen from outside: one flag per service.
std::vector<std::string> LiveServices() {
    std::vector<std::string> live;
    auto note = [&](const char* name, bool alive) {
        if (alive)
            live.push_back(name);
    };
    note("allocators", M::DefaultHeap != nullptr);
    note("judy pool", M::JudyPool != nullptr);
    note("object allocator", BlockAllocator::Get() != nullptr);
    note("random", Math::GetGlobalRandom() != nullptr);
    note("clock", System::GetGlobalClock() != nullptr);
    note("data access", DataAccess::Get() != nullptr);
    note("class manager", ClassManager::Get() != nullptr);
    note("handle manager", HandleManager::Get() != nullptr);
    note("object manager", ObjectManager::Get() != nullptr);
    note("loading thread", LoadingControl::GetThread() != nullptr);
    note("initializers", Engine::Initializer::GetRegisteredCount() == 3);
    note("keyed hash", UMacHash::IsReady());
    note("connection system", TcpIpConnectionSystem::IsStarted());
    note("statechart manager", StatechartManager::Get() != nullptr);
    note("property buffer", PropertyBuffer::Get() != nullptr);
    note("frame timer", System::GetFrameTimer() != nullptr);
    return live;
}

TEST_F(SystemInit, InitAndShutdownTwiceInOneProcess) {
    const std::vector<std::string> all = {
        "allocators",     "judy pool",      "object allocator", "random",      "clock",
        "data access",    "class manager",  "handle manager",   "object manager", "loading thread",
        "initializers",   "keyed hash",     "connection system", "statechart manager", "property buffer",
        "frame timer"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(LiveServices().empty());
        System::InitWithDefaults();
        EXPECT_EQ(LiveServices(), all);
        EXPECT_TRUE(ClassManager::FindClass(Object::kClassID) != nullptr);
        EXPECT_EQ(System::GetTimeBase().ticksPerMillisecond, Kestle::GetPerformanceFrequency() / 1000);
        // A nested start-up changes nothing; its shutdown only counts.
        DataAccess* access = DataAccess::Get();
        System::InitWithDefaults();
        EXPECT_EQ(DataAccess::Get(), access);
        System::Shutdown();
        EXPECT_EQ(LiveServices(), all);
        System::Shutdown();
        EXPECT_TRUE(LiveServices().empty());
        EXPECT_EQ(GetMessageDigest(), nullptr);
        EXPECT_FALSE(Kestle::IsStarted());
    }
}

TEST_F(SystemInit, SystemClassesInTheirOrder) {
    const char* expected[] = {
        "DrevikEvent", "DrevikNameChangedEvent", "DrevikPingEvent", "BigFileDataTypes", "BigFileInfo",
        "BigFileStatistics", "ContentElement", "ContentPackage", "DTMode", "DataAccessErrors", "DataAccessParams",
        "DataLayer", "DataLayerAction", "DataLayerFilter", "DataLayerFilterTable", "DataLayerGroup",
        "DataStreamingPriority", "DirectoryInfo", "DynamicPropertiesSet", "FileInfo", "FileInfoPiece",
        "GenericObject", "Language", "ManagedObject", "MetaComment", "MetaDataItem", "MetaKeywords",
        "MetaProductionStatus", "ObjectDataBase", "ObjectDependencies", "ObjectDependencyInfo", "Pad",
        "PersistenceManager", "PersistenceObject", "Platform", "ProductionStatus", "ProgressEvent", "PropertyPath",
        "PropertyPathNode", "PropertyPathNodeSolver", "RefCountedObject", "SearchPropertyColumn",
        "SearchTableDefinition", "SearchTables", "Statechart", "StatechartAction", "StatechartCondition",
        "StatechartDesc", "StatechartFunction", "StatechartManager", "StatechartMethod", "StatechartReaction",
        "StatechartSniffData", "StatechartState", "StatechartStateDesc", "StatechartStateMethod",
        "StatechartTransition", "StreamingDataEvent", "TestStatecharMyEnum", "TestStatechart00Listener",
        "TestStatechartContainer", "TestStatechartEventBase", "TestStatechartEventDerived", "TestStatechartEventX",
        "TestStatechartEventY", "TestStatechartMoldedBaseClass", "TestStatechartStruct", "TextQueryResult"};
    const std::set<std::string> enums = {"BigFileDataTypes", "DTMode", "DataStreamingPriority", "FileInfoPiece",
                                         "Language", "Platform", "ProductionStatus", "TestStatecharMyEnum"};
    // Bases of note; every other class derives from Object or is a plain structure.
    const std::map<std::string, std::string> bases = {
        {"ContentElement", "ManagedObject"}, {"DataLayerGroup", "ManagedObject"}, {"Pad", "ManagedObject"},
        {"SearchTables", "ManagedObject"},   {"MetaKeywords", "MetaDataItem"},    {"StatechartTransition", "StatechartReaction"},
        {"TestStatechartEventDerived", "TestStatechartEventBase"},
        {"TestStatechartMoldedBaseClass", "Statechart"}, {"StreamingDataEvent", "DrevikEvent"},
        {"DrevikEvent", "Object"}, {"ObjectDataBase", "Object"}};
    ASSERT_EQ(SystemClasses::GetEntryCount(), std::size(expected));
    System::InitWithDefaults();
    ClassManager::Validate();
    const SystemClasses::Entry* entries = SystemClasses::GetEntries();
    size_t enumCount = 0;
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_STREQ(entries[i].name, expected[i]);
        const uint32_t id = Crc32::HashString(expected[i]);
        if (enums.count(expected[i])) {
            ++enumCount;
            ASSERT_NE(entries[i].getEnum, nullptr);
            const EnumDescriptor* e = ClassManager::FindEnum(id);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e, entries[i].getEnum());
            for (uint32_t v = 0; v < e->valueCount; ++v)
                EXPECT_EQ(e->values[v].nameID, Crc32::HashString(e->values[v].name));
            continue;
        }
        const ClassDescriptor* d = ClassManager::FindClass(id);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, expected[i]);
        if (auto b = bases.find(expected[i]); b != bases.end()) {
            const ClassID base = b->second == "Object" ? Object::kClassID : Crc32::HashString(b->second.c_str());
            EXPECT_EQ(d->baseClassID, base);
        }
    }
    EXPECT_EQ(enumCount, 8u);
    const EnumDescriptor* language = ClassManager::FindEnum(Crc32::HashString("Language"));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->valueCount, 18u);
    EXPECT_STREQ(language->values[17].name, "Language_NbLanguages");
    EXPECT_EQ(language->values[17].value, 17);
    const EnumDescriptor* fileInfo = ClassManager::FindEnum(Crc32::HashString("FileInfoPiece"));
    EXPECT_EQ(fileInfo->values[4].value, 0xFFFFFF);
    // The enumerations go to the listed enumerations too.
    EXPECT_GE(ClassManager::Get()->GetEnumList().GetSize(), 8u);
    // Object creation by class id through the registered factories.
    Object* event = ClassManager::CreateObject(DrevikNameChangedEvent::kClassID, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetClassID(), DrevikNameChangedEvent::kClassID);
    Object::Delete(event);
    System::Shutdown();
}

TEST(BuildRecord, FieldsOfARecord) {
    const char* record =
        "ChangeList:123456;Version:DEV;User:builder;Branch://depot/main;Time:Mon Jan 5 10:11:12 2026;"
        "SDK:N/A;Exec:korvanth_f;MD5:N/A;\n";
    struct Case {
        const char* key;
        int32_t size;
        bool found;
        const char* value;
    } cases[] = {
        {"Version:", 32, true, "DEV"},
        {"ChangeList:", 32, true, "123456"},
        {"Branch:", 32, true, "//depot/main"},
        {"Time:", 64, true, "Mon Jan 5 10:11:12 2026"},
        {"Time:", 23, false, nullptr},  // 23 characters need 24 bytes
        {"Time:", 24, true, "Mon Jan 5 10:11:12 2026"},
        {"MD5:", 4, true, "N/A"},
        {"Missing:", 32, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + std::to_string(c.size));
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(System::GetBuildField(record, c.key, buffer, c.size), c.found);
        if (c.found) {
            EXPECT_STREQ(buffer, c.value);
        } else {
            EXPECT_EQ(buffer[0], '#') << "the buffer is left untouched";
        }
    }
    char buffer[8] = "keep";
    EXPECT_FALSE(System::GetBuildField("Version:DEV", "Version:", buffer, 8)) << "no closing ';'";
    EXPECT_STREQ(buffer, "keep");
}

TEST(BuildRecord, ChangeListNumbers) {
    struct Case {
        const char* record;
        int32_t number;
    } cases[] = {
        {"ChangeList:123456;Version:DEV;", 123456},
        {"ChangeList:42abc;", 42},
        {"ChangeList:abc;", -1},
        {"ChangeList:0;", -1},
        {"ChangeList:;", -1},
        {"Version:DEV;", -1},
        {"", -1},
        // 40 characters do not fit the 32-byte buffer: no value, not an overflow.
        {"ChangeList:1234567890123456789012345678901234567890;", -1},
        {"ChangeList:99999999999;", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(System::ParseBuildChangeList(c.record), c.number);
    }
    // The program's own record: a development build without a change list.
    EXPECT_GT(System::GetBuildStringLength(), 0);
    EXPECT_EQ(size_t(System::GetBuildStringLength()), std::strlen(System::GetBuildString()));
    char version[32];
    EXPECT_TRUE(System::GetBuildField("Version:", version, sizeof version));
    EXPECT_STREQ(version, "DEV");
    EXPECT_EQ(System::GetBuildChangeList(), -1);
    EXPECT_EQ(System::GetBuildChangeList(), -1);
}

TEST(SystemSwitches, DebugNamesFolderAndEngineThreads) {
    for (uint32_t id : {0u, 1u, 0xFFFFFFFFu})
        EXPECT_STREQ(System::GetDebugName(id), "UNKNOWN");
    EXPECT_STREQ(System::GetObjectDebugName(nullptr), "UNKNOWN");
    const std::string folder = System::GetExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(System::GetExecutableFolder(), System::GetExecutableFolder()) << "computed once";
    EXPECT_TRUE(System::GetEngineThreadsEnabled());
    System::SetEngineThreadsEnabled(false);
    EXPECT_FALSE(System::GetEngineThreadsEnabled());
    System::SetEngineThreadsEnabled(true);
}

TEST(SystemX87, ControlWordBits) {
    struct Case {
        uint16_t before, after;
    } cases[] = {
        {0x037F, 0x0E7F},  // the usual default: nearest, extended precision
        {0x0000, 0x0E3F},
        {0xFFFF, 0xEEFF},  // precision 10b, bit 12 cleared, bits 13-15 kept
        {0x1040, 0x0E7F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(System::MakeStartupX87ControlWord(c.before), c.after) << std::hex << c.before;
}

long double g_x87Plus = 2.7L;
long double g_x87Minus = -2.7L;

TEST_F(SystemInit, StartUpRoundsTowardZeroOnItsThreadOnly) {
    long before = 0, plus = 0, minus = 0, nearby = 0, later = 0;
    double sse = 0;
    std::thread main([&] {
        before = lrintl(g_x87Plus);
        System::InitWithDefaults();
        plus = lrintl(g_x87Plus);
        minus = lrintl(g_x87Minus);
        nearby = long(nearbyintl(g_x87Plus));
        sse = std::nearbyint(double(g_x87Plus));
        System::Shutdown();
    });
    main.join();
    std::thread afterwards([&] { later = lrintl(g_x87Plus); });
    afterwards.join();
    EXPECT_EQ(before, 3);
    EXPECT_EQ(plus, 2);
    EXPECT_EQ(minus, -2);
    EXPECT_EQ(nearby, 2);
    EXPECT_EQ(sse, 3.0) << "SSE math keeps rounding to nearest";
    EXPECT_EQ(later, 3) << "a thread made afterwards rounds to nearest";
}

} // namespace
