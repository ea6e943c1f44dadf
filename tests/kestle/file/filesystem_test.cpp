#include "kestle/file/filesystem.h"

#include "filetestsupport.h"
#include "kestle/file/defaultdevices.h"
#include "kestle/file/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestle;
using FileTest::RoutingDevice;

namespace {

TEST(FileSystemRouting, FewestBitsWinAmongCapableDevices) {
    FileSystem fs;
    RoutingDevice disk("disk:", 255, "disk:\0C:\\\0");
    RoutingDevice asynch("AsynchDevice", 169, "AsynchDevice\0C:\\\0");
    RoutingDevice other("other:", 0x03, "D:\\\0");
    ASSERT_TRUE(fs.RegisterDevice(&disk));
    ASSERT_TRUE(fs.RegisterDevice(&asynch));
    ASSERT_TRUE(fs.RegisterDevice(&other));

    struct Case {
        const char* text;
        uint32_t mask;
        Device* expected;
        ErrorCode code; // when nothing is expected
        uint32_t rootLength;
    };
    const Case cases[] = {
        {"C:\\data\\a.big", 0x01, &asynch, ErrorCode::Ok, 3},
        {"c:\\data\\a.big", 0x21, &asynch, ErrorCode::Ok, 3},   // roots compare without case
        {"C:\\data\\a.big", 0xFF, &disk, ErrorCode::Ok, 3},
        {"C:\\data\\a.big", 0x02, &disk, ErrorCode::Ok, 3},
        {"C:\\data\\a.big", 0x40, &disk, ErrorCode::Ok, 3},
        {"D:\\x", 0x01, &other, ErrorCode::Ok, 3},
        {"D:\\x", 0x04, nullptr, ErrorCode::Unsupported, 0},     // served, but not with create
        {"X:\\x", 0x01, nullptr, ErrorCode::DeviceNotFound, 0},  // served by nobody
        {"disk:foo", 0x01, &disk, ErrorCode::Ok, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mask " + std::to_string(c.mask));
        uint32_t rootLength = 99;
        bool lacked = false;
        Device* found = fs.FindDevice(c.text, &rootLength, c.mask, &lacked);
        EXPECT_EQ(found, c.expected);
        if (c.expected != nullptr)
            EXPECT_EQ(rootLength, c.rootLength);
        else
            EXPECT_EQ(FileSystem::LookupFailure(lacked), c.code);
    }
    // Opening goes the same way, and fails with the lookup's code.
    EXPECT_EQ(fs.OpenFile("X:\\nothing", 0x01), nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::DeviceNotFound);
    EXPECT_EQ(fs.OpenFile("D:\\x", 0x04), nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::Unsupported);
}

TEST(FileSystemRouting, SameMaskOnSameRootConflicts) {
    FileSystem fs;
    RoutingDevice disk("disk:", 255, "disk:\0C:\\\0");
    RoutingDevice second("second:", 255, "second:\0C:\\\0");
    RoutingDevice lone("lone:", 255, "disk:\0");
    ASSERT_TRUE(fs.RegisterDevice(&disk));
    EXPECT_FALSE(fs.RegisterDevice(&second));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Conflict);
    EXPECT_EQ(fs.GetFirstDevice(), &disk);
    EXPECT_EQ(disk.m_next, nullptr);

    // The taking form moves the root over, unless it is the holder's last.
    EXPECT_TRUE(fs.RegisterDeviceTakingRoots(&second));
    EXPECT_EQ(disk.GetRootCount(), 1u);
    uint32_t length = 0;
    EXPECT_EQ(fs.FindDevice("C:\\a", &length, 255), &second);
    EXPECT_FALSE(fs.RegisterDeviceTakingRoots(&lone));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Conflict);
}

