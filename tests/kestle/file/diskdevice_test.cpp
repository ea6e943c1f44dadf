#include "kestle/file/diskdevice.h"

#include "filetestsupport.h"
#include "kestle/file/filesystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Kestle;
using namespace FileTest;

namespace {

class DiskDeviceTest : public ::testing::Test {
protected:
    DiskDeviceTest() : m_disk(&m_fs, "/\0") {
        const std::string text = "tmp:=" + m_dir.Str() + "/";
        EXPECT_TRUE(m_alias.SetText(text.c_str()));
    }

    std::string Native(const std::string& name) const { return m_dir / name; }

    FileSystem m_fs;
    TempFolder m_dir;
    DiskDevice m_disk;
    DeviceAlias m_alias{&m_fs};
};

TEST_F(DiskDeviceTest, RoutesToDiskWithSlashSeparator) {
    Path path("tmp:sub\\file.txt");
    ASSERT_TRUE(m_fs.Resolve(&path));
    EXPECT_EQ(path.GetDevice(), &m_disk);
    EXPECT_EQ(std::string(path.GetNativeText()), Native("sub/file.txt"));
    EXPECT_EQ(m_disk.GetDeviceId(), m_disk.GetDeviceId());
}

TEST_F(DiskDeviceTest, OpenModesAgainstFileStates) {
    enum State { Missing, Plain, ReadOnly, MissingFolders };
    struct Case {
        const char* label;
        State state;
        uint32_t mode;
        bool opens;
        ErrorCode code;
        const char* contentAfter; // null: the file must not exist
    };
    const Case cases[] = {
        {"read existing", Plain, 0x01, true, ErrorCode::Ok, "hello"},
        {"read missing", Missing, 0x01, false, ErrorCode::FileNotFound, nullptr},
        {"read under missing folder", MissingFolders, 0x01, false, ErrorCode::PathNotFound, nullptr},
        {"write existing keeps until written", Plain, 0x02, true, ErrorCode::Ok, "hello"},
        {"create truncates", Plain, 0x06, true, ErrorCode::Ok, ""},
        {"create makes", Missing, 0x06, true, ErrorCode::Ok, ""},
        {"create append keeps", Plain, 0x16, true, ErrorCode::Ok, "hello"},
        {"create makes folders", MissingFolders, 0x06, true, ErrorCode::Ok, ""},
        {"read-only read", ReadOnly, 0x01, true, ErrorCode::Ok, "hello"},
        {"read-only write", ReadOnly, 0x02, false, ErrorCode::Unsupported, "hello"},
        {"read-only append", ReadOnly, 0x11, false, ErrorCode::Unsupported, "hello"},
        {"random alone", Plain, 0x20, false, ErrorCode::Unsupported, "hello"},
        {"create only", Missing, 0x04, true, ErrorCode::Ok, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = c.state == MissingFolders ? "m" + std::to_string(index) + "/deeper/f.txt"
                                                           : "f" + std::to_string(index) + ".txt";
        ++index;
        const std::string native = Native(name);
        if (c.state == Plain || c.state == ReadOnly)
            WriteText(native, "hello");
        if (c.state == ReadOnly)
            ::chmod(native.c_str(), 0444);
        File* file = m_fs.OpenFile(("tmp:" + name).c_str(), c.mode);
        EXPECT_EQ(file != nullptr, c.opens);
        EXPECT_EQ(GetErrorCode(), c.code);
        if (file != nullptr) {
            EXPECT_EQ(file->GetMode(), c.mode);
            EXPECT_EQ(m_disk.GetOpenFile(0), file);
            m_fs.CloseFile(file);
            EXPECT_EQ(m_disk.GetOpenFile(0), nullptr);
        }
        if (c.contentAfter == nullptr)
            EXPECT_FALSE(std::filesystem::exists(native));
        else
            EXPECT_EQ(ReadText(native), c.contentAfter);
    }
}

TEST_F(DiskDeviceTest, ReadWriteSeekAndEnd) {
    File* out = m_fs.OpenFile("tmp:data.bin", kModeWrite | kModeCreate | kModeRandom);
    ASSERT_NE(out, nullptr);
    uint32_t count = 0;
    EXPECT_TRUE(out->Write("0123456789", 10, &count));
    EXPECT_EQ(count, 10u);
    EXPECT_FALSE(out->Write(nullptr, 0, &count));
    EXPECT_EQ(GetErrorCode(), ErrorCode::BadParameter);
    char byte = 0;
    EXPECT_FALSE(out->Read(&byte, 1, &count));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Unsupported);
    EXPECT_EQ(out->GetSize(), 10u);
    m_fs.CloseFile(out);
    EXPECT_EQ(m_disk.GetBytesWritten(), 10u);

    File* in = m_fs.OpenFile("tmp:data.bin", kModeRead | kModeRandom);
    ASSERT_NE(in, nullptr);
    char buffer[16] = {};
    EXPECT_TRUE(in->SeekTo(File::kEndPosition));
    uint64_t position = 0;
    EXPECT_TRUE(in->Tell(&position));
    EXPECT_EQ(position, 10u);
    EXPECT_TRUE(in->IsAtEnd());
    // At the end: false with nothing read; a zero-size read still succeeds.
    EXPECT_FALSE(in->Read(buffer, 4, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(in->Read(buffer, 0, &count));
    EXPECT_FALSE(in->Read(nullptr, 3, &count));
    EXPECT_EQ(GetErrorCode(), ErrorCode::BadParameter);

    EXPECT_TRUE(in->SeekTo(4));
    uint64_t remaining = 0;
    EXPECT_TRUE(in->GetRemaining(&remaining));
    EXPECT_EQ(remaining, 6u);
    EXPECT_TRUE(in->Read(buffer, 16, &count));
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(in->GetBytesRead(), 6u);
    m_fs.CloseFile(in);

    // Without random access: no seeking, size answers 0, but the end is still known.
    File* seq = m_fs.OpenFile("tmp:data.bin", kModeRead);
    ASSERT_NE(seq, nullptr);
    EXPECT_FALSE(seq->SeekTo(2));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Unsupported);
    EXPECT_EQ(seq->GetSize(), 0u);
    EXPECT_FALSE(seq->IsAtEnd());
    EXPECT_TRUE(seq->Read(buffer, 10, &count));
    EXPECT_TRUE(seq->IsAtEnd());
    m_fs.CloseFile(seq);

    // Append without create positions at the end.
    File* append = m_fs.OpenFile("tmp:data.bin", kModeWrite | kModeAppend);
    ASSERT_NE(append, nullptr);
    EXPECT_TRUE(append->Write("AB", 2, &count));
    m_fs.CloseFile(append);
    EXPECT_EQ(ReadText(Native("data.bin")), "0123456789AB");
}

TEST_F(DiskDeviceTest, AttributesExistenceAndPipes) {
    WriteText(Native("rw.txt"), "x");
    WriteText(Native("ro.txt"), "x");
    ::chmod(Native("ro.txt").c_str(), 0444);
    std::filesystem::create_directories(Native("folder"));

    struct Case {
        const char* name;
        bool exists;
        bool isDirectory;
        bool isFile;
        uint32_t attributes;
    };
    const Case cases[] = {
        {"tmp:rw.txt", true, false, true, 255},
        {"tmp:ro.txt", true, false, true, 109},
        {"tmp:folder", true, true, false, 255},
        {"tmp:none.txt", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path path(c.name);
        EXPECT_EQ(m_fs.Exists(&path), c.exists);
        EXPECT_EQ(m_fs.IsDirectory(&path), c.isDirectory);
        EXPECT_EQ(m_fs.IsFile(&path), c.isFile);
        uint32_t attributes = 0;
        EXPECT_EQ(m_fs.GetAttributes(&path, &attributes), c.exists);
        if (c.exists)
            EXPECT_EQ(attributes, c.attributes);
        else
            EXPECT_EQ(GetErrorCode(), ErrorCode::NotFound);
    }

    // Setting attributes clears or sets every write bit.
    Path rw("tmp:rw.txt");
    ASSERT_TRUE(m_fs.SetAttributes(&rw, 109));
    struct stat st;
    ASSERT_EQ(::stat(Native("rw.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_TRUE(m_fs.SetAttributes(&rw, 0x81)); // D alone restores writing
    ASSERT_EQ(::stat(Native("rw.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0222u);

    // Pipe names answer 255 without the system.
    uint32_t attributes = 0;
    EXPECT_TRUE(m_disk.NativeAttributes("\\\\.\\pipe\\anything", 0, &attributes));
    EXPECT_EQ(attributes, 255u);
    // A missing name reports the native error and answers 255.
    EXPECT_FALSE(m_disk.NativeAttributes(Native("none").c_str(), 0, &attributes));
    EXPECT_EQ(attributes, 255u);
    EXPECT_EQ(m_disk.GetPendingError(), ErrorCode::FileNotFound);
}

TEST_F(DiskDeviceTest, CreateDirectoriesAndEmptyFiles) {
    Path nested("tmp:a/b/c");
    EXPECT_TRUE(m_fs.CreateDirectory(&nested));
    EXPECT_TRUE(std::filesystem::is_directory(Native("a/b/c")));
    EXPECT_FALSE(m_fs.CreateDirectory(&nested));
    EXPECT_EQ(GetErrorCode(), ErrorCode::AlreadyExist);
    EXPECT_FALSE(m_disk.CreateDirectory(&nested)); // the device alone reports it too
    EXPECT_EQ(GetErrorCode(), ErrorCode::AlreadyExist);

    // Absolute text with an empty component.
    Path twice("tmp:x//y");
    EXPECT_TRUE(m_fs.CreateDirectory(&twice));
    EXPECT_TRUE(std::filesystem::is_directory(Native("x/y")));

    Path empty("tmp:p/q/empty.txt");
    EXPECT_TRUE(m_fs.CreateEmptyFile(&empty));
    EXPECT_EQ(std::filesystem::file_size(Native("p/q/empty.txt")), 0u);
    EXPECT_FALSE(m_fs.CreateEmptyFile(&empty));
    EXPECT_EQ(GetErrorCode(), ErrorCode::AlreadyExist);

    // A file on the way is no folder.
    WriteText(Native("blocker"), "x");
    Path blocked("tmp:blocker/sub");
    EXPECT_FALSE(m_fs.CreateDirectory(&blocked));
    EXPECT_EQ(GetErrorCode(), ErrorCode::PathNotFound);
}

// A path whose expansion does not fit is refused whole: nothing is created under a
// cut name, and a cut name that exists is not reported as the long one.
TEST_F(DiskDeviceTest, PathsTooLongToExpandAreRefused) {
    const std::string longName = "tmp:" + std::string(150, 'd') + "/" + std::string(150, 'e') + "/leaf";
    ASSERT_GT(longName.size() + m_dir.Str().size(), size_t(FileSystem::kTextMax));
    Path longPath(longName.c_str());
    SetErrorCode(ErrorCode::Ok);
    EXPECT_FALSE(m_fs.CreateDirectory(&longPath));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Overflow);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Str()));

    // The prefix that a cut expansion would name exists; the long path does not.
    const std::string expanded = m_dir.Str() + "/" + longName.substr(4);
    std::filesystem::create_directories(expanded.substr(0, FileSystem::kTextMax));
    Path again(longName.c_str());
    EXPECT_FALSE(m_fs.Exists(&again));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Overflow);
    EXPECT_EQ(m_fs.OpenFile(longName.c_str(), 1), nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::Overflow);
}

TEST_F(DiskDeviceTest, TouchAndTimes) {
    Path path("tmp:touched.txt");
    EXPECT_EQ(m_fs.GetModificationTime(&path), -1);
    EXPECT_EQ(GetErrorCode(), ErrorCode::NotFound);
    EXPECT_TRUE(m_fs.Touch(&path)); // makes it
    ASSERT_TRUE(std::filesystem::exists(Native("touched.txt")));
    struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Native("touched.txt").c_str(), old, 0), 0);
    EXPECT_EQ(m_fs.GetModificationTime(&path), 1000000);
    EXPECT_EQ(m_fs.GetAccessTime(&path), 1000000);
    EXPECT_GT(m_fs.GetCreationTime(&path), 0);
    EXPECT_TRUE(m_fs.Touch(&path));
    EXPECT_GT(m_fs.GetModificationTime(&path), 1000000);

    std::filesystem::create_directories(Native("dir"));
    Path folder("tmp:dir");
    EXPECT_FALSE(m_fs.Touch(&folder));
}

TEST_F(DiskDeviceTest, TreesWithDotFilesCopyMoveDelete) {
    const std::vector<std::string> files = {"top.txt", ".hidden", "sub/.config", "sub/inner.bin", "sub/.dotdir/x",
                                            "..double"};
    for (size_t i = 0; i < files.size(); ++i)
        WriteText(Native("src/" + files[i]), "content " + std::to_string(i));
    ::chmod(Native("src/sub/inner.bin").c_str(), 0444);

    Path source("tmp:src");
    Path copy("tmp:copy");
    ASSERT_TRUE(m_fs.Copy(&source, &copy));
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(ReadText(Native("copy/" + files[i])), "content " + std::to_string(i));
    }
    // A copy keeps the mode: the read-only file stays read-only.
    struct stat st;
    ASSERT_EQ(::stat(Native("copy/sub/inner.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);

    Path moved("tmp:moved");
    ASSERT_TRUE(m_fs.Move(&copy, &moved));
    EXPECT_FALSE(std::filesystem::exists(Native("copy")));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadText(Native("moved/" + files[i])), "content " + std::to_string(i));

    m_fs.Delete(&moved);
    EXPECT_FALSE(std::filesystem::exists(Native("moved")));
    m_fs.Delete(&source);
    EXPECT_FALSE(std::filesystem::exists(Native("src")));
}

TEST_F(DiskDeviceTest, FileCopyAndMoveRules) {
    WriteText(Native("a.txt"), "alpha");
    WriteText(Native("b.txt"), "beta");
    std::filesystem::create_directories(Native("into"));
    Path a("tmp:a.txt");
    Path b("tmp:b.txt");
    Path into("tmp:into");
    Path missing("tmp:missing.txt");

    // Into an existing folder: the name is appended.
    ASSERT_TRUE(m_fs.Copy(&a, &into));
    EXPECT_EQ(ReadText(Native("into/a.txt")), "alpha");
    // Onto an existing file: it is replaced.
    ASSERT_TRUE(m_fs.Copy(&a, &b));
    EXPECT_EQ(ReadText(Native("b.txt")), "alpha");
    // A missing source fails with NotFound.
    EXPECT_FALSE(m_fs.Copy(&missing, &b));
    EXPECT_EQ(GetErrorCode(), ErrorCode::NotFound);
    // A folder onto a file is refused.
    Path folder("tmp:into");
    EXPECT_FALSE(m_fs.Copy(&folder, &a));
    EXPECT_EQ(GetErrorCode(), ErrorCode::BadParameter);

    Path renamed("tmp:renamed.txt");
    ASSERT_TRUE(m_fs.Move(&b, &renamed));
    EXPECT_FALSE(std::filesystem::exists(Native("b.txt")));
    EXPECT_EQ(ReadText(Native("renamed.txt")), "alpha");

    // The device alone never overwrites.
    Path again("tmp:renamed.txt");
    ASSERT_TRUE(m_fs.Resolve(&a));
    ASSERT_TRUE(m_fs.Resolve(&again));
    EXPECT_FALSE(m_disk.Copy(&a, &again));
    EXPECT_EQ(GetErrorCode(), ErrorCode::AlreadyExist);
    EXPECT_FALSE(m_disk.Move(&a, &again));
    EXPECT_EQ(GetErrorCode(), ErrorCode::AlreadyExist);
}

TEST_F(DiskDeviceTest, ListingSkipsOnlyDotEntriesAndFilters) {
    for (const char* name : {"a.big", "b.big", ".c.big", "d.txt"})
        WriteText(Native(std::string("list/") + name), "x");
    std::filesystem::create_directories(Native("list/sub.big"));

    struct Case {
        const char* filter;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, {"a.big", "b.big", ".c.big", "d.txt", "sub.big"}},
        {"*.big", {"a.big", "b.big", ".c.big", "sub.big"}},
        {"?.txt", {"d.txt"}},
        {"none*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter ? c.filter : "(none)");
        Path folder("tmp:list");
        DirectoryIterator* it = m_fs.OpenDirectory(&folder, c.filter);
        ASSERT_NE(it, nullptr);
        std::set<std::string> seen;
        for (; it->HasEntry(); it->Next()) {
            const std::string text = it->GetPath()->GetText();
            EXPECT_EQ(text.rfind("tmp:list/", 0), 0u) << text;
            seen.insert(text.substr(9));
            EXPECT_EQ(it->IsDirectoryEntry(), text.substr(9) == "sub.big");
        }
        EXPECT_EQ(seen, c.expected);
        m_fs.CloseDirectory(it);
    }
    // Only folders can be listed.
    Path file("tmp:list/a.big");
    EXPECT_EQ(m_fs.OpenDirectory(&file, nullptr), nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::BadParameter);
}

TEST_F(DiskDeviceTest, OpenPathRefusesFolders) {
    std::filesystem::create_directories(Native("dir"));
    Path folder("tmp:dir");
    EXPECT_EQ(m_fs.OpenPath(&folder, kModeRead), nullptr);
    WriteText(Native("dir/f"), "z");
    Path file("tmp:dir/f");
    File* opened = m_fs.OpenPath(&file, kModeRead);
    ASSERT_NE(opened, nullptr);
    m_fs.CloseFile(opened);

    uint32_t attributes = kModeRead;
    EXPECT_TRUE(m_fs.GetNativeAttributes("tmp:dir/f", &attributes));
    EXPECT_EQ(attributes, 255u);
    attributes = kModeRead;
    EXPECT_FALSE(m_fs.GetNativeAttributes("nowhere:f", &attributes));
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(GetErrorCode(), ErrorCode::DeviceNotFound);
}

// A device whose files take only a few bytes before the medium is full.
class SmallDevice : public Device {
public:
    class SmallFile : public File {
    public:
        SmallFile(Device* device, uint32_t mode) : File(device, mode) {}

    protected:
        bool RawRead(void*, uint32_t, uint32_t* count) override {
            *count = 0;
            return false;
        }
        bool RawWrite(const void*, uint32_t size, uint32_t* count) override {
            *count = size > 100 ? 100 : size;
            if (*count == size)
                return true;
            m_device->ReportError(ErrorCode::DeviceFull, this);
            return false;
        }
        bool RawGetRemaining(uint64_t* r) override {
            *r = 0;
            return true;
        }
        bool RawSeek(uint64_t) override { return true; }
        bool RawTell(uint64_t* p) override {
            *p = 0;
            return true;
        }
        uint64_t RawGetSize() override { return 0; }
        bool RawIsAtEnd() override { return true; }
    };

    explicit SmallDevice(FileSystem* fs) : Device(kTypeDevice, 255, "small:") { EXPECT_TRUE(RegisterWith(fs)); }
    ~SmallDevice() override { UnregisterFromFileSystem(); }
    bool NativeAttributes(const char*, uint32_t, uint32_t* a) override {
        *a = 255;
        return true;
    }
    uint32_t GetDeviceId() override { return 77; }
    bool Exists(Path*) override { return false; }
    bool IsDirectory(Path*) override { return false; }
    File* Open(const char*, uint32_t, uint32_t mode) override {
        ++opened;
        return new SmallFile(this, mode);
    }
    void Close(File* file) override { delete file; }
    int opened = 0;
};

TEST_F(DiskDeviceTest, CrossDeviceCopyStopsOnShortWrite) {
    SmallDevice small(&m_fs);
    WriteBytes(Native("big.bin"), Pattern(10000));
    Path source("tmp:big.bin");
    Path destination("small:out.bin");
    EXPECT_FALSE(m_fs.Copy(&source, &destination));
    EXPECT_EQ(GetErrorCode(), ErrorCode::DeviceFull);
    EXPECT_EQ(small.opened, 1);
    EXPECT_EQ(small.GetBytesWritten(), 100u);
    // The source is left alone when a move fails the same way.
    EXPECT_FALSE(m_fs.Move(&source, &destination));
    EXPECT_TRUE(std::filesystem::exists(Native("big.bin")));
}

} // namespace
