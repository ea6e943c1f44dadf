#include "qv/launcher/connectionerror.h"

#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/windowmanager.h"
#include "qv/launcher/localization.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;
using qv::common::Str16;
using qv::common::Str8;

Str16 ConnectionErrorText(IProxySource* source, const char* host)
{
    return ConnectionErrorText(source, host, *LocalizationParser::GetInstance());
}

Str16 ConnectionErrorText(IProxySource* source, const char* host, LocalizationParser& texts)
{
    Str8 proxy;
    if (source && source->GetProxyIfNeeded(host ? host : "", 80, proxy) && !proxy.IsEmpty()) {
        Str16 text(texts.GetText(u"Launcher.ErrorStrings.FailedToConnectTriedProxy"));
        text.Replace(u"__REPLACEME__", Gui::Latin1ToUtf16(proxy.GetBuffer()).c_str());
        return text;
    }
    return Str16(texts.GetText(u"Launcher.ErrorStrings.FailedToConnect"));
}

void ShowConnectionError(IProxySource* source, const char* host)
{
    const Str16 text = ConnectionErrorText(source, host);
    Gui::ShowMessageBox(Gui::GetActiveWindow(), text.GetBuffer(), u"Norwend Game Launcher",
                        Gui::BoxFlag::IconInformation);
}

} // namespace qv::launcher
