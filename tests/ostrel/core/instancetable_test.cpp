#include "ostrel/core/core.h"
#include "ostrel/core/instancetable.h"
#include "ostrel/core/pseudoglobalvariable.h"
#include "ostrel/core/systemerror.h"

#include <gtest/gtest.h>

using namespace Ostrel;

TEST(InstanceControl, SingletonsRegisterOncePerKind) {
    SystemError::Reset();
    EXPECT_EQ(InstanceTable::GetInstanceControl(3, 0), nullptr);
    {
        PseudoSingleton first(3);
        EXPECT_TRUE(first.IsRegistered());
        EXPECT_EQ(InstanceTable::GetInstanceControl(3, InstanceTable::CurrentInstanceIndex()), &first);
        {
            PseudoSingleton second(3);
            EXPECT_FALSE(second.IsRegistered());
            EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE000000Fu);
        }
        EXPECT_EQ(InstanceTable::GetInstanceControl(3, 0), &first);
        EXPECT_EQ(Instances::FindInstanceOfControl(&first, 3), 0u);
    }
    EXPECT_EQ(InstanceTable::GetInstanceControl(3, 0), nullptr);

    struct Case {
        int32_t kind;
        uint32_t instance;
    };
    for (const Case& c : {Case{11, 0}, Case{-1, 0}, Case{1, 5}}) {
        SystemError::Reset();
        EXPECT_EQ(InstanceTable::GetInstanceControl(c.kind, c.instance), nullptr);
        EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE0000003u);
    }
    SystemError::Reset();
    PseudoSingleton outOfRange(11);
    EXPECT_FALSE(outOfRange.IsRegistered());
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE0000003u);

    SystemError::Reset();
    EXPECT_FALSE(Instances::CheckMultipleInstances());
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE000000Eu);
    EXPECT_EQ(Instances::FindInstanceOfControl(&outOfRange, 2), InstanceTable::kNoInstance);
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xA0000006u);
}

TEST(InstanceControl, TheCoreIsReachedThroughItsSlot) {
    EXPECT_EQ(Core::GetCore(), nullptr);
    Core* core = new Core();
    ASSERT_NE(core, nullptr);
    InstanceControl* control = InstanceTable::GetInstanceControl(InstanceControlTable::kCore, 0);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetObject(), core);
    EXPECT_EQ(Core::GetCore(), core);
    core->ReleaseRef();
    EXPECT_EQ(Core::GetCore(), nullptr);
}

TEST(InstanceTable, InstancesWithCopiesOfPseudoGlobals) {
    PseudoGlobalVariable<unsigned int> early(5);
    Instances::InitializeInstances(3);
    PseudoGlobalVariableList::SetInstanceCount(3);
    EXPECT_EQ(Instances::GetInstanceCount(), 2);
    EXPECT_EQ(early.GetCopyCount(), 3u);

    PseudoGlobalVariable<unsigned int> late(9); // made while the count is 3: copies at once
    EXPECT_EQ(late.GetCopyCount(), 3u);
    EXPECT_EQ(late.Get(1), 9u);
    late.Set(1, 0);
    late.Set(2, 1);
    late.Set(3, 2);
    EXPECT_EQ(late.Get(0), 1u); // instance 0 reads the in-object value, not copy 0
    EXPECT_EQ(late.Get(1), 2u);

    EXPECT_EQ(Instances::CreateInstance(), 1u);
    EXPECT_EQ(late.Get(1), 9u); // the new instance starts from the default
    EXPECT_EQ(late.Get(2), 3u);
    EXPECT_EQ(Instances::CreateInstance(), 2u);
    EXPECT_EQ(Instances::CreateInstance(), InstanceTable::kNoInstance);
    EXPECT_TRUE(Instances::InstanceExists(0));
    EXPECT_TRUE(Instances::InstanceExists(2));
    EXPECT_FALSE(Instances::InstanceExists(3));

    {
        InstanceControl inTwo(1, 2);
        EXPECT_TRUE(inTwo.IsRegistered());
        EXPECT_EQ(InstanceTable::GetInstanceControl(1, 2), &inTwo);
        EXPECT_EQ(Instances::FindInstanceOfControl(&inTwo, 1), 2u);
    }
    EXPECT_EQ(InstanceTable::GetInstanceControl(1, 2), nullptr);

    SystemError::Reset();
    EXPECT_FALSE(Instances::DeleteInstance(7));
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE0000003u);
    EXPECT_TRUE(Instances::DeleteInstance(1));
    EXPECT_FALSE(Instances::InstanceExists(1));
    SystemError::Reset();
    InstanceControl inDeleted(1, 1);
    EXPECT_FALSE(inDeleted.IsRegistered());
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE0000008u);

    EXPECT_EQ(PseudoGlobalVariableList::GetPosition(&late), PseudoGlobalVariableList::GetPosition(&early) + 1);
    EXPECT_EQ(PseudoGlobalVariableList::GetAt(PseudoGlobalVariableList::GetPosition(&late)), &late);
    PseudoGlobalVariableList::ReleaseAllCopies();
    EXPECT_EQ(PseudoGlobalVariableList::GetInstanceCount(), 1u);
    EXPECT_EQ(late.GetCopyCount(), 0u);
    EXPECT_EQ(late.Get(2), 1u); // only the instance-0 value is left
    Instances::ReleaseInstances();
    EXPECT_EQ(Instances::GetInstanceCount(), 0);
    EXPECT_FALSE(Instances::SelectInstance(1));
}

TEST(InstanceTable, PseudoGlobalListOperations) {
    const uint32_t count = PseudoGlobalVariableList::GetCount();
    auto* a = new PseudoGlobalVariable<int>(1);
    PseudoGlobalVariable<int> b(2);
    EXPECT_EQ(PseudoGlobalVariableList::GetCount(), count + 2);
    EXPECT_EQ(PseudoGlobalVariableList::GetPosition(&b), PseudoGlobalVariableList::GetPosition(a) + 1);
    delete a;
    EXPECT_EQ(PseudoGlobalVariableList::GetCount(), count + 1);
    PseudoGlobalVariableList::Remove(&b);
    EXPECT_EQ(PseudoGlobalVariableList::GetCount(), count);
    PseudoGlobalVariableList::Remove(&b); // not in the list: left alone
    EXPECT_EQ(PseudoGlobalVariableList::GetCount(), count);
}
