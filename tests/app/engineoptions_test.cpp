// The engine options: defaults, the 50-byte binary body (member 23 among the
// switches), the unsaved members through load and clone, member 38's setter, and
// the saved members through the tagged serializer by property id.

#include "bootstrapobjectsfixture.h"

#include "app/engineviewsurface.h"
#include "engine/fastload/objectio.h"
#include "engine/object/classfactory.h"
#include "engine/serialization/objectlinkqueue.h"
#include "graphic/viewsurface.h"
#include "kestle/containers/bigarray.h"
#include "ui/veskmanager.h"

using BootstrapTest::BodyBytes;
using BootstrapTest::BodyWord;
using BootstrapTest::BodyFloat;
using BootstrapTest::BodyText;
using BootstrapTest::BootstrapObjects;

namespace {

// Switches in body order: members 0-24, 26-30.
const uint32_t kBodySwitchMembers[30] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                         15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30};

BodyBytes OptionsBody(const std::vector<uint32_t>& on, const float floats[5]) {
    BodyBytes b(30, 0);
    for (uint32_t i = 0; i < 30; ++i)
        for (uint32_t m : on)
            if (kBodySwitchMembers[i] == m)
                b[i] = 1;
    for (int i = 0; i < 5; ++i)
        BodyFloat(b, floats[i]);
    return b;
}

TEST_F(BootstrapObjects, EngineOptionsDefaults) {
    EngineOptions options;
    for (uint32_t m = 0; m < 31; ++m)
        EXPECT_EQ(options.GetSwitch(m), m == 0 || m == 25) << "member " << m;
    EXPECT_FLOAT_EQ(options.GetDisplayBoneSize(), 0.02f);
    const float floats[5] = {0.02f, 1.0f, 0.6f, 0.7f, 1.1f};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(options.GetFloat(i), floats[i]);
    EXPECT_EQ(options.GetProfilingLevel(), EngineOptions::Normal);
    EXPECT_TRUE(options.GetGraphicsOption());
    EXPECT_FALSE(options.GetHideDisplays());
    EXPECT_EQ(EngineOptions::kClassID, 0xB4E69FA1u);
    EXPECT_EQ(EngineOptions::kDisplayDebugSwitch23ID, Crc32::HashString("DisplayDebugSwitch23"));
    const ClassDescriptor* d = EngineOptions::GetStaticClassDescriptor();
    ASSERT_EQ(d->propertyCount, 39u);
    EXPECT_EQ(d->properties[23].propertyID, EngineOptions::kDisplayDebugSwitch23ID);
    EXPECT_EQ(d->properties[0].propertyID, 0xE0622D50u);
    EXPECT_EQ(d->properties[38].propertyID, 0x9002E991u);
    for (uint32_t i : {25u, 36u, 37u, 38u})
        EXPECT_EQ(d->properties[i].flags & PropertyDescriptor::kSaved, 0u) << "member " << i << " is not saved";
    EXPECT_NE(d->properties[38].flags & PropertyDescriptor::kHasSetter, 0u);
}

