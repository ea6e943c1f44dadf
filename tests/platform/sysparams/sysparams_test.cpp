#include "platform/sysparams/sysparams.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

using namespace Platform::SysParams;

TEST(SystemParameters, InProcessRecordsAndFixedAnswers) {
    ResetForTests();
    StickyKeys sticky;
    ASSERT_TRUE(GetStickyKeys(&sticky));
    EXPECT_EQ(sticky.flags, 0u);
    sticky.flags = 0x7E;
    ASSERT_TRUE(SetStickyKeys(sticky));
    StickyKeys back;
    ASSERT_TRUE(GetStickyKeys(&back));
    EXPECT_EQ(back.flags, 0x7Eu);
    StickyKeys wrongSize;
    wrongSize.size = 12;
    EXPECT_FALSE(SetStickyKeys(wrongSize));
    FilterKeys filter;
    filter.flags = 3;
    filter.bounceMilliseconds = 50;
    ASSERT_TRUE(SetFilterKeys(filter));
    FilterKeys filterBack;
    ASSERT_TRUE(GetFilterKeys(&filterBack));
    EXPECT_EQ(filterBack.bounceMilliseconds, 50u);

    int32_t speed = 0;
    EXPECT_FALSE(GetMouseSpeed(&speed));
    EXPECT_FALSE(AreMouseButtonsSwapped());
    uint32_t seconds = 1;
    ASSERT_TRUE(SetPowerTimeout(PowerTimeout::ScreenSaver, 600));
    ASSERT_TRUE(GetPowerTimeout(PowerTimeout::ScreenSaver, &seconds));
    EXPECT_EQ(seconds, 600u);
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(true), 0);

    OsVersion version;
    ASSERT_TRUE(GetOsVersion(&version));
    EXPECT_EQ(version.major, 0u);
    struct utsname name;
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(std::string(version.servicePack), std::string(name.release));
    ResetForTests();
}