TEST(FileSystemRouting, PathResolvesAgainAfterRegistration) {
    FileSystem fs;
    Path path("E:\\x\\y.txt");
    EXPECT_FALSE(fs.Resolve(&path));
    EXPECT_EQ(GetErrorCode(), ErrorCode::DeviceNotFound);

    RoutingDevice late("late:", 255, "E:\\\0");
    ASSERT_TRUE(fs.RegisterDevice(&late));
    ASSERT_TRUE(fs.Resolve(&path));
    EXPECT_EQ(path.GetDevice(), &late);
    EXPECT_EQ(path.GetRootLength(), 3u);
    EXPECT_EQ(path.GetGeneration(), fs.GetGeneration());

    // A later registration anywhere invalidates the cached routing.
    RoutingDevice nearer("nearer:", 0x0F, "E:\\x\0");
    ASSERT_TRUE(fs.RegisterDevice(&nearer));
    EXPECT_NE(path.GetGeneration(), fs.GetGeneration());
    ASSERT_TRUE(fs.Resolve(&path));
    EXPECT_EQ(path.GetGeneration(), fs.GetGeneration());
}

TEST(FileSystemRouting, SeparatorsRewrittenAndTrailingOneRemoved) {
    FileSystem fs;
    RoutingDevice slash("slash:", 255, "/\0");
    slash.SetRoots("/\0");
    ASSERT_TRUE(fs.RegisterDevice(&slash));
    DeviceAlias alias(&fs);
    ASSERT_TRUE(alias.SetText("game:=/work\\dir\\"));
    Path path("game:data\\sub/");
    ASSERT_TRUE(fs.Resolve(&path));
    // The routing device has no separator of its own: the text stays as expanded.
    EXPECT_STREQ(path.GetNativeText(), "/work\\dir\\data\\sub");
    EXPECT_STREQ(path.GetText(), "game:data\\sub");
}

TEST(FileSystemAliases, ExpansionCaseAndLimits) {
    FileSystem fs;
    DeviceAlias game(&fs);
    DeviceAlias dvd(&fs);
    DeviceAlias loopA(&fs);
    DeviceAlias loopB(&fs);
    DeviceAlias self(&fs);
    ASSERT_TRUE(game.SetText("game:=/work/folder/"));
    ASSERT_TRUE(dvd.SetText("dvd:=game:disc/"));
    ASSERT_TRUE(loopA.SetText("a:=b:x/"));
    ASSERT_TRUE(loopB.SetText("b:=a:y/"));
    ASSERT_TRUE(self.SetText("me:=me:z/"));
    EXPECT_STREQ(game.GetName(), "game:");
    EXPECT_STREQ(game.GetTarget(), "/work/folder/");

    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"game:data/a.big", "/work/folder/data/a.big"},
        {"GAME:data/a.big", "/work/folder/data/a.big"},
        {"dvd:v.bik", "/work/folder/disc/v.bik"},
        {"plain/text", "plain/text"},
        // Loops stop at the first alias met again; its text is copied as it stands.
        {"a:1", "a:y/x/1"},
        {"me:q", "me:z/q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[256];
        fs.Expand(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.expected);
    }

    // Output is cut at 255 characters.
    std::string longText = "game:" + std::string(400, 'x');
    char out[512];
    fs.Expand(longText.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out).size(), 255u);
}

