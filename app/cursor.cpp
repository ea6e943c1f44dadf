#include "app/cursor.h"

#include "platform/sysparams/sysparams.h"

void Cursor::Show(bool show) {
    if (show) {
        while (Platform::SysParams::ShowCursor(true) < 0) {
        }
    } else {
        while (Platform::SysParams::ShowCursor(false) >= 0) {
        }
    }
}
