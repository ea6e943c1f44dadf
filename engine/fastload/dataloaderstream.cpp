#include "engine/fastload/dataloaderstream.h"

#include "engine/archive/dataloader.h"
#include "engine/serialization/memorystream.h"
#include "kestle/memory/memalloc.h"

bool DataLoaderStream::Open(DataLoader* loader, uint32_t key) {
    Close();
    if (!loader)
        return false;
    if (!loader->Load(key, &m_buffer, &m_size)) {
        // The loader has no bytes to hand out for an empty body.
        if (!loader->HoldsObject(key))
            return false;
        m_buffer = nullptr;
        m_size = 0;
    }
    static const uint8_t kNoBytes = 0;
    m_stream = MemoryStream::CreateReader(m_buffer ? m_buffer : &kNoBytes, m_size, false);
    if (!m_stream) {
        Close();
        return false;
    }
    m_key = key;
    return true;
}

void DataLoaderStream::Close() {
    delete m_stream;
    m_stream = nullptr;
    System::Memory::FreeBlock(m_buffer);
    m_buffer = nullptr;
    m_size = 0;
    m_key = 0;
}

SerializationStream* DataLoaderStream::GetSource() const { return m_stream; }