TEST_F(BootstrapObjects, EngineOptionsReadTheirFiftyBytes) {
    const float floats[5] = {0.5f, 2.0f, 3.0f, 4.0f, 5.0f};
    struct Row {
        const char* what;
        std::vector<uint32_t> on;
    };
    const Row rows[] = {{"member 23 alone", {23}},
                        {"hud off, first and last of each storage", {1, 27, 28, 30}},
                        {"every saved switch", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EngineOptions options;
        options.SetSwitch(EngineOptions::kDisplacementEnabled, false);
        BodyBytes body = OptionsBody(row.on, floats);
        body.push_back(0xAB); // a following byte stays unread
        uint64_t left = 0;
        ASSERT_TRUE(ReadBody(&options, body, &left));
        EXPECT_EQ(left, 1u) << "exactly 50 bytes read";
        for (uint32_t m = 0; m < 31; ++m) {
            const bool expected = m == 25 ? false : std::find(row.on.begin(), row.on.end(), m) != row.on.end();
            EXPECT_EQ(options.GetSwitch(m), expected) << "member " << m;
        }
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(options.GetFloat(i), floats[i]);
    }
    // Only bit 0 of a switch byte counts; a cut body changes nothing.
    BodyBytes odd = OptionsBody({}, floats);
    odd[0] = 0xFE;
    EngineOptions options;
    ASSERT_TRUE(ReadBody(&options, odd));
    EXPECT_FALSE(options.GetShowHud());
    for (size_t cut : {size_t(0), size_t(29), size_t(49)}) {
        EngineOptions untouched;
        EXPECT_FALSE(ReadBody(&untouched, BodyBytes(odd.begin(), odd.begin() + long(cut)))) << cut;
        EXPECT_TRUE(untouched.GetShowHud());
        EXPECT_FLOAT_EQ(untouched.GetDisplayBoneSize(), 0.02f);
    }
}

TEST_F(BootstrapObjects, EngineOptionsCloneCarriesTheUnsavedMembers) {
    EngineOptions options;
    options.SetSwitch(EngineOptions::kDisplacementEnabled, false);
    options.SetSwitch(23, true);
    options.SetSwitch(29, true);
    options.SetGraphicsOption(false);
    options.SetProfilingLevel(EngineOptions::VeryFine);
    options.SetHideDisplays(true);
    options.SetFloat(4, 9.0f);
    auto* copy = static_cast<EngineOptions*>(options.Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFlagWord(), options.GetFlagWord());
    EXPECT_EQ(copy->GetFlagByte(), options.GetFlagByte());
    EXPECT_FALSE(copy->IsDisplacementEnabled());
    EXPECT_FALSE(copy->GetGraphicsOption());
    EXPECT_EQ(copy->GetProfilingLevel(), EngineOptions::VeryFine);
    EXPECT_TRUE(copy->GetHideDisplays());
    EXPECT_FLOAT_EQ(copy->GetFloat(4), 9.0f);
    Object::Delete(copy);
    options.SetHideDisplays(false);
}

TEST_F(BootstrapObjects, HidingTheDisplaysSwitchesTheViewSurfaceAndThePlayer) {
    VeskManager* vesk = VeskManager::Initialize();
    Graphic::ViewSurface* surface = Graphic::CreateEngineViewSurface(0);
    ASSERT_NE(surface, nullptr);
    EngineOptions options;
    for (bool hide : {true, false, true, false}) {
        SCOPED_TRACE(hide);
        surface->changeWord = 0;
        options.SetHideDisplays(hide);
        EXPECT_EQ(options.GetHideDisplays(), hide);
        EXPECT_EQ(options.GetSwitch(EngineOptions::kMember1), hide) << "member 1 follows";
        EXPECT_EQ(vesk->GetDisplaySwitch(), !hide);
        for (uint8_t flag : surface->displayFlags)
            EXPECT_EQ(flag, hide ? 0 : 1);
        EXPECT_EQ(surface->changeWord, 1);
        EXPECT_EQ(EngineOptions::GetDisplaysHiddenSwitch(), hide);
        EXPECT_EQ(Graphic::GetDisplaySwitch(), !hide);
    }
    // The descriptor's setter goes the same way.
    const PropertyDescriptor& member38 = EngineOptions::GetStaticClassDescriptor()->properties[38];
    const bool on = true;
    member38.setter(&options, &on);
    EXPECT_TRUE(options.GetHideDisplays());
    EXPECT_FALSE(vesk->GetDisplaySwitch());
    options.SetHideDisplays(false);
}

TEST_F(BootstrapObjects, EngineOptionsRoundTripThroughTheTaggedSerializer) {
    ObjectLinkQueue::Create();
    auto* options = static_cast<EngineOptions*>(Engine::CreateInstance<EngineOptions>(0x5222, nullptr));
    ASSERT_NE(options, nullptr);
    options->SetSwitch(0, false);
    options->SetSwitch(23, true);
    options->SetSwitch(30, true);
    options->SetSwitch(EngineOptions::kDisplacementEnabled, false); // not saved
    options->SetFloat(2, 7.5f);
    options->SetProfilingLevel(EngineOptions::Fine); // not saved
    BigArray<uint8_t> bytes;
    ASSERT_TRUE(ObjectIO::SaveObjectToStream(options, &bytes, nullptr));

    Object::Delete(options);
    // Member 23's id is in the stream as the CRC-32 of its name.
    const uint32_t id = EngineOptions::kDisplayDebugSwitch23ID;
    bool found = false;
    for (uint32_t i = 0; i + 4 <= bytes.GetSize() && !found; ++i)
        found = std::memcmp(bytes.GetData() + i, &id, 4) == 0;
    EXPECT_TRUE(found);
    Object* loaded = ObjectIO::LoadObjectFromBuffer(bytes.GetData(), bytes.GetSize());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetClassID(), EngineOptions::kClassID);
    auto* back = static_cast<EngineOptions*>(loaded);
    EXPECT_FALSE(back->GetShowHud());
    EXPECT_TRUE(back->GetSwitch(23));
    EXPECT_TRUE(back->GetSwitch(30));
    EXPECT_TRUE(back->IsDisplacementEnabled()) << "unsaved: the default";
    EXPECT_EQ(back->GetProfilingLevel(), EngineOptions::Normal) << "unsaved: the default";
    EXPECT_FLOAT_EQ(back->GetFloat(2), 7.5f);
    Object::Delete(loaded);
    ObjectLinkQueue::Destroy();
}

} // namespace
