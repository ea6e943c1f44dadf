#include "engine/archive/bigfile.h"

#include "kestle/file/filesystem.h"
#include "kestle/file/volume.h"
#include "kestle/memory/memallochelper.h"

#include <cstdio>

bool BigFile::BuildPath(const Volume* volume, const char* file, char* out, uint32_t size) {
    if (out == nullptr || size == 0)
        return false;
    if (file == nullptr)
        file = "";
    int written;
    if (volume == nullptr)
        written = std::snprintf(out, size, "game:%s", file);
    else if (volume->IsGameVolume())
        written = std::snprintf(out, size, "%s:%s", volume->GetName(), file);
    else
        written = std::snprintf(out, size, "%s%s", volume->GetRoot(), file);
    if (written < 0 || static_cast<uint32_t>(written) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

Kestle::AsynchFile* BigFile::OpenAsynch(const Volume* volume, const char* file, Kestle::FileSystem* fileSystem) {
    char path[kPathSize];
    if (fileSystem == nullptr || !BuildPath(volume, file, path, sizeof path))
        return nullptr;
    return fileSystem->OpenAsynchFile(path);
}

namespace {

BigFile* CreatePlainBigFile() { return System::Memory::NewObject<BigFile>(nullptr); }

std::atomic<BigFile::Factory> g_bigFileFactory{nullptr};

void CopyBigFileName(char* out, const char* text) {
    if (text == nullptr)
        text = "";
    std::snprintf(out, BigFile::kNameChars + 1, "%s", text);
}

} // namespace

BigFile* BigFile::Create() {
    Factory factory = g_bigFileFactory.load(std::memory_order_acquire);
    return factory ? factory() : CreatePlainBigFile();
}

BigFile::Factory BigFile::SetFactory(Factory factory) { return g_bigFileFactory.exchange(factory); }

BigFile::~BigFile() {
    if (m_parent)
        m_parent->Release();
}

void BigFile::Release() {
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        System::Memory::DeleteObject(this);
}

bool BigFile::Open(const char* path) {
    SetPath(path);
    return false;
}

void BigFile::OpenDeferred() {}

bool BigFile::Reopen() { return Open(m_path); }

bool BigFile::FindFile(uint32_t, uint32_t* size) const {
    if (size)
        *size = 0;
    return false;
}

bool BigFile::ReadFile(uint32_t, BigArray<uint8_t>*) { return false; }

uint32_t BigFile::ReadFilePart(uint32_t, uint32_t, uint32_t, uint8_t*) { return 0; }

uint32_t BigFile::GetIndexCount(uint32_t) { return 0; }

bool BigFile::Query(int32_t) { return false; }

void BigFile::GetBusyCounters(uint32_t* pending, uint32_t* queued) const {
    *pending = 0;
    *queued = 0;
}

void BigFile::SetPath(const char* path) { CopyBigFileName(m_path, path); }

void BigFile::SetParent(BigFile* parent) {
    if (parent == m_parent)
        return;
    if (parent) {
        parent->AddRef();
        CopyBigFileName(m_parentName, parent->GetPath());
    } else {
        m_parentName[0] = '\0';
    }
    if (m_parent)
        m_parent->Release();
    m_parent = parent;
}
