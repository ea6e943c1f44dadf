#pragma once
// Operator-graph tests: the object model with the curve and logic classes, a
// loaded-object map, byte fixtures of nodes and pins, and a reader over them.

#include "support/bytesource.h"

#include "anim/animtrackvalue.h"
#include "engine/archive/dataloader.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/logic/logicclasses.h"
#include "engine/logic/metaoperator.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmodel.h"
#include "graphic/fx/operatorgraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

class LogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::ObjectModel::StartUp());
        RegisterAnimTrackValueClasses();
        RegisterLogicClasses();
        ClassManager::Validate();
        LoadedObjectMap::Create();
    }
    void TearDown() override {
        LoadedObjectMap::Destroy();
        Engine::ObjectModel::ShutDown();
    }
};

struct LogicReader {
    explicit LogicReader(const std::vector<uint8_t>& bytes) : source(bytes) {
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
    }
    ByteSource source;
    BinaryStream stream;
    DataLoader::Context context;
};

// Byte fixtures of graphs: pins, nodes inline in a set, links by object id.
struct GraphBytes {
    Bytes b;
    uint32_t nextID = 0x100;

    // An output pin record; returns the id inputs link to.
    uint32_t Output(ClassID cls) {
        const uint32_t id = nextID++;
        b.u32(id).u32(cls);
        return id;
    }
    // An input pin record linked by id (0: unconnected, stored as null).
    GraphBytes& Input(ClassID cls, uint32_t source) {
        b.u32(0).u32(cls);
        if (source)
            b.u8(BinaryStream::kTagByID).u32(source);
        else
            b.u8(BinaryStream::kTagNull);
        return *this;
    }
    // The head of a node stored inline in a set.
    GraphBytes& Node(ClassID cls) {
        b.u8(BinaryStream::kTagInline).u32(0).u32(cls);
        return *this;
    }
    // A constant float node; returns its Result's id.
    uint32_t ConstantFloat(uint32_t constantID, float value);
    uint32_t ConstantVector(uint32_t constantID, float x, float y, float z, float w);
    uint32_t ConstantQuaternion(uint32_t constantID, float x, float y, float z, float w);
    uint32_t ConstantInteger(uint32_t constantID, uint32_t value);
};

// Loads a set whose body is count then the node records; links resolved.
inline bool LoadGraph(MetaOperator* graph, uint32_t count, const Bytes& nodes, LogicReader** keep = nullptr) {
    Bytes all;
    all.u32(count).append(nodes);
    auto* reader = new LogicReader(all.data);
    graph->LoadBinary(&reader->stream);
    reader->context.ResolveLinks();
    const bool ok = !reader->stream.Failed() && reader->stream.Remaining() == 0 &&
                    reader->context.loadedLinks.GetSize() == 0;
    if (keep)
        *keep = reader;
    else
        delete reader;
    return ok;
}

inline void ExpectVector(const zefVector4& actual, const zefVector4& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 4; ++i) {
        const float a = (&actual.x)[i], e = (&expected.x)[i];
        if (std::isinf(e) || std::isnan(e))
            EXPECT_TRUE(a == e || (std::isnan(a) && std::isnan(e))) << "component " << i << ": " << a;
        else
            EXPECT_NEAR(a, e, tolerance * std::fmax(1.0f, std::fabs(e))) << "component " << i;
    }
}

inline zefVector4 V4(float x, float y = 0.0f, float z = 0.0f, float w = 0.0f) { return zefVector4::Set(x, y, z, w); }
