#include "engine/object/keycounter.h"

#include "engine/object/classmanager.h"
#include "engine/object/objecttestclasses.h"

#include "kestle/thread/assert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

int32_t PrintingHandler(const char* expression, const char* message, const char*, uint32_t, void*) {
    std::fprintf(stderr, "%s: %s\n", expression, message);
    return 0;
}

TEST(KeyCounter, ClassNumbersAndLaterKeysComeFromOneCounterWithoutOverlap) {
    StartTestObjectModel();
    // Validation numbered the tree from 1 on; keys taken afterwards lie above every class number.
    int16_t highest = 0;
    for (const ClassManager::ClassPair& pair : ClassManager::Get()->GetClassMap()) {
        ASSERT_NE(pair.descriptor->treeEntry, ClassDescriptor::kUnnumbered) << pair.descriptor->name;
        highest = std::max({highest, pair.descriptor->treeEntry, pair.descriptor->treeExit});
    }
    EXPECT_EQ(Object::s_classDescriptor.treeEntry, 1);
    const uint16_t first = Engine::KeyCounter::Take();
    EXPECT_EQ(first, uint16_t(highest + 1));
    EXPECT_EQ(Engine::KeyCounter::Take(), first + 1);
    StopTestObjectModel();
    // Shutdown of the registry starts the numbering over.
    EXPECT_EQ(Engine::KeyCounter::Peek(), 1u);
}

TEST(KeyCounterDeathTest, RunningPastTheLastKeyStopsWithAMessage) {
    Engine::KeyCounter::Reset(0xFFFE);
    EXPECT_EQ(Engine::KeyCounter::Take(), 0xFFFE);
    EXPECT_EQ(Engine::KeyCounter::Take(), 0xFFFF);
    EXPECT_DEATH(
        {
            Kestle::SetAssertHandler(&PrintingHandler);
            Engine::KeyCounter::Take();
        },
        "FATAL: .*key counter .* exhausted");
    Engine::KeyCounter::Reset();
}

} // namespace
