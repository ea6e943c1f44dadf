#pragma once
// The object model, the data loader and its loaded-object map, with the classes the
// bootstrap loads registered: enough to load start-up objects by id without the
// loading thread (the load then runs on the calling thread).

#include "app/engineoptions.h"
#include "app/gamebootstrap.h"
#include "engine/archive/dataloader.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/statechart/gameconfig.h"
#include "engine/world/universe.h"
#include "engine/world/universecomponent.h"
#include "game/world/gamesetting.h"
#include "support/bytesource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace BootstrapTest {

using BodyBytes = std::vector<uint8_t>;

inline void BodyWord(BodyBytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
inline void BodyFloat(BodyBytes& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    BodyWord(out, bits);
}
// A 32-bit length, then the text and its NUL; the empty text is the length alone.
inline void BodyText(BodyBytes& out, const char* text) {
    const uint32_t n = uint32_t(std::strlen(text));
    BodyWord(out, n);
    if (n)
        out.insert(out.end(), text, text + n + 1);
}

class BootstrapObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::ObjectModel::StartUp());
        LoadInfo::RegisterClass();
        GameBootstrap::RegisterClass();
        GameConfig::RegisterClass();
        EngineOptions::RegisterClass();
        Universe::RegisterClass();
        UniverseComponent::RegisterClass();
        GameSetting::RegisterClass();
        ClassManager::Validate();
        m_ownsLoader = DataLoader::Get() == nullptr;
        m_ownsMap = LoadedObjectMap::Get() == nullptr;
        DataLoader::Create()->Clear();
        LoadedObjectMap::Create();
    }
    void TearDown() override {
        Engine::Init::GameBootstrap::Release();
        GameConfig::ReleaseAtShutdown();
        DataLoader::Get()->Clear();
        if (m_ownsMap)
            LoadedObjectMap::Destroy();
        if (m_ownsLoader)
            DataLoader::Destroy();
        Engine::ObjectModel::ShutDown();
    }

    // Reads a body into the object through the engine's fast-load stream.
    static bool ReadBody(Object* object, const BodyBytes& body, uint64_t* left = nullptr) {
        ByteSource source(body);
        BinaryStream stream;
        EXPECT_TRUE(stream.Attach(&source, source.Size()));
        object->LoadBinary(&stream);
        if (left)
            *left = stream.Remaining();
        return !stream.Failed();
    }

private:
    bool m_ownsLoader = false;
    bool m_ownsMap = false;
};

} // namespace BootstrapTest