TEST(FileSystemAliases, RegistrationRules) {
    FileSystem fs;
    DeviceAlias noEquals(&fs);
    EXPECT_FALSE(noEquals.SetText("game:"));
    EXPECT_FALSE(noEquals.IsRegistered());
    EXPECT_EQ(fs.GetFirstAlias(), nullptr);

    RoutingDevice disk("disk:", 255, "disk:\0");
    ASSERT_TRUE(fs.RegisterDevice(&disk));
    DeviceAlias clash(&fs);
    EXPECT_FALSE(clash.SetText("disk:=/elsewhere/"));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Conflict);

    // Setting a registered alias again re-registers it with the new text; a text
    // without "=" leaves the old one in force.
    std::vector<uint32_t> events;
    auto record = [](uint32_t kind, uintptr_t, uintptr_t user) -> uint32_t {
        reinterpret_cast<std::vector<uint32_t>*>(user)->push_back(kind);
        return 0;
    };
    for (uint32_t kind : {FileSystem::kAliasAdded, FileSystem::kAliasRemoved})
        ASSERT_TRUE(fs.AddListener(kind, Callback::Function(record, reinterpret_cast<uintptr_t>(&events))));
    {
        DeviceAlias host(&fs);
        ASSERT_TRUE(host.SetText("host:=/one/"));
        ASSERT_TRUE(host.SetText("host:=/two/"));
        EXPECT_FALSE(host.SetText("nothing here"));
        char out[256];
        fs.Expand("host:f", out, sizeof out);
        EXPECT_STREQ(out, "/two/f");
    }
    EXPECT_EQ(events, (std::vector<uint32_t>{2, 3, 2, 3}));
    EXPECT_EQ(fs.GetFirstAlias(), nullptr);
}

TEST(FileSystemAliases, AliasTextKeepsRoomForItsEnd) {
    FileSystem fs;
    DeviceAlias alias(&fs);
    std::string text = "long:=" + std::string(300, 't');
    ASSERT_TRUE(alias.SetText(text.c_str()));
    EXPECT_EQ(std::string(alias.GetTarget()).size(), 255u - 6u);
}

TEST(FileSystemListeners, EventsAndDeviceErrors) {
    FileSystem fs;
    struct Seen {
        std::vector<uint32_t> kinds;
        ErrorCode lastCode = ErrorCode::Ok;
        Device* lastDevice = nullptr;
    } seen;
    auto record = [](uint32_t kind, uintptr_t argument, uintptr_t user) -> uint32_t {
        auto* s = reinterpret_cast<Seen*>(user);
        s->kinds.push_back(kind);
        if (kind == FileSystem::kDeviceError) {
            auto* r = reinterpret_cast<DeviceErrorRecord*>(argument);
            s->lastCode = r->code;
            s->lastDevice = r->device;
        }
        return 1;
    };
    for (uint32_t kind = 0; kind < 7; ++kind)
        ASSERT_TRUE(fs.AddListener(kind, Callback::Function(record, reinterpret_cast<uintptr_t>(&seen))));
    // A fifth listener of one kind is refused.
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(fs.AddListener(0, Callback::Function(record, reinterpret_cast<uintptr_t>(&seen))));
    EXPECT_FALSE(fs.AddListener(0, Callback::Function(record, reinterpret_cast<uintptr_t>(&seen))));

    {
        RoutingDevice device("d:", 255, "d:\0");
        ASSERT_TRUE(fs.RegisterDevice(&device));
        device.ReportError(ErrorCode::DeviceFull);
        EXPECT_EQ(device.GetPendingError(), ErrorCode::DeviceFull);
        EXPECT_EQ(seen.lastCode, ErrorCode::DeviceFull);
        EXPECT_EQ(seen.lastDevice, &device);
        device.ClearError();
        EXPECT_EQ(seen.lastCode, ErrorCode::Ok);
        const size_t before = seen.kinds.size();
        device.ClearError(); // nothing pending: no callback
        EXPECT_EQ(seen.kinds.size(), before);
    }
    EXPECT_EQ(seen.kinds, (std::vector<uint32_t>{0, 0, 0, 0, 6, 6, 1}));
}

