#include "aitestworld.h"

#include "engine/world/entityalias.h"
#include "engine/world/entityaliascontext.h"
#include "kestle/memory/memallochelper.h"

namespace {

using EntityAliasContextTest = AiTestWorld;

TEST_F(EntityAliasContextTest, CreateFromEnumTable) {
    struct Case {
        const char* name;
        const Object* object;
        uint32_t enumID;
        std::vector<int32_t> values;
    };
    TestLogic logic;
    TestLogicBase base;
    const Case cases[] = {
        {"enum of a base class, values not indexes", &logic, kTestLogicBaseRoles.enumID, {10, 20, 5}},
        {"enum of the class itself", &base, kTestLogicBaseRoles.enumID, {10, 20, 5}},
        {"enum without values", &logic, kTestLogicEmpty.enumID, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityAliasContext* context = EntityAliasContext::CreateFromEnum(c.object, c.enumID);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->GetEnumID(), c.enumID);
        std::vector<int32_t> values;
        for (const EntityAlias* alias : context->GetAliases())
            values.push_back(alias->GetValue());
        EXPECT_EQ(values, c.values);
        System::Memory::DeleteObject(context);
    }
}

TEST_F(EntityAliasContextTest, UnknownEnumGivesNoContext) {
    TestLogicBase base;
    EXPECT_EQ(EntityAliasContext::CreateFromEnum(&base, Crc32::HashStringConst("Nowhere::Enum")), nullptr);
    EXPECT_EQ(EntityAliasContext::CreateFromEnum(nullptr, kTestLogicBaseRoles.enumID), nullptr);
}

TEST_F(EntityAliasContextTest, NewRecordsStartWithTheirDefaults) {
    EntityAliasContext context;
    EXPECT_EQ(context.GetEnumID(), 0xFFFFFFFFu);
    EXPECT_EQ(context.GetAliases().GetSize(), 0u);
    context.AddAlias(nullptr);
    EXPECT_EQ(context.GetAliases().GetSize(), 0u);
    EntityAlias alias;
    EXPECT_EQ(alias.GetValue(), 0);
}

} // namespace