TEST(FileSystemText, PathHelpers) {
    struct Case {
        const char* text;
        const char* name;
        const char* device;
        const char* afterDevice;
        const char* parent;
        const char* extension;
        const char* skipped;
    };
    const Case cases[] = {
        {"game:data\\a.big", "a.big", "game", "data\\a.big", "game:data", "big", "data\\a.big"},
        {"game:a.big", "a.big", "game", "a.big", "game:a.big", "big", "a.big"},
        {"/x/y/.hidden", ".hidden", "", "/x/y/.hidden", "/x/y", "", "/x/y/.hidden"},
        {"noext", "", "", "noext", "noext", "", "noext"},
        {"a/b.c.d", "b.c.d", "", "a/b.c.d", "a", "d", "a/b.c.d"},
        {"dev:<opt>rest", "<opt>rest", "dev", "<opt>rest", "dev:<opt>rest", "", "rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[256];
        GetPathName(c.text, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.name);
        GetDevicePart(c.text, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.device);
        EXPECT_STREQ(GetTextAfterDevice(c.text), c.afterDevice);
        GetParent(c.text, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.parent);
        EXPECT_STREQ(GetExtension(c.text), c.extension);
        EXPECT_STREQ(SkipDevicePrefix(c.text), c.skipped);
    }
}

TEST(FileSystemText, PathTextRules) {
    struct Case {
        const char* text;
        const char* stored;
        bool relative;
    };
    const Case cases[] = {
        {"./a", "./a", true},         {"a/b", "a/b", true},     {"game:a/", "game:a", false},
        {"/abs/dir/", "/abs/dir", false}, {"\\x", "\\x", false}, {"..\\up", "..\\up", true},
        {"/", "/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Path path(c.text);
        EXPECT_STREQ(path.GetText(), c.stored);
        EXPECT_EQ(path.IsRelative(), c.relative);
        EXPECT_EQ(path.GetGeneration(), Path::kNeverResolved);
    }
    Path original("game:a/b");
    Path* clone = original.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetText(), "game:a/b");
    clone->Release();
}

TEST(FileSystemText, RelativePaths) {
    FileSystem fs;
    struct Case {
        const char* base;
        const char* relative;
        const char* expected;
    };
    const Case resolveCases[] = {
        {"x", "y", "x/y"}, // no separator: the whole text is its own parent
        {"game:data\\levels\\a.lvl", "..\\tex\\b.tex", "game:data/tex/b.tex"},
        {"game:data/a", "./b/./c", "game:data/b/c"},
        {"a/b", "../../../c", "../../c"},
        {"/root/dir/file", "sub", "/root/dir/sub"},
    };
    for (const Case& c : resolveCases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
        Path base(c.base);
        Path* result = fs.ResolveRelative(&base, c.relative);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result->GetText(), c.expected);
        result->Release();
    }

    struct RelCase {
        const char* from;
        const char* to;
        const char* expected;
    };
    const RelCase relCases[] = {
        {"game:a\\b\\c", "game:a\\d\\e", "../../d/e"},
        {"game:a\\b\\c", "game:a\\b\\c\\f", "f"},
        {"game:a\\b\\c", "game:a", "../.."},
        {"game:a\\B", "GAME:A\\b", "."},
        {"game:a", "dvd:a", ""},
    };
    for (const RelCase& c : relCases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Path from(c.from);
        Path to(c.to);
        Path* result = fs.MakeRelative(&from, &to);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result->GetText(), c.expected);
        EXPECT_TRUE(result->IsRelative());
        result->Release();
    }
}

TEST(FileSystemText, PathMacros) {
    char buffer[64];
    EXPECT_STREQ(ExpandPathMacros("logs/$N_$p.txt", "korvanth_f.exe", buffer, sizeof buffer),
                 "logs/korvanth_f_win32.txt");
    EXPECT_STREQ(ExpandPathMacros("a$xb$", "m", buffer, sizeof buffer), "a$xb$");
    char small[8];
    EXPECT_EQ(ExpandPathMacros("$N$N", "module", small, sizeof small), nullptr);
}

TEST(FileSystemGlobal, CreatedAndDestroyedExplicitly) {
    // The framework's own are set aside for the test and put back after it.
    FileSystem* installedFs = GetFileSystem();
    DefaultDevices* installedDevices = GetDefaultDevices();
    InstallDefaultDevices(nullptr);
    InstallFileSystem(nullptr);

    ASSERT_EQ(GetFileSystem(), nullptr);
    FileSystem* fs = CreateFileSystem();
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(GetFileSystem(), fs);
    EXPECT_EQ(CreateFileSystem(), fs);
    ASSERT_NE(CreateDefaultDevices(fs), nullptr);
    // The first asynchronous device constructed stays the default: the framework's
    // when it runs one.
    EXPECT_EQ(AsynchDevice::GetDefault(),
              installedDevices != nullptr ? installedDevices->GetAsynch() : GetDefaultDevices()->GetAsynch());
    Path path("game:");
    EXPECT_TRUE(fs->IsDirectory(&path)); // the working folder
    DestroyDefaultDevices();
    EXPECT_EQ(GetDefaultDevices(), nullptr);
    EXPECT_EQ(fs->GetFirstDevice(), nullptr);
    DestroyFileSystem();
    EXPECT_EQ(GetFileSystem(), nullptr);

    InstallFileSystem(installedFs);
    InstallDefaultDevices(installedDevices);
}

TEST(FileSystemGlobal, DestroyLeavesInstalledOnesAlone) {
    FileSystem* installedFs = GetFileSystem();
    DefaultDevices* installedDevices = GetDefaultDevices();
    InstallDefaultDevices(nullptr);
    InstallFileSystem(nullptr);
    {
        FileSystem fs;
        InstallFileSystem(&fs);
        EXPECT_EQ(CreateFileSystem(), &fs) << "an installed one is answered, not replaced";
        DefaultDevices devices(&fs);
        InstallDefaultDevices(&devices);
        EXPECT_EQ(CreateDefaultDevices(&fs), &devices);
        // Neither may free storage they did not allocate (ASan would report it).
        DestroyDefaultDevices();
        DestroyFileSystem();
        EXPECT_EQ(GetDefaultDevices(), &devices);
        EXPECT_EQ(GetFileSystem(), &fs);
        Path path("game:");
        EXPECT_TRUE(fs.IsDirectory(&path));
        InstallDefaultDevices(nullptr);
        InstallFileSystem(nullptr);
        EXPECT_EQ(GetDefaultDevices(), nullptr);
        EXPECT_EQ(GetFileSystem(), nullptr);
    }
    InstallFileSystem(installedFs);
    InstallDefaultDevices(installedDevices);
}

TEST(FileSystemDevice, RootListRules) {
    RoutingDevice device("dev:", 255, nullptr);
    EXPECT_EQ(device.GetRootCount(), 1u);
    EXPECT_EQ(device.MatchRoot("DEV:x"), 4);
    ASSERT_TRUE(device.SetRoots("a\0bb\0ccc\0"));
    EXPECT_EQ(device.GetRootCount(), 3u);
    EXPECT_EQ(device.GetRootsSize(), 10u);
    EXPECT_TRUE(device.RemoveRoot("bb"));
    EXPECT_EQ(device.MatchRoot("ccc/x"), 3);
    EXPECT_EQ(device.MatchRoot("bb"), -1);
    EXPECT_FALSE(device.RemoveRoot("zz"));
    EXPECT_TRUE(device.RemoveRoot("a"));
    EXPECT_FALSE(device.RemoveRoot("ccc"));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Conflict);

    // A list that does not fit changes nothing.
    std::string big;
    for (int i = 0; i < 20; ++i)
        big += std::string("root") + std::to_string(i) + '\0';
    big += '\0';
    EXPECT_FALSE(device.SetRoots(big.c_str()));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Overflow);
    EXPECT_EQ(device.GetRootCount(), 1u);
    EXPECT_STREQ(device.GetRoots(), "ccc");

    char letters[9];
    EXPECT_EQ(ModeToText(0x23, letters), 3u);
    EXPECT_STREQ(letters, "RWO");
    EXPECT_EQ(ModeToText(0xFF, letters), 8u);
    EXPECT_STREQ(letters, "RWCBAOSD");
}

} // namespace
